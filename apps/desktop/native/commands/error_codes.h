#pragma once
// The codes a command may fail with, declared per command in the command
// table (command_table.h): the page's error-code unions are written from
// these sets, so a code the table leaves out is one the page does not know.

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvane::commands {

// A set of codes, in the order first named. `server_own` marks a set that
// also lets the server's own code through (a Server error whose body names
// one, and the two commands that pass the server's answer on).
struct ErrorCodes {
    static constexpr std::size_t kCapacity = 24;
    std::array<std::string_view, kCapacity> codes{};
    std::size_t size = 0;
    bool server_own = false;

    constexpr bool contains(std::string_view code) const {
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

template <class... Code>
constexpr ErrorCodes error_codes(Code... code) {
    static_assert(sizeof...(Code) <= ErrorCodes::kCapacity);
    return ErrorCodes{{std::string_view(code)...}, sizeof...(Code), false};
}

namespace errors {

inline constexpr ErrorCodes none{};
// Every command that locks the database: "internal" when an earlier
// failure left it unusable, "store" for the database's own errors.
inline constexpr ErrorCodes local = error_codes("internal", "store");
// server_error_to_command_error and session_error_to_command_error.
inline constexpr ErrorCodes server = [] {
    ErrorCodes codes = error_codes("notLoggedIn", "sessionExpired", "offline", "versionConflict", "notFound",
                                   "forbidden", "server", "tokenStore", "decode", "settings", "loginListener");
    codes.server_own = true;
    return codes;
}();
// cache_error_to_command_error beside the server's codes.
inline constexpr ErrorCodes cache = error_codes("sync", "notFound", "alreadyShared", "notShared", "unsynced") | server;
// Deleting a shared item needs the server: offline, forbidden and the rest.
inline constexpr ErrorCodes shared_delete = local | error_codes("offline", "forbidden") | server;

}  // namespace errors
}  // namespace quorvane::commands
