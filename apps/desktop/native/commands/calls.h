#pragma once
// The bodies of the working commands, by family: each reads its argument
// record, does the family's work and answers the result's JSON text. The
// command table (dispatcher.cpp) names them; see command_entry.h for the
// forms a body may take.

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/answer.h"
#include "apps/desktop/native/commands/command_args.h"
#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/commands/database_lock.h"

namespace quorvane::commands {

// The shell (shell_calls.cpp).
CallResult app_info_call(const NoArgs& args);
// The sync status (shell_calls.cpp): never fails.
CallResult get_sync_status_call(CommandHost& host, const NoArgs& args);
CallResult open_external_call(CommandHost& host, const UrlArgs& args);

// Projects (project_calls.cpp).
CallResult list_projects_call(AppState& state, const NoArgs& args);
CallResult get_project_call(AppState& state, const IdArgs& args);
CallResult save_project_call(AppState& state, SaveProjectArgs args);
CallResult save_projects_call(AppState& state, SaveProjectsArgs args);
CallResult create_project_call(AppState& state, const NameArgs& args);
boost::asio::awaitable<CallResult> delete_project_call(CommandHost& host, AppState& state, IdArgs args);

// Environments (environment_calls.cpp).
CallResult list_environments_call(AppState& state, const ProjectIdArgs& args);
CallResult save_environment_call(AppState& state, SaveEnvironmentArgs args);
boost::asio::awaitable<CallResult> delete_environment_call(CommandHost& host, AppState& state, IdArgs args);

// Globals and local current values (value_calls.cpp).
CallResult get_globals_call(AppState& state, const NoArgs& args);
CallResult save_globals_call(AppState& state, SaveGlobalsArgs args);
CallResult get_local_values_call(AppState& state, const LocalValuesArgs& args);
CallResult save_local_values_call(AppState& state, SaveLocalValuesArgs args);

// Sending and running requests (request_calls.cpp).
boost::asio::awaitable<CallResult> send_request_call(AppState& state, SendRequestArgs args);
boost::asio::awaitable<CallResult> run_project_call(CommandHost& host, AppState& state, RunProjectArgs args);
CallResult parse_run_data_call(const ParseRunDataArgs& args);
CallResult save_example_call(AppState& state, const SaveExampleArgs& args);

// Snippets, descriptions, import and export (interchange_calls.cpp).
CallResult request_snippet_call(AppState& state, RequestSnippetArgs args);
CallResult render_markdown_call(const MarkdownArgs& args);
CallResult export_native_call(AppState& state, const IdArgs& args);
CallResult import_native_call(AppState& state, JsonTextArgs args);
CallResult import_postman_call(AppState& state, JsonTextArgs args);

}  // namespace quorvane::commands
