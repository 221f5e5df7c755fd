// The project list's records as list_projects answers with them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run/project_summary.h"
#include "core/run/tests/run_json_harness.h"
#include "core/text/uuid.h"

namespace quorvane::run {
namespace {

using testing::write;

TEST(ProjectSummaryJson, GoldenTexts) {
    // An empty list is still written as an array.
    EXPECT_EQ(write(std::vector<ProjectSummary>{}), "[]");

    // The first id is given in braces and upper case and must come out in lower case without them.
    // In the name, 0x01 is escaped and 0x7f is not. A workspace id is written as the text it is,
    // even when it is no UUID.
    std::vector<ProjectSummary> list{
        {*text::parse_uuid("{0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B}"), "Zoë \"API\"\n\x01\x7f", std::nullopt},
        {*text::parse_uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c"), "b", "Workspace-ID not parsed"},
    };
    EXPECT_EQ(write(list),
              "[{\"id\":\"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b\",\"name\":\"Zoë \\\"API\\\"\\n\\u0001\x7f\","
              "\"workspaceId\":null},"
              "{\"id\":\"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c\",\"name\":\"b\","
              "\"workspaceId\":\"Workspace-ID not parsed\"}]");
}

}  // namespace
}  // namespace quorvane::run
