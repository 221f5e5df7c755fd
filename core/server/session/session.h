#pragma once
// ServerSession: which server the application talks to and who is signed
// in there. Made once at start-up from "server.json", it hands the current
// server client to every server-backed command and to the sync engine.
//
// Locks: `state` (base URL and remembered user), `client` (read-write, the
// current ServerClient), `sign_in` (the cancel handle of the running browser
// sign-in) and `settings_write` (serialises rewrites of "server.json"). Only
// settings_write and then state are ever held together, in that order; the
// others are always taken alone and only for a copy or a swap.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/server/client/server_client.h"
#include "core/server/client/token_store.h"
#include "core/server/records/people.h"
#include "core/server/session/settings_file.h"

namespace quorvane::server::session {

inline constexpr std::string_view kSettingsFile = "server.json";

enum class SessionErrorKind { Settings, Client, Listener, NoServer };

struct SessionError {
    SessionErrorKind kind = SessionErrorKind::NoServer;
    // Settings: the writer's failure (none: the URL was refused); Client:
    // the client error's text; Listener: the socket error's text.
    std::optional<std::string> text;

    static SessionError invalid_url() { return {SessionErrorKind::Settings, std::nullopt}; }
    static SessionError settings(std::string failure) {
        return {SessionErrorKind::Settings, std::move(failure)};
    }
    static SessionError client(std::string failure) { return {SessionErrorKind::Client, std::move(failure)}; }
    static SessionError listener(std::string failure) {
        return {SessionErrorKind::Listener, std::move(failure)};
    }
    static SessionError no_server() { return {SessionErrorKind::NoServer, std::nullopt}; }
    friend bool operator==(const SessionError&, const SessionError&) = default;
};

// kInvalidServerUrl, "Could not save settings: {}", "could not create the
// server client: {}", "could not start the sign-in listener: {}", "Sign in
// to a Quorvane server first.".
std::string session_error_display(const SessionError& error);

class ServerSession {
  public:
    // Builds the client of the settings' base URL; one that cannot be built
    // leaves the session without a client (signed out, settings still
    // editable). Nothing is read from the credential store here.
    ServerSession(std::filesystem::path settings_path,
                  std::shared_ptr<const client::TokenStoreFactory> token_stores, ServerSettings settings);
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    const std::filesystem::path& settings_path() const { return settings_path_; }

    std::optional<std::string> current_base_url() const;
    std::optional<records::UserInfo> signed_in_user_snapshot() const;

    // The client for a server call, only while someone is signed in: a
    // client exists and the credential store holds a refresh token for its
    // server. Otherwise (a store failure included) NoServer. The caller's
    // reference keeps its client alive through a later change of server.
    Result<std::shared_ptr<client::ServerClient>, SessionError> server_state_snapshot() const;
    // The current client without the token test (sign-in, sign-out); null
    // when there is none.
    std::shared_ptr<client::ServerClient> current_client() const;

    // Replaces the remembered user (none: forget) and rewrites "server.json"
    // when it changed. A failed write is Settings with the writer's text;
    // the new user stays remembered.
    Status<SessionError> remember_signed_in_user(std::optional<records::UserInfo> user);

    // The settings change: checks and normalises the URL, builds its client,
    // forgets the user when the URL differs, writes "server.json" and then
    // puts the new client in place (also for an unchanged URL, so the next
    // call renews its access token). A failed write changes nothing: the old
    // URL and user are restored, as the old client stays. The credential
    // store is not touched.
    Result<std::string, SessionError> set_base_url(std::string_view input);

    // Puts the cancel handle of a new browser sign-in in place and cancels
    // the one before it, whose waiting sign-in then ends as cancelled.
    void replace_sign_in(std::function<void()> cancel);

  private:
    const std::filesystem::path settings_path_;
    const std::shared_ptr<const client::TokenStoreFactory> token_stores_;

    mutable std::mutex state_mutex_;
    std::optional<std::string> base_url_;         // guarded by state_mutex_
    std::optional<records::UserInfo> signed_in_;  // guarded by state_mutex_

    mutable std::shared_mutex client_mutex_;
    std::shared_ptr<client::ServerClient> client_;  // guarded by client_mutex_

    std::mutex sign_in_mutex_;
    std::function<void()> cancel_sign_in_;  // guarded by sign_in_mutex_

    std::mutex settings_write_mutex_;
};

// The start-up entry: the session of "server.json" at `settings_path` (in
// the data directory) and the given credential store. Never fails.
std::shared_ptr<ServerSession> load_server_session(
    const std::filesystem::path& settings_path,
    std::shared_ptr<const client::TokenStoreFactory> token_stores);

}  // namespace quorvane::server::session
