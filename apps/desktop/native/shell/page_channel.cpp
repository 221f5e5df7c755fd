#include "apps/desktop/native/shell/page_channel.h"

#include <malloc.h>

#include <nlohmann/json.hpp>

#include "apps/desktop/native/shell/bridge_script.h"
#include "apps/desktop/native/shell/navigation.h"
#include "core/json/text_reader.h"

namespace quorvane::shell {
namespace {

using nlohmann::json;

constexpr const char* kMessageHandler = "quorvane";

// The least time between two scripts sent to the page. Each evaluation
// costs both processes a millisecond or more whatever it carries, and the
// page's input waits behind it: a stream of events (a project run reports
// thousands a second) goes in batches, about half as many evaluations for
// the same run. A delivery after a quiet moment goes at once.
constexpr gint64 kMinGapUs = 10'000;

// A script at least this long is followed by handing free memory back to
// the system (malloc_trim walks the whole heap: a millisecond at most, rare
// beside the cost of such a script to both processes).
constexpr std::size_t kGiveBackAfterBytes = 256 * 1024;

// Runs `run` on the main loop (after `delay_ms`) while the channel lives.
void on_main_loop(const std::weak_ptr<PageChannel*>& weak, guint delay_ms, void (*run)(PageChannel&)) {
    struct Call {
        std::weak_ptr<PageChannel*> weak;
        void (*run)(PageChannel&);
    };
    auto fire = [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        if (auto self = call->weak.lock()) call->run(**self);
        return G_SOURCE_REMOVE;
    };
    auto drop = [](gpointer data) { delete static_cast<Call*>(data); };
    auto* call = new Call{weak, run};
    if (delay_ms == 0)
        g_idle_add_full(G_PRIORITY_DEFAULT, fire, call, drop);
    else
        g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, fire, call, drop);
}

// The bridge's receiver, called with a delivery whose text goes as an
// argument (see goes_as_argument). Its source is the same every time.
constexpr const char* kReceiveArgument = "window.__QUORVANE_RECEIVE__(JSON.parse(header), text);";

void receive_as_argument(WebKitWebView* view, Delivery d) {
    const std::string header = delivery_header(d);
    // The variant reads the text where it is, and frees it with itself.
    auto* text = new std::string(std::move(d.text));
    GVariant* value = g_variant_new_from_data(
        G_VARIANT_TYPE_STRING, text->c_str(), text->size() + 1, TRUE,
        [](gpointer held) { delete static_cast<std::string*>(held); }, text);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "header", g_variant_new_string(header.c_str()));
    g_variant_builder_add(&builder, "{sv}", "text", value);
    GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
    webkit_web_view_call_async_javascript_function(view, kReceiveArgument, -1, arguments, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
    g_variant_unref(arguments);
}

}  // namespace

PageChannel::PageChannel(std::string dev_origin, Calls calls)
    : dev_origin_(std::move(dev_origin)), calls_(std::move(calls)) {
    alive_ = std::make_shared<PageChannel*>(this);
    std::weak_ptr<PageChannel*> weak = alive_;
    mailbox_ = std::make_shared<Mailbox>([weak] { on_main_loop(weak, 0, [](PageChannel& c) { c.deliver(); }); });

    content_manager_ = webkit_user_content_manager_new();
    g_signal_connect(content_manager_, "script-message-received::quorvane", G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler(content_manager_, kMessageHandler);
    WebKitUserScript* bridge =
        webkit_user_script_new(bridge_script().data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_, bridge);
    webkit_user_script_unref(bridge);
}

PageChannel::~PageChannel() {
    alive_.reset();
    mailbox_->close();
    if (view_) {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
    g_signal_handlers_disconnect_by_data(content_manager_, this);
    g_object_unref(content_manager_);
}

void PageChannel::attach(WebKitWebView* view) {
    view_ = view;
    // The view may go before the channel (with the window) or after it (an
    // automation session holds one more reference).
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
}

void PageChannel::menu_chosen(const std::string& token, std::uint64_t id, bool keys_first) {
    if (!outbox_.token() || *outbox_.token() != token) return;
    Delivery d;
    d.kind = Delivery::Kind::Menu;
    d.token = token;
    d.id = id;
    d.keys_first = keys_first;
    mailbox_->post(std::move(d));
}

void PageChannel::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<PageChannel*>(data);
    if (event == WEBKIT_LOAD_STARTED) self->outbox_.page_loading();
    if (event == WEBKIT_LOAD_COMMITTED) self->outbox_.page_committed();
}

gboolean PageChannel::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    auto* self = static_cast<PageChannel*>(data);
    self->outbox_.page_load_failed();
    self->deliver();
    return FALSE;
}

