/*
 * Checks what happens to a database file when the store opens it: which version, tables, documents
 * and local values come out, and what is left behind when opening fails. The usual path is that
 * make_database writes a file at a chosen version with extra SQL, open_store migrates it, and
 * queries read the result. After a refused or failed open, a raw connection looks at the file
 * without migrating it. The last two tests need no file: one rewrites the identity of an
 * environment document, the other checks the error texts.
 */
#include "apps/desktop/native/store/schema.h"
#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/projects.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "apps/desktop/native/store/tests/store_fixture.h"
#include "core/json/text_reader.h"

namespace quorvane::store {
namespace {

using testing::make_database;
using testing::open_raw;
using testing::query;
using testing::query_one;
using testing::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// kA sorts before kB, and expected rows ordered by id rely on that.
constexpr const char* kA = "0190aaaa-0000-7000-8000-00000000000a";
constexpr const char* kB = "0190bbbb-0000-7000-8000-00000000000b";
constexpr const char* kE = "0190eeee-0000-7000-8000-00000000000e";

// Leaves out names starting with sqlite_, which SQLite reserves for objects it makes itself, such
// as the indexes behind primary keys. Sorting by type puts indexes before tables.
Rows schema_objects(sqlite::Connection& db) {
    return query(
        db,
        "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
}

// A new file and each older one must end with the same objects, so that creating a database and
// migrating one can't drift apart. A change to the layout has to show up here in the expected
// rows.
TEST(Schema, EveryOlderVersionEndsAtTheSupportedLayout) {
    const Rows expected = {
        {"index", "environments_project_id", "environments"},
        {"index", "environments_workspace_id", "environments"},
        {"index", "projects_workspace_id", "projects"},
        {"table", "environments", "environments"},
        {"table", "globals", "globals"},
        {"table", "local_values", "local_values"},
        {"table", "projects", "projects"},
    };
    // Joins the columns in table order, so their positions are checked too: project_id has to be
    // last whichever way the table came about.
    const char* kColumns = "SELECT group_concat(name, ',') FROM pragma_table_info('environments')";
    for (int version : {-1, 0, 1, 2, 3}) {
        SCOPED_TRACE(version);
        TempDir dir;
        std::string path = dir.file("quorvane.db");
        if (version != 0) make_database(path, version);  // version 0: no file at all
        auto db = open_store(path);
        ASSERT_TRUE(db.ok()) << db.error().message();
        EXPECT_EQ(read_user_version(*db).value(), 3);
        EXPECT_EQ(schema_objects(*db), expected);
        EXPECT_EQ(query_one(*db, kColumns), "id,doc,workspace_id,server_version,dirty,project_id");
        EXPECT_EQ(query_one(*db, "PRAGMA journal_mode"), "wal");
        // Unlike the journal mode, which WAL records in the file, the busy timeout belongs to the
        // connection and has to be set again at each open.
        EXPECT_EQ(query_one(*db, "PRAGMA busy_timeout"), "5000");
    }
}

// Opening a file that is up to date should cost four statements and no write to the schema. A
// statement added to the opening path fails this test even when it changes nothing.
TEST(Schema, CurrentFileRunsOnlyThePragmasAndTheVersionRead) {
    TempDir dir;
    std::string path = dir.file("quorvane.db");
    make_database(path, 3);
    // Opened raw so that the trace is in place before configure_and_migrate runs; open_store would
    // hand the connection back only after the work was done.
    sqlite::Connection db = open_raw(path);
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* stmt, void*) {
            // The text belongs to the statement and goes away with it, so it is copied into the
            // vector. The context pointer is that vector, passed as the last argument of the call.
            static_cast<std::vector<std::string>*>(context)->push_back(
                sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
            return 0;
        },
        &statements);
    ASSERT_TRUE(configure_and_migrate(db).ok());
    EXPECT_EQ(statements,
              (std::vector<std::string>{"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL",
                                        "PRAGMA busy_timeout = 5000", "PRAGMA user_version"}));
}

// An older program can't know what a newer layout means, so it must refuse the file and leave the
// version number alone. The error carries the version found first and the supported one second.
TEST(Schema, NewerFileIsRefusedAndLeftAtItsVersion) {
    TempDir dir;
    std::string path = dir.file("quorvane.db");
    make_database(path, 4);
    auto db = open_store(path);
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error(), StoreError::too_new(4, 3));
    EXPECT_EQ(db.error().message(),
              "the database was created by a newer Quorvane (schema 4, this version supports 3)");
    sqlite::Connection raw = open_raw(path);
    EXPECT_EQ(query_one(raw, "PRAGMA user_version"), "4");
}

TEST(Schema, FileThatIsNoDatabaseFailsWithTheLibraryText) {
    TempDir dir;
    std::string path = dir.file("quorvane.db");
    {
        sqlite::Connection db = open_raw(path);  // creates nothing on disk yet
    }
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file must not be empty, as SQLite takes a file of no bytes for a new database. These
    // bytes lack the header of a database, so the first read of the file fails.
    std::string junk(4096, 'x');
    fwrite(junk.data(), 1, junk.size(), f);
    fclose(f);
    auto db = open_store(path);
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error().message(), "database error: file is not a database");
}

