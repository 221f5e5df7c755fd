/*
 * Keeps the chosen server, its remembered user and its client in step with the settings file.
 * load_server_session reads the file and the constructor builds the first client; server calls
 * then fetch that client through server_state_snapshot, which also asks the credential store for a
 * token. A change of server builds the new client first, then saves the URL, and swaps the client
 * in last, so that a failure at either earlier step leaves the old pair working.
 */
#include "core/server/session/session.h"

#include <utility>

namespace quorvane::server::session {

std::string session_error_display(const SessionError& error) {
    switch (error.kind) {
        case SessionErrorKind::Settings:
            // Absent text marks a refused URL, as made by invalid_url; an empty but present text
            // would still be shown as a failed save.
            if (!error.text) return std::string(kInvalidServerUrl);
            return "Could not save settings: " + *error.text;
        case SessionErrorKind::Client:
            return "could not create the server client: " + error.text.value_or("");
        case SessionErrorKind::Listener:
            return "could not start the sign-in listener: " + error.text.value_or("");
        case SessionErrorKind::NoServer:
            return "Sign in to a Quorvane server first.";
    }
    return {};
}

ServerSession::ServerSession(std::filesystem::path settings_path,
                             std::shared_ptr<const client::TokenStoreFactory> token_stores,
                             ServerSettings settings)
    : settings_path_(std::move(settings_path)),
      token_stores_(std::move(token_stores)),
      base_url_(std::move(settings.base_url)),
      signed_in_(std::move(settings.last_user)) {
    if (!base_url_) return;
    auto built = client::ServerClient::make(*base_url_, token_stores_->token_store_for_server(*base_url_));
    // A failed build is dropped here: base_url_ keeps its value, so current_base_url still reports
    // the address while server_state_snapshot answers NoServer.
    if (built.ok()) client_ = std::move(built).value();
}

std::optional<std::string> ServerSession::current_base_url() const {
    std::lock_guard lock(state_mutex_);
    return base_url_;
}

std::optional<records::UserInfo> ServerSession::signed_in_user_snapshot() const {
    std::lock_guard lock(state_mutex_);
    return signed_in_;
}

std::shared_ptr<client::ServerClient> ServerSession::current_client() const {
    // The shared lock lets many callers copy the pointer at once, yet keeps the copy from racing
    // with the swap in set_base_url.
    std::shared_lock lock(client_mutex_);
    return client_;
}

Result<std::shared_ptr<client::ServerClient>, SessionError> ServerSession::server_state_snapshot() const {
    std::shared_ptr<client::ServerClient> current = current_client();
    if (!current) return fail(SessionError::no_server());
    // No lock of the session is held while the store answers.
    auto stored = current->token_store().get();
    // The token is tested only at this moment; nothing stops it from being removed once the client
    // has been returned.
    if (!stored.ok() || !stored.value()) return fail(SessionError::no_server());
    return current;
}

Status<SessionError> ServerSession::remember_signed_in_user(std::optional<records::UserInfo> user) {
    // Held from before the change until the file is written. Otherwise two callers could write in
    // the opposite order to their changes, and the older copy would end up on disk.
    std::lock_guard write(settings_write_mutex_);
    ServerSettings copy;
    {
        // This lock covers only the change and the copy, so readers of the URL or user do not wait
        // for the disk.
        std::lock_guard lock(state_mutex_);
        if (signed_in_ == user) return Unit{};
        signed_in_ = std::move(user);
        copy = ServerSettings{base_url_, signed_in_};
    }
    auto saved = save_server_settings(settings_path_, copy);
    if (!saved.ok()) return fail(SessionError::settings(std::move(saved).error()));
    return Unit{};
}

Result<std::string, SessionError> ServerSession::set_base_url(std::string_view input) {
    auto normalised = parse_base_url(input);
    if (!normalised.ok()) return fail(SessionError::invalid_url());
    const std::string url = std::move(normalised).value();
    // Built before any lock is taken or any member changed, so a failure here needs no undoing.
    auto built = client::ServerClient::make(url, token_stores_->token_store_for_server(url));
    if (!built.ok()) return fail(SessionError::client(server_error_display(built.error())));

    {
        std::lock_guard write(settings_write_mutex_);
        // Unlike in remember_signed_in_user, the state lock stays held during the save, so no
        // reader sees a URL that may yet be rolled back.
        std::lock_guard lock(state_mutex_);
        std::optional<std::string> old_url = base_url_;
        std::optional<records::UserInfo> old_user = signed_in_;
        if (base_url_ != url) signed_in_.reset();
        base_url_ = url;
        auto saved = save_server_settings(settings_path_, ServerSettings{base_url_, signed_in_});
        if (!saved.ok()) {
            // The session must never pair a new URL with the old client:
            // what is in memory stays what the file and the client say.
            base_url_ = std::move(old_url);
            signed_in_ = std::move(old_user);
            return fail(SessionError::settings(std::move(saved).error()));
        }
    }
    std::shared_ptr<client::ServerClient> replaced = std::move(built).value();
    {
        std::unique_lock lock(client_mutex_);
        client_.swap(replaced);
    }
    // The old client ends (its I/O thread joined) outside the lock, unless a
    // call under way still holds it.
    replaced.reset();
    return url;
}

void ServerSession::replace_sign_in(std::function<void()> cancel) {
    std::function<void()> older;
    {
        std::lock_guard lock(sign_in_mutex_);
        older = std::exchange(cancel_sign_in_, std::move(cancel));
    }
    // Called after the lock is released, so a handle that calls back into this method cannot
    // deadlock. The test matters because calling an empty std::function throws.
    if (older) older();
}

std::shared_ptr<ServerSession> load_server_session(
    const std::filesystem::path& settings_path,
    std::shared_ptr<const client::TokenStoreFactory> token_stores) {
    return std::make_shared<ServerSession>(settings_path, std::move(token_stores),
                                           load_server_settings(settings_path));
}

}  // namespace quorvane::server::session
