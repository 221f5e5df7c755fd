/*
 * Thin adapters from argument structs to the global and local value functions: the globals pair
 * answers variables, while the local pair answers JSON text built by one shared helper.
 */
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/globals.h"
#include "core/json/writer.h"

namespace quorvane::commands {
namespace {

// Writes one flat object of string values in iteration order; no entries give an object with no
// keys.
std::string local_values_json(const store::LocalValues& values) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    for (const auto& [key, value] : values) {
        w.key(key);
        w.string(value);
    }
    w.end_object();
    return out;
}

}  // namespace

Answer<std::vector<model::Variable>> get_globals_call(AppState& state, const NoArgs&) {
    return QV_TRY(get_globals(state));
}

Answer<std::vector<model::Variable>> save_globals_call(AppState& state, SaveGlobalsArgs args) {
    return QV_TRY(save_globals(state, std::move(args.variables)));
}

CallResult get_local_values_call(AppState& state, const LocalValuesArgs& args) {
    return local_values_json(QV_TRY(get_local_values(state, args.scope, args.owner_id)));
}

CallResult save_local_values_call(AppState& state, SaveLocalValuesArgs args) {
    // Moves the entries out of args.values, which must not be read after this; scope and owner_id
    // are separate members and are still used below.
    store::LocalValues values(std::make_move_iterator(args.values.begin()),
                              std::make_move_iterator(args.values.end()));
    return local_values_json(QV_TRY(save_local_values(state, args.scope, args.owner_id, std::move(values))));
}

}  // namespace quorvane::commands
