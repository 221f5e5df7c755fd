#include "apps/desktop/native/commands/dispatcher.h"

#include <array>
#include <exception>
#include <span>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>

#include "apps/desktop/native/commands/arguments.h"
#include "apps/desktop/native/commands/deletes.h"
#include "apps/desktop/native/commands/environments.h"
#include "apps/desktop/native/commands/examples.h"
#include "apps/desktop/native/commands/globals.h"
#include "apps/desktop/native/commands/interchange_commands.h"
#include "apps/desktop/native/commands/markdown_command.h"
#include "apps/desktop/native/commands/open_external.h"
#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/commands/projects.h"
#include "apps/desktop/native/commands/request_commands.h"
#include "apps/desktop/native/commands/snippet_commands.h"
#include "core/json/writer.h"
#include "core/run/project_summary_json.h"
#include "core/run/request_run_json.h"
#include "core/run/run_options_json.h"
#include "core/runner/run_data.h"

// Asio allocates coroutine frames with aligned_alloc and releases them with
// free; g++ 12 pairs the inlined allocation with the frame's sized operator
// delete and reports a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace quorvane::commands {
namespace {

using SyncBody = CallResult (*)(CommandHost&, const Args&);
using TaskBody = boost::asio::awaitable<CallResult> (*)(std::shared_ptr<CommandHost>, CommandCall);

// Argument kinds of the commands whose bodies come with later modules: their
// arguments are still decoded, so a caller's mistake is answered as it will
// be once the body exists.
enum class Kind { uuid, optional_uuid, text, integer, run_options, record };
struct ArgSpec {
    std::string_view key;
    Kind kind;
};

struct Command {
    std::string_view name;
    RunsOn runs_on;
    SyncBody sync = nullptr;
    TaskBody task = nullptr;
    std::array<ArgSpec, 5> pending_args{};  // not yet available: the arguments it decodes
    std::size_t pending_count = 0;
};

Status<ArgumentFailure> decode_declared(const Args& args, std::span<const ArgSpec> specs) {
    for (const ArgSpec& spec : specs) {
        switch (spec.kind) {
            case Kind::uuid:
                QV_TRY(args.get<text::Uuid>(spec.key));
                break;
            case Kind::optional_uuid:
                QV_TRY(args.optional<text::Uuid>(spec.key));
                break;
            case Kind::text:
                QV_TRY(args.get<std::string>(spec.key));
                break;
            case Kind::integer:
                QV_TRY(args.get<std::int64_t>(spec.key));
                break;
            case Kind::run_options:
                QV_TRY(args.get<run::RunOptions>(spec.key));
                break;
            case Kind::record:
                QV_TRY(args.present(spec.key));
                break;
        }
    }
    return Unit{};
}

Result<std::shared_ptr<AppState>, CommandError> state_of(CommandHost& host) {
    auto state = host.app_state();
    if (!state) return fail(command_error_new("internal", kDatabaseUnavailable));
    return state;
}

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

// ---------------------------------------------------------------- interface thread

CallResult app_info_call(CommandHost&, const Args& args) {
    QV_TRY(args.object());
    return serialize_app_info({std::string(kVersion), std::string(kPlatform)});
}

CallResult list_projects_call(CommandHost& host, const Args& args) {
    QV_TRY(args.object());
    auto state = QV_TRY(state_of(host));
    return run::project_summaries_json(QV_TRY(list_projects(*state)));
}

CallResult get_project_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto id = QV_TRY(args.get<text::Uuid>("id"));
    return json::to_compact(QV_TRY(get_project(*state, id)));
}

CallResult save_project_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    auto project = QV_TRY(args.get<model::Project>("project"));
    return json::to_compact(QV_TRY(save_project(*state, std::move(project))));
}

CallResult save_projects_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    auto projects = QV_TRY(args.get<std::vector<model::Project>>("projects"));
    return json::to_compact(QV_TRY(save_projects(*state, std::move(projects))));
}

CallResult create_project_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto name = QV_TRY(args.get<std::string>("name"));
    return json::to_compact(QV_TRY(create_project(*state, name)));
}

CallResult list_environments_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto project_id = QV_TRY(args.get<text::Uuid>("projectId"));
    return json::to_compact(QV_TRY(list_environments(*state, project_id)));
}

CallResult save_environment_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    auto environment = QV_TRY(args.get<model::Environment>("environment"));
    return json::to_compact(QV_TRY(save_environment(*state, std::move(environment))));
}

CallResult get_globals_call(CommandHost& host, const Args& args) {
    QV_TRY(args.object());
    auto state = QV_TRY(state_of(host));
    return json::to_compact(QV_TRY(get_globals(*state)));
}

CallResult save_globals_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    auto variables = QV_TRY(args.get<std::vector<model::Variable>>("variables"));
    return json::to_compact(QV_TRY(save_globals(*state, std::move(variables))));
}

CallResult get_local_values_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto scope = QV_TRY(args.get<store::LocalScope>("scope"));
    const auto owner = QV_TRY(args.get<std::string>("ownerId"));
    return local_values_json(QV_TRY(get_local_values(*state, scope, owner)));
}

