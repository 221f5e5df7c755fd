// Test harness for the window test (never shipped): the real start-up with a
// probe that runs once setup has succeeded. It watches the page through the
// web view, records what it saw in a JSON report, takes a screenshot and
// closes the window as a user would.
//   quorvane_window_probe <report.json> <screenshot.png>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "apps/desktop/native/app/run.h"

namespace {

using nlohmann::json;
using quorvane::shell::App;

// A missing element gives '' just as an empty one does, and poll takes '' as "not yet", so a
// document still being built is asked again.
constexpr const char* kStatusText = "document.querySelector('.shell-status-info')?.textContent ?? ''";

constexpr const char* kPolicyProbe = R"js(
(() => {
  const probe = (window.__probe = { violations: [], inline: false, remote: false, fetch: 'pending', unknown: null, events: [] });
  document.addEventListener('securitypolicyviolation', (e) => probe.violations.push(e.violatedDirective));
  const inline = document.createElement('script');
  inline.textContent = 'window.__probe.inline = true;';
  document.head.appendChild(inline);
  const remote = document.createElement('script');
  remote.src = 'http://127.0.0.1:9/remote.js';
  remote.onload = () => { probe.remote = true; };
  document.head.appendChild(remote);
  fetch('http://127.0.0.1:9/').then(() => { probe.fetch = 'ok'; }, () => { probe.fetch = 'refused'; });
  window.__QUORVANE__.invoke('App_info').then(() => { probe.unknown = 'resolved'; }, (e) => { probe.unknown = e; });
  window.__QUORVANE__.listen('probe://event', (e) => probe.events.push(e.payload));
  window.__QUORVANE__.listen('probe://early', (e) => probe.events.push(e.payload));
  return true;
})()
)js";

// Reads the old value before writing the new one. On a fresh data directory String(null) gives
// 'null'; the next start on the same directory gives 'side'.
constexpr const char* kStorageProbe = R"js(
(() => {
  const before = localStorage.getItem('quorvane.layout');
  localStorage.setItem('quorvane.layout', 'side');
  return String(before);
})()
)js";

// The entry counts its calls in window.__probe.menu. menuSet becomes true once the menu is
// accepted, or holds the error if it is refused.
constexpr const char* kMenuProbe = R"js(
(() => {
  window.__probe.menu = 0;
  window.__QUORVANE__.setAppMenu([
    { type: 'submenu', label: 'File', items: [
      { type: 'item', label: 'Say hello', accelerator: 'CmdOrCtrl+Shift+H', run: () => { window.__probe.menu += 1; } },
      { type: 'separator' },
      { type: 'check', label: 'Checked', checked: true, run: () => {} },
    ] },
    { type: 'submenu', label: 'Edit', items: [{ type: 'predefined', item: 'Copy' }, { type: 'predefined', item: 'SelectAll' }] },
  ]).then(() => { window.__probe.menuSet = true; }, (e) => { window.__probe.menuSet = e; });
  return true;
})()
)js";

// The trailing ", true" lets the evaluation return at once while the async function goes on
// waiting for dialogs that dialogs() answers. Each theme gets up to 50 waits of 100 ms, 5 s, for
// the media query to follow. The unknown theme 'blue' records its rejection as a value. themes is
// assigned last, so its presence means that everything before it is done.
constexpr const char* kConfirmProbe = R"js(
(async () => {
  window.__probe.answers = [];
  const ask = () => window.__QUORVANE__.shell('dialog.message', {
    title: 'Delete “Demo”?', message: 'The project is removed.', kind: 'warning', okLabel: 'Delete', cancelLabel: 'Cancel',
  });
  window.__probe.answers.push(await ask());
  window.__probe.answers.push(await ask());
  window.__probe.answers.push(await window.__QUORVANE__.shell('dialog.open', { title: 'Import', filters: [{ name: 'JSON', extensions: ['json'] }] }));
  const dark = () => matchMedia('(prefers-color-scheme: dark)').matches;
  const themes = [];
  for (const theme of ['light', 'dark']) {
    await window.__QUORVANE__.shell('window.setTheme', { theme });
    for (let i = 0; i < 50 && dark() !== (theme === 'dark'); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
    themes.push([await window.__QUORVANE__.shell('window.theme'), dark()]);
  }
  themes.push(await window.__QUORVANE__.shell('window.setTheme', { theme: 'blue' }).catch((e) => e));
  window.__probe.themes = themes;
})(), true
)js";

