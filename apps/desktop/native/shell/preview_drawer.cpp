#include "apps/desktop/native/shell/preview_drawer.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <span>

#include <nlohmann/json.hpp>

#include "apps/desktop/native/shell/picture.h"
#include "core/json/text_reader.h"

namespace quorvane::shell {
namespace {

using nlohmann::json;

constexpr const char* kDocumentScheme = "quorvane-preview";
// The failure of every drawing of a document once its process ended; the
// page tells it apart from the others and shows it.
constexpr const char* kStopped = "the process drawing the document stopped";
constexpr std::string_view kDocumentPrefix = "quorvane-preview://document/";
// The world of the shell's own scripts in the document; the document's
// own scripts never run (markup scripts are off).
constexpr const char* kWorld = "quorvane-preview";
// Pictures kept for the page to fetch: the last one drawn and a few before
// it that the page may still be reading.
constexpr std::size_t kKeptPictures = 3;

// Nothing is fetched by address but images, and those only when asked:
// styles only inline, no fonts, media, frames, objects or connections.
std::string content_security_policy(bool remote_images) {
    return std::string("default-src 'none'; style-src 'unsafe-inline'; img-src data:") +
           (remote_images ? " http: https:" : "");
}

// A picture is a still: the state before any animation or transition,
// and no scroll bars of the view's own (the page draws those).
constexpr const char* kStyleSheet =
    "*, *::before, *::after { animation: none !important; transition: none !important; }"
    "html { scrollbar-width: none !important; }"
    "::-webkit-scrollbar { display: none !important; }";

// Notes the images by address that the policy refused, from the start of
// each document.
constexpr const char* kWatchScript =
    "document.addEventListener('securitypolicyviolation', (e) => {"
    "  if (e.effectiveDirective === 'img-src' && /^https?:/i.test(e.blockedURI)) window.__quorvaneHeld = true;"
    "});";

// Scrolls, stops SVG animation at its start, and reports the document's
// size and scroll position, whether images were held back, and the natural
// size of the first image.
std::string probe_script(int x, int y) {
    return "(() => {"
           "  scrollTo(" + std::to_string(x) + ", " + std::to_string(y) + ");"
           "  for (const svg of document.querySelectorAll('svg')) { try { svg.pauseAnimations(); svg.setCurrentTime(0); } catch {} }"
           "  const root = document.scrollingElement || document.documentElement;"
           "  const image = document.images[0];"
           "  return JSON.stringify({"
           "    x: Math.round(scrollX), y: Math.round(scrollY),"
           "    width: root ? root.scrollWidth : 0, height: root ? root.scrollHeight : 0,"
           "    held: window.__quorvaneHeld === true,"
           "    image: image && image.complete && image.naturalWidth > 0 ? [image.naturalWidth, image.naturalHeight] : null,"
           "  });"
           "})()";
}

int clamp_side(int side) {
    return std::clamp(side, 1, kMaxPictureSide);
}

int probed_int(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<int>() : 0;
}

// A TCP port of the loopback interface, bound and never listened on.
GSocket* bind_dead_end(std::string& proxy) {
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    if (!socket) return nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
    const bool bound = g_socket_bind(socket, any_port, FALSE, nullptr);
    g_object_unref(any_port);
    g_object_unref(loopback);
    GSocketAddress* local = bound ? g_socket_get_local_address(socket, nullptr) : nullptr;
    if (!local) {
        g_object_unref(socket);
        return nullptr;
    }
    proxy = "http://127.0.0.1:" + std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local)));
    g_object_unref(local);
    return socket;
}

// How often the drawing process's memory is read: a layout that grows
// without end takes some 350 MB a second on this machine class.
constexpr std::chrono::milliseconds kBoundInterval{20};

// The engine's own handling of memory in the drawing process: caches let
// go of as it nears the bound, and the process ended past it, when its
// main thread is free to look (see MemoryBound for when it is not).
WebKitMemoryPressureSettings* memory_pressure_settings() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(kDrawingMemoryBound >> 20));
    // Each threshold is checked against the other as it is set: strict first.
    webkit_memory_pressure_settings_set_strict_threshold(settings, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.5);
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
    return settings;
}

// One engine callback's tie to the drawer and the draw it was made for.
struct Pending {
    std::weak_ptr<PreviewDrawer*> drawer;
    std::uint64_t serial;
};

}  // namespace