void PageChannel::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    std::string message(text ? text : "");
    g_free(text);
    try {
        static_cast<PageChannel*>(self)->handle_message(message);
    } catch (...) {
        // A message that cannot even be read has no call to answer.
    }
}

void PageChannel::handle_message(const std::string& text) {
    // Read under the stored-text nesting limit: a message nested a million
    // levels deep is refused at its 128th level instead of being built into a
    // tree of a million nodes on the interface thread.
    auto parsed = quorvane::json::parse_value(text);
    if (!parsed.ok() || !parsed->is_object()) return;
    const json& message = *parsed;
    const auto str = [&](const char* key) {
        const auto found = message.find(key);
        return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const std::string kind = str("t");
    const std::string token = str("token");
    if (token.empty()) return;
    if (kind == "ready") {
        if (main_document_allowed(str("href"), dev_origin_) && outbox_.page_ready(token)) deliver();
        return;
    }
    if (kind != "invoke" && kind != "shell") return;
    // Calls from an earlier document, or from anything but the top
    // document's bridge, are not answered.
    if (!outbox_.token() || *outbox_.token() != token) return;
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_unsigned()) return;
    const std::string name = str("name");
    Reply reply(mailbox_, token, id->get<std::uint64_t>(), name);

    CommandCall call;
    call.name = name;
    if (message.contains("bytes")) {
        call.bytes_payload = true;
        gsize size = 0;
        guchar* bytes = g_base64_decode(str("bytes").c_str(), &size);
        call.args.assign(reinterpret_cast<const char*>(bytes), size);
        g_free(bytes);
    } else {
        call.args = message.contains("args") ? str("args") : "{}";
    }

    // Nothing may unwind into the web view's C frames; a reply still held
    // here when something throws answers as abandoned.
    bool handled = false;
    try {
        if (kind == "shell") {
            calls_.shell(call, std::move(reply));
            return;
        }
        handled = calls_.command && calls_.command(call, reply);
    } catch (...) {
        handled = true;
    }
    if (!handled && !reply.answered()) reply.reject_text("Command " + name + " not found");
}

void PageChannel::deliver() {
    for (Delivery& d : mailbox_->take())
        outbox_.push(std::move(d));
    const gint64 now = g_get_monotonic_time();
    if (now - last_sent_us_ < kMinGapUs) {
        if (!held_) {
            held_ = true;
            const auto wait_ms = static_cast<guint>((last_sent_us_ + kMinGapUs - now + 999) / 1000);
            on_main_loop(alive_, wait_ms, [](PageChannel& c) {
                c.held_ = false;
                c.deliver();
            });
        }
        return;
    }
    // Scripts and calls go in the order of their deliveries: the view runs
    // them in the order it is given them.
    bool sent = false;
    bool large = false;
    for (;;) {
        std::string script = outbox_.take_script();
        if (!script.empty() && view_) {
            webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
            sent = true;
            large = large || script.size() >= kGiveBackAfterBytes;
        }
        std::string().swap(script);
        std::optional<Delivery> argument = outbox_.take_argument();
        if (!argument) break;
        if (view_) {
            receive_as_argument(view_, std::move(*argument));
            sent = true;
            large = true;
        }
    }
    if (sent) last_sent_us_ = now;
    // The view has its own copy. A large answer (a whole project) was held
    // twice over on its way, as the answer and as its script or argument;
    // the allocator keeps such freed memory for later unless told
    // otherwise, and later may be never.
    if (large) malloc_trim(0);
}

}  // namespace quorvane::shell
