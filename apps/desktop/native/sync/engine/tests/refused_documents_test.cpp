// Server documents the store must not take, on every road a download
// reaches it: ones that do not read back as documents, that carry another
// id, that would replace a document that is not shared, and environments
// under a project that is not shared in their workspace. None is stored,
// each is a message of the pass, and the pass goes on with the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/sync/engine/sharing.h"
#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/testing/sync_world.h"

namespace quorvane::sync::engine {
namespace {

using server::testing::run;
using testing::environment_doc;
using testing::Json;
using testing::project_doc;
using testing::Rows;

using testing::kOrders;
const std::string kShared = "0190aaaa-0000-7000-8000-000000000002";
const std::string kPrivate = "0190aaaa-0000-7000-8000-0000000000f1";
using testing::kEnv;

// Contains the name the fixture gives the local project; the tests append the " (id ...)" suffix
// that the pass adds to its messages.
const std::string kOverLocal =
    "server document refused: it would replace a document that is not shared, the project \"Private\"";
const std::string kProjectNotShared = "server document refused: its project is not shared in its workspace";

// Starts each test with a workspace and one project that belongs to no workspace, has no server
// version and is dirty. The tests then offer bad server copies and check that this row and the
// other local rows stay as they were.
class RefusedTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    // The member one is already set when this body runs, although it is declared further down.
    // private_row is taken while the project is the only row, so it can be compared directly with
    // row_of for that id.
    RefusedTest() {
        Json doc = project_doc(kPrivate, "Private");
        doc["description"] = "my own work";
        put_local(DocKind::project, kPrivate, doc, std::nullopt, std::nullopt, true);
        private_row = rows(DocKind::project);
    }
    PassOutcome pass(SyncCommand command) { return run(pool, run_sync_command(client, host, command)); }
    PassOutcome full() { return pass(SyncCommand::full_sync()); }
    PassOutcome changed(DocKind kind, const std::string& id) {
        return pass(SyncCommand::document_changed(kind, text::parse_uuid(id).value()));
    }
    // Empty when the pass succeeded; meant for the text of a failed assertion.
    static std::string error_of(const PassOutcome& outcome) {
        return outcome.error ? cache_error_display(*outcome.error) : "";
    }
    // The next `times` answers to the document's GET: this record.
    void serve(DocKind kind, const std::string& id, const Json& record, int times = 1) {
        // Only the GET of the single document is scripted, so the listing still names it with its
        // real version. Once the given number of answers is used up, the test server's own copy is
        // served again.
        script("GET",
               std::string("/api/v1/") + (kind == DocKind::project ? "projects/" : "environments/") + id,
               {{"status", 200}, {"body", record}}, times);
    }
    // Takes the outer id and the document separately, so that a test can make the two disagree.
    Json record(const std::string& id, const Json& doc, std::int64_t version = 1) const {
        return {{"id", id}, {"workspaceId", one}, {"version", version}, {"doc", doc}};
    }
    // The project list as the window reads it: names, or the store's error.
    std::vector<std::string> listed_names() {
        // A store error is returned as if it were a name, so the comparison with the expected list
        // fails and shows the error's text. An unreadable stored document would surface this way.
        std::vector<std::string> names;
        host->with_database([&](store::sqlite::Connection& db) {
            auto listed = store::list_project_summaries(db);
            if (!listed) {
                names.push_back("store error: " + listed.error().message());
                return;
            }
            for (const auto& summary : *listed)
                names.push_back(summary.name);
        });
        return names;
    }
    // The first column is the id. An empty result means that no row has it.
    Rows row_of(DocKind kind, const std::string& id) {
        Rows out;
        for (auto& row : rows(kind))
            if (row[0] == id) out.push_back(row);
        return out;
    }

