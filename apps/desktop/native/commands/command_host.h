#pragma once
// What the commands need of the running application, whichever program
// hosts them: the desktop shell or the headless command host.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "apps/desktop/native/commands/app_state.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"
#include "apps/desktop/native/sync/sync_host.h"
#include "core/server/session/build_settings.h"
#include "core/server/session/session.h"

namespace quorvane::commands {

// It is also what synchronisation needs of the application: the sync tasks
// hold a long-lived host of their own.
// Always made shared (make_shared): commands hand a share of it to the sync
// tasks they start.
class CommandHost : public sync::SyncHost, public std::enable_shared_from_this<CommandHost> {
  public:
    // Null only before the setup hook registered it.
    virtual std::shared_ptr<AppState> app_state() = 0;
    // Sends an event to the interface; the payload is JSON text. Any thread;
    // events of one thread arrive in the order they were sent.
    void emit(std::string_view event, std::string payload_json) override = 0;
    // The shared multi-threaded runtime that task commands run on.
    boost::asio::any_io_executor runtime() override = 0;
    // Hands a checked link to the system's default handler for its scheme,
    // never through a shell. False when it could not be handed over.
    virtual bool open_link(const std::string& url) = 0;
    // The server session the setup hook registered; null in a host that
    // has none.
    virtual std::shared_ptr<server::session::ServerSession> server_session() { return nullptr; }
    // The downloads address (ending in "/") where the update feed
    // "latest.json" is: the build setting, unless the host was given one.
    virtual std::string update_feed_url() { return std::string(server::session::default_downloads_url()); }
    // The sync handle the setup hook registered; null in a host that has none.
    virtual std::shared_ptr<sync::runtime::SyncHandle> sync_handle() { return nullptr; }

    // The sync cache's road to the one connection: the database mutex of
    // AppState for one operation, taken also when an earlier holder left the
    // database marked failed (each cache operation is a statement or a
    // transaction of its own). A host without AppState is a programming
    // error and stops the program.
    void with_database(const std::function<void(store::sqlite::Connection&)>& work) final;
};

}  // namespace quorvane::commands
