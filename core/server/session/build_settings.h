#pragma once
// The vendor's addresses built into the program (CMake settings
// QUORVANE_SERVER_URL and QUORVANE_DOWNLOADS_URL). The program reads no
// argument and no environment variable; only the headless command host
// lets a test choose other ones.

#include <string_view>

namespace quorvane::server::session {

// The server used while "server.json" names none: https, a host, no path.
std::string_view default_server_url();
// The downloads address, ending in "/"; the update feed is "latest.json"
// below it.
std::string_view default_downloads_url();

}  // namespace quorvane::server::session
