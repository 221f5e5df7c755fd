#include "apps/desktop/native/commands/dispatcher.h"

#include <array>
#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/command_entry.h"

// Asio allocates coroutine frames with aligned_alloc and releases them with
// free; g++ 12 pairs the inlined allocation with the frame's sized operator
// delete and reports a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace quorvane::commands {
namespace {

using entry::later;
using entry::task;
using entry::ui;

constexpr RunsOn UI = RunsOn::interface_thread;
constexpr RunsOn TASK = RunsOn::task;

// The one declaration of the command set: each command's name, the thread
// it runs on, its argument record and, once it is part of the build, its
// body.
constexpr std::array kCommands{
    // Local data and the shell.
    ui<NoArgs, app_info_call>("app_info"),
    ui<NoArgs, list_projects_call>("list_projects"),
    ui<IdArgs, get_project_call>("get_project"),
    ui<SaveProjectArgs, save_project_call>("save_project"),
    ui<SaveProjectsArgs, save_projects_call>("save_projects"),
    ui<NameArgs, create_project_call>("create_project"),
    task<IdArgs, delete_project_call>("delete_project"),
    ui<ProjectIdArgs, list_environments_call>("list_environments"),
    ui<SaveEnvironmentArgs, save_environment_call>("save_environment"),
    task<IdArgs, delete_environment_call>("delete_environment"),
    ui<NoArgs, get_globals_call>("get_globals"),
    ui<SaveGlobalsArgs, save_globals_call>("save_globals"),
    ui<LocalValuesArgs, get_local_values_call>("get_local_values"),
    ui<SaveLocalValuesArgs, save_local_values_call>("save_local_values"),
    task<SendRequestArgs, send_request_call>("send_request"),
    task<RequestSnippetArgs, request_snippet_call>("request_snippet"),
    task<RunProjectArgs, run_project_call>("run_project"),
    ui<ParseRunDataArgs, parse_run_data_call>("parse_run_data"),
    task<JsonTextArgs, import_postman_call>("import_postman"),
    task<JsonTextArgs, import_native_call>("import_native"),
    ui<IdArgs, export_native_call>("export_native"),
    ui<SaveExampleArgs, save_example_call>("save_example"),
    ui<MarkdownArgs, render_markdown_call>("render_markdown"),
    ui<NoArgs, get_sync_status_call>("get_sync_status"),
    ui<UrlArgs, open_external_call>("open_external"),
    // Server-backed.
    later<OpenDocsArgs>("open_docs", UI),
    later<OpenSuiteRunArgs>("open_suite_run", UI),
    later<NoArgs>("check_for_update", TASK),
    later<NoArgs>("get_server_settings", TASK),
    later<ServerSettingsArgs>("set_server_settings", TASK),
    later<NoArgs>("auth_status", TASK),
    later<NoArgs>("login", TASK),
    later<NoArgs>("logout", TASK),
    later<NoArgs>("list_workspaces", TASK),
    later<NameArgs>("create_workspace", TASK),
    later<WorkspaceIdArgs>("delete_workspace", TASK),
    later<WorkspaceIdArgs>("list_members", TASK),
    later<MemberRoleArgs>("set_member_role", TASK),
    later<MemberArgs>("remove_member", TASK),
    later<NoArgs>("list_users", TASK),
    later<NoArgs>("list_invites", TASK),
    later<EmailArgs>("create_invite", TASK),
    later<EmailArgs>("delete_invite", TASK),
    later<ShareProjectArgs>("share_project", TASK),
    later<MoveProjectArgs>("move_project", TASK),
    later<NoArgs>("sync_now", TASK),
    later<SuiteIdArgs>("send_test_email", TASK),
    later<ProjectIdArgs>("list_suites", TASK),
    later<SuiteIdArgs>("get_suite", TASK),
    later<CreateSuiteArgs>("create_suite", TASK),
    later<UpdateSuiteArgs>("update_suite", TASK),
    later<SuiteIdArgs>("delete_suite", TASK),
    later<SuiteIdArgs>("run_suite", TASK),
    later<SuiteRunsArgs>("list_suite_runs", TASK),
    later<SuiteRunIdArgs>("get_suite_run", TASK),
    later<ScheduleArgs>("preview_schedule", TASK),
};
static_assert(kCommands.size() == 56);

const entry::Command* find_command(std::string_view name) {
    for (const entry::Command& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

CallResult unexpected_failure(std::string_view command) {
    return fail(command_error_new("internal", "unexpected failure in " + std::string(command)));
}

}  // namespace

Result<std::shared_ptr<AppState>, CommandError> entry::state_of(CommandHost& host) {
    auto state = host.app_state();
    if (!state) return fail(command_error_new("internal", kDatabaseUnavailable));
    return state;
}

bool dispatch(const std::shared_ptr<CommandHost>& host, const CommandCall& call, Responder& responder) {
    const entry::Command* command = find_command(call.name);
    if (!command) return false;

    if (command->runs_on == RunsOn::interface_thread) {
        CallResult result = fail(command_error_new("internal", kNotAvailableYet));
        try {
            result = command->now(*host, call);
        } catch (...) {
            result = unexpected_failure(command->name);
        }
        responder.answer(std::move(result));
        return true;
    }

    // Detached: nobody keeps the task, and it runs to its end even when the
    // page that called it has gone. Every path, a thrown one included,
    // answers through the completion.
    boost::asio::co_spawn(host->runtime(), command->task(host, call),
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
    for (const entry::Command& command : kCommands)
        out.push_back({command.name, command.runs_on, command.available});
    return out;
}

std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace quorvane::commands
