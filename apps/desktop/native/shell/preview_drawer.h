#pragma once
// Documents from answers, drawn apart from the page: in a web view of its
// own, with a context, a web process and a network session of its own,
// never on screen. The page is handed pictures of the part it shows.
// Whatever a document costs to lay out, paint or animate, that process
// pays it, within a bound on its memory past which it is ended; a document
// that takes too long is dropped with its process when the next one comes.
// The page's own process only shows a picture. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apps/desktop/native/shell/error.h"
#include "apps/desktop/native/shell/memory_bound.h"
#include "core/base/result.h"

namespace quorvane::shell {

// The part of a document to draw: a view of that size, scrolled to x, y
// (the document's own limits apply).
struct PreviewViewport {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

struct PreviewPicture {
    std::string path;  // of the page's own origin, while among the last few drawn
    PreviewViewport drawn;  // the scroll position as the document took it
    int document_width = 0;
    int document_height = 0;
    // Images by address that the document asked for and did not get.
    bool images_held = false;
    // The natural size of the document's first image, once it loaded.
    std::optional<std::pair<int, int>> image;
};

// The path prefix of drawn pictures under the page's own origin.
inline constexpr std::string_view kPicturePath = "/.preview/";

// The resident memory past which a drawing process is ended: it never
// takes 1.5 GiB, since between two readings 20 ms apart a layout that grows
// without end takes some 10 MiB more. The heaviest pages met (a 2 MiB page
// of nested elements, 8 MB of highlighted source) take 0.7 to 1.2 GiB at
// their peak.
inline constexpr std::uint64_t kDrawingMemoryBound = std::uint64_t{1472} << 20;

// One document at a time, in a view, context and process of its own.
class PreviewDrawer {
  public:
    using Done = std::function<void(Result<PreviewPicture, ShellError>)>;

    // Its pictures' paths begin with kPicturePath and `picture_prefix`;
    // `transparent` ones keep what the document leaves clear (the view's
    // own white is not drawn).
    PreviewDrawer(std::string picture_prefix, bool transparent);
    ~PreviewDrawer();
    PreviewDrawer(const PreviewDrawer&) = delete;
    PreviewDrawer& operator=(const PreviewDrawer&) = delete;

    // The document to draw from now on, in place of any other; images by
    // address load only with `remote_images`. Answers its id.
    std::uint64_t open(std::string html, bool remote_images);
    // Draws part of the document of that id; `done` runs once, with the
    // picture or why there is none (another document came, or the process
    // drawing it stopped). A later draw takes the place of one not yet begun.
    // A document whose process stopped is not loaded again: each later
    // draw of it fails at once with that.
    void draw(std::uint64_t id, PreviewViewport viewport, Done done);
    // Ends the document of that id and its process.
    void close(std::uint64_t id);
    // Ends whatever is open: the page that opened it is gone.
    void reset();

    // A picture drawn lately, by its path; null when it is not (or no
    // longer) kept.
    GBytes* picture(std::string_view path) const;

  private:
    struct Wanted {
        std::uint64_t document = 0;
        PreviewViewport viewport;
        Done done;
    };
    enum class Stage { idle, sizing, probing, drawing };

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_process_started(WebKitWebContext*, gpointer self);

    std::string document_uri() const;
    bool is_current(const char* uri) const;
    void route_network(bool remote_images);
    void load();
    void pump();
    void probe();
    void snapshot(PreviewPicture probed);
    void keep(GBytes* bytes, PreviewPicture& picture);
    void finish(Result<PreviewPicture, ShellError> outcome);
    void fail_drawing(const char* why);
    void fail_all(const char* why);
    void process_stopped();
    void stop_process();

    WebKitWebsiteDataManager* data_manager_ = nullptr;
    // A loopback port held bound and never listened on: a connection to it
    // is refused at once. While images by address are held back it is the
    // session's proxy, so that nothing of a document reaches a server, not
    // even the connections it asks to open ahead (which no policy covers).
    GSocket* dead_end_ = nullptr;
    std::string dead_end_proxy_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    // Holds the view, and is never shown (see pump()).
    GtkWidget* window_ = nullptr;

    std::uint64_t next_id_ = 0;
    std::uint64_t document_ = 0;
    std::string html_;
    bool remote_images_ = false;
    bool loaded_ = false;
    bool loading_ = false;
    bool committed_ = false;
    // The process drawing the document ended (past its bound, say).
    bool stopped_ = false;

    Stage stage_ = Stage::idle;
    std::optional<Wanted> current_;
    std::optional<Wanted> next_;
    // Each step's callbacks carry the serial of their draw: a late answer
    // from a process since ended is not taken for the draw of now.
    std::uint64_t serial_ = 0;
    std::pair<int, int> allocated_{0, 0};

    std::string picture_prefix_;
    bool transparent_ = false;
    std::uint64_t next_picture_ = 0;
    std::deque<std::pair<std::string, GBytes*>> pictures_;

    // Ends the view's process past kDrawingMemoryBound; how many it had
    // ended when the view's process of now started.
    MemoryBound bound_;
    std::uint64_t ended_before_ = 0;

    // Pending callbacks of the engine hold this weakly; it dies with the drawer.
    std::shared_ptr<PreviewDrawer*> alive_;
};

}  // namespace quorvane::shell
