/*
 * Pairs plain structs with compile-time descriptions of how each maps to a JSON object. The first
 * half holds the structs that command bodies receive; the second half specialises json::Record for
 * each of them, tying a JSON key to a member pointer. run_now and run_task in command_entry.h name
 * a struct as A, have it filled from the call, and move it into the body. A struct and its Record
 * therefore change together: a member without a descriptor is not tied to any key. Members that
 * may be left out are std::optional and described with json::optional; the others are described
 * with json::required.
 */
#pragma once
// The argument record of every command, read from the call's argument object
// field by field in declaration order (see arguments.h); the command table
// (dispatcher.cpp) names which command takes which.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/local_values.h"
#include "core/json/record.h"
#include "core/model/project.h"
#include "core/model/request_item.h"
#include "core/model/variable.h"
#include "core/run/request_run_json.h"
#include "core/run/run_options_json.h"
#include "core/runner/run_data.h"
#include "core/server/records/suite.h"
#include "core/snippets/snippet_request.h"
#include "core/text/uuid.h"

namespace quorvane::commands {

// An empty record still goes through the same path as the others, so a body without arguments
// takes a NoArgs parameter and the entry templates need no special case.
struct NoArgs {};

// ---------------------------------------------------------------- shared shapes
struct IdArgs {
    // The id carries no hint of what it identifies, so a command sharing this record gives it its
    // meaning. Records whose key must say what is meant, such as projectId or suiteId, have
    // structs of their own.
    text::Uuid id;
};
struct ProjectIdArgs {
    text::Uuid project_id;
};
struct NameArgs {
    std::string name;
};
// The document travels as a string inside the argument object, for example {"json":"{\"a\":1}"}.
// Filling this record yields the inner text {"a":1} unparsed, so errors within it surface in the
// body and not while the arguments are read.
struct JsonTextArgs {
    std::string json;
};

// ---------------------------------------------------------------- local data
struct SaveProjectArgs {
    model::Project project;
};
struct SaveProjectsArgs {
    std::vector<model::Project> projects;
};
struct SaveEnvironmentArgs {
    model::Environment environment;
};
struct SaveGlobalsArgs {
    std::vector<model::Variable> variables;
};
struct LocalValuesArgs {
    // The braces value-initialise the enum, so a record created before its fields are filled holds
    // the zero value and not an indeterminate one. The format and language members below do the
    // same.
    store::LocalScope scope{};
    // A string and not a Uuid, unlike most ids here, so the type does not hold the owner to UUID
    // form.
    std::string owner_id;
};
struct SaveLocalValuesArgs {
    store::LocalScope scope{};
    std::string owner_id;
    // std::map keeps one value per name and iterates in key order, so the order in which the
    // caller listed the values is not kept.
    std::map<std::string, std::string> values;
};

// ---------------------------------------------------------------- requests and runs
struct SendRequestArgs {
    text::Uuid project_id;
    // Required even when a draft is given: the draft replaces the stored request's content, while
    // the call still names which request it concerns.
    text::Uuid request_id;
    std::optional<text::Uuid> environment_id;
    std::optional<model::RequestItem> draft;  // in place of the stored request
};

// Repeats the members of SendRequestArgs and adds the language. The two structs are independent,
// so a change to how a request is picked has to be made in both, and in both Records.
struct RequestSnippetArgs {
    text::Uuid project_id;
    text::Uuid request_id;
    std::optional<text::Uuid> environment_id;
    std::optional<model::RequestItem> draft;
    snippets::SnippetLanguage language{};
};
struct RunProjectArgs {
    // Free text, whereas the run_id of OpenSuiteRunArgs and SuiteRunIdArgs is a Uuid. All three
    // use the JSON key runId, so the value one command accepts may not suit another.
    std::string run_id;  // the interface's own, answered back as it is
    text::Uuid project_id;
    std::optional<text::Uuid> environment_id;
    run::RunOptions options;
};
struct ParseRunDataArgs {
    std::string content;
    // The caller states the format beside the content; nothing in the record derives one from the
    // other.
    runner::DataFormat format{};
};
struct SaveExampleArgs {
    text::Uuid project_id;
    text::Uuid request_id;
    std::string name;
    // The whole run travels in the call, not an id to look it up by, so the body gets the run
    // exactly as the caller holds it.
    run::RequestRun run;
};
struct MarkdownArgs {
    std::string source;
};

// ---------------------------------------------------------------- the shell
struct UrlArgs {
    // Held as plain text, so filling the record puts no rule on its form; any rule about
    // acceptable addresses belongs to the command body.
    std::string url;
};

// ---------------------------------------------------------------- server-backed
struct OpenDocsArgs {
    text::Uuid project_id;
    // Left out when the call concerns the project as a whole, so the body has to handle an empty
    // value as normal input.
    std::optional<text::Uuid> request_id;
};
struct OpenSuiteRunArgs {
    // Three members of one type in a row: positional initialisation in the wrong order compiles
    // without complaint. The Record avoids this by binding each key to a named member.
    text::Uuid workspace_id;
    text::Uuid project_id;
    text::Uuid run_id;
};
struct ServerSettingsArgs {
    std::string base_url;
};
struct WorkspaceIdArgs {
    text::Uuid workspace_id;
};
struct MemberArgs {
    text::Uuid workspace_id;
    text::Uuid user_id;
};
struct MemberRoleArgs {
    text::Uuid workspace_id;
    text::Uuid user_id;
    // A string and not an enum, so an unknown role name still fills the record and is left for
    // later code to judge.
    std::string role;
};
struct EmailArgs {
    std::string email;
};
struct ShareProjectArgs {
    text::Uuid project_id;
    text::Uuid workspace_id;
};
// Holds the same two ids as ShareProjectArgs, but there the workspace is required. Here an empty
// workspace is a choice in itself, so a body must not treat it as missing input.
struct MoveProjectArgs {
    text::Uuid project_id;
    std::optional<text::Uuid> workspace_id;  // none: back to local
};
struct SuiteIdArgs {
    text::Uuid suite_id;
};
// Shares SuiteInput with UpdateSuiteArgs, so a change to that record reaches both commands.
// Creation carries no version because there is no earlier state that the edit could have started
// from.
struct CreateSuiteArgs {
    text::Uuid project_id;
    server::records::SuiteInput input;
};
struct UpdateSuiteArgs {
    text::Uuid suite_id;
    // The zero keeps a default-constructed record determinate. It does not stand in for a missing
    // value, because the Record below describes version as required.
    std::int64_t version = 0;  // the suite's version the edit started from
    server::records::SuiteInput input;
};
struct SuiteRunsArgs {
    text::Uuid suite_id;
    // A UUID, not a time or a count, so a caller passes back an id it already has, or leaves it
    // out.
    std::optional<text::Uuid> before;
};
struct SuiteRunIdArgs {
    text::Uuid run_id;
};
struct ScheduleArgs {
    std::string schedule;
};

}  // namespace quorvane::commands