// In the first layout environments belonged to no project. With two projects, the original goes to
// kA, although kB is inserted first, and kB gets a copy. The original keeps its workspace and
// version 7 but becomes dirty because its document changed; the copy starts with neither, as a row
// that was never synced.
TEST(Schema, FirstLayoutWithTwoProjectsGivesEachProjectTheEnvironment) {
    TempDir dir;
    std::string path = dir.file("quorvane.db");
    make_database(path, 1,
                  std::string("INSERT INTO collections (id, doc, dirty) VALUES ('") + kB + "', '{}', 0), ('" +
                      kA + "', '{}', 0);" +
                      "INSERT INTO environments (id, doc, workspace_id, server_version, dirty) VALUES ('" +
                      kE + "', '{\"name\":\"Dev\",\"variables\":[],\"zExtra\":[1,2.5],\"id\":\"" + kE +
                      "\"}', 'ws-1', 7, 0);" + "INSERT INTO local_values VALUES ('environment', '" + kE +
                      "', 'v1', 'one'),"
                      " ('environment', '" +
                      kE + "', 'v2', 'two'), ('collection', '" + kA +
                      "', 'p', 'x'),"
                      " ('globals', '', 'g', 'y');");
    auto opened = open_store(path);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    sqlite::Connection& db = *opened;

    Rows own = query(
        db,
        std::string(
            "SELECT doc, project_id, dirty, workspace_id, server_version FROM environments WHERE id = '") +
            kE + "'");
    // The rewritten document has its members sorted by name and gains projectId; members the
    // program has no use for, like zExtra, come through with their values.
    EXPECT_EQ(own, (Rows{{std::string("{\"id\":\"") + kE + "\",\"name\":\"Dev\",\"projectId\":\"" + kA +
                              "\",\"variables\":[],\"zExtra\":[1,2.5]}",
                          kA, "1", "ws-1", "7"}}));

    Rows copies = query(db, std::string("SELECT id, doc, project_id, dirty, workspace_id, server_version "
                                        "FROM environments WHERE id != '") +
                                kE + "'");
    ASSERT_EQ(copies.size(), 1u);
    // The copy's id is generated on each run, so it is read back and put into the expected texts
    // below.
    const std::string copy_id = copies[0][0];
    EXPECT_NE(copy_id, kE);
    EXPECT_EQ(copy_id.size(), 36u);
    // In the text form of a UUID the version digit follows eight digits, a dash, four digits and
    // another dash, which is index 14.
    EXPECT_EQ(copy_id[14], '7');  // a version 7 id
    EXPECT_EQ(copies[0][1], std::string("{\"id\":\"") + copy_id + "\",\"name\":\"Dev\",\"projectId\":\"" +
                                kB + "\",\"variables\":[],\"zExtra\":[1,2.5]}");
    EXPECT_EQ((std::vector<std::string>(copies[0].begin() + 2, copies[0].end())),
              (std::vector<std::string>{kB, "1", "NULL", "NULL"}));

    // The comparison in ORDER BY gives 0 for the original's rows and 1 for the copy's, so the
    // original comes first whatever id was generated. Both environments hold v1 and v2, and the
    // collection scope has become the project scope.
    EXPECT_EQ(query(db, "SELECT scope, owner_id, key, value FROM local_values ORDER BY scope, owner_id = '" +
                            copy_id + "', key"),
              (Rows{{"environment", kE, "v1", "one"},
                    {"environment", kE, "v2", "two"},
                    {"environment", copy_id, "v1", "one"},
                    {"environment", copy_id, "v2", "two"},
                    {"globals", "", "g", "y"},
                    {"project", kA, "p", "x"}}));
    // Projects are renamed, not rewritten.
    EXPECT_EQ(query(db, "SELECT id, doc, dirty FROM projects ORDER BY id"),
              (Rows{{kA, "{}", "0"}, {kB, "{}", "0"}}));
}

