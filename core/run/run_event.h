#pragma once
// The progress events of a project run. Only ever written.

#include <cstdint>
#include <variant>

#include "core/run/request_run.h"
#include "core/run/run_summary.h"

namespace quorvane::run {

// Iterations count from 0.
struct IterationStarted {
    std::uint32_t iteration = 0;
    friend bool operator==(const IterationStarted&, const IterationStarted&) = default;
};

struct RequestFinished {
    std::uint32_t iteration = 0;
    RequestRun run;
    friend bool operator==(const RequestFinished&, const RequestFinished&) = default;
};

struct RunFinished {
    RunSummary summary;
    friend bool operator==(const RunFinished&, const RunFinished&) = default;
};

// The alternative index is the declared order of the events' kinds.
using RunEvent = std::variant<IterationStarted, RequestFinished, RunFinished>;

}  // namespace quorvane::run
