/*
 * Compares quoted texts with their expected form, one row for each kind of escape and for bytes
 * copied unchanged.
 */
#include "core/text/debug_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::text {
namespace {

TEST(DebugQuoted, EscapesQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The NUL row gives its length, as a plain literal would end at the NUL and be empty.
    const Case cases[] = {
        {"", R"("")"},
        {"plain é ✓", "\"plain é ✓\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\0", 1), R"("\0")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\xff", "\"\xff\""},  // bytes are not judged here
    };
    for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace quorvane::text
