// Projects, environments and globals as documents: what is written, what is
// read back, and what one bad document fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/globals.h"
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

model::Project project(int n, std::string name) {
    model::Project p;
    p.id = id(n);
    p.name = std::move(name);
    p.variables.push_back({id(100 + n), "host", "example.test", true, false});
    return p;
}

model::Environment environment(int n, std::string name, std::optional<text::Uuid> owner) {
    model::Environment e;
    e.id = id(n);
    e.name = std::move(name);
    e.project_id = owner;
    // Has no id, so the stored text of this variable has no id member either, whereas an absent
    // owner is written as null.
    e.variables.push_back({std::nullopt, "token", "t", true, true});
    e.verify_tls = false;
    return e;
}

// A project nested deeper than the readers accept: the writer refuses it.
model::Project unwritable(int n) {
    model::Project p = project(n, "deep");
    model::Folder inner;
    inner.id = id(900);
    inner.name = "f";
    // Builds from the inside out: each turn wraps the folder made so far in a new one. The 80
    // turns give 81 nested folders with ids 900 to 980.
    for (int depth = 0; depth < 80; ++depth) {
        model::Folder outer;
        outer.id = id(901 + depth);
        outer.name = "f";
        outer.items.push_back(model::Item{std::move(inner)});
        // The move above left inner without a usable value; this makes it the folder that the next
        // turn wraps.
        inner = std::move(outer);
    }
    p.items.push_back(model::Item{std::move(inner)});
    return p;
}

class StoreDocuments : public ::testing::Test {
  protected:
    // Each test gets its own fixture object, so it starts with a new directory and a new database.
    // A failed assertion here keeps the test body from running.
    void SetUp() override {
        auto opened = open_store(dir_.file("quorvane.db"));
        ASSERT_TRUE(opened.ok()) << opened.error().message();
        db_ = std::move(opened).value();
    }
    // Declared before db_ because members are destroyed in reverse order: the connection closes
    // before its directory object goes.
    testing::TempDir dir_;
    sqlite::Connection db_;
};

TEST_F(StoreDocuments, DocumentsReadBackAsWritten) {
    const model::Project p = project(1, "P");
    const model::Environment e = environment(2, "E", id(1));
    // One variable without an id and one with an id and an empty value, so that both forms must
    // survive the round trip.
    const std::vector<model::Variable> globals = {{std::nullopt, "g", "1", true, false},
                                                  {id(3), "h", "", false, true}};
    ASSERT_TRUE(put_project_doc(db_, p).ok());
    ASSERT_TRUE(put_environment_doc(db_, e).ok());
    ASSERT_TRUE(put_globals_doc(db_, globals).ok());
    // The reader's result wraps an optional: a failure is an error, a missing row an empty
    // optional. Hence value() is still compared with an optional.
    EXPECT_EQ(get_project_doc(db_, id(1)).value(), std::optional<model::Project>(p));
    EXPECT_EQ(get_environment_doc(db_, id(2)).value(), std::optional<model::Environment>(e));
    EXPECT_EQ(get_globals_doc(db_).value(), globals);
    EXPECT_EQ(list_environment_docs(db_, id(1)).value(), std::vector<model::Environment>{e});
    // Absent rows are no error.
    EXPECT_EQ(get_project_doc(db_, id(9)).value(), std::nullopt);
    EXPECT_EQ(get_environment_doc(db_, id(9)).value(), std::nullopt);
    // The stored text is the compact form, projectId null when absent.
    ASSERT_TRUE(put_environment_doc(db_, environment(4, "loose", std::nullopt)).ok());
    // Compared as raw text, because a round trip alone would not notice a change of member order
    // or spelling that writer and reader share. The owner is also checked in its own column, where
    // query shows a null as NULL.
    EXPECT_EQ(
        query(db_, "SELECT doc, project_id FROM environments WHERE id = '" + ids(4) + "'"),
        (Rows{
            {"{\"id\":\"" + ids(4) +
                 "\",\"name\":\"loose\",\"projectId\":null,\"variables\":[{\"key\":\"token\",\"value\":\"t\","
                 "\"enabled\":true,\"secret\":true}],\"verifyTls\":false}",
             "NULL"}}));
}

TEST_F(StoreDocuments, NoGlobalsRowGivesAnEmptyList) {
    EXPECT_TRUE(get_globals_doc(db_).value().empty());
    // Writing an empty list is not the same as having no row: it stores a row holding [], though
    // both read back as empty.
    ASSERT_TRUE(put_globals_doc(db_, {}).ok());
    EXPECT_EQ(query(db_, "SELECT doc FROM globals"), (Rows{{"[]"}}));
}

