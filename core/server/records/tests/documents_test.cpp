// Error bodies, server documents, moves, the change feed, conflicts and the
// update feed.

#include <gtest/gtest.h>

#include <string>

#include "core/server/records/answers.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using testing::ids;
using testing::Case;
using testing::outcome;

// A passing body is compared as written back, which shows the defaults too. The keys come out as
// code, message, currentVersion, whatever order they came in.
TEST(Documents, ErrorBodyDefaultsAndRefusals) {
    struct Body {
        std::string input;
        std::string expected;  // the record written back, or the failure
    };
    // A text left out becomes empty, but null for it is refused, and so is a repeated key even
    // with the same value. An empty array is reported with length 2: both texts take their default
    // without an element, and reading stops at the third.
    const Body cases[] = {
        {R"({"currentVersion":7})", R"({"code":"","message":"","currentVersion":7})"},
        {R"({"message":"taken","code":"alreadyExists","currentVersion":null,"x":{}})",
         R"({"code":"alreadyExists","message":"taken","currentVersion":null})"},
        {R"(["c","m",-2])", R"({"code":"c","message":"m","currentVersion":-2})"},
        {R"(["c","m",null])", R"({"code":"c","message":"m","currentVersion":null})"},
        {R"({"currentVersion":7.0})", "invalid type: floating point `7.0`, expected i64"},
        {R"({"message":"m","code":null})", "invalid type: null, expected a string"},
        {R"({"code":"a","code":"a"})", "duplicate field `code`"},
        // The two texts default in the array form too; the version's element does not.
        {R"(["c","m"])", "invalid length 2, expected struct ErrorBody with 3 elements"},
        {"[]", "invalid length 2, expected struct ErrorBody with 3 elements"},
        {"", "EOF while parsing a value"},
        {"<html><body>Bad gateway</body></html>", "expected value"},
        {R"("oops")", "invalid type: string \"oops\", expected struct ErrorBody"},
    };
    for (const Body& c : cases) {
        SCOPED_TRACE(c.input);
        auto body = decode_error_body(c.input);
        EXPECT_EQ(body.ok() ? json::to_compact(*body) : outcome(body), c.expected);
    }
}

// name stands before items here, while the test expects items first when written back: the value
// does not keep the order of its source text.
const std::string kDoc = ids(R"({"id":"@A","workspaceId":"@B","version":3,"doc":{"name":"p","items":[]}})");

TEST(Documents, RemoteDocHoldsTheDocumentAsAValue) {
    // Each case that passes must carry the document of kDoc and version 3, because the loop checks
    // both after a successful read. Object keys may come in another order; array elements go by
    // position.
    const Case cases[] = {
        {kDoc, "ok"},
        {ids(R"({"doc":{"name":"p","items":[]},"version":3,"workspaceId":"@B","id":"@A"})"), "ok"},
        {ids(R"(["@A","@B",3,{"name":"p","items":[]}])"), "ok"},
        {ids(R"({"id":"@A","workspaceId":"@B","version":3})"), "missing field `doc`"},
        {ids(R"({"id":"@A","workspaceId":"@B","version":"3","doc":{}})"),
         "invalid type: string \"3\", expected i64"},
        {ids(R"(["@A","@B",3])"), "invalid length 3, expected struct RemoteDoc with 4 elements"},
        {"null", "invalid type: null, expected struct RemoteDoc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto doc = decode_remote_doc(c.input);
        EXPECT_EQ(outcome(doc), c.expected);
        if (doc.ok()) {
            EXPECT_EQ(json::to_compact_text(doc->doc), R"({"items":[],"name":"p"})");
            EXPECT_EQ(doc->version, 3);
        }
    }
    // A doc of null is a value and passes, while a missing doc fails in the table above. The
    // version may be negative.
    auto null_doc = decode_remote_doc(ids(R"({"id":"@A","workspaceId":"@B","version":-1,"doc":null})"));
    ASSERT_TRUE(null_doc.ok()) << null_doc.error().text();
    EXPECT_TRUE(null_doc->doc.is_null());
    EXPECT_EQ(null_doc->version, -1);
}

TEST(Documents, SummariesAndMoves) {
    // projectId may be null or absent in an object, but the array form needs its element: five are
    // refused. An unknown key such as createdAt is skipped without a look at its type.
    const Case summaries[] = {
        {"[]", "ok"},
        {ids(R"([{"id":"@A","workspaceId":"@B","name":"n","version":1,"updatedAt":"2024-05-01T10:00:00Z","projectId":null},)"
             R"({"id":"@A","workspaceId":"@B","name":"n","version":1,"updatedAt":"2024-05-01T10:00:00Z","createdAt":5},)"
             R"(["@A","@B","n",1,"2024-05-01T10:00:00Z","@C"]])"),
         "ok"},
        {ids(R"([{"id":"@A","workspaceId":"@B","name":"n","version":1}])"), "missing field `updatedAt`"},
        {ids(R"([["@A","@B","n",1,"2024-05-01T10:00:00Z"]])"),
         "invalid length 5, expected struct DocSummary with 6 elements"},
        {ids(R"({"id":"@A"})"), "invalid type: map, expected a sequence"},
    };
    for (const Case& c : summaries) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_doc_summaries(c.input)), c.expected);
    }
    // Picked by position, so the page that mixes both forms must stay the second case. Null and
    // absent both read as no project.
    auto listed = decode_doc_summaries(summaries[1].input);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_FALSE((*listed)[0].project_id);
    EXPECT_FALSE((*listed)[1].project_id);
    EXPECT_EQ(text::to_string(*(*listed)[2].project_id), testing::kC);

    // An empty list of environments passes; null or a missing key does not.
    const Case moves[] = {
        {ids(R"({"workspaceId":"@A","version":4,"environments":[]})"), "ok"},
        {ids(R"(["@A",4,[{"id":"@B","version":2},["@C",3]]])"), "ok"},
        {ids(R"({"workspaceId":"@A","version":4})"), "missing field `environments`"},
        {ids(R"({"workspaceId":"@A","version":4,"environments":[["@B"]]})"),
         "invalid length 1, expected struct MovedDoc with 2 elements"},
        {ids(R"({"workspaceId":"@A","version":4,"environments":null})"), "invalid type: null, expected a sequence"},
    };
    for (const Case& c : moves) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_moved_project(c.input)), c.expected);
    }
    // The second case again, by position: its object and its array must both read as entries, B at
    // version 2 and C at version 3, in the order sent.
    EXPECT_EQ(decode_moved_project(moves[1].input)->environments,
              (std::vector<MovedDoc>{{*text::parse_uuid(testing::kB), 2}, {*text::parse_uuid(testing::kC), 3}}));
}