namespace quorvane {

// The commands namespace is closed above because a specialisation must be declared in a namespace
// enclosing its template, and json lies in quorvane, not in commands. Each Record also has to be
// visible before anything instantiates it for its struct, which keeping it in this header ensures.
// The empty tuple means there are no fields to read.
template <>
struct json::Record<commands::NoArgs> {
    static constexpr std::string_view expecting = "struct NoArgs";
    static constexpr auto fields = std::tuple{};
};

// The pattern for the Records below: expecting is a literal spelling of the struct's name, so
// renaming the struct means editing it by hand. The key is a literal too, so renaming a member
// leaves the JSON unchanged, while changing the key breaks callers that send the old one.
template <>
struct json::Record<commands::IdArgs> {
    static constexpr std::string_view expecting = "struct IdArgs";
    static constexpr auto fields = std::tuple{
        json::required("id", &commands::IdArgs::id),
    };
};

// Keys are in camel case and members in snake case: projectId fills project_id. Nothing converts
// between the two spellings; each descriptor states both.
template <>
struct json::Record<commands::ProjectIdArgs> {
    static constexpr std::string_view expecting = "struct ProjectIdArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::ProjectIdArgs::project_id),
    };
};

template <>
struct json::Record<commands::NameArgs> {
    static constexpr std::string_view expecting = "struct NameArgs";
    static constexpr auto fields = std::tuple{
        json::required("name", &commands::NameArgs::name),
    };
};

template <>
struct json::Record<commands::JsonTextArgs> {
    static constexpr std::string_view expecting = "struct JsonTextArgs";
    static constexpr auto fields = std::tuple{
        json::required("json", &commands::JsonTextArgs::json),
    };
};

template <>
struct json::Record<commands::SaveProjectArgs> {
    static constexpr std::string_view expecting = "struct SaveProjectArgs";
    static constexpr auto fields = std::tuple{
        json::required("project", &commands::SaveProjectArgs::project),
    };
};

// Differs from the Record above by one letter in the key: projects takes a list, project a single
// object.
template <>
struct json::Record<commands::SaveProjectsArgs> {
    static constexpr std::string_view expecting = "struct SaveProjectsArgs";
    static constexpr auto fields = std::tuple{
        json::required("projects", &commands::SaveProjectsArgs::projects),
    };
};

