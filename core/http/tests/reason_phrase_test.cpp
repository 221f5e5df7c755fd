#include "core/http/reason_phrase.h"

#include <gtest/gtest.h>

namespace quorvane::http {
namespace {

TEST(ReasonPhrase, FixedTableNotTheServersPhrase) {
    const struct {
        std::uint16_t code;
        std::string_view phrase;
    } cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {203, "Non Authoritative Information"},
        {207, "Multi-Status"},
        {226, "IM Used"},
        {299, ""},
        {306, ""},
        {308, "Permanent Redirect"},
        {404, "Not Found"},
        {418, "I'm a teapot"},
        {419, ""},
        {420, ""},
        {427, ""},
        {430, ""},
        {451, "Unavailable For Legal Reasons"},
        {509, ""},
        {511, "Network Authentication Required"},
        {0, ""},
        {999, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(reason_phrase(c.code), c.phrase);
    }
}

TEST(ReasonPhrase, NoCodeOutsideTheList) {
    int count = 0;
    for (int code = 0; code <= 0xffff; ++code)
        count += !reason_phrase(static_cast<std::uint16_t>(code)).empty();
    EXPECT_EQ(count, 62);
}

}  // namespace
}  // namespace quorvane::http
