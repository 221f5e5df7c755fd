#pragma once
// The server settings file "server.json" in the data directory: the base
// URL of the server to use and the user last signed in there.
//
//     {
//       "baseUrl": "https://example.test",
//       "lastUser": null
//     }
//
// Both keys always written (null for none), two spaces of indent, no line
// break after the closing brace. The file is only ever replaced whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/result.h"
#include "core/json/record.h"
#include "core/server/records/people.h"

namespace quorvane::server::session {

inline constexpr std::string_view kInvalidServerUrl =
    "The server URL must start with http:// or https:// and contain a host name.";

struct ServerSettings {
    std::optional<std::string> base_url;  // none: the built-in default
    std::optional<records::UserInfo> last_user;
    friend bool operator==(const ServerSettings&, const ServerSettings&) = default;
};

struct InvalidServerUrl {};

// Unicode white space off both ends, then every trailing "/"; what remains
// must be an absolute http or https URL (any letter case) with a host and
// neither query nor fragment. The result is that trimmed text as typed,
// not the parser's serialisation.
Result<std::string, InvalidServerUrl> parse_base_url(std::string_view input);

// Never fails: a missing, unreadable or malformed file gives the built-in
// default URL and no user; only a null or absent "baseUrl" falls back alone.
// A stored URL is taken as it stands.
ServerSettings load_server_settings(const std::filesystem::path& path);

// Writes "{name}.tmp" beside the file, syncs it, renames it over the file
// and syncs the directory, so that a crash leaves the old file or the new
// one, never a part. The failure is the system's text ("Permission denied
// (os error 13)"); the old file is then untouched.
Status<std::string> save_server_settings(const std::filesystem::path& path, const ServerSettings& settings);

}  // namespace quorvane::server::session

namespace quorvane {

template <>
struct json::Record<server::session::ServerSettings> {
    using T = server::session::ServerSettings;
    static constexpr std::string_view expecting = "struct ServerSettings";
    static constexpr auto fields = std::tuple{
        json::optional("baseUrl", &T::base_url),
        json::optional("lastUser", &T::last_user),
    };
};

}  // namespace quorvane
