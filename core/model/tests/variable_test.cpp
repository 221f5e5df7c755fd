// Variables, environments and the globals document.

#include <gtest/gtest.h>

#include "core/model/tests/kinds.h"
#include "core/model/variable.h"

namespace quorvane::model {
namespace {

using testing::kId;
using testing::Kind;

// Results by kind for the row with two `id` keys: these two report the repeat, while the row's own
// `ok` stands for the others.
const std::vector<std::pair<Kind, std::string>> kRepeatsSeen = {{Kind::text, "duplicate field `id`"},
                                                                {Kind::buffered, "duplicate field `id`"}};

// In the array form `[]` fails with length 1, not 0: the optional id is passed over, and key at
// index 1 is the first element that can't be missing. `[null]` stops at the same place, while
// `[null,"k"]` passes because value, enabled and secret have defaults. A default covers an absent
// flag but not a null one. Keys are matched by case, so `Key` is skipped as unknown.
TEST(Variable, ReadsAcrossKinds) {
    // A row holds the JSON, the expected result and, where kinds differ, results by kind. With six
    // elements for five fields, the wording depends on the kind. A UUID may have upper-case digits
    // or no hyphens, but its `urn:uuid:` prefix must be lower case.
    testing::run_table<Variable>({
        {"{\"key\":\"k\"}", "ok"},
        {"{\"id\":null,\"key\":\"k\"}", "ok"},
        {"{\"id\":null,\"id\":" + kId + ",\"key\":\"k\"}", "ok", kRepeatsSeen},
        {"[null,\"k\"]", "ok"},
        {"[]", "invalid length 1, expected struct Variable with 5 elements"},
        {"[null]", "invalid length 1, expected struct Variable with 5 elements"},
        {"{\"enabled\":null,\"key\":\"k\"}", "invalid type: null, expected a boolean"},
        {"{\"key\":\"k\",\"secret\":null}", "invalid type: null, expected a boolean"},
        {"{\"Key\":\"k\"}", "missing field `key`"},
        {"{\"key\":1}", "invalid type: integer `1`, expected a string"},
        {"{\"id\":1,\"key\":\"k\"}", "invalid type: integer `1`, expected a formatted UUID string"},
        {"5", "invalid type: integer `5`, expected struct Variable"},
        {"[\"x\"]", "UUID parsing failed: invalid character: found `x` at 1"},
        {"{\"id\":\"URN:UUID:00000000-0000-0000-0000-0000000000ab\",\"key\":\"k\"}",
         "UUID parsing failed: invalid character: found `U` at 1"},
        {"{\"id\":\"urn:uuid:00000000-0000-0000-0000-0000000000AB\",\"key\":\"k\"}", "ok"},
        {"{\"id\":\"000000000000000000000000000000ab\",\"key\":\"k\"}", "ok"},
        {"[null,\"k\",\"v\",true,false,1]",
         "invalid length 6, expected fewer elements in array",
         {{Kind::text, "trailing characters"},
          {Kind::buffered, "invalid length 6, expected 5 elements in sequence"},
          {Kind::imported, "invalid length 6, expected 5 elements in sequence"}}},
    });
}

// This id is required, unlike a variable's, so `[]` fails at length 0 and a null id is refused.
// One bad element, here the second variable, fails the whole environment. `Variables` may hold 5
// because its spelling makes it an unknown key, whose value isn't held to the field's type.
TEST(Environment, ReadsAcrossKinds) {
    const std::string id = "\"id\":" + kId;
    testing::run_table<Environment>({
        {"{" + id + ",\"name\":\"Dev\"}", "ok"},
        {"{" + id + ",\"name\":\"Dev\",\"tlsVerification\":\"off\"}", "ok"},
        {"{}", "missing field `id`"},
        {"{\"name\":\"Dev\"}", "missing field `id`"},
        {"{" + id + "}", "missing field `name`"},
        {"[]", "invalid length 0, expected struct Environment with 5 elements"},
        {"[" + kId + "]", "invalid length 1, expected struct Environment with 5 elements"},
        {"[" + kId + ",\"Dev\"]", "ok"},
        {"{" + id + ",\"name\":\"Dev\",\"projectId\":null}", "ok"},
        {"{\"id\":null,\"name\":\"Dev\"}", "invalid type: null, expected a formatted UUID string"},
        {"{" + id + ",\"name\":\"Dev\",\"variables\":null}", "invalid type: null, expected a sequence"},
        {"{" + id + ",\"name\":\"Dev\",\"variables\":[{\"key\":\"a\"},{\"value\":\"b\"},{\"key\":\"c\"}]}",
         "missing field `key`"},
        {"\"Dev\"", "invalid type: string \"Dev\", expected struct Environment"},
        {"{" + id + ",\"name\":\"Dev\",\"verifyTls\":null}", "invalid type: null, expected a boolean"},
        {"{" + id + ",\"name\":\"Dev\",\"VerifyTls\":false,\"Variables\":5}", "ok"},
    });
    Environment e;
    ASSERT_EQ(testing::read_as<Environment>(Kind::text,
                                            "{" + id + ",\"name\":\"Dev\",\"tlsVerification\":\"off\"}", &e),
              "ok");
    // `tlsVerification` isn't a field, so its `off` changes nothing and the default stays.
    EXPECT_TRUE(e.verify_tls);
    EXPECT_FALSE(e.project_id);
}

TEST(Environment, StoredFormsAndRoundTrips) {
    Variable v{std::nullopt, "k", "v", true, false};
    std::string out;
    serialize_variable_compact(v, out);
    // An absent id leaves its key out altogether instead of writing null.
    EXPECT_EQ(out, "{\"key\":\"k\",\"value\":\"v\",\"enabled\":true,\"secret\":false}");
    v.id = text::Uuid{};
    // Byte 0 prints first, as the leading `ab` in lower case.
    v.id->bytes[0] = 0xAB;
    out.clear();
    serialize_variable_compact(v, out);
    EXPECT_EQ(
        out,
        "{\"id\":\"ab000000-0000-0000-0000-000000000000\",\"key\":\"k\",\"value\":\"v\",\"enabled\":true,"
        "\"secret\":false}");

    Environment e;
    e.name = "Dev";
    out.clear();
    serialize_environment_compact(e, out);
    EXPECT_EQ(out,
              "{\"id\":\"00000000-0000-0000-0000-000000000000\",\"name\":\"Dev\",\"projectId\":null,"
              "\"variables\":[],\"verifyTls\":true}");
    e.project_id = text::Uuid{};
    // The second variable has no id and sets both flags against their defaults, so a flag lost on
    // the way would break the comparison.
    e.variables = {v, Variable{std::nullopt, "x", "", false, true}};
    out.clear();
    serialize_environment_compact(e, out);
    EXPECT_EQ(decode_environment_doc(out).value(), e);
    std::string pretty;
    json::Writer w(pretty, json::Layout::pretty);
    serialize_environment_pretty(e, w);
    EXPECT_EQ(decode_environment_doc(pretty).value(), e);

    std::vector<Variable> globals{v, Variable{std::nullopt, "g", "1", true, false}};
    out.clear();
    serialize_globals_compact(globals, out);
    EXPECT_EQ(
        out,
        "[{\"id\":\"ab000000-0000-0000-0000-000000000000\",\"key\":\"k\",\"value\":\"v\",\"enabled\":true,"
        "\"secret\":false},{\"key\":\"g\",\"value\":\"1\",\"enabled\":true,\"secret\":false}]");
    EXPECT_EQ(decode_globals_doc(out).value(), globals);
}

TEST(Environment, StoredDocumentsAndArgument) {
    struct Row {
        std::string text, expected;
    };
    // Column 0 means that nothing has been consumed yet. In `[] x` the `x` is the fourth
    // character, and column 26 is the brace closing the second object, where the lack of a key
    // becomes certain.
    const Row rows[] = {
        {"[]", "ok"},
        {" \n[ ]\r\n", "ok"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[] x", "trailing characters at line 1 column 4"},
        {"[{\"key\":\"a\"},{\"value\":\"b\"}]", "missing field `key` at line 1 column 26"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto got = decode_globals_doc(r.text);
        EXPECT_EQ(got.ok() ? "ok" : got.error().text(), r.expected);
    }
    auto empty_env = decode_environment_doc("  ");
    EXPECT_EQ(empty_env.error().text(), "EOF while parsing a value at line 1 column 2");
    // The object takes 56 characters, so the stray bracket is at column 57.
    EXPECT_EQ(decode_environment_doc("{\"id\":" + kId + ",\"name\":\"D\"}]").error().text(),
              "trailing characters at line 1 column 57");

    auto arg = decode_environment_argument(json::parse_value("{\"environment\":5}").value());
    EXPECT_EQ(arg.error().text(),
              "invalid args `environment` for command `save_environment`: invalid type: integer `5`, "
              "expected struct "
              "Environment");
    // The first element reads in array form, then the empty object fails the whole list. The
    // message has no line or column because the source is a parsed value.
    auto list = environment_list_from_core_value(json::parse_value("[[" + kId + ",\"A\"],{}]").value());
    EXPECT_EQ(list.error().text(), "missing field `id`");
}

}  // namespace
}  // namespace quorvane::model