PreviewDrawer::PreviewDrawer(std::string picture_prefix, bool transparent)
    : picture_prefix_(std::move(picture_prefix)),
      transparent_(transparent),
      bound_(kDrawingMemoryBound, kBoundInterval) {
    alive_ = std::make_shared<PreviewDrawer*>(this);
    // Nothing of the page's: no stored cookies or cache, a network session
    // and a web process of its own.
    data_manager_ = webkit_website_data_manager_new_ephemeral();
    dead_end_ = bind_dead_end(dead_end_proxy_);
    route_network(false);
    WebKitMemoryPressureSettings* pressure = memory_pressure_settings();
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager_,
                                               "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    // Emitted just after the context started a web process, from the call
    // that started it.
    g_signal_connect(context_, "initialize-web-extensions", G_CALLBACK(on_process_started), this);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context_, kDocumentScheme, on_scheme_request, this, nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kStyleSheet, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    WebKitUserScript* watch =
        webkit_user_script_new_for_world(kWatchScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, watch);
    webkit_user_script_unref(watch);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings,
                                         "user-content-manager", content, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);

    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
}

PreviewDrawer::~PreviewDrawer() {
    alive_.reset();
    fail_all("the window closed");
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(context_, this);
    gtk_widget_destroy(window_);
    for (auto& [path, bytes] : pictures_) g_bytes_unref(bytes);
    g_object_unref(context_);
    g_object_unref(data_manager_);
    if (dead_end_) g_object_unref(dead_end_);
}

std::uint64_t PreviewDrawer::open(std::string html, bool remote_images) {
    // A document still being laid out or drawn would hold the next one
    // up for as long as it takes: its process goes with it.
    const bool busy = loading_ || stage_ != Stage::idle;
    fail_all("another document is shown");
    if (busy) stop_process();
    document_ = ++next_id_;
    stopped_ = false;
    html_ = std::move(html);
    remote_images_ = remote_images;
    route_network(remote_images);
    load();
    return document_;
}

void PreviewDrawer::draw(std::uint64_t id, PreviewViewport viewport, Done done) {
    if (id == 0 || id != document_) {
        done(fail(ShellError{"this document is no longer shown"}));
        return;
    }
    if (stopped_) {
        done(fail(ShellError{kStopped}));
        return;
    }
    if (next_) next_->done(fail(ShellError{"a later drawing took its place"}));
    next_ = Wanted{id, viewport, std::move(done)};
    pump();
}

void PreviewDrawer::close(std::uint64_t id) {
    if (id != 0 && id == document_) reset();
}

void PreviewDrawer::reset() {
    if (document_ == 0) return;
    fail_all("the document was closed");
    document_ = 0;
    html_.clear();
    stop_process();
    for (auto& [path, bytes] : pictures_) g_bytes_unref(bytes);
    pictures_.clear();
}

GBytes* PreviewDrawer::picture(std::string_view path) const {
    for (const auto& [kept, bytes] : pictures_) {
        if (kept == path) return bytes;
    }
    return nullptr;
}

void PreviewDrawer::route_network(bool remote_images) {
    if (remote_images || !dead_end_) {
        webkit_website_data_manager_set_network_proxy_settings(data_manager_, WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                                                               nullptr);
        return;
    }
    WebKitNetworkProxySettings* dead_end = webkit_network_proxy_settings_new(dead_end_proxy_.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data_manager_, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, dead_end);
    webkit_network_proxy_settings_free(dead_end);
}

std::string PreviewDrawer::document_uri() const {
    return std::string(kDocumentPrefix) + std::to_string(document_);
}

bool PreviewDrawer::is_current(const char* uri) const {
    return uri && document_ != 0 && uri == document_uri();
}

void PreviewDrawer::load() {
    loaded_ = false;
    loading_ = true;
    committed_ = false;
    webkit_web_view_load_uri(view_, document_uri().c_str());
}

void PreviewDrawer::stop_process() {
    ++serial_;
    stage_ = Stage::idle;
    loading_ = false;
    loaded_ = false;
    webkit_web_view_terminate_web_process(view_);
}

