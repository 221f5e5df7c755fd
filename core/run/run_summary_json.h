/*
 * Ties the five run counters to their JSON keys through one table, with each key required.
 */
#pragma once
// JSON form of a run's counters.

#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/run_summary.h"

namespace quorvane {

template <>
struct json::Record<run::RunSummary> {
    static constexpr std::string_view expecting = "struct RunSummary";
    // In array form the order decides: [1,2,3,4,5] gives total_requests 1 and duration_ms 5.
    static constexpr auto fields = std::tuple{
        json::required("totalRequests", &run::RunSummary::total_requests),
        json::required("failedRequests", &run::RunSummary::failed_requests),
        json::required("totalTests", &run::RunSummary::total_tests),
        json::required("failedTests", &run::RunSummary::failed_tests),
        json::required("durationMs", &run::RunSummary::duration_ms),
    };
};

}  // namespace quorvane
