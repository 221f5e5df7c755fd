// Row statements of projects, environments and globals, at the level of the
// stored document text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/desktop/native/store/document_rows.h"
#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/local_values.h"
#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/store/schema.h"
#include "apps/desktop/native/store/tests/store_fixture.h"

namespace quorvane::store {
namespace {

using testing::exec;
using testing::query;
using Rows = std::vector<std::vector<std::string>>;

using testing::id;
using testing::ids;
// Builds the smallest document the list statements accept. The name is pasted in without JSON
// escaping, so it must hold no quote, backslash or control character. Tests also compare this text
// with the doc column, which works because the row writers store the text byte for byte.
std::string named(const std::string& name) {
    return "{\"name\":\"" + name + "\"}";
}

// Gives each test a migrated database of its own in a fresh directory, so ids such as id(1) can be
// reused from test to test without rows meeting.
class StoreRows : public ::testing::Test {
  protected:
    // A failed ASSERT here ends the set-up and gtest skips the test body, so no test runs on a
    // connection that was never opened.
    void SetUp() override {
        auto opened = open_store(dir_.file("quorvane.db"));
        ASSERT_TRUE(opened.ok()) << opened.error().message();
        db_ = std::move(opened).value();
    }
    // Declared before db_ because members are destroyed in reverse order: the connection closes
    // before the directory object that its file lives under goes away.
    testing::TempDir dir_;
    sqlite::Connection db_;
};

// Names that differ only in ASCII case count as equal, and the id then decides: "A" (2) comes
// before "a" (3), and "b" (1) before "B" (6). The empty name sorts first, and names outside ASCII
// follow by their bytes.
TEST_F(StoreRows, ProjectsAreListedByNameWithoutAsciiCaseThenById) {
    struct Row {
        int id;
        const char* name;
    };
    const Row rows[] = {{1, "b"}, {2, "A"}, {3, "a"}, {4, "\xc3\xa9"}, {5, "\xc3\x89"}, {6, "B"}, {7, ""}};
    for (const Row& row : rows)
        ASSERT_TRUE(write_project_text(db_, id(row.id), named(row.name)).ok());
    // The project writer takes no workspace, so the column is set by SQL. Only project 6 gets one,
    // which lets the checks at the end tell a set workspace from a NULL one.
    exec(db_, "UPDATE projects SET workspace_id = 'ws' WHERE id = '" + ids(6) + "'");

    auto list = list_project_summaries(db_);
    ASSERT_TRUE(list.ok()) << list.error().message();
    std::vector<std::string> order;
    for (const auto& summary : *list)
        order.push_back(text::to_string(summary.id) + " " + summary.name);
    // É (C3 89) sorts before é (C3 A9): NOCASE folds ASCII letters only.
    EXPECT_EQ(order, (std::vector<std::string>{ids(7) + " ", ids(2) + " A", ids(3) + " a", ids(1) + " b",
                                               ids(6) + " B", ids(5) + " \xc3\x89", ids(4) + " \xc3\xa9"}));
    // Position 4 is "B", project 6, in the order checked above; position 3 is "b", project 1,
    // whose NULL column must read as nullopt and not as an empty string.
    EXPECT_EQ((*list)[4].workspace_id, std::optional<std::string>("ws"));
    EXPECT_EQ((*list)[3].workspace_id, std::nullopt);
}

// A list is all or nothing: one row that can't be read fails the whole call instead of being left
// out. The message ends with the id of that row, which is what leads a reader to it.
TEST_F(StoreRows, OneUnreadableProjectRowFailsTheListAndIsNamed) {
    struct Case {
        const char* name;
        // Kept as text and not as a UUID so that a case can store an id that doesn't parse.
        std::string id;
        std::string doc;
        std::string message;
    };
    // The index in a message is the result column: 0 is the id and 1 the extracted name. A missing
    // name reaches the reader as SQL NULL and a numeric one as INTEGER, while a broken document
    // already fails inside json_extract. An id that parses is printed bare; one that doesn't is
    // shown as stored, in quotes.
    const Case cases[] = {
        {"name missing", ids(2), "{\"id\":1}",
         "database error: invalid column type NULL at index 1 (json_extract(doc, '$.name')), expected TEXT "
         "(project " +
             ids(2) + ")"},
        {"name is a number", ids(2), "{\"name\":5}",
         "database error: invalid column type INTEGER at index 1 (json_extract(doc, '$.name')), expected "
         "TEXT "
         "(project " +
             ids(2) + ")"},
        {"document is not JSON", ids(2),
         "{\"name\":", "database error: malformed JSON (project " + ids(2) + ")"},
        {"id is not a UUID", "P-2", named("x"),
         "database error: conversion error from type TEXT at index 0: UUID parsing failed: invalid "
         "character: "
         "found `P` at 1 (project \"P-2\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the database of one test, so the bad row of the previous case has to go
        // first.
        exec(db_, "DELETE FROM projects");
        // A readable row stands beside the bad one, so the failure can't be put down to a list
        // with nothing usable in it.
        ASSERT_TRUE(write_project_text(db_, id(1), named("fine")).ok());
        // Plain SQL is used because write_project_text is given its id as a UUID and could not
        // store "P-2".
        ASSERT_TRUE(db_.execute("INSERT INTO projects (id, doc) VALUES (?1, ?2)", c.id, c.doc).ok());
        auto list = list_project_summaries(db_);
        ASSERT_FALSE(list.ok());
        EXPECT_EQ(list.error().kind, StoreError::Kind::Sqlite);
        EXPECT_EQ(list.error().message(), c.message);
    }
}

// A second write of the same id must update the row in place. Deleting and inserting it anew would
// lose workspace_id and server_version, which the document text does not carry.
TEST_F(StoreRows, WritingAProjectMarksItDirtyAndKeepsItsSyncState) {
    ASSERT_TRUE(write_project_text(db_, id(1), named("new")).ok());
    ASSERT_TRUE(write_project_text(db_, id(2), named("shared")).ok());
    // Puts project 2 in the state of a synced row. With dirty at 0 here, the 1 expected below can
    // only come from the second write.
    exec(db_, "UPDATE projects SET workspace_id = 'ws', server_version = 5, dirty = 0 WHERE id = '" + ids(2) +
                  "'");
    ASSERT_TRUE(write_project_text(db_, id(2), named("shared, edited")).ok());
    EXPECT_EQ(query(db_, "SELECT id, doc, workspace_id, server_version, dirty FROM projects ORDER BY id"),
              (Rows{{ids(1), named("new"), "NULL", "NULL", "1"},
                    {ids(2), named("shared, edited"), "ws", "5", "1"}}));
}

// The caller passes only a project id; the workspace is looked up from that project's row at each
// write. A project without a workspace, an unknown project and no project at all give NULL, and
// that NULL also replaces a workspace the environment had before.
TEST_F(StoreRows, EnvironmentTakesTheWorkspaceOfItsProject) {
    ASSERT_TRUE(write_project_text(db_, id(1), named("shared")).ok());
    ASSERT_TRUE(write_project_text(db_, id(2), named("local")).ok());
    exec(db_, "UPDATE projects SET workspace_id = 'ws' WHERE id = '" + ids(1) + "'");
    struct Case {
        const char* name;
        std::optional<text::Uuid> project;
        std::string expected_project;
        std::string expected_workspace;
    };
    const Case cases[] = {
        {"shared project", id(1), ids(1), "ws"},
        {"local project", id(2), ids(2), "NULL"},
        {"missing project", id(9), ids(9), "NULL"},
        {"no project", std::nullopt, "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier sync left a workspace, a version and a clean mark.
        exec(db_,
             "DELETE FROM environments; INSERT INTO environments (id, doc, workspace_id, server_version, "
             "dirty)"
             " VALUES ('" +
                 ids(50) + "', '{}', 'old-ws', 3, 0)");
        // Row 50 exists and is updated, row 51 is new. Both must get the same project and
        // workspace, and only server_version tells them apart: 3 is kept on the first, and the
        // second starts at NULL.
        ASSERT_TRUE(write_environment_text(db_, id(50), named("E"), c.project).ok());
        ASSERT_TRUE(write_environment_text(db_, id(51), named("F"), c.project).ok());
        EXPECT_EQ(query(db_,
                        "SELECT id, doc, project_id, workspace_id, server_version, dirty FROM environments "
                        "ORDER BY id"),
                  (Rows{{ids(50), named("E"), c.expected_project, c.expected_workspace, "3", "1"},
                        {ids(51), named("F"), c.expected_project, c.expected_workspace, "NULL", "1"}}));
    }
    // An environment of a missing project is still listed under that id.
    auto listed = list_environment_texts(db_, id(9));
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed->empty());  // the last case stored none for project 9
    // The writer doesn't require the project to exist, so an environment can be stored ahead of
    // its project and still be found by that project's id.
    ASSERT_TRUE(write_environment_text(db_, id(52), named("G"), id(9)).ok());
    listed = list_environment_texts(db_, id(9));
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].id, ids(52));
}

// Follows the same order as projects: "alpha" (3) and "Alpha" (4) tie without case and are put in
// id order, then come "beta" (5) and "Gamma" (2).
TEST_F(StoreRows, EnvironmentsOfAProjectAreListedByNameThenId) {
    const std::pair<int, const char*> rows[] = {{5, "beta"}, {4, "Alpha"}, {3, "alpha"}, {2, "Gamma"}};
    for (auto [n, name] : rows)
        ASSERT_TRUE(write_environment_text(db_, id(n), named(name), id(1)).ok());
    // This row and the next belong to another project and to none, so the list for project 1 must
    // leave them out.
    ASSERT_TRUE(write_environment_text(db_, id(6), named("other project"), id(7)).ok());
    ASSERT_TRUE(write_environment_text(db_, id(8), named("no project"), std::nullopt).ok());
    auto listed = list_environment_texts(db_, id(1));
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> order;
    for (const auto& row : *listed)
        order.push_back(row.id);
    EXPECT_EQ(order, (std::vector<std::string>{ids(3), ids(4), ids(5), ids(2)}));

    // Breaks one of the four documents after the good list was read. The same call must now fail
    // as a whole and name environment 5.
    ASSERT_TRUE(db_.execute("UPDATE environments SET doc = ?1 WHERE id = ?2", "[oops", ids(5)).ok());
    listed = list_environment_texts(db_, id(1));
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message(), "database error: malformed JSON (environment " + ids(5) + ")");
}

