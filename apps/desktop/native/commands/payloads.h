#pragma once
// The records that carry answers across the command channel and exist for
// nothing else.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/version.h"
#include "core/json/record.h"
#include "core/model/example.h"
#include "core/run/run_event_json.h"

namespace quorvane::commands {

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

// The payload of "run://event": one progress event of the run the page
// started, under the page's own run id. Written by run_event_payload_json;
// declared here for the page's contract.
struct RunEventPayload {
    std::string run_id;
    run::RunEvent event;
};

}  // namespace quorvane::commands

namespace quorvane {

template <>
struct json::Record<commands::RunEventPayload> {
    static constexpr std::string_view expecting = "struct RunEventPayload";
    static constexpr Forms forms = Forms::object_only;
    static constexpr auto fields = std::tuple{
        json::required("runId", &commands::RunEventPayload::run_id),
        json::required("event", &commands::RunEventPayload::event),
    };
};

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
