#pragma once
// The counters of a project run.

#include <cstdint>

namespace quorvane::run {

struct RunSummary {
    std::uint32_t total_requests = 0;
    std::uint32_t failed_requests = 0;
    std::uint32_t total_tests = 0;
    std::uint32_t failed_tests = 0;
    std::uint64_t duration_ms = 0;
    friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

}  // namespace quorvane::run