// Deleting a project reaches three levels: its row, the environments under it, and the local
// values of both. Of the seven owners stored below, project 1 and environments 11 and 12 go, which
// leaves four.
TEST_F(StoreRows, DeletesTakeEverythingThatHangsOnTheRow) {
    ASSERT_TRUE(write_project_text(db_, id(1), named("P")).ok());
    ASSERT_TRUE(write_project_text(db_, id(2), named("Q")).ok());
    ASSERT_TRUE(write_environment_text(db_, id(11), named("P env"), id(1)).ok());
    ASSERT_TRUE(write_environment_text(db_, id(12), named("P env 2"), id(1)).ok());
    ASSERT_TRUE(write_environment_text(db_, id(21), named("Q env"), id(2)).ok());
    for (auto [scope, owner] : std::vector<std::pair<LocalScope, std::string>>{
             {LocalScope::Environment, ids(11)},
             {LocalScope::Environment, ids(12)},
             {LocalScope::Environment, ids(21)},
             {LocalScope::Project, ids(1)},
             {LocalScope::Project, ids(2)},
             {LocalScope::Globals, ""},
             {LocalScope::Environment, ids(1)}}) {  // same id text, other scope: stays
        ASSERT_TRUE(replace_local_values(db_, scope, owner, {{"k", "v"}}).ok());
    }

    ASSERT_TRUE(delete_project_rows(db_, id(1)).ok());
    EXPECT_EQ(query(db_, "SELECT id FROM projects"), (Rows{{ids(2)}}));
    EXPECT_EQ(query(db_, "SELECT id FROM environments"), (Rows{{ids(21)}}));
    // The value owned by the id text of project 1 in the environment scope survives, so values
    // have to be matched on scope and owner together, never on the owner id alone.
    EXPECT_EQ(
        query(db_, "SELECT scope, owner_id FROM local_values ORDER BY scope, owner_id"),
        (Rows{{"environment", ids(1)}, {"environment", ids(21)}, {"globals", ""}, {"project", ids(2)}}));

    // Takes the environment's own local values along and leaves project 2 alone, so three of the
    // four remaining owners are left. That is the 3 counted again at the end.
    ASSERT_TRUE(delete_environment_row(db_, id(21)).ok());
    EXPECT_EQ(query(db_, "SELECT count(*) FROM environments"), (Rows{{"0"}}));
    EXPECT_EQ(query(db_, "SELECT scope, owner_id FROM local_values ORDER BY scope, owner_id"),
              (Rows{{"environment", ids(1)}, {"globals", ""}, {"project", ids(2)}}));

    // Ids with no row succeed and change nothing.
    EXPECT_TRUE(delete_project_rows(db_, id(99)).ok());
    EXPECT_TRUE(delete_environment_row(db_, id(99)).ok());
    EXPECT_EQ(query(db_, "SELECT count(*) FROM local_values"), (Rows{{"3"}}));
}

