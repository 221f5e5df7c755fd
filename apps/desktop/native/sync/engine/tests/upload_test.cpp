// The upload against the stand-in vendor server through the real client:
// what each answer does to the row, conflicted copies, rows that cannot be
// sent not holding back the others, and documents too large to come back
// never sent.

#include <gtest/gtest.h>

#include "apps/desktop/native/sync/engine/document_equality.h"
#include "apps/desktop/native/sync/engine/sharing.h"
#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/testing/sync_world.h"
#include "core/json/text_reader.h"
#include "core/server/records/answers.h"

namespace quorvane::sync::engine {
namespace {

using server::testing::run;
using testing::environment_doc;
using testing::Json;
using testing::kAda;
using testing::project_doc;
using testing::Rows;

using testing::kOrders;
using testing::kShop;
const std::string kThird = "0190aaaa-0000-7000-8000-000000000003";
using testing::kEnv;

class UploadTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    std::string one = workspace("One");
    PassOutcome pass(SyncCommand command) { return run(pool, run_sync_command(client, host, command)); }
    // A tick sends dirty rows that belong to a workspace and lists nothing, so with nothing to
    // send the log stays empty. Several tests below rely on that to show that a row is not tried
    // again.
    PassOutcome tick() { return pass(SyncCommand::tick()); }
    // The rows other than the named ones: conflicted copies.
    Rows copies(DocKind kind, const std::vector<std::string>& known) {
        Rows out;
        // A copy gets an id made during the pass, so it can be found just by leaving out the ids
        // the test knows; any other row missing from `known` would pass for a copy.
        for (auto& row : rows(kind))
            if (std::find(known.begin(), known.end(), row[0]) == known.end()) out.push_back(row);
        return out;
    }
};

TEST_F(UploadTest, AFirstUploadPostsIntoTheWorkspaceAndALaterOnePutsWithIfMatch) {
    // No server version means the server has not yet accepted the row, which makes the tick POST
    // it; with a version the tick uses PUT and sends that version as If-Match.
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), one, std::nullopt, true);
    clear_log();
    PassOutcome first = tick();
    ASSERT_TRUE(first.ok()) << cache_error_display(*first.error);
    EXPECT_EQ(first.report.uploaded, 1u);
    const Json log_after_post = log();
    ASSERT_EQ(requests().back(), "POST /api/v1/workspaces/" + one + "/projects");
    EXPECT_FALSE(log_after_post.back()["headers"].contains("if-match"));
    EXPECT_EQ(rows(DocKind::project)[0],
              (Rows::value_type{kOrders, project_doc(kOrders, "Orders").dump(), one, "1", "0"}));

    edit_local(DocKind::project, kOrders, project_doc(kOrders, "Orders 2"));
    clear_log();
    ASSERT_TRUE(tick().ok());
    const Json put = log().back();
    EXPECT_EQ(put["method"], "PUT");
    EXPECT_EQ(put["path"], "/api/v1/projects/" + kOrders);
    EXPECT_EQ(put["headers"]["if-match"], "1");
    // The body is the bare document with no record around it. It is logged as text and parsed
    // here, so the order of keys does not matter.
    EXPECT_EQ(Json::parse(put["body"].get<std::string>()), project_doc(kOrders, "Orders 2"));
    EXPECT_EQ(rows(DocKind::project)[0][3], "2");
    EXPECT_EQ(rows(DocKind::project)[0][4], "0");

    clear_log();
    PassOutcome idle = tick();
    EXPECT_TRUE(idle.empty()) << "nothing dirty, nothing sent";
    EXPECT_TRUE(requests().empty());
}

