#pragma once
// The bodies of the commands, by family: each reads its argument record,
// does the family's work and answers its record, which the entry writes, or
// the JSON text where it writes the answer itself. The command table
// (command_table.h) names them; see command_entry.h for the forms a body
// may take.

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/account.h"
#include "apps/desktop/native/commands/answer.h"
#include "apps/desktop/native/commands/command_args.h"
#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/commands/update_check.h"
#include "core/model/project.h"
#include "core/run/run_summary_json.h"
#include "core/server/records/people.h"
#include "core/server/records/suite.h"
#include "core/server/records/suite_run.h"
#include "core/server/records/suite_summary.h"

namespace quorvane::commands {

// The shell (shell_calls.cpp).
Answer<AppInfo> app_info_call(const NoArgs& args);
// The sync status (shell_calls.cpp): never fails.
CallResult get_sync_status_call(CommandHost& host, const NoArgs& args);
Answer<Unit> open_external_call(CommandHost& host, const UrlArgs& args);

// Projects (project_calls.cpp).
CallResult list_projects_call(AppState& state, const NoArgs& args);
Answer<model::Project> get_project_call(AppState& state, const IdArgs& args);
Answer<model::Project> save_project_call(AppState& state, SaveProjectArgs args);
Answer<std::vector<model::Project>> save_projects_call(AppState& state, SaveProjectsArgs args);
Answer<model::Project> create_project_call(AppState& state, const NameArgs& args);
boost::asio::awaitable<Answer<Unit>> delete_project_call(CommandHost& host, AppState& state, IdArgs args);

// Environments (environment_calls.cpp).
Answer<std::vector<model::Environment>> list_environments_call(AppState& state, const ProjectIdArgs& args);
Answer<model::Environment> save_environment_call(AppState& state, SaveEnvironmentArgs args);
boost::asio::awaitable<Answer<Unit>> delete_environment_call(CommandHost& host, AppState& state, IdArgs args);

// Globals and local current values (value_calls.cpp).
Answer<std::vector<model::Variable>> get_globals_call(AppState& state, const NoArgs& args);
Answer<std::vector<model::Variable>> save_globals_call(AppState& state, SaveGlobalsArgs args);
CallResult get_local_values_call(AppState& state, const LocalValuesArgs& args);
CallResult save_local_values_call(AppState& state, SaveLocalValuesArgs args);

// Sending and running requests (request_calls.cpp).
boost::asio::awaitable<CallResult> send_request_call(AppState& state, SendRequestArgs args);
boost::asio::awaitable<Answer<run::RunSummary>> run_project_call(CommandHost& host, AppState& state, RunProjectArgs args);
CallResult parse_run_data_call(const ParseRunDataArgs& args);
Answer<SavedExample> save_example_call(AppState& state, const SaveExampleArgs& args);

// Snippets, descriptions, import and export (interchange_calls.cpp).
CallResult request_snippet_call(AppState& state, RequestSnippetArgs args);
CallResult render_markdown_call(const MarkdownArgs& args);
CallResult export_native_call(AppState& state, const IdArgs& args);
Answer<model::Project> import_native_call(AppState& state, JsonTextArgs args);
CallResult import_postman_call(AppState& state, JsonTextArgs args);

// Docs and run pages (page_calls.cpp).
Answer<Unit> open_docs_call(CommandHost& host, AppState& state, const OpenDocsArgs& args);
Answer<Unit> open_suite_run_call(CommandHost& host, const OpenSuiteRunArgs& args);

// The update check (update_calls.cpp).
boost::asio::awaitable<Answer<UpdateInfo>> check_for_update_call(CommandHost& host, NoArgs args);

// Signing in and out, the server settings (account_calls.cpp).
boost::asio::awaitable<Answer<ServerSettingsAnswer>> get_server_settings_call(CommandHost& host, NoArgs args);
boost::asio::awaitable<Answer<ServerSettingsAnswer>> set_server_settings_call(CommandHost& host, ServerSettingsArgs args);
boost::asio::awaitable<Answer<AuthStatus>> auth_status_call(CommandHost& host, NoArgs args);
boost::asio::awaitable<Answer<AuthStatus>> login_call(CommandHost& host, NoArgs args);
boost::asio::awaitable<Answer<AuthStatus>> logout_call(CommandHost& host, NoArgs args);

// Workspaces, members, invitations and users (people_calls.cpp).
boost::asio::awaitable<Answer<std::vector<server::records::Workspace>>> list_workspaces_call(CommandHost& host, NoArgs args);
boost::asio::awaitable<Answer<server::records::Workspace>> create_workspace_call(CommandHost& host, NameArgs args);
boost::asio::awaitable<Answer<Unit>> delete_workspace_call(CommandHost& host, WorkspaceIdArgs args);
boost::asio::awaitable<Answer<std::vector<server::records::Member>>> list_members_call(CommandHost& host, WorkspaceIdArgs args);
boost::asio::awaitable<Answer<server::records::Member>> set_member_role_call(CommandHost& host, MemberRoleArgs args);
boost::asio::awaitable<Answer<Unit>> remove_member_call(CommandHost& host, MemberArgs args);
boost::asio::awaitable<Answer<std::vector<server::records::UserInfo>>> list_users_call(CommandHost& host, NoArgs args);
boost::asio::awaitable<Answer<std::vector<server::records::Invite>>> list_invites_call(CommandHost& host, NoArgs args);
boost::asio::awaitable<Answer<server::records::Invite>> create_invite_call(CommandHost& host, EmailArgs args);
boost::asio::awaitable<Answer<Unit>> delete_invite_call(CommandHost& host, EmailArgs args);

// Sharing, moving and synchronising now (sharing_calls.cpp).
boost::asio::awaitable<Answer<model::Project>> share_project_call(CommandHost& host, ShareProjectArgs args);
boost::asio::awaitable<Answer<Unit>> move_project_call(CommandHost& host, MoveProjectArgs args);
boost::asio::awaitable<CallResult> sync_now_call(CommandHost& host, NoArgs args);

// Suites, their runs, the test e-mail and the schedule preview (suite_calls.cpp).
boost::asio::awaitable<Answer<Unit>> send_test_email_call(CommandHost& host, SuiteIdArgs args);
boost::asio::awaitable<Answer<std::vector<server::records::SuiteSummary>>> list_suites_call(CommandHost& host, ProjectIdArgs args);
boost::asio::awaitable<Answer<server::records::Suite>> get_suite_call(CommandHost& host, SuiteIdArgs args);
boost::asio::awaitable<Answer<server::records::Suite>> create_suite_call(CommandHost& host, CreateSuiteArgs args);
boost::asio::awaitable<Answer<server::records::Suite>> update_suite_call(CommandHost& host, UpdateSuiteArgs args);
boost::asio::awaitable<Answer<Unit>> delete_suite_call(CommandHost& host, SuiteIdArgs args);
boost::asio::awaitable<Answer<server::records::RunStarted>> run_suite_call(CommandHost& host, SuiteIdArgs args);
boost::asio::awaitable<Answer<server::records::RunsPage>> list_suite_runs_call(CommandHost& host, SuiteRunsArgs args);
boost::asio::awaitable<Answer<server::records::SuiteRun>> get_suite_run_call(CommandHost& host, SuiteRunIdArgs args);
boost::asio::awaitable<Answer<server::records::SchedulePreview>> preview_schedule_call(CommandHost& host, ScheduleArgs args);
// The two mappings that let the server's own code and text through: the
// test e-mail's for a Server error with a code, the preview's for a 400.
CommandError send_test_email_error(const server::ServerError& error);
CommandError preview_schedule_error(const server::ServerError& error);

}  // namespace quorvane::commands
