#pragma once
// The pieces of the update check: the version form, the comparison, and the
// answer record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"

namespace quorvane::commands {

using VersionParts = std::array<std::uint64_t, 3>;

// "major.minor.patch": exactly three runs of ASCII digits, each fitting in
// 64 bits unsigned (leading zeros allowed); anything else is none.
std::optional<VersionParts> parse_version_parts(std::string_view text);

struct UpdateInfo {
    std::string current_version;
    std::string latest_version;  // the feed's text as read
    bool update_available = false;
    std::string download_url;
};

// The download page beside a downloads address: its origin, "/" and the
// fragment "download".
std::string download_page_url(std::string_view downloads_url);

}  // namespace quorvane::commands

namespace quorvane {

template <>
struct json::Record<commands::UpdateInfo> {
    using T = commands::UpdateInfo;
    static constexpr std::string_view expecting = "struct UpdateInfo";
    static constexpr auto fields = std::tuple{
        json::required("currentVersion", &T::current_version),
        json::required("latestVersion", &T::latest_version),
        json::required("updateAvailable", &T::update_available),
        json::required("downloadUrl", &T::download_url),
    };
};

}  // namespace quorvane
