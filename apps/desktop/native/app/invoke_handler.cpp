#include "apps/desktop/native/app/invoke_handler.h"

#include <memory>
#include <utility>

#include "apps/desktop/native/commands/dispatcher.h"

namespace quorvane::app {
namespace {

// The shell's side of what the commands need: managed state, events, the
// shared runtime and the link opener.
class ShellCommandHost : public commands::CommandHost {
  public:
    explicit ShellCommandHost(shell::App& app) : app_(app) {}

    std::shared_ptr<commands::AppState> app_state() override { return app_.state<commands::AppState>(); }
    void emit(std::string_view event, std::string payload_json) override {
        app_.emit(event, std::move(payload_json));
    }
    boost::asio::any_io_executor runtime() override { return app_.runtime().get_executor(); }
    bool open_link(const std::string& url) override { return app_.open_link(url).ok(); }
    std::shared_ptr<server::session::ServerSession> server_session() override {
        return app_.state<server::session::ServerSession>();
    }

  private:
    shell::App& app_;
};

}  // namespace

bool invoke_handler(shell::App& app, const shell::CommandCall& call, shell::Reply& reply) {
    if (!commands::is_command(call.name)) return false;
    auto held = std::make_shared<shell::Reply>(std::move(reply));
    commands::Responder responder(call.name, [held](bool ok, std::string json) {
        if (ok)
            held->resolve(std::move(json));
        else
            held->reject_json(std::move(json));
    });
    const auto host = std::make_shared<ShellCommandHost>(app);
    return commands::dispatch(host, {call.name, call.args, call.bytes_payload}, responder);
}

}  // namespace quorvane::app