CallResult save_local_values_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto scope = QV_TRY(args.get<store::LocalScope>("scope"));
    const auto owner = QV_TRY(args.get<std::string>("ownerId"));
    auto given = QV_TRY((args.get<std::map<std::string, std::string>>("values")));
    store::LocalValues values(std::make_move_iterator(given.begin()), std::make_move_iterator(given.end()));
    return local_values_json(QV_TRY(save_local_values(*state, scope, owner, std::move(values))));
}

CallResult parse_run_data_call(CommandHost&, const Args& args) {
    const auto content = QV_TRY(args.get<std::string>("content"));
    const auto format = QV_TRY(args.get<runner::DataFormat>("format"));
    auto rows = runner::parse_run_data(content, format);
    if (!rows) return fail(data_file_error_to_command_error(rows.error()));
    return json::to_compact(*rows);
}

CallResult save_example_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto project_id = QV_TRY(args.get<text::Uuid>("projectId"));
    const auto request_id = QV_TRY(args.get<text::Uuid>("requestId"));
    const auto name = QV_TRY(args.get<std::string>("name"));
    const auto run = QV_TRY(args.get<run::RequestRun>("run"));
    return serialize_saved_example(QV_TRY(save_example(*state, project_id, request_id, name, run)));
}

CallResult open_external_call(CommandHost& host, const Args& args) {
    const auto url = QV_TRY(args.get<std::string>("url"));
    QV_TRY(open_external(host, url));
    return std::string("null");
}

// ---------------------------------------------------------------- tasks

template <Status<CommandError> (*Delete)(AppState&, const text::Uuid&)>
boost::asio::awaitable<CallResult> delete_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    auto state = state_of(*host);
    if (!state) co_return fail(state.error());
    const Args args(call);
    auto id = args.get<text::Uuid>("id");
    if (!id) co_return fail(id.error());
    auto deleted = Delete(**state, *id);
    if (!deleted) co_return fail(deleted.error());
    co_return std::string("null");
}

boost::asio::awaitable<CallResult> send_request_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    auto state = state_of(*host);
    if (!state) co_return fail(state.error());
    const Args args(call);
    auto project_id = args.get<text::Uuid>("projectId");
    if (!project_id) co_return fail(project_id.error());
    auto request_id = args.get<text::Uuid>("requestId");
    if (!request_id) co_return fail(request_id.error());
    auto environment_id = args.optional<text::Uuid>("environmentId");
    if (!environment_id) co_return fail(environment_id.error());
    auto draft = args.optional<model::RequestItem>("draft");
    if (!draft) co_return fail(draft.error());
    auto run = co_await send_request(**state, *project_id, *request_id, *environment_id, std::move(*draft));
    if (!run) co_return fail(run.error());
    co_return run::request_run_to_json(*run);
}

boost::asio::awaitable<CallResult> run_project_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    auto state = state_of(*host);
    if (!state) co_return fail(state.error());
    const Args args(call);
    auto run_id = args.get<std::string>("runId");
    if (!run_id) co_return fail(run_id.error());
    auto project_id = args.get<text::Uuid>("projectId");
    if (!project_id) co_return fail(project_id.error());
    auto environment_id = args.optional<text::Uuid>("environmentId");
    if (!environment_id) co_return fail(environment_id.error());
    auto options = args.get<run::RunOptions>("options");
    if (!options) co_return fail(options.error());
    auto summary =
        co_await run_project(*host, **state, *run_id, *project_id, *environment_id, std::move(*options));
    if (!summary) co_return fail(summary.error());
    co_return json::to_compact(*summary);
}

// ---------------------------------------------------------------- not yet available

CallResult not_available_sync(const Command& command, const Args& args) {
    if (command.pending_count == 0) QV_TRY(args.object());
    QV_TRY(decode_declared(args, std::span(command.pending_args.data(), command.pending_count)));
    return fail(command_error_new("internal", kNotAvailableYet));
}

boost::asio::awaitable<CallResult> not_available_task(const Command& command, CommandCall call) {
    const Args args(call);
    co_return not_available_sync(command, args);
}

// ---------------------------------------------------------------- the table

constexpr Command ui(std::string_view name, SyncBody body) {
    return {name, RunsOn::interface_thread, body, nullptr, {}, 0};
}
constexpr Command task(std::string_view name, TaskBody body) {
    return {name, RunsOn::task, nullptr, body, {}, 0};
}
template <class... Specs>
constexpr Command later(std::string_view name, RunsOn runs_on, Specs... specs) {
    return {name, runs_on, nullptr, nullptr, {specs...}, sizeof...(specs)};
}

constexpr RunsOn UI = RunsOn::interface_thread;
constexpr RunsOn TASK = RunsOn::task;
constexpr ArgSpec uuid(std::string_view key) {
    return {key, Kind::uuid};
}
constexpr ArgSpec optional_uuid(std::string_view key) {
    return {key, Kind::optional_uuid};
}
constexpr ArgSpec text_arg(std::string_view key) {
    return {key, Kind::text};
}