// Before the first write the answer is nullopt and not an empty text, so callers can tell "never
// stored" from a stored empty list. A second write replaces the row instead of adding one.
TEST_F(StoreRows, GlobalsHoldOneDocument) {
    auto none = read_globals_text(db_);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, std::nullopt);
    ASSERT_TRUE(write_globals_text(db_, "[1]").ok());
    ASSERT_TRUE(write_globals_text(db_, "[2]").ok());
    EXPECT_EQ(query(db_, "SELECT doc FROM globals"), (Rows{{"[2]"}}));
    EXPECT_EQ(read_globals_text(db_).value(), std::optional<std::string>("[2]"));
}

// Replacing is not merging: "a" is missing from the second map and disappears, "b" goes from 2 to
// 3, and "c" is stored with an empty value, which is a value and not a removal.
TEST_F(StoreRows, ReplacingLocalValuesLeavesExactlyTheMap) {
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Project, ids(1), {{"a", "1"}, {"b", "2"}}).ok());
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Project, ids(2), {{"a", "other"}}).ok());
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Project, ids(1), {{"b", "3"}, {"c", ""}}).ok());
    EXPECT_EQ(load_local_values(db_, LocalScope::Project, ids(1)).value(),
              (LocalValues{{"b", "3"}, {"c", ""}}));
    // An empty map clears this owner. The checks after it make sure that project 2 keeps its value
    // and that the same id in the environment scope reads as empty.
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Project, ids(1), {}).ok());
    EXPECT_TRUE(load_local_values(db_, LocalScope::Project, ids(1)).value().empty());
    EXPECT_EQ(load_local_values(db_, LocalScope::Project, ids(2)).value(), (LocalValues{{"a", "other"}}));
    EXPECT_TRUE(load_local_values(db_, LocalScope::Environment, ids(2)).value().empty());
}