    std::string one = workspace("One");
    Rows private_row;
};

// Runs a full pass per bad answer for one listed project while a good one sits beside it. The pass
// must succeed, give exactly one message and store nothing under the bad id.
TEST_F(RefusedTest, ListedDocumentsThatDoNotReadOrCarryAnotherIdAreNotStoredAndTheRestIs) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    put_remote(one, DocKind::project, project_doc(kShared, "Shared"));
    const std::string other_id = "invalid server document: it names the id " + kPrivate;
    struct Case {
        const char* what;
        Json record;
        std::string failure;
    };
    // The columns count into the compact JSON of the document. With only an id that is 7
    // characters up to the value, 36 for the id and 2 to close, so 45; with a name, 44 for the id
    // part, 8 for the comma and key and 5 digits make 57. The last two cases share one message
    // because the id inside the document is compared with the id that was asked for, whatever the
    // record around it says.
    const Case cases[] = {
        {"a null document", record(kShared, nullptr),
         "invalid server document: invalid type: null, expected struct Project at line 1 column 4"},
        {"a number", record(kShared, 42),
         "invalid server document: invalid type: integer `42`, expected struct Project at line 1 column 2"},
        {"no name", record(kShared, {{"id", kShared}}),
         "invalid server document: missing field `name` at line 1 column 45"},
        {"a number for a name", record(kShared, {{"id", kShared}, {"name", 12345}}),
         "invalid server document: invalid type: integer `12345`, expected a string at line 1 column 57"},
        {"a private project's id inside", record(kShared, project_doc(kPrivate, "Hijack")), other_id},
        {"a private project's id on the record", record(kPrivate, project_doc(kPrivate, "Hijack")), other_id},
    };
    // Orders is pulled by the first pass only. Later passes find its stored version equal to the
    // listed one and do not fetch it again.
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(DocKind::project, kShared, c.record);
        PassOutcome outcome = full();
        ASSERT_TRUE(outcome.ok()) << error_of(outcome);
        // The suffix carries the id that was requested, even when the document names another.
        EXPECT_EQ(outcome.report.messages, std::vector<std::string>{c.failure + " (id " + kShared + ")"});
        EXPECT_EQ(outcome.report.pulled, first ? 1u : 0u) << "the good one is brought in all the same";
        first = false;
        EXPECT_TRUE(row_of(DocKind::project, kShared).empty());
        EXPECT_EQ(row_of(DocKind::project, kPrivate), private_row);
        EXPECT_EQ(listed_names(), (std::vector<std::string>{"Orders", "Private"}));
    }
    // Once the server sends the document as it is, it is stored.
    PassOutcome mended = full();
    ASSERT_TRUE(mended.ok()) << error_of(mended);
    EXPECT_TRUE(mended.report.messages.empty());
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"Orders", "Private", "Shared"}));
}

// The row has no server version, so sync_document cannot stop at the version check and reaches the
// admission. Running it dirty and clean shows that the refusal does not depend on unsent edits.
TEST_F(RefusedTest, AChangeNoticeNeverReplacesADocumentThatIsNotShared) {
    // Dirty (as every local write leaves it) and clean: neither is the server's.
    for (const bool dirty : {true, false}) {
        SCOPED_TRACE(dirty ? "dirty" : "clean");
        // Needs no WHERE clause, as the fixture's project is the only row. The snapshot is taken
        // afterwards so that it includes the new flag.
        host->exec(std::string("UPDATE projects SET dirty = ") + (dirty ? "1" : "0"));
        const Rows before = rows(DocKind::project);
        serve(DocKind::project, kPrivate, record(kPrivate, project_doc(kPrivate, "Hijack"), 3));
        PassOutcome outcome = changed(DocKind::project, kPrivate);
        ASSERT_TRUE(outcome.ok()) << error_of(outcome);
        EXPECT_EQ(outcome.report.messages, std::vector<std::string>{kOverLocal + " (id " + kPrivate + ")"});
        const text::Uuid private_id = *text::parse_uuid(kPrivate);
        // The 3 is the version served above, and the 0 is the index of the matching entry in
        // messages.
        const ShadowedCopy shadowed{DocKind::project, private_id, *text::parse_uuid(one), 3, 0};
        EXPECT_EQ(outcome.report.shadowed, std::vector<ShadowedCopy>{shadowed})
            << "the copy it shadows, by its place among the messages";
        EXPECT_TRUE(outcome.report.conflicts.empty()) << "no conflicted copy either";
        EXPECT_EQ(rows(DocKind::project), before);
    }
}

