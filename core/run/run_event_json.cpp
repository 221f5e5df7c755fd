/*
 * Turns run events into JSON text: an object pairs a type name with its data, and the payload
 * function wraps that object with a run id. The event codec writes into the payload's own Writer
 * between its begin and end calls, so both land in one string.
 */
#include "core/run/run_event_json.h"

#include <type_traits>

namespace quorvane {

void json::Codec<run::RunEvent>::write(Writer& w, const run::RunEvent& event) {
    // Indexed by event.index(), so the names must keep the order of RunEvent's alternatives.
    static constexpr std::string_view kTypes[] = {"iterationStarted", "requestFinished", "finished"};
    w.begin_object();
    w.key("type");
    w.string(kTypes[event.index()]);
    w.key("data");
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, run::IterationStarted>) {
                w.u64(e.iteration);
            } else if constexpr (std::is_same_v<E, run::RequestFinished>) {
                Codec<run::RequestFinished>::write(w, e);
            } else {
                Codec<run::RunSummary>::write(w, e.summary);
            }
        },
        event);
    w.end_object();
}

namespace run {

std::string run_event_payload_json(std::string_view run_id, const RunEvent& event) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("runId");
    w.string(run_id);
    w.key("event");
    json::Codec<RunEvent>::write(w, event);
    w.end_object();
    return out;
}

}  // namespace run
}  // namespace quorvane
