/*
 * Writes command answers and run events as JSON text, the event through the run module's writer,
 * the others through their json::Record field lists.
 */
#include "apps/desktop/native/commands/payloads.h"

#include "core/run/run_event_json.h"

namespace quorvane::commands {

std::string serialize_run_event_payload(std::string_view run_id, const run::RunEvent& event) {
    return run::run_event_payload_json(run_id, event);
}

std::string serialize_app_info(const AppInfo& info) {
    return json::to_compact(info);
}

std::string serialize_saved_example(const SavedExample& saved) {
    return json::to_compact(saved);
}

}  // namespace quorvane::commands