template <>
struct json::Record<commands::SaveEnvironmentArgs> {
    static constexpr std::string_view expecting = "struct SaveEnvironmentArgs";
    static constexpr auto fields = std::tuple{
        json::required("environment", &commands::SaveEnvironmentArgs::environment),
    };
};

template <>
struct json::Record<commands::SaveGlobalsArgs> {
    static constexpr std::string_view expecting = "struct SaveGlobalsArgs";
    static constexpr auto fields = std::tuple{
        json::required("variables", &commands::SaveGlobalsArgs::variables),
    };
};

// The descriptors follow the struct's member order, and fields are read in that order, so with
// both values wrong, scope is reached before ownerId.
template <>
struct json::Record<commands::LocalValuesArgs> {
    static constexpr std::string_view expecting = "struct LocalValuesArgs";
    static constexpr auto fields = std::tuple{
        json::required("scope", &commands::LocalValuesArgs::scope),
        json::required("ownerId", &commands::LocalValuesArgs::owner_id),
    };
};

template <>
struct json::Record<commands::SaveLocalValuesArgs> {
    static constexpr std::string_view expecting = "struct SaveLocalValuesArgs";
    static constexpr auto fields = std::tuple{
        json::required("scope", &commands::SaveLocalValuesArgs::scope),
        json::required("ownerId", &commands::SaveLocalValuesArgs::owner_id),
        json::required("values", &commands::SaveLocalValuesArgs::values),
    };
};

// An object with just projectId and requestId is enough; environment_id and draft then stay empty.
// Making either one required would turn away callers that leave it out.
template <>
struct json::Record<commands::SendRequestArgs> {
    static constexpr std::string_view expecting = "struct SendRequestArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::SendRequestArgs::project_id),
        json::required("requestId", &commands::SendRequestArgs::request_id),
        json::optional("environmentId", &commands::SendRequestArgs::environment_id),
        json::optional("draft", &commands::SendRequestArgs::draft),
    };
};

// language comes last and is required, although the two fields before it are optional; being
// optional depends on the descriptor, not on the position.
template <>
struct json::Record<commands::RequestSnippetArgs> {
    static constexpr std::string_view expecting = "struct RequestSnippetArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::RequestSnippetArgs::project_id),
        json::required("requestId", &commands::RequestSnippetArgs::request_id),
        json::optional("environmentId", &commands::RequestSnippetArgs::environment_id),
        json::optional("draft", &commands::RequestSnippetArgs::draft),
        json::required("language", &commands::RequestSnippetArgs::language),
    };
};

// options is required as a whole, and what may be left out inside it is decided by the Record of
// run::RunOptions, not here.
template <>
struct json::Record<commands::RunProjectArgs> {
    static constexpr std::string_view expecting = "struct RunProjectArgs";
    static constexpr auto fields = std::tuple{
        json::required("runId", &commands::RunProjectArgs::run_id),
        json::required("projectId", &commands::RunProjectArgs::project_id),
        json::optional("environmentId", &commands::RunProjectArgs::environment_id),
        json::required("options", &commands::RunProjectArgs::options),
    };
};

template <>
struct json::Record<commands::ParseRunDataArgs> {
    static constexpr std::string_view expecting = "struct ParseRunDataArgs";
    static constexpr auto fields = std::tuple{
        json::required("content", &commands::ParseRunDataArgs::content),
        json::required("format", &commands::ParseRunDataArgs::format),
    };
};

template <>
struct json::Record<commands::SaveExampleArgs> {
    static constexpr std::string_view expecting = "struct SaveExampleArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::SaveExampleArgs::project_id),
        json::required("requestId", &commands::SaveExampleArgs::request_id),
        json::required("name", &commands::SaveExampleArgs::name),
        json::required("run", &commands::SaveExampleArgs::run),
    };
};

template <>
struct json::Record<commands::MarkdownArgs> {
    static constexpr std::string_view expecting = "struct MarkdownArgs";
    static constexpr auto fields = std::tuple{
        json::required("source", &commands::MarkdownArgs::source),
    };
};

template <>
struct json::Record<commands::UrlArgs> {
    static constexpr std::string_view expecting = "struct UrlArgs";
    static constexpr auto fields = std::tuple{
        json::required("url", &commands::UrlArgs::url),
    };
};

template <>
struct json::Record<commands::OpenDocsArgs> {
    static constexpr std::string_view expecting = "struct OpenDocsArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::OpenDocsArgs::project_id),
        json::optional("requestId", &commands::OpenDocsArgs::request_id),
    };
};