TEST_F(StoreDocuments, BatchWritesAreAllOrNothing) {
    // The second project cannot be written: none of the three is stored.
    auto status = put_project_docs(db_, {project(1, "a"), unwritable(2), project(3, "c")});
    ASSERT_FALSE(status.ok());
    // The Document kind shows that the refusal came from turning the project into JSON, not from
    // the database.
    EXPECT_EQ(status.error().kind, StoreError::Kind::Document);
    // Project 1 could have been stored by itself, so a count of 0 proves that nothing before the
    // failing entry stayed either.
    EXPECT_EQ(query(db_, "SELECT count(*) FROM projects"), (Rows{{"0"}}));

    // A failing environment takes its project back with it.
    exec(db_,
         "CREATE TRIGGER refuse BEFORE INSERT ON environments WHEN json_extract(NEW.doc, '$.name') = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger lets environment 10 through and aborts on 11. RAISE(ABORT) undoes just the
    // failing statement, so the project and the first environment vanish only if the whole
    // transaction is rolled back.
    status = put_project_with_environments(db_, project(1, "a"),
                                           {environment(10, "ok", id(1)), environment(11, "bad", id(1))});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "database error: refused");
    EXPECT_EQ(query(db_, "SELECT (SELECT count(*) FROM projects), (SELECT count(*) FROM environments)"),
              (Rows{{"0", "0"}}));

    // The same connection must still take a batch after both failures, this time with the two
    // projects that can be written.
    ASSERT_TRUE(put_project_docs(db_, {project(1, "a"), project(3, "c")}).ok());
    EXPECT_EQ(query(db_, "SELECT count(*) FROM projects"), (Rows{{"2"}}));
}

TEST_F(StoreDocuments, ImportedEnvironmentsTakeTheWorkspaceOfTheProjectWrittenFirst) {
    ASSERT_TRUE(put_project_doc(db_, project(1, "shared")).ok());
    // Needs no WHERE, as project 1 is the only row. The values are set directly so that the next
    // write finds a row with a workspace, a server version and a clear dirty flag.
    exec(db_, "UPDATE projects SET workspace_id = 'ws', server_version = 4, dirty = 0");
    ASSERT_TRUE(
        put_project_with_environments(db_, project(1, "shared, again"), {environment(10, "E", id(1))}).ok());
    // Rewriting the project replaces its document but keeps workspace ws and version 4, while
    // dirty goes from 0 to 1. The new environment gets ws from that row; the models built here set
    // no workspace.
    EXPECT_EQ(query(db_, "SELECT workspace_id, server_version, dirty FROM projects"),
              (Rows{{"ws", "4", "1"}}));
    EXPECT_EQ(query(db_, "SELECT workspace_id, dirty FROM environments"), (Rows{{"ws", "1"}}));
}

TEST_F(StoreDocuments, UnreadableDocumentsFailOnlyWhatReadsThem) {
    // Valid JSON with a member of the wrong type: the document is refused, but
    // the project list, which reads only id, name and workspace, still shows it.
    ASSERT_TRUE(put_project_doc(db_, project(1, "fine")).ok());
    // Inserted by SQL, past the document writer, which would not produce a number for items.
    ASSERT_TRUE(db_.execute("INSERT INTO projects (id, doc) VALUES (?1, ?2)", ids(2),
                            "{\"id\":\"" + ids(2) + "\",\"name\":\"odd\",\"items\":5}")
                    .ok());
    auto got = get_project_doc(db_, id(2));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind, StoreError::Kind::Document);
    // Column 67 is the 5 itself: the text up to the end of the id takes 44 characters, the name
    // member with its comma 13, and the items key with its comma and colon 9, which makes 66.
    EXPECT_EQ(
        got.error().message(),
        "a stored document is not valid: invalid type: integer `5`, expected a sequence at line 1 column 67");
    auto list = list_project_summaries(db_);
    ASSERT_TRUE(list.ok()) << list.error().message();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1].name, "odd");

    // One bad environment hides the list of its project, and is named.
    ASSERT_TRUE(put_environment_doc(db_, environment(10, "good", id(1))).ok());
    // The row's own id and project_id columns are filled in, so the list finds it by its owner
    // although the document lacks an id.
    ASSERT_TRUE(db_.execute("INSERT INTO environments (id, doc, project_id) VALUES (?1, ?2, ?3)", ids(11),
                            "{\"name\":\"no id\"}", ids(1))
                    .ok());
    auto environments = list_environment_docs(db_, id(1));
    ASSERT_FALSE(environments.ok());
    // Column 16 is the closing brace, where the reader knows that no id is coming. The id in
    // parentheses can only come from the row, as the document has none.
    EXPECT_EQ(environments.error().message(),
              "a stored document is not valid: missing field `id` at line 1 column "
              "16 (environment " +
                  ids(11) + ")");

    // A globals document that cannot be read fails its reader.
    exec(db_, "INSERT INTO globals (doc) VALUES ('{}')");
    // The object {} is valid JSON, but globals are stored as an array, so the reader refuses it
    // instead of giving an empty list.
    auto globals = get_globals_doc(db_);
    ASSERT_FALSE(globals.ok());
    EXPECT_EQ(globals.error().kind, StoreError::Kind::Document);
}

}  // namespace
}  // namespace quorvane::store