void PreviewDrawer::fail_all(const char* why) {
    ++serial_;
    stage_ = Stage::idle;
    if (auto current = std::exchange(current_, std::nullopt)) current->done(fail(ShellError{why}));
    if (auto next = std::exchange(next_, std::nullopt)) next->done(fail(ShellError{why}));
}

// One drawing at a time: size the view, scroll and measure, take the
// picture. The view is never shown: the engine then waits on no painting
// of it (which, when shown, holds the interface thread for as long as half
// a second at a time while a heavy document paints), and the document's
// animations and repaints stop between pictures, its process idle.
void PreviewDrawer::pump() {
    if (stage_ != Stage::idle || !next_ || document_ == 0 || stopped_) return;
    if (!loaded_) {
        if (!loading_) load();
        return;
    }
    current_ = std::exchange(next_, std::nullopt);
    const std::pair size{clamp_side(current_->viewport.width), clamp_side(current_->viewport.height)};
    if (allocated_ == size) {
        probe();
        return;
    }
    GtkRequisition minimum;
    GtkRequisition natural;
    gtk_widget_get_preferred_size(GTK_WIDGET(view_), &minimum, &natural);
    GtkAllocation allocation{0, 0, size.first, size.second};
    gtk_widget_size_allocate(GTK_WIDGET(view_), &allocation);
    allocated_ = size;
    // The view has passed its new size on to its process; the script goes
    // after it.
    stage_ = Stage::sizing;
    auto* pending = new Pending{alive_, serial_};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer idle) -> gboolean {
            auto* p = static_cast<Pending*>(idle);
            if (auto drawer = p->drawer.lock()) {
                if ((*drawer)->serial_ == p->serial && (*drawer)->stage_ == Stage::sizing) (*drawer)->probe();
            }
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer idle) { delete static_cast<Pending*>(idle); });
}

void PreviewDrawer::probe() {
    stage_ = Stage::probing;
    const std::string script = probe_script(current_->viewport.x, current_->viewport.y);
    auto* pending = new Pending{alive_, serial_};
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), static_cast<gssize>(script.size()), kWorld, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> p(static_cast<Pending*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
            std::string text;
            if (value) {
                char* chars = jsc_value_to_string(value);
                text = chars ? chars : "";
                g_free(chars);
                g_object_unref(value);
            }
            g_clear_error(&error);
            auto drawer = p->drawer.lock();
            if (!drawer || (*drawer)->serial_ != p->serial || (*drawer)->stage_ != Stage::probing) return;
            PreviewDrawer& self = **drawer;
            auto parsed = quorvane::json::parse_value(text);
            if (!parsed.ok() || !parsed->is_object()) {
                self.fail_drawing("the document could not be measured");
                return;
            }
            const json& facts = *parsed;
            PreviewPicture probed;
            probed.drawn = {self.allocated_.first, self.allocated_.second, probed_int(facts, "x"),
                            probed_int(facts, "y")};
            probed.document_width = probed_int(facts, "width");
            probed.document_height = probed_int(facts, "height");
            probed.images_held = facts.value("held", false);
            const auto image = facts.find("image");
            if (image != facts.end() && image->is_array() && image->size() == 2 && (*image)[0].is_number() &&
                (*image)[1].is_number()) {
                probed.image.emplace((*image)[0].get<int>(), (*image)[1].get<int>());
            }
            self.snapshot(std::move(probed));
        },
        pending);
}

void PreviewDrawer::snapshot(PreviewPicture probed) {
    stage_ = Stage::drawing;
    struct Snapshot {
        Pending pending;
        PreviewPicture probed;
    };
    auto* pending = new Snapshot{{alive_, serial_}, std::move(probed)};
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE,
        transparent_ ? WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND : WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Snapshot> s(static_cast<Snapshot*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
            g_clear_error(&error);
            auto drawer = s->pending.drawer.lock();
            if (!drawer || (*drawer)->serial_ != s->pending.serial || (*drawer)->stage_ != Stage::drawing) {
                if (surface) cairo_surface_destroy(surface);
                return;
            }
            PreviewDrawer& self = **drawer;
            std::string bmp;
            if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
                cairo_surface_flush(surface);
                const int width = cairo_image_surface_get_width(surface);
                const int height = cairo_image_surface_get_height(surface);
                const int stride = cairo_image_surface_get_stride(surface);
                const cairo_format_t format = cairo_image_surface_get_format(surface);
                if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
                    const std::span<const std::uint8_t> pixels(cairo_image_surface_get_data(surface),
                                                               static_cast<std::size_t>(stride) * height);
                    bmp = bmp_from_pixels(pixels, width, height, stride,
                                          self.transparent_ && format == CAIRO_FORMAT_ARGB32);
                }
            }
            if (surface) cairo_surface_destroy(surface);
            if (bmp.empty()) {
                self.fail_drawing("the document could not be drawn");
                return;
            }
            GBytes* bytes = g_bytes_new(bmp.data(), bmp.size());
            self.keep(bytes, s->probed);
            self.finish(std::move(s->probed));
        },
        pending);
}