TEST_F(UploadTest, AVersionConflictKeepsTheLocalWorkAsAConflictedCopy) {
    // "Orders" at version 5 on the server, edited here from version 1.
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    // This pass stores version 1, on which the later edit is based; the loop then takes the server
    // from 2 to 5, so If-Match 1 meets 5.
    ASSERT_TRUE(pass(SyncCommand::full_sync()).ok());
    for (int v = 2; v <= 5; ++v)
        put_remote(one, DocKind::project, project_doc(kOrders, "Orders v" + std::to_string(v)));
    Json local = project_doc(kOrders, "Orders");
    local["description"] = "local work";
    edit_local(DocKind::project, kOrders, local);

    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
    EXPECT_EQ(rows(DocKind::project)[0],
              (Rows::value_type{kOrders, project_doc(kOrders, "Orders v5").dump(), one, "5", "0"}));
    const Rows made = copies(DocKind::project, {kOrders});
    ASSERT_EQ(made.size(), 1u);
    // No workspace, no version and dirty is the state of a local-only row. The dirty flag alone
    // does not get a row sent.
    EXPECT_EQ((Rows::value_type{made[0][2], made[0][3], made[0][4]}),
              (Rows::value_type{"NULL", "NULL", "1"}));
    const Json copy = Json::parse(made[0][1]);
    EXPECT_EQ(copy["description"], "local work");
    // The new id is written into the document as well as into the row, and the two must agree. The
    // name is built from the local "Orders" and not from the server's "Orders v5".
    EXPECT_EQ(copy["id"], made[0][0]);
    EXPECT_TRUE(copy["name"].get<std::string>().starts_with("Orders (conflicted copy ")) << copy["name"];
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    const SyncConflict& conflict = outcome.report.conflicts[0];
    EXPECT_EQ(conflict.reason, ConflictReason::version_conflict);
    EXPECT_EQ(text::to_string(conflict.item_id), kOrders);
    EXPECT_EQ(text::to_string(*conflict.copy_id), made[0][0]);
    EXPECT_EQ(conflict.name, "Orders");
    EXPECT_EQ(outcome.report.uploaded, 0u);

    clear_log();
    EXPECT_TRUE(tick().empty()) << "a conflicted copy is local only: no later push sends it";
    EXPECT_TRUE(requests().empty());
}

TEST_F(UploadTest, A409WithoutTheCurrentVersionIsAVersionConflictToo) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    // Row and server are both at version 1, so an unscripted PUT would not be refused for its
    // version. The scripted 409 names no current version either, so the conflict has to follow
    // from the status alone.
    put_local(DocKind::project, kOrders, project_doc(kOrders, "mine"), one, 1, true);
    script("PUT", "/api/v1/projects/" + kOrders,
           {{"status", 409}, {"body", {{"code", "busy"}, {"message", "later"}}}});
    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok());
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(outcome.report.conflicts[0].reason, ConflictReason::version_conflict);
    EXPECT_EQ(copies(DocKind::project, {kOrders}).size(), 1u);
}

