/*
 * Builds two compile-time tuples, kCommands for the calls the page can make and kEvents for what
 * is sent to it. An entry of kCommands takes its argument record, answer record and body as
 * template arguments, and its wire name and error set as ordinary ones. The dispatcher copies the
 * `command` member of each entry into an array, keeps the order, and finds a call's entry by
 * comparing names. A ui entry is answered on the calling thread before dispatch returns, while a
 * task entry is spawned on the host's runtime and answers when it ends.
 */
#pragma once
// The one declaration of the command set: each command's name, the thread
// it runs on (the entry's kind), its argument record, the record it answers
// with, the codes it may fail with and its body. The dispatcher runs it; the
// page's contract (contract/) is written from it.

#include <tuple>
#include <vector>

#include "apps/desktop/native/commands/account.h"
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/command_entry.h"
#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/commands/update_check.h"
#include "apps/desktop/native/sync/sync_events.h"
#include "core/model/project.h"
#include "core/run/project_summary_json.h"
#include "core/run/run_summary_json.h"
#include "core/server/records/people.h"
#include "core/server/records/suite.h"
#include "core/server/records/suite_run.h"
#include "core/server/records/suite_summary.h"

namespace quorvane::commands {

namespace table {

using entry::task;
using entry::ui;
using model::Environment;
using model::Project;
using model::Variable;
using server::records::Invite;
using server::records::Member;
using server::records::RunsPage;
using server::records::RunStarted;
using server::records::SchedulePreview;
using server::records::Suite;
using server::records::SuiteRun;
using server::records::SuiteSummary;
using server::records::UserInfo;
using server::records::Workspace;
using LocalValues = std::map<std::string, std::string>;
using enum ErrorCode;

// For commands that look up one stored item by its id. The union keeps the order first named, so
// this is Internal, Store, NotFound: size 3, with server_own false, as neither side sets it.
inline constexpr ErrorCodes local_lookup = errors::local | error_codes(NotFound);
// The same three codes as local_lookup, under a name for the commands that send or run requests.
// request_snippet adds Invalid to it and so declares four. Widening this set widens what
// send_request, request_snippet and run_project declare to the page, and leaves get_project and
// the other users of local_lookup as they are.
inline constexpr ErrorCodes run_context = local_lookup;

}  // namespace table

// The lambda is called on the spot and exists for its scope: the using-directive inside it makes
// the short names of `table` visible to the entries without spilling them into quorvane::commands
// for everyone who includes this header. The type has to be `auto`, since it spells out the type
// of every entry. Being constexpr, the table is complete before any code runs, so a lookup needs
// no set-up and no lock.
inline constexpr auto kCommands = [] {
    using namespace table;
    // The order here is the order command_table() reports. Names must be unique, because the
    // lookup stops at the first match and a second entry of the same name would never run. A ui
    // body holds up the interface thread until it returns; list_environments_call is one and
    // returns a plain Answer, while delete_environment_call waits for the server, returns an
    // awaitable and is a task. Sets joined with | drop repeats: login names 6 codes,
    // errors::server has 11, LoginListener is in both, so login declares 16 of the 24 a set can
    // hold.
    return std::tuple{
        // Local data and the shell.
        ui<NoArgs, AppInfo, app_info_call>("app_info", errors::none),
        ui<NoArgs, std::vector<run::ProjectSummary>, list_projects_call>("list_projects", errors::local),
        ui<IdArgs, Project, get_project_call>("get_project", local_lookup),
        ui<SaveProjectArgs, Project, save_project_call>("save_project", errors::local),
        ui<SaveProjectsArgs, std::vector<Project>, save_projects_call>("save_projects", errors::local),
        ui<NameArgs, Project, create_project_call>("create_project", errors::local | error_codes(Invalid)),
        task<IdArgs, Unit, delete_project_call>("delete_project", errors::shared_delete),
        ui<ProjectIdArgs, std::vector<Environment>, list_environments_call>("list_environments", errors::local),
        ui<SaveEnvironmentArgs, Environment, save_environment_call>(
            "save_environment", errors::local | error_codes(Invalid, NotFound)),
        task<IdArgs, Unit, delete_environment_call>("delete_environment", errors::shared_delete),
        ui<NoArgs, std::vector<Variable>, get_globals_call>("get_globals", errors::local),
        ui<SaveGlobalsArgs, std::vector<Variable>, save_globals_call>("save_globals", errors::local),
        ui<LocalValuesArgs, LocalValues, get_local_values_call>("get_local_values", errors::local),
        ui<SaveLocalValuesArgs, LocalValues, save_local_values_call>("save_local_values", errors::local),
        task<SendRequestArgs, run::RequestRun, send_request_call>("send_request", run_context),
        task<RequestSnippetArgs, std::string, request_snippet_call>("request_snippet",
                                                                    run_context | error_codes(Invalid)),
        task<RunProjectArgs, run::RunSummary, run_project_call>("run_project", run_context),
        ui<ParseRunDataArgs, std::vector<run::DataRow>, parse_run_data_call>("parse_run_data",
                                                                            error_codes(Data)),
        task<JsonTextArgs, Project, import_postman_call>("import_postman",
                                                         errors::local | error_codes(Import)),
        task<JsonTextArgs, Project, import_native_call>("import_native", errors::local | error_codes(Import)),
        ui<IdArgs, std::string, export_native_call>("export_native", local_lookup | error_codes(Export)),
        ui<SaveExampleArgs, SavedExample, save_example_call>("save_example",
                                                             local_lookup | error_codes(NoResponse)),
        ui<MarkdownArgs, std::string, render_markdown_call>("render_markdown", errors::none),
        ui<NoArgs, sync::SyncStatus, get_sync_status_call>("get_sync_status", errors::none),
        ui<UrlArgs, Unit, open_external_call>("open_external", error_codes(InvalidUrl, OpenFailed)),
        // Server-backed.
        ui<OpenDocsArgs, Unit, open_docs_call>(
            "open_docs", local_lookup | error_codes(NotShared, NoServer, OpenFailed)),
        ui<OpenSuiteRunArgs, Unit, open_suite_run_call>("open_suite_run", error_codes(NoServer, OpenFailed)),
        task<NoArgs, UpdateInfo, check_for_update_call>("check_for_update", error_codes(UpdateCheckFailed)),
        task<NoArgs, ServerSettingsAnswer, get_server_settings_call>("get_server_settings", errors::none),
        task<ServerSettingsArgs, ServerSettingsAnswer, set_server_settings_call>("set_server_settings",
                                                                                 error_codes(Settings)),
        task<NoArgs, AuthStatus, auth_status_call>("auth_status", errors::server),
        task<NoArgs, AuthStatus, login_call>(
            "login", error_codes(NoServer, OpenBrowser, LoginTimeout, LoginExpired, LoginCancelled,
                                 LoginListener) |
                         errors::server),
        task<NoArgs, AuthStatus, logout_call>("logout", errors::server),
        task<NoArgs, std::vector<Workspace>, list_workspaces_call>("list_workspaces", errors::server),
        task<NameArgs, Workspace, create_workspace_call>("create_workspace", errors::server),
        task<WorkspaceIdArgs, Unit, delete_workspace_call>("delete_workspace", errors::server),
        task<WorkspaceIdArgs, std::vector<Member>, list_members_call>("list_members", errors::server),
        task<MemberRoleArgs, Member, set_member_role_call>("set_member_role", errors::server),
        task<MemberArgs, Unit, remove_member_call>("remove_member", errors::server),
        task<NoArgs, std::vector<UserInfo>, list_users_call>("list_users", errors::server),
        task<NoArgs, std::vector<Invite>, list_invites_call>("list_invites", errors::server),
        task<EmailArgs, Invite, create_invite_call>("create_invite", errors::server),
        task<EmailArgs, Unit, delete_invite_call>("delete_invite", errors::server),
        task<ShareProjectArgs, Project, share_project_call>("share_project", errors::cache),
        task<MoveProjectArgs, Unit, move_project_call>("move_project", error_codes(Offline, Forbidden) |
                                                                           errors::cache),
        task<NoArgs, sync::SyncStatus, sync_now_call>("sync_now", errors::server),
        task<SuiteIdArgs, Unit, send_test_email_call>("send_test_email", errors::server),
        task<ProjectIdArgs, std::vector<SuiteSummary>, list_suites_call>("list_suites", errors::server),
        task<SuiteIdArgs, Suite, get_suite_call>("get_suite", errors::server),
        task<CreateSuiteArgs, Suite, create_suite_call>("create_suite", errors::server),
        task<UpdateSuiteArgs, Suite, update_suite_call>("update_suite", errors::server),
        task<SuiteIdArgs, Unit, delete_suite_call>("delete_suite", errors::server),
        task<SuiteIdArgs, RunStarted, run_suite_call>("run_suite", errors::server),
        task<SuiteRunsArgs, RunsPage, list_suite_runs_call>("list_suite_runs", errors::server),
        task<SuiteRunIdArgs, SuiteRun, get_suite_run_call>("get_suite_run", errors::server),
        task<ScheduleArgs, SchedulePreview, preview_schedule_call>("preview_schedule", errors::server),
    };
}();
// Adding or removing an entry stops the build here until the number is changed too, which guards
// against one lost by accident in a merge. The comments in dispatcher.h also speak of 56 and have
// to follow. Only the count is checked: two entries with the same name would pass.
static_assert(std::tuple_size_v<decltype(kCommands)> == 56);

// One event of the core to the page: its name and the record it carries
// (Unit: null).
template <class Payload>
struct Event {
    using payload = Payload;
    // The name is all an event holds at run time. The payload type lives in the template argument
    // alone, which is why kEvents is a tuple and not an array, and why code that wants the record
    // type reads it from `payload`. The view does not own its text, so it has to point at a
    // constant that lasts as long as the table.
    std::string_view name;
};

// The four events the page hears.
inline constexpr auto kEvents = std::tuple{
    Event<RunEventPayload>{kRunEvent},
    Event<sync::SyncStatus>{sync::kStatusEvent},
    Event<Unit>{sync::kChangedEvent},
    Event<sync::SuitesChanged>{sync::kSuitesChangedEvent},
};

}  // namespace quorvane::commands
