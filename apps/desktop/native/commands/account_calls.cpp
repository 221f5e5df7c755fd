// Signing in through the browser and out again, the signed-in status and
// the server settings.

#include <memory>
#include <string>

#include "apps/desktop/native/commands/account.h"
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/server_access.h"
#include "core/server/client/addresses.h"
#include "core/server/client/people_calls.h"
#include "core/server/client/sign_in_calls.h"
#include "core/server/session/sign_in_listener.h"

namespace quorvane::commands {
namespace {

using server::ServerErrorKind;
using server::session::CodeReceiver;

Answer<AuthStatus> answer_status(AuthStatus status) {
    return status;
}

// During the code exchange an expired session means that this sign-in attempt has run out, so it
// gets its own code and text. auth_status_call takes the same kind as simply being signed out.
CommandError exchange_error(const server::ServerError& error) {
    if (error.kind == ServerErrorKind::SessionExpired)
        return command_error_new(ErrorCode::LoginExpired, "The sign-in link expired. Please try again.");
    return server_error_to_command_error(error);
}

}  // namespace

// Asks the server who is signed in and stores the reply in the session. Without a session or a
// usable state snapshot it answers signed out and makes no request. Being signed out or offline is
// a successful answer; only other server errors, or a failure to remember the user, reject the
// call.
boost::asio::awaitable<Answer<AuthStatus>> auth_status_call(CommandHost& host, NoArgs) {
    const auto session = host.server_session();
    if (!session) co_return answer_status(signed_out());
    auto client = session->server_state_snapshot();
    if (!client) co_return answer_status(signed_out());

    auto user = co_await server::client::get_signed_in_user_call(std::move(client).value());
    if (!user) {
        switch (user.error().kind) {
            case ServerErrorKind::NotLoggedIn:
            case ServerErrorKind::SessionExpired:
                co_return answer_status(signed_out());
            case ServerErrorKind::Offline:
                co_return answer_status(AuthStatus{true, session->signed_in_user_snapshot(), true});
            default:
                co_return fail(server_error_to_command_error(user.error()));
        }
    }
    // Passes the user as an lvalue because the answer below still needs it; the move has to stay
    // last.
    auto remembered = session->remember_signed_in_user(*user);
    if (!remembered) co_return fail(session_error_to_command_error(remembered.error()));
    co_return answer_status(AuthStatus{true, std::move(user).value(), false});
}

// Runs one browser sign-in: start the listener, open the start page, wait for the code, exchange
// it for the user, then remember the user and restart the sync. Each step needs the result of the
// one before, and a failure at any of them rejects the call.
boost::asio::awaitable<Answer<AuthStatus>> login_call(CommandHost& host, NoArgs) {
    const auto session = host.server_session();
    // The attempt keeps this client to its end, whatever the settings do.
    const ServerClientPtr client = session ? session->current_client() : nullptr;
    // A null client stands for a missing session as well as for a session without a client, so
    // past this check session can be dereferenced.
    if (!client) co_return fail(command_error_new(ErrorCode::NoServer, "Set the Quorvane server URL first."));

    // The listener must be running before the link is built, since the start URL carries its nonce
    // and port.
    auto started = server::session::start_sign_in_listener(*session, host.runtime());
    if (!started) co_return fail(session_error_to_command_error(started.error()));
    const std::string start_url =
        server::client::sign_in_start_url(client->base_url(), started->nonce, started->port);
    // Dropping the receiver with the call ends the listener.
    if (!host.open_link(start_url))
        co_return fail(command_error_new(ErrorCode::OpenBrowser, "Could not open the web browser."));

    const CodeReceiver::Received received = co_await started->receiver->wait(server::session::kSignInWait);
    // The outcome and code are already held in received, so the listener can end here instead of
    // staying open during the exchange.
    started->receiver.reset();
    if (received.outcome == CodeReceiver::Outcome::cancelled)
        co_return fail(command_error_new(ErrorCode::LoginCancelled, "Sign-in was cancelled."));
    if (received.outcome == CodeReceiver::Outcome::timed_out)
        co_return fail(command_error_new(ErrorCode::LoginTimeout, "Sign-in timed out. Please try again."));

    auto user = co_await server::client::exchange_code_call(client, received.code);
    if (!user) co_return fail(exchange_error(user.error()));

    // Another server was chosen while the browser was open: its tokens are
    // stored under this one's entry, but the user is not remembered beside
    // the other server and nothing is synchronised with it.
    if (session->current_client() == client) {
        // Remembering comes before the restart: if it fails, the call is rejected and the sync is
        // left as it was. Without a sync handle the sign-in still succeeds.
        auto remembered = session->remember_signed_in_user(*user);
        if (!remembered) co_return fail(session_error_to_command_error(remembered.error()));
        if (const auto handle = host.sync_handle())
            sync::runtime::restart_sync(host.shared_from_this(), *handle, client);
    }
    co_return answer_status(AuthStatus{true, std::move(user).value(), false});
}

// Stops the sync first, then signs out at the server, then forgets the user. If the server call
// fails, the call is rejected before the last step and the remembered user stays.
boost::asio::awaitable<Answer<AuthStatus>> logout_call(CommandHost& host, NoArgs) {
    if (const auto handle = host.sync_handle())
        sync::runtime::stop_sync(*handle, sync::SyncEventSink(host.shared_from_this()));
    const auto session = host.server_session();
    if (!session) co_return answer_status(signed_out());
    // Without a client there is nothing to tell the server, but the remembered user is still
    // cleared below.
    if (const ServerClientPtr client = session->current_client()) {
        auto ended = co_await server::client::sign_out_call(client);
        if (!ended) co_return fail(server_error_to_command_error(ended.error()));
    }
    auto forgotten = session->remember_signed_in_user(std::nullopt);
    if (!forgotten) co_return fail(session_error_to_command_error(forgotten.error()));
    co_return answer_status(signed_out());
}

boost::asio::awaitable<Answer<ServerSettingsAnswer>> get_server_settings_call(CommandHost& host, NoArgs) {
    const auto session = host.server_session();
    // No session and no configured URL give the same answer, a null baseUrl, and not an error.
    const std::optional<std::string> base = session ? session->current_base_url() : std::nullopt;
    co_return ServerSettingsAnswer{base};
}

boost::asio::awaitable<Answer<ServerSettingsAnswer>> set_server_settings_call(CommandHost& host, ServerSettingsArgs args) {
    const auto session = host.server_session();
    if (!session)
        co_return fail(session_error_to_command_error(server::session::SessionError::invalid_url()));
    // Read before set_base_url, which replaces it; afterwards there would be nothing to compare
    // with. Saving the URL already in use leaves the sync running, while going from none to a
    // first URL counts as a change.
    const std::optional<std::string> before = session->current_base_url();
    auto saved = session->set_base_url(args.base_url);
    if (!saved) co_return fail(session_error_to_command_error(saved.error()));
    // Another server: what ran against the old one stops.
    if (before != *saved) {
        if (const auto handle = host.sync_handle())
            sync::runtime::stop_sync(*handle, sync::SyncEventSink(host.shared_from_this()));
    }
    // Answers the value the session gave back, not the argument as it was typed.
    co_return ServerSettingsAnswer{std::move(saved).value()};
}

}  // namespace quorvane::commands