TEST_F(UploadTest, AnUploadWhoseAnswerWasLostIsRecognisedByItsContent) {
    // The server already holds the document at version 1 and the row here has no version, as after
    // a POST whose answer was lost. The tick posts again, is refused and compares the two
    // documents: equal content counts as uploaded, anything else becomes a conflict.
    struct Case {
        const char* name;
        const char* server;
        const char* local;
        bool conflict;
    };
    const Case cases[] = {
        {"keys in another order", R"({"b":1,"a":[1,{"y":2,"x":"t"}]})", R"({"a":[1,{"x":"t","y":2}],"b":1})",
         false},
        {"1 against 1.0", R"({"n":1.0})", R"({"n":1})", true},
        {"another value", R"({"n":2})", R"({"n":1})", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id, so none meets another's row; the single digit keeps it a
        // well-formed UUID for up to nine cases.
        const std::string id = "0190cccc-0000-7000-8000-00000000000" + std::to_string(++n);
        Json server_doc = Json::parse(c.server);
        server_doc["id"] = id;
        server_doc["name"] = "p";  // a project the store can read back
        put_remote(one, DocKind::project, server_doc);
        Json local_doc = json::parse_value(c.local).value();
        local_doc["id"] = id;
        local_doc["name"] = "p";
        put_local(DocKind::project, id, local_doc, one, std::nullopt, true);
        PassOutcome outcome = tick();
        ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
        EXPECT_EQ(outcome.report.conflicts.size(), c.conflict ? 1u : 0u);
        EXPECT_EQ(outcome.report.uploaded, c.conflict ? 0u : 1u);
        const Rows row = host->query("SELECT server_version, dirty FROM projects WHERE id = '" + id + "'");
        // The row ends the same way in both outcomes: recognised content takes over version 1, and
        // a conflict puts the server's version 1 in the row's place. The counts above tell them
        // apart.
        EXPECT_EQ(row, (Rows{{"1", "0"}}));
        // Conflicted copies have no workspace, so this clears them away and leaves the next case
        // without leftovers.
        host->exec("DELETE FROM projects WHERE workspace_id IS NULL");
    }
}

TEST_F(UploadTest, AFirstUploadRefusedForbiddenTakesTheDocumentBackToLocalOnly) {
    const std::string viewed = workspace("Viewed", {{kAda, "viewer"}});
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), viewed, std::nullopt, true);
    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok());
    // The server has no document to put in the row's place, so no copy is made: the row loses its
    // workspace and remains as local work. Clearing the workspace is what keeps the next tick from
    // posting it again.
    EXPECT_EQ(rows(DocKind::project)[0],
              (Rows::value_type{kOrders, project_doc(kOrders, "Orders").dump(), "NULL", "NULL", "1"}));
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(outcome.report.conflicts[0].reason, ConflictReason::forbidden);
    EXPECT_FALSE(outcome.report.conflicts[0].copy_id);
    EXPECT_EQ(outcome.report.conflicts[0].name, "Orders");
    clear_log();
    EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(UploadTest, ARefusedUpdateWhoseServerCopyIsReadableBecomesACopy) {
    const std::string viewed = workspace("Viewed", {{kAda, "viewer"}});
    put_remote(viewed, DocKind::project, project_doc(kOrders, "Orders"));
    // Version 1 is current on the server, so the refusal comes from the viewer role and not from a
    // moved version. As Ada may still read the project, the server's text can take the row's
    // place.
    put_local(DocKind::project, kOrders, project_doc(kOrders, "mine"), viewed, 1, true);
    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok());
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(outcome.report.conflicts[0].reason, ConflictReason::forbidden);
    EXPECT_EQ(local_doc(DocKind::project, kOrders), project_doc(kOrders, "Orders"));
}

TEST_F(UploadTest, AnEnvironmentGoneFromTheServerLeavesACopyWithItsLocalValues) {
    // The row claims version 3 of an environment the server does not have, so its upload meets a
    // 404.
    put_local(DocKind::environment, kEnv, environment_doc(kEnv, "Local", kOrders), one, 3, true, kOrders);
    host->exec("INSERT INTO local_values VALUES ('environment', '" + kEnv + "', 'token', 'secret')");
    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok());
    const Rows left = rows(DocKind::environment);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0][0], kEnv);
    EXPECT_EQ(Json::parse(left[0][1])["projectId"], kOrders);
    // Local values sit in a table of their own under their owner's id, and the original row goes
    // away. Unless they are moved to the new id, the copy would be left without them.
    EXPECT_EQ(host->query("SELECT owner_id FROM local_values"), (Rows{{left[0][0]}}));
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(outcome.report.conflicts[0].reason, ConflictReason::deleted_on_server);
    EXPECT_EQ(outcome.report.conflicts[0].kind, DocKind::environment);
}

