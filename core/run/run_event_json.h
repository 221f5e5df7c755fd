#pragma once
// JSON form of a run's progress events, written only: adjacently tagged,
// {"type":"requestFinished","data":{"iteration":0,"run":{...}}}, and the
// "run://event" payload that wraps one event with the interface's run id.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/request_run_json.h"
#include "core/run/run_event.h"
#include "core/run/run_summary_json.h"

namespace quorvane {

template <>
struct json::Record<run::RequestFinished> {
    static constexpr std::string_view expecting = "struct variant RunEvent::RequestFinished";
    static constexpr Forms forms = Forms::object_only;
    static constexpr auto fields = std::tuple{
        json::required("iteration", &run::RequestFinished::iteration),
        json::required("run", &run::RequestFinished::run),
    };
};

template <>
struct json::Codec<run::RunEvent> {
    static void write(Writer& w, const run::RunEvent& event);
    // The page's form of what write() writes.
    static constexpr std::string_view typescript_name = "RunEvent";
    static constexpr std::string_view typescript =
        "\n  | { type: 'iterationStarted'; data: number }"
        "\n  | { type: 'requestFinished'; data: RunEventRequestFinished }"
        "\n  | { type: 'finished'; data: RunSummary }";
    using typescript_uses = std::tuple<std::type_identity<run::RequestFinished>, std::type_identity<run::RunSummary>>;
};

namespace run {

// {"runId":"{run_id}","event":{...}}, compact; the id is written unchanged.
std::string run_event_payload_json(std::string_view run_id, const RunEvent& event);

}  // namespace run
}  // namespace quorvane