// An environment with no project to go to would be out of reach in the lists, so the migration
// creates a project for it. That project is new and local: dirty, without workspace or version.
TEST(Schema, EnvironmentsWithoutAnyProjectAreGivenOne) {
    TempDir dir;
    std::string path = dir.file("quorvane.db");
    make_database(path, 1,
                  std::string("INSERT INTO environments (id, doc, dirty) VALUES ('") + kE + "', '{\"id\":\"" +
                      kE +
                      "\",\"name\":\"Dev\"}', 0);"
                      "INSERT INTO local_values VALUES ('environment', '" +
                      kE + "', 'v', 'kept');");
    auto opened = open_store(path);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    sqlite::Connection& db = *opened;

    Rows projects = query(db, "SELECT id, doc, workspace_id, server_version, dirty FROM projects");
    ASSERT_EQ(projects.size(), 1u);
    const std::string project_id = projects[0][0];
    EXPECT_EQ(projects[0][1],
              "{\"id\":\"" + project_id +
                  "\",\"name\":\"Environments\",\"description\":\"\",\"variables\":[],"
                  "\"auth\":{\"type\":\"inherit\"},\"scripts\":{\"preRequest\":\"\",\"test\":\"\"},"
                  "\"items\":[]}");
    EXPECT_EQ((std::vector<std::string>(projects[0].begin() + 2, projects[0].end())),
              (std::vector<std::string>{"NULL", "NULL", "1"}));
    EXPECT_EQ(
        query(db, "SELECT id, doc, project_id, dirty FROM environments"),
        (Rows{{kE,
               std::string("{\"id\":\"") + kE + "\",\"name\":\"Dev\",\"projectId\":\"" + project_id + "\"}",
               project_id, "1"}}));
    EXPECT_EQ(query(db, "SELECT owner_id, key, value FROM local_values"), (Rows{{kE, "v", "kept"}}));

    // What the user sees: the project in the list, the environment under it.
    auto summaries = list_project_summaries(db);
    // Reads the migrated rows through the normal functions as well, since a document that matches
    // as text could still be refused by the decoder.
    ASSERT_TRUE(summaries.ok()) << summaries.error().message();
    ASSERT_EQ(summaries->size(), 1u);
    EXPECT_EQ((*summaries)[0].name, "Environments");
    const text::Uuid owner = (*summaries)[0].id;
    auto project = get_project_doc(db, owner);
    ASSERT_TRUE(project.ok()) << project.error().message();
    ASSERT_TRUE(project->has_value());
    auto listed = list_environment_docs(db, owner);
    ASSERT_TRUE(listed.ok()) << listed.error().message();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(text::to_string((*listed)[0].id), kE);
    EXPECT_EQ((*listed)[0].project_id, owner);
}

// The extra project is made only when an environment needs a home, so an empty old file must stay
// empty.
TEST(Schema, FirstLayoutWithNothingStoredGainsNoProject) {
    TempDir dir;
    std::string path = dir.file("quorvane.db");
    make_database(path, 1);
    auto db = open_store(path);
    ASSERT_TRUE(db.ok()) << db.error().message();
    EXPECT_EQ(query_one(*db, "SELECT count(*) FROM projects"), "0");
}

