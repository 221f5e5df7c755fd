#pragma once
// The records that carry answers and event payloads across the command
// channel and exist for nothing else.

#include <string>
#include <string_view>
#include <vector>

#include "core/json/record.h"
#include "core/model/example.h"
#include "core/run/run_event.h"

namespace quorvane::commands {

inline constexpr std::string_view kVersion = "0.2.12";
// The platform the program actually runs on, as app_info reports it.
#if defined(_WIN32)
inline constexpr std::string_view kPlatform = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kPlatform = "macos";
#else
inline constexpr std::string_view kPlatform = "linux";
#endif

inline constexpr std::string_view kRunEvent = "run://event";

struct AppInfo {
    std::string version;
    std::string platform;
    friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

struct SavedExample {
    model::Example example;                 // as stored in the request
    std::vector<std::string> masked_paths;  // of the response body
    friend bool operator==(const SavedExample&, const SavedExample&) = default;
};

// {"runId":...,"event":...}; the run id exactly as the interface chose it.
std::string serialize_run_event_payload(std::string_view run_id, const run::RunEvent& event);
std::string serialize_app_info(const AppInfo& info);
std::string serialize_saved_example(const SavedExample& saved);

}  // namespace quorvane::commands

namespace quorvane {

template <>
struct json::Record<commands::AppInfo> {
    static constexpr std::string_view expecting = "struct AppInfo";
    static constexpr auto fields = std::tuple{
        json::required("version", &commands::AppInfo::version),
        json::required("platform", &commands::AppInfo::platform),
    };
};

template <>
struct json::Record<commands::SavedExample> {
    static constexpr std::string_view expecting = "struct SavedExample";
    static constexpr auto fields = std::tuple{
        json::required("example", &commands::SavedExample::example),
        json::required("maskedPaths", &commands::SavedExample::masked_paths),
    };
};

}  // namespace quorvane
