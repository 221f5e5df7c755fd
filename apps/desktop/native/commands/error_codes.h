#pragma once
// The codes a command may fail with: each declared once here (a failure
// names its code by ErrorCode, so an undeclared one does not compile), and
// per command in the command table (command_table.h), whose sets the
// page's error-code unions are written from, so a code the table leaves
// out is one the page does not know.

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>

namespace quorvane::commands {

// Every code a command fails with (besides the server's own, passed on as
// the server named it). The name a code goes by on the wire is its text.
enum class ErrorCode {
    Internal,
    Store,
    NotLoggedIn,
    SessionExpired,
    Offline,
    VersionConflict,
    NotFound,
    Forbidden,
    Server,
    TokenStore,
    Decode,
    Settings,
    LoginListener,
    Sync,
    AlreadyShared,
    NotShared,
    Unsynced,
    Invalid,
    Data,
    Import,
    Export,
    NoResponse,
    InvalidUrl,
    OpenFailed,
    NoServer,
    UpdateCheckFailed,
    OpenBrowser,
    LoginTimeout,
    LoginExpired,
    LoginCancelled,
};

constexpr std::string_view error_code_text(ErrorCode code) {
    switch (code) {
        case ErrorCode::Internal:
            return "internal";
        case ErrorCode::Store:
            return "store";
        case ErrorCode::NotLoggedIn:
            return "notLoggedIn";
        case ErrorCode::SessionExpired:
            return "sessionExpired";
        case ErrorCode::Offline:
            return "offline";
        case ErrorCode::VersionConflict:
            return "versionConflict";
        case ErrorCode::NotFound:
            return "notFound";
        case ErrorCode::Forbidden:
            return "forbidden";
        case ErrorCode::Server:
            return "server";
        case ErrorCode::TokenStore:
            return "tokenStore";
        case ErrorCode::Decode:
            return "decode";
        case ErrorCode::Settings:
            return "settings";
        case ErrorCode::LoginListener:
            return "loginListener";
        case ErrorCode::Sync:
            return "sync";
        case ErrorCode::AlreadyShared:
            return "alreadyShared";
        case ErrorCode::NotShared:
            return "notShared";
        case ErrorCode::Unsynced:
            return "unsynced";
        case ErrorCode::Invalid:
            return "invalid";
        case ErrorCode::Data:
            return "data";
        case ErrorCode::Import:
            return "import";
        case ErrorCode::Export:
            return "export";
        case ErrorCode::NoResponse:
            return "noResponse";
        case ErrorCode::InvalidUrl:
            return "invalidUrl";
        case ErrorCode::OpenFailed:
            return "openFailed";
        case ErrorCode::NoServer:
            return "noServer";
        case ErrorCode::UpdateCheckFailed:
            return "updateCheckFailed";
        case ErrorCode::OpenBrowser:
            return "openBrowser";
        case ErrorCode::LoginTimeout:
            return "loginTimeout";
        case ErrorCode::LoginExpired:
            return "loginExpired";
        case ErrorCode::LoginCancelled:
            return "loginCancelled";
    }
    return {};
}

// A set of codes, in the order first named. `server_own` marks a set that
// also lets the server's own code through (a Server error whose body names
// one, and the two commands that pass the server's answer on).
struct ErrorCodes {
    static constexpr std::size_t kCapacity = 24;
    std::array<ErrorCode, kCapacity> codes{};
    std::size_t size = 0;
    bool server_own = false;

    constexpr bool contains(ErrorCode code) const {
        for (std::size_t i = 0; i < size; ++i)
            if (codes[i] == code) return true;
        return false;
    }
    // Both sets; a code named by both is kept once, where it came first.
    constexpr ErrorCodes operator|(const ErrorCodes& other) const {
        ErrorCodes out = *this;
        for (std::size_t i = 0; i < other.size; ++i)
            if (!out.contains(other.codes[i])) out.codes[out.size++] = other.codes[i];
        out.server_own = server_own || other.server_own;
        return out;
    }
};

template <std::same_as<ErrorCode>... Code>
constexpr ErrorCodes error_codes(Code... code) {
    static_assert(sizeof...(Code) <= ErrorCodes::kCapacity);
    return ErrorCodes{{code...}, sizeof...(Code), false};
}

namespace errors {

using enum ErrorCode;

inline constexpr ErrorCodes none{};
// Every command that locks the database: "internal" when an earlier
// failure left it unusable, "store" for the database's own errors.
inline constexpr ErrorCodes local = error_codes(Internal, Store);
// server_error_to_command_error and session_error_to_command_error.
inline constexpr ErrorCodes server = [] {
    ErrorCodes codes = error_codes(NotLoggedIn, SessionExpired, Offline, VersionConflict, NotFound, Forbidden,
                                   Server, TokenStore, Decode, Settings, LoginListener);
    codes.server_own = true;
    return codes;
}();
// cache_error_to_command_error beside the server's codes.
inline constexpr ErrorCodes cache = error_codes(Sync, NotFound, AlreadyShared, NotShared, Unsynced) | server;
// Deleting a shared item needs the server: offline, forbidden and the rest.
inline constexpr ErrorCodes shared_delete = local | error_codes(Offline, Forbidden) | server;

}  // namespace errors
}  // namespace quorvane::commands
