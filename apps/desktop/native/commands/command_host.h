#pragma once
// What the commands need of the running application, whichever program
// hosts them: the desktop shell or the headless command host.

#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "apps/desktop/native/commands/app_state.h"
#include "core/server/session/build_settings.h"
#include "core/server/session/session.h"

namespace quorvane::commands {

class CommandHost {
  public:
    virtual ~CommandHost() = default;

    // Null only before the setup hook registered it.
    virtual std::shared_ptr<AppState> app_state() = 0;
    // Sends an event to the interface; the payload is JSON text. Any thread;
    // events of one thread arrive in the order they were sent.
    virtual void emit(std::string_view event, std::string payload_json) = 0;
    // The shared multi-threaded runtime that task commands run on.
    virtual boost::asio::any_io_executor runtime() = 0;
    // Hands a checked link to the system's default handler for its scheme,
    // never through a shell. False when it could not be handed over.
    virtual bool open_link(const std::string& url) = 0;
    // The server session the setup hook registered; null in a host that
    // has none.
    virtual std::shared_ptr<server::session::ServerSession> server_session() { return nullptr; }
    // The downloads address (ending in "/") where the update feed
    // "latest.json" is: the build setting, unless the host was given one.
    virtual std::string update_feed_url() { return std::string(server::session::default_downloads_url()); }
};

}  // namespace quorvane::commands