TEST(Documents, FeedMessagesAndTheUpdateManifest) {
    const std::string changed = ids(R"({"type":"changed","kind":"project","id":"@A","workspaceId":"@B"})");
    // Three elements pass because the workspace may be left out; two stop at the missing id and
    // are reported as length 2. With five, the reader is done after the fourth and finds a comma
    // where the array should close, hence "trailing characters".
    const Case frames[] = {
        {changed, "ok"},
        {ids(R"(["changed","environment","@A",null])"), "ok"},
        {ids(R"({"type":"changed","kind":"project","id":"@A"})"), "ok"},
        {changed + changed, "trailing characters"},
        {ids(R"(["changed","project","@A"])"), "ok"},
        {ids(R"(["changed","project"])"), "invalid length 2, expected struct FeedMessage with 4 elements"},
        {ids(R"(["changed","project","@A",null,1])"), "trailing characters"},
        {ids(R"({"type":"changed","type":"changed","kind":"project","id":"@A"})"), "duplicate field `type`"},
        {ids(R"({"type":"changed","id":"@A"})"), "missing field `kind`"},
    };
    for (const Case& c : frames) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_feed_message(c.input)), c.expected);
    }
    // Only the object form is read: an array is refused even when it holds just the version. Other
    // keys are skipped, so url may be an object.
    const Case manifests[] = {
        {R"({"version":"1.4.0","notes":"x","url":{"a":[]}})", "ok"},
        {R"(["1.4.0"])", "invalid type: sequence, expected struct Manifest"},
        {"[]", "invalid type: sequence, expected struct Manifest"},
        {R"(["1.4.0","x"])", "invalid type: sequence, expected struct Manifest"},
        {R"("1.4.0")", "invalid type: string \"1.4.0\", expected struct Manifest"},
        {R"({"version":1})", "invalid type: integer `1`, expected a string"},
        {R"({"version":"1","version":"1"})", "duplicate field `version`"},
        {"{}", "missing field `version`"},
    };
    for (const Case& c : manifests) {
        SCOPED_TRACE(c.input);
        auto manifest = decode_update_manifest(c.input);
        EXPECT_EQ(outcome(manifest), c.expected);
        if (manifest.ok()) {
            // A further passing case must carry this version too.
            EXPECT_EQ(manifest->version, "1.4.0");
        }
    }
}

TEST(Documents, ConflictsAreWrittenWithEveryKey) {
    SyncConflict conflict;
    conflict.id = *text::parse_uuid(testing::kA);
    conflict.kind = DocKind::environment;
    conflict.item_id = *text::parse_uuid(testing::kB);
    conflict.name = "Staging \"eu\"";
    conflict.reason = ConflictReason::forbidden;
    // 12:00:00.5 at +02:00 is written as 10:00:00.500Z: in UTC, with the half second filled up to
    // three digits.
    conflict.at = *text::parse_rfc3339("2024-05-01T12:00:00.5+02:00");
    // The whole text is compared, so the key order is fixed as well. copy_id was not set and must
    // appear as null rather than drop out.
    EXPECT_EQ(json::to_compact(conflict),
              ids(R"({"id":"@A","kind":"environment","itemId":"@B","name":"Staging \"eu\"","copyId":null,)"
                  R"("reason":"forbidden","at":"2024-05-01T10:00:00.500Z"})"));
    // The same record is changed in place, so only kind, copyId and reason may differ from the
    // first text.
    conflict.kind = DocKind::project;
    conflict.copy_id = *text::parse_uuid(testing::kC);
    conflict.reason = ConflictReason::deleted_on_server;
    EXPECT_EQ(json::to_compact(conflict),
              ids(R"({"id":"@A","kind":"project","itemId":"@B","name":"Staging \"eu\"","copyId":"@C",)"
                  R"("reason":"deletedOnServer","at":"2024-05-01T10:00:00.500Z"})"));
}

}  // namespace
}  // namespace quorvane::server::records
