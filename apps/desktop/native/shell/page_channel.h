#pragma once
// The command channel on the native side: the bridge script injected into
// the page, the calls it posts, and the one ordered way back (answers,
// events and menu choices) through the outbox. Main thread only, except the
// mailbox, which any thread may post to.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/mailbox.h"
#include "apps/desktop/native/shell/outbox.h"

namespace quorvane::shell {

class PageChannel {
  public:
    struct Calls {
        // A core command; false for a name it does not know (see CommandHandler).
        std::function<bool(const CommandCall&, Reply&)> command;
        // One of the shell's own operations.
        std::function<void(const CommandCall&, Reply)> shell;
    };

    // dev_origin: the development server's origin, empty in other builds.
    PageChannel(std::string dev_origin, Calls calls);
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // The view is made with this content manager, then attached.
    WebKitUserContentManager* content_manager() const { return content_manager_; }
    void attach(WebKitWebView* view);

    const std::shared_ptr<Mailbox>& mailbox() const { return mailbox_; }
    const std::optional<std::string>& page_token() const { return outbox_.token(); }
    // Tells the page of that token that a native menu entry of its was
    // chosen; an earlier document's choice reaches nobody.
    // `keys_first` as NativeMenus::Hooks::chosen has it.
    void menu_chosen(const std::string& token, std::uint64_t id, bool keys_first);

  private:
    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    void handle_message(const std::string& text);
    // Sends what is deliverable now, or soon when a script went just before.
    void deliver();

    std::string dev_origin_;
    Calls calls_;
    WebKitUserContentManager* content_manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    Outbox outbox_;
    std::shared_ptr<Mailbox> mailbox_;
    gint64 last_sent_us_ = 0;
    // A delivery is due after the least gap.
    bool held_ = false;
    // Pending main-loop wake-ups hold this weakly; it dies with the channel.
    std::shared_ptr<PageChannel*> alive_;
};

}  // namespace quorvane::shell
