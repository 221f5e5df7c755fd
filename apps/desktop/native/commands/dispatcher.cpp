#include "apps/desktop/native/commands/dispatcher.h"

#include <array>
#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/command_entry.h"

namespace quorvane::commands {
namespace {

using entry::task;
using entry::ui;

// The one declaration of the command set: each command's name, the thread
// it runs on (the entry's kind), its argument record and its body.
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
    ui<OpenDocsArgs, open_docs_call>("open_docs"),
    ui<OpenSuiteRunArgs, open_suite_run_call>("open_suite_run"),
    task<NoArgs, check_for_update_call>("check_for_update"),
    task<NoArgs, get_server_settings_call>("get_server_settings"),
    task<ServerSettingsArgs, set_server_settings_call>("set_server_settings"),
    task<NoArgs, auth_status_call>("auth_status"),
    task<NoArgs, login_call>("login"),
    task<NoArgs, logout_call>("logout"),
    task<NoArgs, list_workspaces_call>("list_workspaces"),
    task<NameArgs, create_workspace_call>("create_workspace"),
    task<WorkspaceIdArgs, delete_workspace_call>("delete_workspace"),
    task<WorkspaceIdArgs, list_members_call>("list_members"),
    task<MemberRoleArgs, set_member_role_call>("set_member_role"),
    task<MemberArgs, remove_member_call>("remove_member"),
    task<NoArgs, list_users_call>("list_users"),
    task<NoArgs, list_invites_call>("list_invites"),
    task<EmailArgs, create_invite_call>("create_invite"),
    task<EmailArgs, delete_invite_call>("delete_invite"),
    task<ShareProjectArgs, share_project_call>("share_project"),
    task<MoveProjectArgs, move_project_call>("move_project"),
    task<NoArgs, sync_now_call>("sync_now"),
    task<SuiteIdArgs, send_test_email_call>("send_test_email"),
    task<ProjectIdArgs, list_suites_call>("list_suites"),
    task<SuiteIdArgs, get_suite_call>("get_suite"),
    task<CreateSuiteArgs, create_suite_call>("create_suite"),
    task<UpdateSuiteArgs, update_suite_call>("update_suite"),
    task<SuiteIdArgs, delete_suite_call>("delete_suite"),
    task<SuiteIdArgs, run_suite_call>("run_suite"),
    task<SuiteRunsArgs, list_suite_runs_call>("list_suite_runs"),
    task<SuiteRunIdArgs, get_suite_run_call>("get_suite_run"),
    task<ScheduleArgs, preview_schedule_call>("preview_schedule"),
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

bool dispatch(const std::shared_ptr<CommandHost>& host, CommandCall call, Responder& responder) {
    const entry::Command* command = find_command(call.name);
    if (!command) return false;

    if (command->runs_on == RunsOn::interface_thread) {
        CallResult result = fail(command_error_new("internal", kNotAvailableYet));
        try {
            result = command->now(*host, std::move(call));
        } catch (...) {
            result = unexpected_failure(command->name);
        }
        responder.answer(std::move(result));
        return true;
    }

    // Detached: nobody keeps the task, and it runs to its end even when the
    // page that called it has gone. Every path, a thrown one included,
    // answers through the completion.
    boost::asio::co_spawn(host->runtime(), command->task(host, std::move(call)),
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
