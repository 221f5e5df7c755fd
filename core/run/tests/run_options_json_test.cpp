// The options argument of a project run, in its object and array forms.

#include <gtest/gtest.h>

#include <string>

#include "core/run/run_options.h"
#include "core/run/tests/run_json_harness.h"
#include "core/text/uuid.h"

namespace quorvane::run {
namespace {

using testing::read_arg;

// Dereferences the parse result without checking it, so pass only well-formed UUID literals.
text::Uuid id(std::string_view text) {
    return *text::parse_uuid(text);
}

struct OptionsCase {
    std::string_view input;
    RunOptions expected;
};

// Covers what counts as absent: missing members, unknown members and short arrays all leave the
// defaults in place, which are no request list, 1 iteration, no data and 0 delay.
TEST(RunOptionsJson, ReadsBothFormsWithDefaults) {
    const RunOptions defaults{};
    // Array places run requestIds, iterations, data, delayMs, so [null,0] sets iterations to 0 and
    // leaves the rest at their defaults. An empty requestIds list stays distinct from null: it
    // reads as a present, empty vector. UUIDs are accepted in upper case and without hyphens. The
    // largest values used are the limits of the field widths, 4294967295 for u32 and
    // 18446744073709551615 for u64.
    const OptionsCase cases[] = {
        {R"({})", defaults},
        {R"([])", defaults},
        {R"({"other":[1,{"x":null}]})", defaults},
        {R"({"requestIds":null,"iterations":1,"data":[],"delayMs":0})", defaults},
        {R"([null,0])", RunOptions{std::nullopt, 0, {}, 0}},
        {R"({"requestIds":[]})", RunOptions{std::vector<text::Uuid>{}, 1, {}, 0}},
        {R"({"requestIds":["0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B","0190a1b2c3d47e5f8a9b0c1d2e3f4a5c"]})",
         RunOptions{std::vector<text::Uuid>{id("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"),
                                            id("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c")},
                    1,
                    {},
                    0}},
        {R"({"iterations":0,"delayMs":18446744073709551615,"data":[{"b":"2","a":"1"},{}]})",
         RunOptions{std::nullopt, 0, {{{"a", "1"}, {"b", "2"}}, {}}, 18446744073709551615u}},
        {R"([[],4294967295,[{"k":"v"}],250])",
         RunOptions{std::vector<text::Uuid>{}, 4294967295u, {{{"k", "v"}}}, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_arg<RunOptions>(c.input);
        // A failed ASSERT leaves the whole test, so the dereference below never touches an error,
        // but later rows do not run either.
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.expected);
    }
}

struct OptionsRefusal {
    std::string_view input;
    // Owns its text because the malformed UUID row copies the message out of a parse_uuid result
    // made on the spot; that row therefore follows any rewording there.
    std::string error;
};

TEST(RunOptionsJson, Refusals) {
    // Null is accepted for requestIds alone; the other fields may be left out but not set to null.
    // A number with a fraction or exponent is refused by type even when it is whole, so 2.0 fails,
    // while -1 and 4294967296 (one past the u32 limit) are refused by value. In array form the
    // place decides the expected type: in [null,1,null] the last null stands for data, hence
    // "expected a sequence".
    const OptionsRefusal cases[] = {
        {R"("x")", "invalid type: string \"x\", expected struct RunOptions"},
        {R"(null)", "invalid type: null, expected struct RunOptions"},
        {R"({"iterations":"2"})", "invalid type: string \"2\", expected u32"},
        {R"({"iterations":null})", "invalid type: null, expected u32"},
        {R"({"iterations":2.0})", "invalid type: floating point `2.0`, expected u32"},
        {R"({"iterations":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"iterations":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"delayMs":null})", "invalid type: null, expected u64"},
        {R"({"delayMs":1e3})", "invalid type: floating point `1000.0`, expected u64"},
        {R"({"data":null})", "invalid type: null, expected a sequence"},
        {R"({"data":["x"]})", "invalid type: string \"x\", expected a map"},
        {R"({"data":[{"a":1}]})", "invalid type: integer `1`, expected a string"},
        {R"({"requestIds":"x"})", "invalid type: string \"x\", expected a sequence"},
        {R"({"requestIds":[5]})", "invalid type: integer `5`, expected a formatted UUID string"},
        {R"({"requestIds":["x"]})", std::string(text::parse_uuid("x").error())},
        // Byte order: data sorts before iterations.
        {R"({"iterations":"2","data":5})", "invalid type: integer `5`, expected a sequence"},
        {R"([5])", "invalid type: integer `5`, expected a sequence"},
        {R"([null,1,null])", "invalid type: null, expected a sequence"},
        {R"([null,null])", "invalid type: null, expected u32"},
        {R"([null,1,[],0,5])", "invalid length 5, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_arg<RunOptions>(c.input);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

}  // namespace
}  // namespace quorvane::run
