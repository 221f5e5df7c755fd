/*
 * Drives commands by name with JSON argument text and compares whole answers, so a changed word or
 * a changed member order fails a test. Calls go through the fixture's call, ok and error helpers,
 * which give the raw answer, the parsed value and the code with its message. The command table and
 * Responder are tested directly, without the fixture. Tests that change host_ do so between calls,
 * and later calls in the same test see the new state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "apps/desktop/native/commands/dispatcher.h"
#include "command_fixture.h"

namespace quorvane::commands {
namespace {

using testing::CommandTest;

TEST(CommandTable, FiftySixNamesTwentyOnTheInterfaceThread) {
    const auto table = command_table();
    ASSERT_EQ(table.size(), 56u);
    // Sets drop duplicates: if two entries shared a name, the table would still have 56 rows but
    // names would end up with 55.
    std::set<std::string_view> names, ui;
    for (const auto& command : table) {
        names.insert(command.name);
        if (command.runs_on == RunsOn::interface_thread) ui.insert(command.name);
    }
    EXPECT_EQ(names.size(), 56u);
    // The set is compared whole, so moving a command onto or off the interface thread fails here
    // until this list changes with it.
    const std::set<std::string_view> expected_ui{
        "app_info",         "list_projects",     "get_project",      "save_project",  "save_projects",
        "create_project",   "list_environments", "save_environment", "get_globals",   "save_globals",
        "get_local_values", "save_local_values", "parse_run_data",   "export_native", "save_example",
        "render_markdown",  "get_sync_status",   "open_external",    "open_docs",     "open_suite_run"};
    EXPECT_EQ(ui, expected_ui);
}

TEST_F(CommandTest, NamesMatchExactlyOrNotAtAll) {
    // The names cover letter case, a trailing and a leading space, the empty name, a prefix of
    // app_info and a longer name that starts with get_project. Matching by prefix in either
    // direction would therefore be caught.
    for (const char* name :
         {"Get_Project", "get_project ", " get_project", "", "app", "get_projects_and_more_x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call(name).handled);
    }
    EXPECT_EQ(command_not_found_text("Get_Project"), "Command Get_Project not found");
}

TEST_F(CommandTest, ArgumentFailuresAreTheChannelsText) {
    // An empty text marks the case whose message is compared by its beginning only. The bytes flag
    // goes to call as its third argument and marks the arguments as a bytes payload.
    struct Case {
        const char* name;
        std::string args;
        bool bytes;
        std::string text;
    };
    // A command that reads an argument reports a wrong top-level type under that argument's name,
    // as get_project does with `id` for 7. Commands that read none report it under `args`. The 200
    // nested brackets fail at column 128 with the recursion limit, while the short [] is parsed
    // and refused for its type.
    const Case cases[] = {
        {"get_project", "{}", false,
         "invalid args `id` for command `get_project`: command get_project missing required key id"},
        {"get_project", R"({"id":null})", false,
         "invalid args `id` for command `get_project`: invalid type: null, expected a formatted UUID string"},
        {"get_project", R"({"id":7})", false,
         "invalid args `id` for command `get_project`: invalid type: integer `7`, expected a formatted UUID "
         "string"},
        {"get_project", "{}", true,
         "invalid args `id` for command `get_project`: command get_project expected a value for key id but "
         "the "
         "IPC call used a bytes payload"},
        {"get_local_values", R"({"scope":"workspace","ownerId":""})", false,
         "invalid args `scope` for command `get_local_values`: unknown variant `workspace`, expected one of "
         "`environment`, `project`, `globals`"},
        {"save_local_values", R"({"scope":"globals","ownerId":"","values":{"a":1}})", false,
         "invalid args `values` for command `save_local_values`: invalid type: integer `1`, expected a "
         "string"},
        {"delete_project", R"({"id":"x"})", false, ""},
        // The argument text must be one object, also for commands that read no argument.
        {"list_projects", R"("hello")", false,
         "invalid args `args` for command `list_projects`: invalid type: string \"hello\", expected a map"},
        {"get_sync_status", "[]", false,
         "invalid args `args` for command `get_sync_status`: invalid type: sequence, expected a map"},
        {"app_info", "{", false,
         "invalid args `args` for command `app_info`: EOF while parsing an object at line 1 column 1"},
        {"app_info", std::string(200, '[') + std::string(200, ']'), false,
         "invalid args `args` for command `app_info`: recursion limit exceeded at line 1 column 128"},
        {"get_project", "7", false,
         "invalid args `id` for command `get_project`: invalid type: integer `7`, expected a map"},
        {"send_request", R"(["a"])", false,
         "invalid args `projectId` for command `send_request`: invalid type: sequence, expected a map"},
        {"request_snippet",
         R"({"projectId":"0190a000-0000-7000-8000-000000000001","requestId":"0190a000-0000-7000-8000-000000000002","language":"ruby"})",
         false,
         "invalid args `language` for command `request_snippet`: unknown variant `ruby`, expected `curl` or "
         "`php`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        const auto answer = call(c.name, c.args, c.bytes);
        // ASSERT leaves the whole test at the first case that succeeds unexpectedly, since the
        // checks below only make sense for a failure.
        ASSERT_FALSE(answer.ok);
        const auto v = answer.value();
        // An argument failure is a bare JSON string, not an object with a code and a message as a
        // failing command body gives.
        ASSERT_TRUE(v.is_string()) << answer.json;
        // Only the delete_project case has no full text. Searching backwards from position 0 can
        // match only at the start, so a result of 0 means the message begins with the given words.
        if (!c.text.empty())
            EXPECT_EQ(v.get<std::string>(), c.text);
        else
            EXPECT_EQ(v.get<std::string>().rfind(
                          "invalid args `id` for command `delete_project`: UUID parsing failed", 0),
                      0u)
                << v.get<std::string>();
    }
}

TEST_F(CommandTest, ExtraMembersAreIgnoredAndAppInfoNeedsNoState) {
    // The parsed value dumps its keys in sorted order, so platform comes first. The raw answer
    // compared after it keeps the order the command writes, with version first.
    const auto info = ok("app_info", R"({"unused":[1,2]})");
    const std::string version(kVersion);
    EXPECT_EQ(info.dump(), R"({"platform":"linux","version":")" + version + R"("})");
    EXPECT_EQ(call("app_info", "{}").json, R"({"version":")" + version + R"(","platform":"linux"})");
}

TEST_F(CommandTest, EveryCommandHasItsBodyAndAHostWithoutASessionIsSignedOut) {
    // The ids are well formed so that these calls get past argument parsing and fail for the
    // missing session instead.
    const std::pair<const char*, const char*> calls[] = {
        {"sync_now", "{}"},
        {"list_workspaces", "{}"},
        {"share_project",
         R"({"projectId":"0190a000-0000-7000-8000-000000000001","workspaceId":"0190a000-0000-7000-8000-000000000002"})"},
        {"preview_schedule", R"({"schedule":""})"},
    };
    for (const auto& [name, args] : calls)
        EXPECT_EQ(error(name, args),
                  (std::pair<std::string, std::string>{"notLoggedIn", "Sign in to a Quorvane server first."}))
            << name;
    // These two answer with a value when nobody is signed in, so the page can ask for the state
    // without handling notLoggedIn.
    EXPECT_EQ(call("auth_status").json, R"({"loggedIn":false,"offline":false})");
    EXPECT_EQ(call("get_server_settings").json, R"({"baseUrl":null})");
}

TEST_F(CommandTest, AFreshSyncStatusIsLoggedOut) {
    const char* fresh = R"({"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})";
    EXPECT_EQ(call("get_sync_status", R"({"unused":1})").json, fresh) << "a host without sync";
    // A new handle must give the same answer as having no handle at all, so the page can't tell
    // the two apart.
    host_->sync = sync::runtime::new_sync_handle();
    EXPECT_EQ(call("get_sync_status").json, fresh);
    {
        // The status is written under its own mutex. The block ends before the next call, so the
        // command doesn't read the status while this thread still holds the lock.
        std::lock_guard lock(host_->sync->status->mutex);
        host_->sync->status->status.state = sync::SyncState::offline;
        host_->sync->status->status.last_error = "connection refused";
    }
    EXPECT_EQ(call("get_sync_status").json,
              R"({"state":"offline","lastSyncAt":null,"conflicts":[],"lastError":"connection refused"})");
}

TEST_F(CommandTest, AThrowingBodyIsAnsweredOnceWithInternal) {
    host_->throw_on_state = true;
    for (const char* name : {"list_projects", "delete_project", "send_request"}) {
        SCOPED_TRACE(name);
        // One argument object serves two commands: delete_project reads id, send_request reads
        // projectId and requestId, and the members a command doesn't read are ignored.
        const std::string args =
            std::string(name) == "list_projects"
                ? "{}"
                : R"({"id":"0190a000-0000-7000-8000-000000000001","projectId":"0190a000-0000-7000-8000-000000000001","requestId":"0190a000-0000-7000-8000-000000000002"})";
        EXPECT_EQ(error(name, args), (std::pair<std::string, std::string>{
                                         "internal", std::string("unexpected failure in ") + name}));
    }
    // The same command works again once the flag is cleared, so an exception in one body doesn't
    // spoil later calls.
    host_->throw_on_state = false;
    EXPECT_TRUE(call("list_projects").ok);
}

TEST(Responder, AnswersOnceAndADroppedOneStillAnswers) {
    std::vector<std::pair<bool, std::string>> seen;
    {
        // The first answer wins: "1" is recorded and the second call has no effect. The callbacks
        // capture seen by reference, so it is declared outside the block and outlives both
        // responders.
        Responder responder("send_request", [&](bool ok, std::string json) { seen.emplace_back(ok, json); });
        responder.answer(std::string("1"));
        responder.answer(std::string("2"));
        // This one is never answered. Its destructor sends the failure at the end of the block,
        // which is why seen holds two entries: "1" first, then the failure naming run_project.
        Responder dropped("run_project", [&](bool ok, std::string json) { seen.emplace_back(ok, json); });
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<bool, std::string>{true, "1"}));
    EXPECT_EQ(seen[1],
              (std::pair<bool, std::string>{false, "\"command run_project ended without an answer\""}));
}

}  // namespace
}  // namespace quorvane::commands