// Four environments are listed in workspace one: under a project shared there, under the local
// project, under a project shared only in workspace two, and under none. The second and third must
// be refused.
TEST_F(RefusedTest, AnEnvironmentIsStoredOnlyUnderAProjectSharedInItsWorkspace) {
    const std::string two = workspace("Two");
    const std::string kInTwo = "0190aaaa-0000-7000-8000-000000000003";
    const std::string kEnvPrivate = "0190aaaa-0000-7000-8000-0000000000e2";
    const std::string kEnvOther = "0190aaaa-0000-7000-8000-0000000000e3";
    const std::string kEnvNone = "0190aaaa-0000-7000-8000-0000000000e4";
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    put_remote(two, DocKind::project, project_doc(kInTwo, "In two"));
    put_remote(one, DocKind::environment, environment_doc(kEnv, "Good", kOrders));
    put_remote(one, DocKind::environment, environment_doc(kEnvPrivate, "Under mine", kPrivate));
    put_remote(one, DocKind::environment, environment_doc(kEnvOther, "Under two", kInTwo));
    // Built with a valid project and then stripped of the field, so that the missing projectId is
    // the only difference from a good environment.
    Json no_project = environment_doc(kEnvNone, "No project", kOrders);
    no_project.erase("projectId");
    put_remote(one, DocKind::environment, no_project);

    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    std::vector<std::string> messages = outcome.report.messages;
    // Both lists are sorted because the order in which the documents are handled is not part of
    // what is tested.
    std::sort(messages.begin(), messages.end());
    std::vector<std::string> expected = {kProjectNotShared + " (id " + kEnvPrivate + ")",
                                         kProjectNotShared + " (id " + kEnvOther + ")"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(messages, expected);
    // An environment that names no project is stored with a null project_id, since there is no
    // project to be checked against the workspace.
    EXPECT_EQ(host->query("SELECT id, project_id FROM environments ORDER BY id"),
              (Rows{{kEnv, kOrders}, {kEnvNone, "NULL"}}));
    // Asks through the store as well: neither refused environment may show up under the local
    // project.
    host->with_database([&](store::sqlite::Connection& db) {
        EXPECT_TRUE(store::list_environment_docs(db, *text::parse_uuid(kPrivate)).value().empty());
    });

    // The same through a change notice.
    PassOutcome notice = changed(DocKind::environment, kEnvPrivate);
    ASSERT_TRUE(notice.ok()) << error_of(notice);
    EXPECT_EQ(notice.report.messages,
              std::vector<std::string>{kProjectNotShared + " (id " + kEnvPrivate + ")"});
    // Still the two rows from the full pass; the notice added none.
    EXPECT_EQ(host->query_one("SELECT COUNT(*) FROM environments"), "2");
}

// Sets up two uploads that the server turns down, each followed by a fetch of a copy that must not
// be taken. Since the rows stay dirty and unsettled, the listing in the same pass fetches both
// again.
TEST_F(RefusedTest, TheCopiesAnUploadFetchesAreCheckedToo) {
    // A version conflict: the PUT is refused and the server's copy fetched,
    // once by the upload and once more by the listing.
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    // Stores Orders at version 1. The next put makes the server's copy version 2, so the local
    // edit that follows is based on an outdated version and its upload conflicts.
    ASSERT_TRUE(full().ok());
    put_remote(one, DocKind::project, project_doc(kOrders, "theirs"));
    edit_local(DocKind::project, kOrders, project_doc(kOrders, "mine"));
    serve(DocKind::project, kOrders, record(kOrders, project_doc(kPrivate, "Hijack"), 2), 2);
    // A first upload of a document the server holds already.
    put_remote(one, DocKind::project, project_doc(kShared, "theirs"));
    // Has a workspace but no server version, which marks a document assigned to be shared and not
    // yet uploaded.
    put_local(DocKind::project, kShared, project_doc(kShared, "mine"), one, std::nullopt, true);
    serve(DocKind::project, kShared, record(kShared, nullptr), 2);
    // Covers all three projects, the fixture's included, with their dirty flags and versions.
    const Rows before = rows(DocKind::project);

    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    const std::string other_id =
        "invalid server document: it names the id " + kPrivate + " (id " + kOrders + ")";
    const std::string unreadable =
        "invalid server document: invalid type: null, expected struct Project at line 1 column 4 (id " +
        kShared + ")";
    std::vector<std::string> messages = outcome.report.messages;
    // Each bad copy is reported twice, once by the upload and once by the listing. Counting keeps
    // the check independent of how the messages are interleaved.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), other_id), 2)
        << ::testing::PrintToString(messages);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), unreadable), 2)
        << ::testing::PrintToString(messages);
    EXPECT_TRUE(outcome.report.conflicts.empty());
    EXPECT_EQ(rows(DocKind::project), before) << "the local work stays, unsent, and nothing came down";
}

// The scripted answer has a success status and the right id on the record, and only the document
// inside is another one. So the share must look into the document before it records anything.
TEST_F(RefusedTest, AShareWhoseAnswerIsAnotherDocumentRecordsNothing) {
    const std::string kLocal = "0190aaaa-0000-7000-8000-0000000000f2";
    put_local(DocKind::project, kLocal, project_doc(kLocal, "Mine"), std::nullopt, std::nullopt, true);
    script("POST", "/api/v1/workspaces/" + one + "/projects",
           {{"status", 201}, {"body", record(kLocal, project_doc(kPrivate, "Hijack"))}});
    auto shared = run(pool, share_project(client, host, *text::parse_uuid(kLocal), *text::parse_uuid(one)));
    ASSERT_FALSE(shared.ok());
    // The prefix shows that the refusal reaches the caller as an error of the share itself, not as
    // a message in a report as during a pass.
    EXPECT_EQ(cache_error_display(shared.error()),
              "unexpected server response: invalid server document: it names the id " + kPrivate);
    EXPECT_EQ(row_of(DocKind::project, kLocal)[0][2], "NULL") << "still local only";
}

}  // namespace
}  // namespace quorvane::sync::engine
