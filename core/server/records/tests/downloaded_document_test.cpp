// The check a downloaded document passes before the store takes it in.

#include <gtest/gtest.h>

#include <string>

#include "core/server/records/answers.h"
#include "core/server/records/downloaded_document.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using testing::ids;

TEST(DownloadedDocument, OnlyADocumentThatReadsBackUnderItsOwnIdPasses) {
    struct Check {
        DocKind kind;
        std::string record;    // the server's record, @A its id unless it says otherwise
        std::string expected;  // "ok", or the fault
    };
    const std::string other = "invalid server document: it names the id " + std::string(testing::kC);
    const Check cases[] = {
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":"p"}})",
         "ok"},
        {DocKind::environment,
         R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":"e","projectId":"@C"}})", "ok"},
        {DocKind::environment, R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":"e"}})",
         "ok"},
        // Documents the store would hold but could not list or read.
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":null})",
         "invalid server document: invalid type: null, expected struct Project at line 1 column 4"},
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":42})",
         "invalid server document: invalid type: integer `42`, expected struct Project at line 1 column 2"},
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A"}})",
         "invalid server document: missing field `name` at line 1 column 45"},
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":12345}})",
         "invalid server document: invalid type: integer `12345`, expected a string at line 1 column 57"},
        {DocKind::environment,
         R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":"e","projectId":42}})",
         "invalid server document: invalid type: integer `42`, expected a formatted UUID string at line 1 "
         "column 70"},
        // The readers pass over keys they do not know: the kinds are not told apart.
        {DocKind::environment,
         R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":"p","items":[]}})", "ok"},
        {DocKind::project,
         R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@A","name":"e","verifyTls":1}})", "ok"},
        // Another id inside the document, or on the record.
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@C","name":"p"}})",
         other},
        {DocKind::environment,
         R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"id":"@C","name":"e","projectId":"@A"}})",
         other},
        {DocKind::project, R"({"id":"@C","workspaceId":"@B","version":1,"doc":{"id":"@C","name":"p"}})",
         other},
        {DocKind::project, R"({"id":"@A","workspaceId":"@B","version":1,"doc":{"name":"p"}})",
         "invalid server document: missing field `id` at line 1 column 12"},
    };
    const text::Uuid id = *text::parse_uuid(testing::kA);
    for (const Check& c : cases) {
        SCOPED_TRACE(c.record);
        auto remote = decode_remote_doc(ids(c.record));
        ASSERT_TRUE(remote.ok()) << remote.error().text();
        const auto fault = downloaded_document_fault(c.kind, id, *remote);
        EXPECT_EQ(fault.value_or("ok"), c.expected);
    }
}

}  // namespace
}  // namespace quorvane::server::records