TEST_F(UploadTest, RowsThatCannotBeSentDoNotHoldBackTheOthers) {
    // A stored text that is no JSON, a stored id that is no UUID, an update
    // refused by a server that will not show its copy either, and a first
    // upload the server fails.
    host->exec("INSERT INTO projects (id, doc, workspace_id, server_version, dirty) VALUES ('" + kShop +
               "', '{not json', '" + one + "', NULL, 1)");
    host->exec(
        "INSERT INTO projects (id, doc, workspace_id, server_version, dirty) VALUES ('shop-2', '{}', '" +
        one + "', NULL, 1)");
    put_remote(one, DocKind::project, project_doc(kThird, "Third"));
    put_local(DocKind::project, kThird, project_doc(kThird, "mine"), one, 1, true);
    // After a refused update the client asks for the server's copy. With that GET refused too
    // there is nothing to put in the row's place, so no conflicted copy is made and the row stays
    // dirty. This is why the message for an upload speaks of downloading.
    script("PUT", "/api/v1/projects/" + kThird,
           {{"status", 403}, {"body", {{"code", "forbidden"}, {"message", "no"}}}});
    script("GET", "/api/v1/projects/" + kThird,
           {{"status", 403}, {"body", {{"code", "forbidden"}, {"message", "no"}}}});
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), one, std::nullopt, true);
    put_local(DocKind::environment, kEnv, environment_doc(kEnv, "Env", kOrders), one, std::nullopt, true,
              kOrders);
    const std::string kFailing = "0190aaaa-0000-7000-8000-000000000004";
    put_remote(one, DocKind::project, project_doc(kFailing, "Failing"));
    put_local(DocKind::project, kFailing, project_doc(kFailing, "Failing"), one, 1, true);
    script("PUT", "/api/v1/projects/" + kFailing,
           {{"status", 500}, {"body", {{"code", "boom"}, {"message", "boom"}}}});

    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
    EXPECT_EQ(outcome.report.uploaded, 2u) << "Orders and its environment";
    ASSERT_EQ(outcome.report.messages.size(), 4u);
    std::vector<std::string> ends;
    // Cuts each message down to its closing id. The order of the messages is not what is tested,
    // so the ends are sorted; "shop-2" comes last because digits sort before letters.
    for (const auto& message : outcome.report.messages)
        ends.push_back(message.substr(message.rfind(" (id ")));
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<std::string>{" (id " + kShop + ")", " (id " + kThird + ")",
                                              " (id " + kFailing + ")", " (id shop-2)"}));
    for (const auto& message : outcome.report.messages) {
        // The default fits shop-2, whose id cannot be read as a UUID; the other three replace it
        // according to the id they end in.
        std::string start = "local cache error: ";
        if (message.ends_with(kShop + ")")) start = "invalid cached document: ";
        if (message.ends_with(kThird + ")"))
            start = "the project \"mine\" could not be downloaded: you do not have permission";
        if (message.ends_with(kFailing + ")"))
            start = "the project \"Failing\" could not be uploaded: server error 500: boom";
        EXPECT_TRUE(message.starts_with(start)) << message;
    }
    for (const std::string& id : {kThird, kFailing})
        EXPECT_EQ(host->query_one("SELECT dirty FROM projects WHERE id = '" + id + "'"), "1")
            << "kept for a later try";
}