void PreviewDrawer::keep(GBytes* bytes, PreviewPicture& picture) {
    picture.path = std::string(kPicturePath) + picture_prefix_ + std::to_string(++next_picture_) + ".bmp";
    pictures_.emplace_back(picture.path, bytes);
    while (pictures_.size() > kKeptPictures) {
        g_bytes_unref(pictures_.front().second);
        pictures_.pop_front();
    }
}

void PreviewDrawer::finish(Result<PreviewPicture, ShellError> outcome) {
    stage_ = Stage::idle;
    if (auto current = std::exchange(current_, std::nullopt)) current->done(std::move(outcome));
    pump();
}

// A drawing whose process ends under it fails before the engine tells of
// the end (in the same turn of the loop): a failure is told only once it
// is known not to be that. The bound's own end of it is known at once; any
// other (the engine's, a crash) has been told by the next idle turn.
void PreviewDrawer::fail_drawing(const char* why) {
    if (bound_.ended() != ended_before_) {
        process_stopped();
        return;
    }
    struct Failed {
        Pending pending;
        const char* why;
    };
    auto* failed = new Failed{{alive_, serial_}, why};
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            const auto* f = static_cast<Failed*>(data);
            if (auto drawer = f->pending.drawer.lock()) {
                if ((*drawer)->serial_ == f->pending.serial && (*drawer)->current_) {
                    (*drawer)->finish(fail(ShellError{f->why}));
                }
            }
            return G_SOURCE_REMOVE;
        },
        failed, [](gpointer data) { delete static_cast<Failed*>(data); });
}

void PreviewDrawer::process_stopped() {
    loading_ = false;
    loaded_ = false;
    stopped_ = document_ != 0;
    fail_all(kStopped);
}

void PreviewDrawer::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<PreviewDrawer*>(data);
    const bool current = self->is_current(webkit_uri_scheme_request_get_uri(request));
    // The document's bytes live as long as it is the one open, and a
    // request for another one is answered empty.
    GBytes* body = current ? g_bytes_new(self->html_.data(), self->html_.size()) : g_bytes_new(nullptr, 0);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, current ? 200 : 404, current ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                content_security_policy(self->remote_images_).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

// The document is shown where it is and goes nowhere: every navigation but
// the load of the document itself is refused, new windows too.
gboolean PreviewDrawer::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<PreviewDrawer*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (self->is_current(uri)) return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void PreviewDrawer::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<PreviewDrawer*>(data);
    if (!self->loading_) return;
    // Only the document of now counts: a load it replaced may still report
    // its end.
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->committed_ = self->is_current(webkit_web_view_get_uri(view));
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED || !self->committed_) return;
    self->loading_ = false;
    self->loaded_ = true;
    self->pump();
}

// A document that fails to load is drawn as the view then shows it
// (empty), rather than kept waiting for.
gboolean PreviewDrawer::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data) {
    auto* self = static_cast<PreviewDrawer*>(data);
    if (self->loading_ && self->is_current(uri)) self->committed_ = true;
    return TRUE;
}

void PreviewDrawer::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // Gone with its process (past its bound, say): it is not drawn again
    // by itself, only when it is opened anew.
    static_cast<PreviewDrawer*>(data)->process_stopped();
}

void PreviewDrawer::on_process_started(WebKitWebContext*, gpointer data) {
    auto* self = static_cast<PreviewDrawer*>(data);
    self->ended_before_ = self->bound_.ended();
    if (const auto pid = newest_web_process()) self->bound_.watch(*pid);
}

}  // namespace quorvane::shell