// The frame's result stays undefined until its load event, then tells whether the blob's paragraph
// is really there. The URL is kept because blob_document() later sends the whole window to it.
constexpr const char* kBlobProbe = R"js(
(() => {
  const url = URL.createObjectURL(new Blob(['<p id="blob">blob</p>'], { type: 'text/html' }));
  const frame = document.createElement('iframe');
  frame.src = url;
  frame.onload = () => { window.__probe.frame = frame.contentDocument?.getElementById('blob') ? 'loaded' : 'empty'; };
  document.body.appendChild(frame);
  window.__probe.blobUrl = url;
  return true;
})()
)js";

// Runs the test as a chain of steps on the GTK main loop: storage, policy, menu, dialogs,
// screenshot, blob_document, route, minimum_size, finish. Each step starts the next from its last
// callback, so none may block, and a step whose condition never comes true ends in the time limit
// set by start. Callbacks hold a shared_ptr to the probe, so it must be created by make_shared.
class Probe : public std::enable_shared_from_this<Probe> {
  public:
    Probe(std::string report_path, std::string screenshot_path)
        : report_path_(std::move(report_path)), screenshot_path_(std::move(screenshot_path)) {}

    void start(App& app) {
        app_ = &app;
        // Sent before the page has loaded: held natively until the bridge is
        // ready, then by the bridge until the page subscribes.
        app.emit("probe://early", "{\"early\":true}");
        // The limit for the whole run. It holds a bare pointer and stays armed after a normal end,
        // so it relies on main keeping its shared_ptr until run_with returns; a late firing does
        // nothing, as finish acts once.
        g_timeout_add_seconds(
            90,
            [](gpointer data) -> gboolean {
                static_cast<Probe*>(data)->finish("the probe timed out at " +
                                                  static_cast<Probe*>(data)->step_);
                return G_SOURCE_REMOVE;
            },
            this);
        step("first status");
        // The condition "true" accepts whatever document is loaded, as this is the first one.
        wait_for_status("first_status", "true", [self = shared_from_this()] { self->storage(); });
    }

  private:
    using Next = std::function<void()>;
    using Text = std::function<void(std::string)>;

    // The name appears in the time limit's message, for instance "the probe timed out at menu", so
    // each step sets it before it starts waiting.
    void step(std::string name) { step_ = std::move(name); }