TEST(UploadFailures, AnUploadWithNoAnswerIsItsOwnFailureUnlessTheServerIsGone) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the server gone at the second PUT" : "only the second PUT unanswered");
        testing::SyncWorld world;
        const std::string one = world.workspace("One");
        for (const std::string& id : {kOrders, kShop, kThird}) {
            world.put_remote(one, DocKind::project, project_doc(id, "v1"));
            world.put_local(DocKind::project, id, project_doc(id, "v2"), one, 1, true);
        }
        // Whichever order the rows come in, the second PUT gets no answer;
        // the HTTP client tries a dropped reused connection again.
        std::vector<std::string> order;
        for (const auto& row : world.host->query("SELECT id FROM projects WHERE dirty = 1"))
            order.push_back(row[0]);
        // Three drops use up the client's repeated tries, so this PUT stays unanswered in both
        // runs. `stop` adds that the server answers nothing afterwards, which turns the failure of
        // one document into Offline for the whole pass.
        world.script("PUT", "/api/v1/projects/" + order[1], {{"drop", true}, {"stop", gone}}, 3);
        const PassOutcome outcome =
            run(world.pool, run_sync_command(world.client, world.host, SyncCommand::tick()));
        const auto dirty = [&](const std::string& id) {
            return world.host->query_one("SELECT dirty FROM projects WHERE id = '" + id + "'");
        };
        const std::vector<std::string> sent = world.requests();
        const bool third_sent =
            std::find(sent.begin(), sent.end(), "PUT /api/v1/projects/" + order[2]) != sent.end();
        EXPECT_EQ(dirty(order[0]), "0");
        EXPECT_EQ(dirty(order[1]), "1");
        if (gone) {
            ASSERT_FALSE(outcome.ok());
            EXPECT_TRUE(outcome.error->is_server(server::ServerErrorKind::Offline))
                << cache_error_display(*outcome.error);
            EXPECT_EQ(outcome.report.uploaded, 1u) << "the upload before the failure is reported with it";
            EXPECT_FALSE(third_sent);
            EXPECT_EQ(dirty(order[2]), "1");
        } else {
            ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
            const std::string unanswered =
                "the project \"v2\" could not be uploaded: no answer from the server (id " + order[1] + ")";
            EXPECT_EQ(outcome.report.messages, std::vector<std::string>{unanswered});
            // The failure is reported twice over: as text in the messages and as an entry that
            // names the step, here the upload.
            ASSERT_EQ(outcome.report.failed.size(), 1u);
            EXPECT_EQ(outcome.report.failed[0].step, DocumentFailure::Step::upload);
            EXPECT_EQ(outcome.report.uploaded, 2u);
            EXPECT_TRUE(third_sent);
            EXPECT_EQ(dirty(order[2]), "0");
        }
    }
}

// The server took the share and its answer broke off: the share is done
// all the same, as the server's copy shows.
TEST_F(UploadTest, AShareWhoseAnswerBrokeOffIsTheShareTheServerTook) {
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), std::nullopt, std::nullopt, true);
    script("POST", "/api/v1/workspaces/" + one + "/projects", {{"cutAfter", 20}});
    auto shared = run(pool, share_project(client, host, *text::parse_uuid(kOrders), *text::parse_uuid(one)));
    ASSERT_TRUE(shared.ok()) << cache_error_display(shared.error());
    // The version has to come from the server's copy, since the answer that carried it broke off.
    EXPECT_EQ(shared->version, 1);
    std::vector<std::string> sent = requests();
    // Renewing the session is no part of the share, so a refresh in the log is taken out before
    // the exact comparison.
    std::erase(sent, "POST /api/v1/auth/refresh");
    EXPECT_EQ(sent, (std::vector<std::string>{"POST /api/v1/workspaces/" + one + "/projects",
                                              "GET /api/v1/projects/" + kOrders}))
        << "sent once, then its copy read";
    EXPECT_EQ(rows(DocKind::project)[0],
              (Rows::value_type{kOrders, project_doc(kOrders, "Orders").dump(), one, "1", "0"}));
}

