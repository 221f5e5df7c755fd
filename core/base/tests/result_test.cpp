#include "core/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvane {
namespace {

Result<int, std::string> parse_digit(char c) {
    if (c < '0' || c > '9') return fail(std::string("not a digit"));
    return c - '0';
}

Result<int, std::string> sum_digits(char a, char b) {
    int x = QV_TRY(parse_digit(a));
    int y = QV_TRY(parse_digit(b));
    return x + y;
}

TEST(Result, CarriesValueOrError) {
    EXPECT_EQ(sum_digits('3', '4').value(), 7);
    auto bad = sum_digits('3', 'x');
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "not a digit");
}

TEST(Result, HoldsMoveOnlyValues) {
    Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(5);
    ASSERT_TRUE(r);
    std::unique_ptr<int> p = std::move(r).value();
    EXPECT_EQ(*p, 5);
}

}  // namespace
}  // namespace quorvane