    // Runs a script in the page and passes its result, turned into text, to `done` later on the
    // main loop. A failed evaluation also reaches `done`, as text beginning with "error: ", which
    // poll recognises by that prefix.
    void evaluate(const std::string& script, Text done) {
        auto* holder = new Text(std::move(done));
        webkit_web_view_evaluate_javascript(
            app_->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                // Takes back the callback allocated above, so it is freed however this function is
                // left.
                std::unique_ptr<Text> fn(static_cast<Text*>(data));
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
                std::string text;
                if (value) {
                    gchar* s = jsc_value_to_string(value);
                    text = s ? s : "";
                    g_free(s);
                    g_object_unref(value);
                } else {
                    text = std::string("error: ") + (error ? error->message : "?");
                    g_clear_error(&error);
                }
                (*fn)(text);
            },
            holder);
    }

    // The callback is freed by the destroy function, which GLib calls once the source is removed,
    // and so not while it is still running.
    void after(unsigned ms, Next next) {
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, ms,
            [](gpointer data) -> gboolean {
                (*static_cast<Next*>(data))();
                return G_SOURCE_REMOVE;
            },
            new Next(std::move(next)), [](gpointer data) { delete static_cast<Next*>(data); });
    }

    // Evaluates `script` every 100 ms until it yields a text other than ""
    // (or a failed evaluation, while a document is being replaced). Waiting
    // for the outcome rather than for a fixed time keeps a loaded machine
    // from failing the test.
    void poll(const std::string& script, Text done) {
        evaluate(script, [self = shared_from_this(), script, done](std::string text) {
            if (self->finished_) return;
            if (!text.empty() && text.rfind("error: ", 0) != 0) {
                done(text);
            } else {
                self->after(100, [self, script, done] { self->poll(script, done); });
            }
        });
    }

    // Waits until the status bar shows app_info's answer in a document for
    // which `condition` holds.
    void wait_for_status(const std::string& key, const std::string& condition, Next next) {
        // A false condition and an empty status text both collapse to '', so poll goes on until
        // the two hold in the same evaluation.
        poll("((" + condition + ") && (" + kStatusText + ")) || ''",
             [self = shared_from_this(), key, next](std::string text) {
                 self->report_[key] = text;
                 next();
             });
    }

    // Local storage must outlive the process: the test starts the program
    // twice on the same data directory.
    void storage() {
        step("storage");
        // The stored value is read before this run overwrites it, so the report shows what the
        // previous process left.
        evaluate(kStorageProbe, [self = shared_from_this()](std::string before) {
            self->report_["stored_layout_before"] = before;
            self->policy();
        });
    }

    void policy() {
        step("policy");
        evaluate(kPolicyProbe, [self = shared_from_this()](std::string) {
            // From one task in sequence: the page must see them in that order.
            self->app_->spawn([app = self->app_] {
                // Sends {"n":1}, {"n":2} and {"n":3}; sent from separate tasks, they would have no
                // fixed order.
                for (int i = 1; i <= 3; ++i)
                    app->emit("probe://event", "{\"n\":" + std::to_string(i) + "}");
            });
            // Four events are the early one and the three numbered ones. Two refusals are the
            // inline and the remote script; a refused fetch is reported under another directive
            // and is not counted here. Until all of this has arrived the text is '', and poll asks
            // again.
            const std::string settled =
                "(() => { const p = window.__probe;"
                " const refused = p.violations.filter((v) => v === 'script-src-elem').length;"
                " return p.fetch !== 'pending' && p.unknown !== null && p.events.length >= 4 && refused >= 2"
                " ? JSON.stringify(p) : ''; })()";
            // Parsing with exceptions turned off, as an exception must not pass through the C
            // callback that runs this.
            self->poll(settled, [self](std::string text) {
                self->report_["policy"] = json::parse(text, nullptr, false);
                self->menu();
            });
        });
    }

    // An application menu entry chosen by its accelerator calls back the page.
    void menu() {
        step("menu");
        evaluate(kMenuProbe, [self = shared_from_this()](std::string) {
            // The accelerator exists only once the menu is installed, so the key is tried after
            // menuSet is true. A refused menu leaves an error object there, and the wait then runs
            // into the time limit.
            self->poll("window.__probe.menuSet === true ? 'set' : ''", [self](std::string) {
                // The window's accelerator table, as a key press reaches it; a
                // synthetic X event would not go through the keyboard focus.
                const auto mods = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
                // Tells whether some accelerator took the key; that the page's own function ran is
                // proved separately by the counter polled next.
                self->report_["accelerator_bound"] = static_cast<bool>(
                    gtk_accel_groups_activate(G_OBJECT(self->app_->window()), GDK_KEY_h, mods));
                self->poll("window.__probe.menu > 0 ? String(window.__probe.menu) : ''",
                           [self](std::string chosen) {
                               self->report_["menu_chosen"] = chosen;
                               self->dialogs();
                           });
            });
        });
    }

    // Returns the last visible toplevel of the type or of one derived from it, or null. The list
    // is freed but its windows are not, as the list holds no references to them.
    static GtkWindow* open_dialog(GType type) {
        GList* windows = gtk_window_list_toplevels();
        GtkWindow* found = nullptr;
        for (GList* w = windows; w; w = w->next) {
            if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, type) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
                found = GTK_WINDOW(w->data);
            }
        }
        g_list_free(windows);
        return found;
    }

    // Waits for a dialog of `type` to be shown, then lets `act` answer it.
    void when_dialog(GType type, std::function<void(GtkWindow*)> act, Next next) {
        // Ends the retries after the time limit; otherwise a dialog that never opens would be
        // looked for every 100 ms until the loop stops.
        if (finished_) return;
        if (GtkWindow* dialog = open_dialog(type)) {
            act(dialog);
            next();
        } else {
            after(100, [self = shared_from_this(), type, act, next] { self->when_dialog(type, act, next); });
        }
    }

    // A confirmation answers the label of the button pressed; closing it
    // counts as the cancel button; a cancelled file dialog answers null.
    void dialogs() {
        step("dialogs");
        evaluate(kConfirmProbe, [self = shared_from_this()](std::string) {
            self->report_["dialog_shown"] = true;
            // The first confirmation is answered through its default button, the second by closing
            // its window, the file chooser by a cancel response. The order must match the awaits
            // in kConfirmProbe.
            self->when_dialog(
                GTK_TYPE_MESSAGE_DIALOG, [](GtkWindow* d) { gtk_window_activate_default(d); },
                [self] {
                    // The second confirmation has the same type as the first. Waiting for the
                    // first answer keeps the closing dialog from being taken for the next one, and
                    // the count stays at 1 until the second is answered.
                    self->poll("window.__probe.answers.length === 1 ? 'one' : ''", [self](std::string) {
                        self->when_dialog(
                            GTK_TYPE_MESSAGE_DIALOG, [](GtkWindow* d) { gtk_window_close(d); },
                            [self] {
                                self->when_dialog(
                                    GTK_TYPE_FILE_CHOOSER_DIALOG,
                                    [self](GtkWindow* d) {
                                        self->report_["file_dialog_shown"] = true;
                                        gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
                                    },
                                    [self] {
                                        // Covers the theme changes too, which the page makes after
                                        // the file dialog is answered, so both results are fetched
                                        // in one text.
                                        self->poll(
                                            "window.__probe.themes ? JSON.stringify([window.__probe.answers, "
                                            "window.__probe.themes]) : ''",
                                            [self](std::string text) {
                                                // Element 0 holds the three dialog answers, element
                                                // 1 the theme results. Text that does not parse is
                                                // no array, and both entries then become null.
                                                const json both = json::parse(text, nullptr, false);
                                                self->report_["dialog_answers"] =
                                                    both.is_array() ? both[0] : json();
                                                self->report_["themes"] = both.is_array() ? both[1] : json();
                                                self->screenshot();
                                            });
                                    });
                            });
                    });
                });
        });
    }

    void screenshot() {
        step("screenshot");
        GtkWindow* window = app_->window();
        int width = 0;
        int height = 0;
        gtk_window_get_size(window, &width, &height);
        // Must be read before minimum_size, which resizes the window.
        report_["initial_size"] = {width, height};
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        // A window that is not realised has no GdkWindow. The picture is then null and the report
        // says false, and the remaining steps still run.
        GdkPixbuf* shot =
            gdk ? gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk))
                : nullptr;
        report_["screenshot"] =
            shot && gdk_pixbuf_save(shot, screenshot_path_.c_str(), "png", nullptr, nullptr);
        if (shot) g_object_unref(shot);
        blob_document();
    }

    // Frames may show a blob; the window's own document is never one: a
    // blob that took its place is replaced by the app's page again (a fresh
    // document, without the probe's marks).
    void blob_document() {
        step("blob document");
        evaluate(kBlobProbe, [self = shared_from_this()](std::string) {
            // Waits for 'loaded' or 'empty'; either one goes into the report, so an empty frame
            // does not stop the run.
            self->poll("window.__probe.frame ?? ''", [self](std::string frame) {
                self->report_["blob_frame"] = frame;
                self->evaluate("location.href = window.__probe.blobUrl, true", [self](std::string) {
                    // The old page still has window.__probe, and the blob's page has no status
                    // bar, so neither can satisfy this wait. Only a new copy of the app's page,
                    // without the mark and with its status shown, lets it go on.
                    self->wait_for_status("after_blob_status", "!window.__probe", [self] {
                        self->evaluate("location.href", [self](std::string where) {
                            self->report_["after_blob_location"] = where;
                            self->route();
                        });
                    });
                });
            });
        });
    }

    void route() {
        step("route");
        // Loads a deep path directly, as a reload on that route would. The status must appear
        // there too, so the wait also shows that the app started at this address.
        webkit_web_view_load_uri(app_->web_view(), "quorvane://localhost/some/route");
        wait_for_status("route_status", "location.pathname === '/some/route'", [self = shared_from_this()] {
            self->report_["route_path"] = "/some/route";
            self->minimum_size();
        });
    }

    void minimum_size(int tries = 0) {
        step("minimum size");
        // Asks for the new size once, on the first try; the later tries only read it. The window
        // manager applies the request later, and the window's own minimum may leave it larger than
        // 600 × 400, which is what the report is to show.
        if (tries == 0) gtk_window_resize(app_->window(), 600, 400);
        int width = 0;
        int height = 0;
        gtk_window_get_size(app_->window(), &width, &height);
        // Settled once the size left 1200 × 800, or after 5 s.
        if ((width == 1200 && height == 800) && tries < 50) {
            after(100, [self = shared_from_this(), tries] { self->minimum_size(tries + 1); });
            return;
        }
        report_["after_shrink"] = {width, height};
        finish("");
    }

    void finish(const std::string& error) {
        // Reached from the last step and from the time limit; the first call wins, so a late
        // timeout cannot overwrite a finished report.
        if (finished_) return;
        finished_ = true;
        if (!error.empty()) report_["error"] = error;
        // The temporary stream is closed at the end of this statement, so the report is on disk
        // before the window starts to close.
        std::ofstream(report_path_) << report_.dump(2) << "\n";
        app_->close_window();
    }

    App* app_ = nullptr;
    std::string report_path_;
    std::string screenshot_path_;
    std::string step_;
    json report_ = json::object();
    // Read by poll and when_dialog to stop asking again; an evaluation already under way still
    // calls back.
    bool finished_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvane_window_probe <report.json> <screenshot.png>\n");
        return 2;
    }
    // This reference keeps the probe alive for the whole run, which the bare pointer in start's
    // timer depends on.
    auto probe = std::make_shared<Probe>(argv[1], argv[2]);
    auto result = quorvane::app::run_with([probe](App& app) { probe->start(app); });
    if (!result) {
        std::fprintf(stderr, "failed to run the Quorvane desktop app: %s\n", result.error().message.c_str());
        return 1;
    }
    // Zero says only that the program started and ended normally. A probe that timed out ends here
    // as well, with "error" in its report, so the test has to read the report.
    return 0;
}