// One document of 64 MiB: share, upload and a second client's pass.
TEST_F(UploadTest, ADocumentNoClientCouldReadBackIsSentNowhereAndHoldsBackNothing) {
    const std::string kBig = kThird;
    // 64 MiB: its answer, with the record around it, would be past the
    // limit. Written and bound once: every copy of it costs.
    const std::size_t bytes = server::records::kJsonAnswerLimitBytes;
    Json big = project_doc(kBig, "Big");
    big["description"] = "";
    std::string text = big.dump();
    // The searched text is 16 characters long, so 15 past its start lies between the two closing
    // quotes. The filler is the limit less the present length, which makes the document 67108864
    // bytes in all; the record around it then takes the answer past the limit.
    text.insert(text.find(R"("description":"")") + 15, bytes - text.size(), 'x');
    host->with_database([&](store::sqlite::Connection& db) {
        ASSERT_TRUE(db.execute("INSERT INTO projects (id, doc, dirty) VALUES (?1, ?2, 1)", kBig, text).ok());
    });
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), std::nullopt, std::nullopt, true);
    // Slightly over 64 MiB reads as 64.1 because the size is rounded up to a tenth.
    const std::string too_large =
        "the project \"Big\" is too large to upload (64.1 MiB; the limit is 64 MiB)";
    clear_log();

    auto refused = run(pool, share_project(client, host, *text::parse_uuid(kBig), *text::parse_uuid(one)));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(cache_error_display(refused.error()), too_large);
    EXPECT_TRUE(requests().empty()) << "refused before anything is sent";
    // A refused share must leave the row without a workspace, or the next tick would take it up as
    // a shared one.
    EXPECT_EQ(host->query_one("SELECT workspace_id FROM projects WHERE id = '" + kBig + "'"), "NULL");
    auto shared = run(pool, share_project(client, host, *text::parse_uuid(kOrders), *text::parse_uuid(one)));
    ASSERT_TRUE(shared.ok()) << cache_error_display(shared.error());

    // Shared all the same (by an older client, say): the push says so,
    // sends the others and keeps it, unsent, for the next push to tell.
    host->exec("UPDATE projects SET workspace_id = '" + one + "' WHERE id = '" + kBig + "'");
    put_local(DocKind::project, kShop, project_doc(kShop, "Shop"), one, std::nullopt, true);
    clear_log();
    PassOutcome outcome = tick();
    ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
    EXPECT_EQ(outcome.report.messages, std::vector<std::string>{too_large + " (id " + kBig + ")"});
    EXPECT_EQ(outcome.report.uploaded, 1u) << "Shop";
    // One POST, for Shop, and no trace of Big: its size is checked before any request is made, so
    // a tick can repeat the message without sending 64 MiB.
    EXPECT_EQ(requests(), std::vector<std::string>{"POST /api/v1/workspaces/" + one + "/projects"});
    EXPECT_EQ(host->query_one("SELECT dirty FROM projects WHERE id = '" + kBig + "'"), "1");

    // Another client of the same user gets every other project.
    const auto second = std::make_shared<testing::StoreHost>(pool.get_executor());
    PassOutcome fetched = run(pool, run_sync_command(client, second, SyncCommand::full_sync()));
    ASSERT_TRUE(fetched.ok()) << cache_error_display(*fetched.error);
    EXPECT_TRUE(fetched.report.messages.empty());
    EXPECT_EQ(fetched.report.pulled, 2u);
    EXPECT_EQ(second->query("SELECT id FROM projects ORDER BY id"), (Rows{{kOrders}, {kShop}}));
}

TEST(DocumentEquality, ValuesAreComparedByKindAndContent) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Numbers differ by kind, so 1 is not 1.0. As 64-bit integers, -1 and 18446744073709551615
    // have the same bits, and a comparison through a cast would take them for equal. A null member
    // is not a missing one, and order counts in arrays but not among the keys of an object.
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
        {"1", "1.0", false},
        {"1.5", "1.5", true},
        {"-1", "18446744073709551615", false},
        {"18446744073709551615", "18446744073709551615", true},
        {"[1,2]", "[2,1]", false},
        {R"({"a":null})", "{}", false},
        {R"("1")", "1", false},
        {"true", "1", false},
        {R"({"a":{"b":[1,{"c":2.0}]}})", R"({"a":{"b":[1,{"c":2.0}]}})", true},
    };
    for (const Case& c : cases) {
        // Both texts go through the reader in core/json, so integers and floating-point numbers
        // reach the comparison as the different kinds the table expects.
        const auto a = json::parse_value(c.a).value();
        const auto b = json::parse_value(c.b).value();
        EXPECT_EQ(documents_equal(a, b), c.equal) << c.a << " vs " << c.b;
        // Tried both ways round, since a comparison that walked the members of one side alone
        // would overlook a member that just the other side has, as with {"a":null} and {}.
        EXPECT_EQ(documents_equal(b, a), c.equal) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace quorvane::sync::engine
