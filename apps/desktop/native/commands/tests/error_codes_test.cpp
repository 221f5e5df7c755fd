// The declared error codes against the command table: each has a text of
// its own, and some command fails with each, so the page's union of codes
// holds every code a command can answer.

#include "apps/desktop/native/commands/error_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <tuple>

#include "apps/desktop/native/commands/command_table.h"

namespace quorvane::commands {
namespace {

TEST(ErrorCodes, EachDeclaredCodeHasItsOwnTextAndACommandFailingWithIt) {
    std::set<ErrorCode> named;
    std::apply(
        [&](const auto&... declared) {
            (
                [&] {
                    for (std::size_t i = 0; i < declared.errors.size; ++i)
                        named.insert(declared.errors.codes[i]);
                }(),
                ...);
        },
        kCommands);
    std::set<std::string_view> texts;
    // The codes are declared in order from 0; the first value past them has no text.
    int declared = 0;
    for (; !error_code_text(static_cast<ErrorCode>(declared)).empty(); ++declared) {
        const auto code = static_cast<ErrorCode>(declared);
        SCOPED_TRACE(error_code_text(code));
        EXPECT_TRUE(texts.insert(error_code_text(code)).second);
        EXPECT_TRUE(named.contains(code));
    }
    EXPECT_EQ(declared, 30);
}

}  // namespace
}  // namespace quorvane::commands