// Each step commits its changes together with its version number. When a step fails, the file
// stays at the version before it, with the matching tables and its data.
TEST(Schema, FailedStepKeepsThePreviousVersion) {
    struct Case {
        const char* name;
        std::string extra_sql;
        std::string message;
        const char* version_after;
        const char* table_after;  // a table that shows which layout the file has
    };
    // In the first two cases step 2 itself fails, so the file stays at version 1 and still has the
    // collections table. The column in the second message is the length of the broken text, six
    // characters.
    const Case cases[] = {
        {"environment document is an array",
         std::string("INSERT INTO collections (id, doc) VALUES ('") + kA + "', '{}');" +
             "INSERT INTO environments (id, doc) VALUES ('" + kE + "', '[1]');",
         std::string("a stored document is not valid: environment ") + kE + " is not a JSON object", "1",
         "collections"},
        {"environment document is not JSON",
         std::string("INSERT INTO collections (id, doc) VALUES ('") + kA + "', '{}');" +
             "INSERT INTO environments (id, doc) VALUES ('" + kE + "', '{\"id\":');",
         "a stored document is not valid: EOF while parsing a value at line 1 column 6", "1", "collections"},
        // Step 2 commits; step 3 then collides with an index of that name.
        {"later step fails",
         std::string("INSERT INTO environments (id, doc) VALUES ('") + kE + "', '{}');" +
             "CREATE INDEX projects_workspace_id ON collections (workspace_id);",
         "database error: index projects_workspace_id already exists", "2", "projects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.file("quorvane.db");
        make_database(path, 1, c.extra_sql);
        for (int attempt = 0; attempt < 2; ++attempt) {  // the next start resumes at the failed step
            auto db = open_store(path);
            ASSERT_FALSE(db.ok());
            EXPECT_EQ(db.error().message(), c.message);
            sqlite::Connection raw = open_raw(path);
            EXPECT_EQ(query_one(raw, "PRAGMA user_version"), c.version_after);
            EXPECT_EQ(query_one(raw, std::string("SELECT count(*) FROM sqlite_master WHERE name = '") +
                                         c.table_after + "'"),
                      "1");
            // The environment must be neither lost nor doubled, also after the second attempt,
            // which shows that a failed step leaves no half-made copies.
            EXPECT_EQ(query_one(raw, "SELECT count(*) FROM environments"), "1");
        }
    }
}

// The id and projectId are replaced, or added when missing or null. Members are sorted by byte at
// each depth, so "Z" comes before "a". Integers beyond what a double holds exactly, such as
// -9007199254740993, must keep all their digits, and an escaped letter comes out as plain UTF-8.
TEST(Schema, RetargetSetsIdentityAndKeepsEveryOtherMember) {
    struct Case {
        const char* doc;
        const char* expected;  // empty: refused
    };
    const Case cases[] = {
        {R"({"name":"N","id":"old","projectId":null,"variables":[{"key":"k"}],"verifyTls":false})",
         R"({"id":"new","name":"N","projectId":"p","variables":[{"key":"k"}],"verifyTls":false})"},
        {R"({})", R"({"id":"new","projectId":"p"})"},
        {R"({"b":{"z":1,"a":-9007199254740993},"a":"\u00e9","Z":18446744073709551615})",
         "{\"Z\":18446744073709551615,\"a\":\"\xc3\xa9\",\"b\":{\"a\":-9007199254740993,\"z\":1},\"id\":"
         "\"new\","
         "\"projectId\":\"p\"}"},
        {R"([])", ""},
        {R"("text")", ""},
        {R"(null)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // The second argument only names the row in an error. It is not written to the document,
        // which gets "new" and "p".
        auto out = retarget_environment_doc(json::parse_value(c.doc).value(), "env-1", "new", "p");
        if (*c.expected != '\0') {
            ASSERT_TRUE(out.ok()) << out.error().message();
            EXPECT_EQ(*out, c.expected);
        } else {
            ASSERT_FALSE(out.ok());
            EXPECT_EQ(out.error(), StoreError::from_document("environment env-1 is not a JSON object"));
        }
    }
}

// The result code 5 is not part of the text; only the library's message is shown after the prefix.
TEST(StoreErrorText, EachVariantHasItsMessage) {
    EXPECT_EQ(StoreError(sqlite::SqliteError{5, "database is locked"}).message(),
              "database error: database is locked");
    EXPECT_EQ(StoreError::from_document("expected value at line 1 column 1").message(),
              "a stored document is not valid: expected value at line 1 column 1");
    EXPECT_EQ(StoreError::too_new(9, 3).message(),
              "the database was created by a newer Quorvane (schema 9, this version supports 3)");
}

}  // namespace
}  // namespace quorvane::store
