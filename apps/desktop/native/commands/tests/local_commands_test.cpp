/*
 * Runs the commands that work on the local database and on data files: projects, environments,
 * globals, local values and run data. Most tests save through one command and read back through
 * another, so they check the stored form and not only the answer. Two tests look beneath the
 * commands at state_: one fails while holding the database lock, the other waits for the log's
 * checkpoint.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "apps/desktop/native/commands/database_lock.h"
#include "command_fixture.h"
#include "core/async/testing/eventually.h"

namespace quorvane::commands {
namespace {

using testing::CommandTest;
using Error = std::pair<std::string, std::string>;

using testing::kP1;
constexpr const char* kP2 = "0190a000-0000-7000-8000-0000000000a2";
constexpr const char* kP3 = "0190a000-0000-7000-8000-0000000000a3";
using testing::kE1;

// Gives only id and name, so the other members take their defaults on saving. The name isn't
// escaped, so it can't hold quotes or backslashes.
std::string project(const char* id, const char* name) {
    return std::string(R"({"id":")") + id + R"(","name":")" + name + R"("})";
}

TEST_F(CommandTest, ProjectsAreCreatedSavedListedAndRead) {
    EXPECT_EQ(ok("list_projects"), json::Value::array());
    // The name is a space, a tab, a no-break space and a space. It counts as empty, so trimming
    // covers more than ASCII blanks.
    EXPECT_EQ(error("create_project", R"({"name":" \t\u00a0 "})"),
              (Error{"invalid", "a project needs a name"}));
    const auto created = ok("create_project", R"({"name":"  Alpha  "})");
    EXPECT_EQ(created["name"], "Alpha");
    EXPECT_EQ(created["items"], json::Value::array());
    EXPECT_EQ(created["auth"]["type"], "inherit");
    // Reading the project back must give exactly what create_project answered, defaults such as
    // the inherit auth included.
    EXPECT_EQ(ok("get_project", R"({"id":")" + created["id"].get<std::string>() + "\"}"), created);

    ok("save_projects", std::string(R"({"projects":[)") + project(kP2, "b") + "," + project(kP3, "B") + "]}");
    const auto saved = ok("save_project", R"({"project":)" + project(kP1, "a") + "}");
    EXPECT_EQ(saved["id"], kP1);
    // The list ignores letter case: a, Alpha, b, B, where byte order would give Alpha, B, a, b.
    // For the tie between b and B, the one with the lower id, also saved first, comes first. An id
    // has 36 characters, so substr(34) keeps the last two, such as a2.
    const auto list = ok("list_projects");
    std::vector<std::string> names;
    for (const auto& row : list)
        names.push_back(row["name"].get<std::string>() + ":" + row["id"].get<std::string>().substr(34));
    EXPECT_EQ(names, (std::vector<std::string>{"a:a1", "Alpha:" + created["id"].get<std::string>().substr(34),
                                               "b:a2", "B:a3"}));
    EXPECT_TRUE(list[0]["workspaceId"].is_null());
}

TEST_F(CommandTest, NotFoundNamesTheIdInLowerCase) {
    EXPECT_EQ(error("get_project", R"({"id":"0190A000-0000-7000-8000-0000000000FF"})"),
              (Error{"notFound", "project 0190a000-0000-7000-8000-0000000000ff not found"}));
}

TEST_F(CommandTest, EnvironmentsNeedAStoredProject) {
    // The object is left open so that each call can close it with or without a projectId.
    const std::string env = std::string(R"({"id":")") + kE1 + R"(","name":"dev")";
    EXPECT_EQ(error("save_environment", R"({"environment":)" + env + "}}"),
              (Error{"invalid", "an environment needs a project"}));
    EXPECT_EQ(error("save_environment", R"({"environment":)" + env + R"(,"projectId":")" + kP1 + "\"}}"),
              (Error{"notFound", std::string("project ") + kP1 + " not found"}));
    // Neither refused save left a row, and listing for an unknown project gives an empty array,
    // not an error.
    EXPECT_EQ(ok("list_environments", std::string(R"({"projectId":")") + kP1 + "\"}"), json::Value::array());

    ok("save_project", R"({"project":)" + project(kP1, "p") + "}");
    const auto saved =
        ok("save_environment", R"({"environment":)" + env + R"(,"projectId":")" + kP1 + "\"}}");
    EXPECT_EQ(saved["projectId"], kP1);
    const auto list = ok("list_environments", std::string(R"({"projectId":")") + kP1 + "\"}");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], saved);
}

TEST_F(CommandTest, GlobalsAndLocalValues) {
    EXPECT_EQ(ok("get_globals"), json::Value::array());
    const auto globals = ok("save_globals", R"({"variables":[{"key":"host","value":"h","secret":true}]})");
    EXPECT_EQ(ok("get_globals"), globals);
    EXPECT_EQ(globals[0]["secret"], true);

    const std::string owner = std::string(R"("scope":"project","ownerId":")") + kP1 + "\"";
    EXPECT_EQ(ok("save_local_values", "{" + owner + R"(,"values":{"b":"2","a":"1"}})").dump(),
              R"({"a":"1","b":"2"})");
    // The raw text shows that the command itself puts a before b, although they were saved the
    // other way round.
    EXPECT_EQ(call("get_local_values", "{" + owner + "}").json, R"({"a":"1","b":"2"})");
    EXPECT_EQ(ok("get_local_values", R"({"scope":"globals","ownerId":""})"), json::Value::object())
        << "values belong to one scope and owner";
    // Saving replaces the owner's whole set, so an empty object clears it.
    EXPECT_EQ(ok("save_local_values", "{" + owner + R"(,"values":{}})"), json::Value::object());
    EXPECT_EQ(ok("get_local_values", "{" + owner + "}"), json::Value::object());
}

TEST_F(CommandTest, ParseRunData) {
    // The first row gives the names, values stay strings, and the final newline adds no empty row.
    EXPECT_EQ(call("parse_run_data", R"({"content":"a,b\n1,2\n","format":"csv"})").json,
              R"([{"a":"1","b":"2"}])");
    EXPECT_EQ(error("parse_run_data", R"({"content":"{}","format":"json"})"),
              (Error{"data", "a JSON data file must be an array of objects"}));
}

TEST_F(CommandTest, ParseRunDataRefusesATablePastItsLimits) {
    // A header of 1,000,001 columns, and 70,000 rows each repeating a name
    // of 1,000 characters: an answer of about 67 MiB from a file of 140 kB.
    std::string wide = "k";
    // One name and a million more make 1,000,001 columns, one past the limit. The file is refused
    // though no data row follows its header.
    for (int i = 0; i < 1'000'000; ++i)
        wide += ",k";
    std::string repeated = std::string(1000, 'n');
    // The backslash and n are a JSON escape, which becomes a line break once the arguments are
    // parsed. With one column this is only 70,000 values, under the first limit, but 70,000 names
    // of 1,000 characters are 70,000,000 bytes, over the 67,108,864 of 64 MiB.
    for (int i = 0; i < 70'000; ++i)
        repeated += "\\n1";
    EXPECT_EQ(error("parse_run_data", R"({"content":")" + wide + R"(","format":"csv"})"),
              (Error{"data", "a data file can hold at most 1000000 values (rows times columns)"}));
    EXPECT_EQ(error("parse_run_data", R"({"content":")" + repeated + R"(","format":"csv"})"),
              (Error{"data", "the rows of a data file can take at most 64 MiB"}));
}

TEST_F(CommandTest, AFailureWhileHoldingTheLockMakesEveryStoreCommandInternal) {
    // The exception destroys the guard during unwinding. The database then counts as unavailable,
    // because the body may have left its work half done.
    try {
        auto guard = lock_database(*state_);
        ASSERT_TRUE(guard.ok());
        throw std::runtime_error("a body that failed half way");
    } catch (const std::runtime_error&) {
    }
    const Error internal{"internal", "the local database is unavailable after an earlier failure"};
    EXPECT_EQ(error("list_projects"), internal);
    EXPECT_EQ(error("create_project", R"({"name":"x"})"), internal);
    EXPECT_EQ(error("get_globals"), internal);
    EXPECT_EQ(error("delete_project", std::string(R"({"id":")") + kP1 + "\"}"), internal);
    // app_info doesn't use the database, so it still answers.
    EXPECT_TRUE(call("app_info").ok);
    // The lock itself is free again: a refused holder does not keep it.
    EXPECT_FALSE(lock_database(*state_).ok());
}

// A save large enough to make the log's checkpoint due is answered first;
// the checkpoint follows on the runtime, so the log does not stay due.
TEST_F(CommandTest, ALargeSaveIsAnsweredAndItsCheckpointFollows) {
    // The description is 6 * 1,048,576 = 6,291,456 characters, enough to make a checkpoint due.
    const std::string large = std::string(R"({"project":{"id":")") + kP1 +
                              R"(","name":"big","description":")" + std::string(6 << 20, 'd') + "\"}}";
    ok("save_project", large);
    // The checkpoint runs after the answer, so a single check here would race with it; the
    // condition is polled instead.
    EXPECT_TRUE(async::testing::eventually([&] { return !state_->db.checkpoint_due(); }));
    EXPECT_EQ(ok("get_project", std::string(R"({"id":")") + kP1 + "\"}")["name"], "big");
}

}  // namespace
}  // namespace quorvane::commands
