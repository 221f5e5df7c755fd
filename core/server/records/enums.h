#pragma once
// The enumerations of the suite records, each read from its text or from a
// one-key object and written as its text.

#include <array>
#include <string_view>

#include "core/json/record.h"

namespace quorvane::server::records {

// When a suite's e-mail goes out.
enum class NotifyPolicy { every_failure, on_change, always, never };
enum class SuiteRunStatus { running, passed, failed, error, interrupted };
enum class SuiteTrigger { schedule, manual };
// What became of a run's e-mail notification.
enum class NotificationStatus { sent, not_needed, failed, disabled, throttled };

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::UnitEnum<server::records::NotifyPolicy> {
    static constexpr std::string_view typescript_name = "SuiteNotify";
    static constexpr std::array<std::string_view, 4> names{"everyFailure", "onChange", "always", "never"};
};
template <>
struct json::UnitEnum<server::records::SuiteRunStatus> {
    static constexpr std::string_view typescript_name = "SuiteRunStatus";
    static constexpr std::array<std::string_view, 5> names{"running", "passed", "failed", "error",
                                                           "interrupted"};
};
template <>
struct json::UnitEnum<server::records::SuiteTrigger> {
    static constexpr std::string_view typescript_name = "SuiteTrigger";
    static constexpr std::array<std::string_view, 2> names{"schedule", "manual"};
};
template <>
struct json::UnitEnum<server::records::NotificationStatus> {
    static constexpr std::string_view typescript_name = "SuiteNotification";
    static constexpr std::array<std::string_view, 5> names{"sent", "notNeeded", "failed", "disabled",
                                                           "throttled"};
};

}  // namespace quorvane