// All three member pointers have the same type, so swapping two of them compiles and silently
// fills the wrong ids. Check key against member when editing.
template <>
struct json::Record<commands::OpenSuiteRunArgs> {
    static constexpr std::string_view expecting = "struct OpenSuiteRunArgs";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &commands::OpenSuiteRunArgs::workspace_id),
        json::required("projectId", &commands::OpenSuiteRunArgs::project_id),
        json::required("runId", &commands::OpenSuiteRunArgs::run_id),
    };
};

template <>
struct json::Record<commands::ServerSettingsArgs> {
    static constexpr std::string_view expecting = "struct ServerSettingsArgs";
    static constexpr auto fields = std::tuple{
        json::required("baseUrl", &commands::ServerSettingsArgs::base_url),
    };
};

template <>
struct json::Record<commands::WorkspaceIdArgs> {
    static constexpr std::string_view expecting = "struct WorkspaceIdArgs";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &commands::WorkspaceIdArgs::workspace_id),
    };
};

template <>
struct json::Record<commands::MemberArgs> {
    static constexpr std::string_view expecting = "struct MemberArgs";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &commands::MemberArgs::workspace_id),
        json::required("userId", &commands::MemberArgs::user_id),
    };
};

template <>
struct json::Record<commands::MemberRoleArgs> {
    static constexpr std::string_view expecting = "struct MemberRoleArgs";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &commands::MemberRoleArgs::workspace_id),
        json::required("userId", &commands::MemberRoleArgs::user_id),
        json::required("role", &commands::MemberRoleArgs::role),
    };
};

template <>
struct json::Record<commands::EmailArgs> {
    static constexpr std::string_view expecting = "struct EmailArgs";
    static constexpr auto fields = std::tuple{
        json::required("email", &commands::EmailArgs::email),
    };
};

template <>
struct json::Record<commands::ShareProjectArgs> {
    static constexpr std::string_view expecting = "struct ShareProjectArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::ShareProjectArgs::project_id),
        json::required("workspaceId", &commands::ShareProjectArgs::workspace_id),
    };
};

// workspaceId must stay optional here: it is what lets a call ask for the move back to local.
template <>
struct json::Record<commands::MoveProjectArgs> {
    static constexpr std::string_view expecting = "struct MoveProjectArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::MoveProjectArgs::project_id),
        json::optional("workspaceId", &commands::MoveProjectArgs::workspace_id),
    };
};

template <>
struct json::Record<commands::SuiteIdArgs> {
    static constexpr std::string_view expecting = "struct SuiteIdArgs";
    static constexpr auto fields = std::tuple{
        json::required("suiteId", &commands::SuiteIdArgs::suite_id),
    };
};

template <>
struct json::Record<commands::CreateSuiteArgs> {
    static constexpr std::string_view expecting = "struct CreateSuiteArgs";
    static constexpr auto fields = std::tuple{
        json::required("projectId", &commands::CreateSuiteArgs::project_id),
        json::required("input", &commands::CreateSuiteArgs::input),
    };
};

// version is required so that an update has to say which state it was based on; leaving it out is
// not read as version 0.
template <>
struct json::Record<commands::UpdateSuiteArgs> {
    static constexpr std::string_view expecting = "struct UpdateSuiteArgs";
    static constexpr auto fields = std::tuple{
        json::required("suiteId", &commands::UpdateSuiteArgs::suite_id),
        json::required("version", &commands::UpdateSuiteArgs::version),
        json::required("input", &commands::UpdateSuiteArgs::input),
    };
};

template <>
struct json::Record<commands::SuiteRunsArgs> {
    static constexpr std::string_view expecting = "struct SuiteRunsArgs";
    static constexpr auto fields = std::tuple{
        json::required("suiteId", &commands::SuiteRunsArgs::suite_id),
        json::optional("before", &commands::SuiteRunsArgs::before),
    };
};

// Its key is runId although the struct speaks of a suite run; callers send runId, not suiteRunId.
template <>
struct json::Record<commands::SuiteRunIdArgs> {
    static constexpr std::string_view expecting = "struct SuiteRunIdArgs";
    static constexpr auto fields = std::tuple{
        json::required("runId", &commands::SuiteRunIdArgs::run_id),
    };
};

template <>
struct json::Record<commands::ScheduleArgs> {
    static constexpr std::string_view expecting = "struct ScheduleArgs";
    static constexpr auto fields = std::tuple{
        json::required("schedule", &commands::ScheduleArgs::schedule),
    };
};

}  // namespace quorvane
