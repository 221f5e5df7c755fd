#pragma once
// The shell's side of what the commands and synchronisation need: managed
// state, events, the shared runtime and the link opener. Cheap to make; it
// refers to the application, which lives as long as the process.

#include <memory>
#include <string>
#include <string_view>

#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/shell/app.h"

namespace quorvane::app {

class ShellCommandHost : public commands::CommandHost {
  public:
    explicit ShellCommandHost(shell::App& app) : app_(app) {}

    std::shared_ptr<commands::AppState> app_state() override { return app_.state<commands::AppState>(); }
    void emit(std::string_view event, std::string payload_json) override;
    boost::asio::any_io_executor runtime() override { return app_.runtime().get_executor(); }
    bool open_link(const std::string& url) override { return app_.open_link(url).ok(); }
    std::shared_ptr<server::session::ServerSession> server_session() override {
        return app_.state<server::session::ServerSession>();
    }
    std::shared_ptr<sync::runtime::SyncHandle> sync_handle() override {
        return app_.state<sync::runtime::SyncHandle>();
    }

  private:
    shell::App& app_;
};

}  // namespace quorvane::app