constexpr std::array kCommands{
    // Local data and the shell.
    ui("app_info", app_info_call),
    ui("list_projects", list_projects_call),
    ui("get_project", get_project_call),
    ui("save_project", save_project_call),
    ui("save_projects", save_projects_call),
    ui("create_project", create_project_call),
    task("delete_project", delete_call<delete_project>),
    ui("list_environments", list_environments_call),
    ui("save_environment", save_environment_call),
    task("delete_environment", delete_call<delete_environment>),
    ui("get_globals", get_globals_call),
    ui("save_globals", save_globals_call),
    ui("get_local_values", get_local_values_call),
    ui("save_local_values", save_local_values_call),
    task("send_request", send_request_call),
    task("request_snippet", request_snippet_call),
    task("run_project", run_project_call),
    ui("parse_run_data", parse_run_data_call),
    task("import_postman", import_postman_call),
    task("import_native", import_native_call),
    ui("export_native", export_native_call),
    ui("save_example", save_example_call),
    ui("render_markdown", render_markdown_call),
    later("get_sync_status", UI),
    ui("open_external", open_external_call),
    // Server-backed.
    later("open_docs", UI, uuid("projectId"), optional_uuid("requestId")),
    later("open_suite_run", UI, uuid("workspaceId"), uuid("projectId"), uuid("runId")),
    later("check_for_update", TASK),
    later("get_server_settings", TASK),
    later("set_server_settings", TASK, text_arg("baseUrl")),
    later("auth_status", TASK),
    later("login", TASK),
    later("logout", TASK),
    later("list_workspaces", TASK),
    later("create_workspace", TASK, text_arg("name")),
    later("delete_workspace", TASK, uuid("workspaceId")),
    later("list_members", TASK, uuid("workspaceId")),
    later("set_member_role", TASK, uuid("workspaceId"), uuid("userId"), text_arg("role")),
    later("remove_member", TASK, uuid("workspaceId"), uuid("userId")),
    later("list_users", TASK),
    later("list_invites", TASK),
    later("create_invite", TASK, text_arg("email")),
    later("delete_invite", TASK, text_arg("email")),
    later("share_project", TASK, uuid("projectId"), uuid("workspaceId")),
    later("move_project", TASK, uuid("projectId"), optional_uuid("workspaceId")),
    later("sync_now", TASK),
    later("send_test_email", TASK, uuid("suiteId")),
    later("list_suites", TASK, uuid("projectId")),
    later("get_suite", TASK, uuid("suiteId")),
    later("create_suite", TASK, uuid("projectId"), ArgSpec{"input", Kind::record}),
    later("update_suite", TASK, uuid("suiteId"), ArgSpec{"version", Kind::integer},
          ArgSpec{"input", Kind::record}),
    later("delete_suite", TASK, uuid("suiteId")),
    later("run_suite", TASK, uuid("suiteId")),
    later("list_suite_runs", TASK, uuid("suiteId"), optional_uuid("before")),
    later("get_suite_run", TASK, uuid("runId")),
    later("preview_schedule", TASK, text_arg("schedule")),
};
static_assert(kCommands.size() == 56);

const Command* find_command(std::string_view name) {
    // Names are 5 to 19 bytes long; anything else matches nothing.
    if (name.size() < 5 || name.size() > 19) return nullptr;
    for (const Command& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

CallResult unexpected_failure(std::string_view command) {
    return fail(command_error_new("internal", "unexpected failure in " + std::string(command)));
}

}  // namespace

bool dispatch(const std::shared_ptr<CommandHost>& host, const CommandCall& call, Responder& responder) {
    const Command* command = find_command(call.name);
    if (!command) return false;

    if (command->runs_on == RunsOn::interface_thread) {
        CallResult result = fail(command_error_new("internal", kNotAvailableYet));
        try {
            const Args args(call);
            result = command->sync ? command->sync(*host, args) : not_available_sync(*command, args);
        } catch (...) {
            result = unexpected_failure(command->name);
        }
        responder.answer(std::move(result));
        return true;
    }

    // Detached: nobody keeps the task, and it runs to its end even when the
    // page that called it has gone. Every path, a thrown one included,
    // answers through the completion.
    auto body = command->task ? command->task(host, call) : not_available_task(*command, call);
    boost::asio::co_spawn(host->runtime(), std::move(body),
                          [responder = std::move(responder), name = command->name](
                              std::exception_ptr failure, CallResult result) mutable {
                              responder.answer(failure ? unexpected_failure(name) : std::move(result));
                          });
    return true;
}

bool is_command(std::string_view name) {
    return find_command(name) != nullptr;
}

std::vector<CommandInfo> command_table() {
    std::vector<CommandInfo> out;
    out.reserve(kCommands.size());
    for (const Command& command : kCommands)
        out.push_back({command.name, command.runs_on, command.sync || command.task});
    return out;
}

std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace quorvane::commands
