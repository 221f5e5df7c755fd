#include "core/base/version.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Every other test compares against the constant; this one says which
// release the tree is.
TEST(Version, IsTheReleaseBeingBuilt) {
    EXPECT_EQ(kVersion, "0.2.12");
}

}  // namespace
}  // namespace quorvane
