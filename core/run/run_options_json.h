#pragma once
// JSON form of run_project's "options" argument. Every field has a default,
// so any shorter array form reads, the empty one included.

#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/run_options.h"

namespace quorvane {

template <>
struct json::Record<run::RunOptions> {
    static constexpr std::string_view expecting = "struct RunOptions";
    static constexpr auto fields = std::tuple{
        json::optional("requestIds", &run::RunOptions::request_ids),
        json::defaulted("iterations", &run::RunOptions::iterations),
        json::defaulted("data", &run::RunOptions::data),
        json::defaulted("delayMs", &run::RunOptions::delay_ms),
    };
};

}  // namespace quorvane