// A replace has to be one unit. ABORT undoes only the statement that raised it, so the removal of
// old values and any earlier insert must be rolled back by the replace itself; otherwise "a" would
// be lost or read "2".
TEST_F(StoreRows, FailedReplaceOfLocalValuesKeepsTheOldOnes) {
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Globals, "", {{"a", "1"}}).ok());
    // A trigger stands in for a failure half-way through the inserts.
    exec(db_,
         "CREATE TRIGGER refuse BEFORE INSERT ON local_values WHEN NEW.key = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto status = replace_local_values(db_, LocalScope::Globals, "", {{"a", "2"}, {"bad", "x"}});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "database error: refused");
    EXPECT_EQ(load_local_values(db_, LocalScope::Globals, "").value(), (LocalValues{{"a", "1"}}));
}

// A diff holds the values to store first and the names to remove second. From a=1, b=2 to a=9,
// b=2, c="" it stores a and c and removes nothing: b is equal and left out, and a new name counts
// even when its value is empty.
TEST(ScopeDiff, UpsertsChangedAndNewNamesAndRemovesMissingOnes) {
    struct Case {
        const char* name;
        LocalValues start;
        LocalValues final_values;
        ScopeDiff expected;
    };
    const Case cases[] = {
        {"unchanged", {{"a", "1"}}, {{"a", "1"}}, {}},
        {"changed and new",
         {{"a", "1"}, {"b", "2"}},
         {{"a", "9"}, {"b", "2"}, {"c", ""}},
         {{{"a", "9"}, {"c", ""}}, {}}},
        {"removed", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {{"b", "2"}}, {{}, {"a", "c"}}},
        {"empty start", {}, {{"x", "1"}}, {{{"x", "1"}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diff_scope_values(c.start, c.final_values), c.expected);
    }
}

}  // namespace
}  // namespace quorvane::store
