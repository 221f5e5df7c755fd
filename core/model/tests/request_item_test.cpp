/*
 * Checks how a RequestItem is read and written, with most weight on its TLS setting, which is one
 * enum in memory but two keys in JSON, tlsVerification and verifyTls. One table compares error
 * messages across kinds of source, a second expects the same setting from each kind, and a further
 * test feeds held keys directly to the function that combines them. The draft tests wrap a request
 * in a small argument record defined here, so that the command and argument names in errors are
 * covered as well.
 */
#include <gtest/gtest.h>

#include "core/model/request_item.h"
#include "core/model/tests/kinds.h"

namespace quorvane::model {
namespace {

// The draft request as the argument records of send_request and
// request_snippet hold it: absent or null is no draft.
struct DraftArgs {
    // Empty both when the key is absent and when it is null; the two cases cannot be told apart
    // afterwards.
    std::optional<RequestItem> draft;
};

}  // namespace
}  // namespace quorvane::model

namespace quorvane {
// A specialization has to stand in a namespace that encloses json, so the unnamed namespace is
// closed before it and reopened after it. It must also come before the first use of
// json::arguments with DraftArgs.
template <>
struct json::Record<model::DraftArgs> {
    static constexpr std::string_view expecting = "struct DraftArgs";
    // Ties the JSON key "draft" to the member. Declaring it optional is what lets a call without a
    // draft succeed.
    static constexpr auto fields = std::tuple{json::optional("draft", &model::DraftArgs::draft)};
};
}  // namespace quorvane

namespace quorvane::model {
namespace {

using testing::kId;
using testing::Kind;

// rest is pasted directly after the name, so it must be empty or start with a comma. Passing
// another "id" through it is how the rows below produce duplicates.
std::string req(const std::string& rest) {
    return "{\"id\":" + kId + ",\"name\":\"R\"" + rest + "}";
}

// Uses EXPECT_EQ because the fatal ASSERT macros can only be used in functions returning void.
// After a failed read it still returns whatever r holds, so the caller's comparison may fail as
// well.
TlsVerification tls_of(Kind k, const std::string& text) {
    RequestItem r;
    EXPECT_EQ(testing::read_as<RequestItem>(k, text, &r), "ok");
    return r.tls_verification;
}

// Unlike Project, a request has no array form: a sequence is rejected whatever it contains. Key
// matching is exact, so "TLSVerification" and "Method" are skipped even with values that would be
// errors under the right names.
TEST(RequestItem, ReadsAcrossKinds) {
    // Overrides for repeated keys. These three kinds hold one entry per key, so no duplicate is
    // left to report. The later entry wins: with a second id of 5 they complain about the integer,
    // where text and buffered sources report the duplicate.
    const std::vector<std::pair<Kind, std::string>> value_kinds_ok = {
        {Kind::value, "ok"}, {Kind::argument, "ok"}, {Kind::imported, "ok"}};
    testing::run_table<RequestItem>({
        {req(""), "ok"},
        {"{}", "missing field `id`"},
        {"{\"id\":" + kId + "}", "missing field `name`"},
        {req(",\"verifyTls\":null"), "invalid type: null, expected a boolean"},
        {req(",\"verifyTls\":\"false\""), "invalid type: string \"false\", expected a boolean"},
        {req(",\"tlsVerification\":\"OFF\""),
         "unknown variant `OFF`, expected one of `inherit`, `on`, `off`"},
        {req(",\"tlsVerification\":1"), "invalid type: integer `1`, expected string or map"},
        {req(",\"tlsVerification\":{}"), "invalid value: map, expected map with a single key"},
        {req(",\"tlsVerification\":{\"on\":null,\"off\":null}"),
         "invalid value: map, expected map with a single key"},
        {req(",\"tlsVerification\":{\"on\":1}"), "invalid type: integer `1`, expected unit"},
        {req(",\"method\":null"), "invalid type: null, expected a string"},
        {req(",\"body\":null"), "invalid type: null, expected internally tagged enum Body"},
        {req(",\"auth\":null"), "invalid type: null, expected internally tagged enum Auth"},
        {req(",\"scripts\":null"), "invalid type: null, expected struct Scripts"},
        // Read straight from the source (a draft), the auth's tag is a name only.
        {req(",\"auth\":{\"type\":2,\"token\":\"t\"}"),
         "invalid type: integer `2`, expected variant identifier",
         {{Kind::buffered, "ok"}, {Kind::imported, "ok"}}},
        {req(",\"headers\":{}"), "invalid type: map, expected a sequence"},
        {req(",\"examples\":null"), "invalid type: null, expected a sequence"},
        {req(",\"id\":5"),
         "duplicate field `id`",
         {{Kind::value, "invalid type: integer `5`, expected a formatted UUID string"},
          {Kind::argument, "invalid type: integer `5`, expected a formatted UUID string"},
          {Kind::imported, "invalid type: integer `5`, expected a formatted UUID string"}}},
        {req(",\"verifyTls\":true,\"verifyTls\":false"), "duplicate field `verifyTls`", value_kinds_ok},
        {req(",\"tlsVerification\":\"on\",\"tlsVerification\":null"), "duplicate field `tlsVerification`",
         value_kinds_ok},
        // The TLS keys are checked last, after the missing fields.
        {"{\"tlsVerification\":\"bad\",\"name\":\"R\"}", "missing field `id`"},
        {"[" + kId + ",\"R\"]", "invalid type: sequence, expected struct RequestItem"},
        // A header row's kind read from the source itself takes null only, as in a draft.
        {req(",\"headers\":[{\"key\":\"k\",\"type\":{\"file\":{}}}]"),
         "invalid type: map, expected unit",
         {{Kind::buffered, "ok"}, {Kind::imported, "ok"}}},
        {req(",\"id\":\"nope\""),
         "duplicate field `id`",
         {{Kind::value, "UUID parsing failed: invalid character: found `n` at 1"},
          {Kind::argument, "UUID parsing failed: invalid character: found `n` at 1"},
          {Kind::imported, "UUID parsing failed: invalid character: found `n` at 1"}}},
        {req(",\"TLSVerification\":\"bad\",\"Method\":null"), "ok"},
        // A bad auth and a bad url: text order, or key order in a value tree.
        {req(",\"url\":1,\"auth\":1"),
         "invalid type: integer `1`, expected internally tagged enum Auth",
         {{Kind::text, "invalid type: integer `1`, expected a string"},
          {Kind::buffered, "invalid type: integer `1`, expected a string"}}},
    });
}

// A tlsVerification that is present and not null decides alone. Otherwise verifyTls false means
// off, while true or no key at all means inherit. True does not become on, because a plain true is
// also what gets written for inherit.
TEST(RequestItem, TlsSettingFromTheTwoKeys) {
    struct Row {
        std::string keys;
        TlsVerification expected;
    };
    // For example, "on" with verifyTls false stays on, but null with verifyTls false gives off. A
    // variant may also be spelled as a one-key object, such as {"off":null}.
    const Row rows[] = {
        {"", TlsVerification::inherit},
        {",\"verifyTls\":false", TlsVerification::off},
        {",\"verifyTls\":true", TlsVerification::inherit},
        {",\"tlsVerification\":\"on\",\"verifyTls\":false", TlsVerification::on},
        {",\"tlsVerification\":\"off\",\"verifyTls\":true", TlsVerification::off},
        {",\"tlsVerification\":null,\"verifyTls\":false", TlsVerification::off},
        {",\"tlsVerification\":null", TlsVerification::inherit},
        {",\"TlsVerification\":\"off\",\"VerifyTls\":false", TlsVerification::inherit},
        {",\"tlsVerification\":{\"off\":null}", TlsVerification::off},
        // The flattened keys are read from buffered values even in a draft argument.
        {",\"tlsVerification\":{\"on\":{}}", TlsVerification::on},
        {",\"type\":\"request\",\"verifyTls\":false", TlsVerification::off},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        // No overrides here: the setting must not depend on where the request was read from.
        for (Kind k : testing::kAllKinds) {
            SCOPED_TRACE(testing::kind_name(k));
            EXPECT_EQ(tls_of(k, req(r.keys)), r.expected);
        }
    }
}

TEST(RequestItem, DefaultsAndWrittenForm) {
    RequestItem r;
    ASSERT_EQ(testing::read_as<RequestItem>(Kind::argument, req(",\"method\":\"post\""), &r), "ok");
    // The method is kept as typed and not put into upper case.
    EXPECT_EQ(r.method, "post");
    // r still holds "post" from the read above, so getting GET also shows that an absent method is
    // set to its default and not left over from the earlier value.
    ASSERT_EQ(testing::read_as<RequestItem>(Kind::buffered, req(""), &r), "ok");
    EXPECT_EQ(r.method, "GET");
    // verifyTls is derived on writing: false for off, true for inherit and on. A reader that knows
    // only this key still gets a usable answer.
    EXPECT_EQ(
        json::to_compact(r),
        "{\"id\":\"00000000-0000-0000-0000-0000000000ab\",\"name\":\"R\",\"description\":\"\",\"method\":"
        "\"GET\","
        "\"url\":\"\",\"headers\":[],\"body\":{\"mode\":\"none\"},\"auth\":{\"type\":\"inherit\"},"
        "\"scripts\":{\"preRequest\":\"\",\"test\":\"\"},\"examples\":[],\"tlsVerification\":\"inherit\","
        "\"verifyTls\":true}");
    ASSERT_EQ(testing::read_as<RequestItem>(Kind::text, req(",\"verifyTls\":false"), &r), "ok");
    EXPECT_TRUE(json::to_compact(r).ends_with("\"tlsVerification\":\"off\",\"verifyTls\":false}"));
    // The two keys disagree on input. Since only the enum is kept, the output has them in
    // agreement again, with verifyTls turned to true.
    ASSERT_EQ(
        testing::read_as<RequestItem>(Kind::text, req(",\"tlsVerification\":\"on\",\"verifyTls\":false"), &r),
        "ok");
    EXPECT_TRUE(json::to_compact(r).ends_with("\"tlsVerification\":\"on\",\"verifyTls\":true}"));
}

// Keeps two outcomes apart: a failed Result means the argument was malformed, while a successful
// one holding an empty optional means that no draft was sent.
Result<std::optional<RequestItem>, json::Error> read_draft(const json::Value& args,
                                                           std::string_view command) {
    auto read = json::arguments<DraftArgs>(args, command);
    if (!read.ok()) return fail(std::move(read).error());
    // A member reached through read is not moved implicitly on return, so without std::move the
    // whole request would be copied.
    return std::move(read->draft);
}

TEST(RequestItem, DraftArgument) {
    auto args = [](std::string text) { return json::parse_value(text).value(); };
    auto none = read_draft(args("{\"draft\":null}"), "send_request");
    ASSERT_TRUE(none.ok());
    // The first star opens the Result, and what is tested is the optional inside. Hence also the
    // double access in (*draft)->name further down.
    EXPECT_FALSE(*none);
    EXPECT_FALSE(*read_draft(args("{}"), "send_request"));
    // The extra "type" key, which an item in a project's list carries, does no harm in a draft.
    auto draft = read_draft(args("{\"draft\":" + req(",\"type\":\"request\"") + "}"), "send_request");
    ASSERT_TRUE(draft.ok());
    EXPECT_EQ((*draft)->name, "R");
    auto bad = read_draft(args("{\"draft\":[]}"), "request_snippet");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text(),
              "invalid args `draft` for command `request_snippet`: invalid type: sequence, expected struct "
              "RequestItem");
    // A draft's own body reads its tag from the argument: names only.
    auto tag = read_draft(args("{\"draft\":" + req(",\"body\":{\"mode\":1,\"content\":\"x\"}") + "}"),
                          "send_request");
    ASSERT_FALSE(tag.ok());
    EXPECT_EQ(tag.error().message,
              "invalid args `draft` for command `send_request`: invalid type: integer `1`, expected variant "
              "identifier");
}

// Calls the combining step directly, on keys that were set aside while the rest of the request was
// read. The key "other" shows that unrelated entries are passed over.
TEST(RequestItem, HeldKeysGiveTheSetting) {
    json::Buffered::Map held;
    held.emplace_back("other", json::Buffered::string("x"));
    held.emplace_back("verifyTls", json::Buffered::boolean(false));
    EXPECT_EQ(deserialize_tls_keys(held).value(), TlsVerification::off);
    // The map is a plain sequence of pairs, so it can hold a key twice. The repeat is an error and
    // does not override the earlier false.
    held.emplace_back("verifyTls", json::Buffered::boolean(true));
    EXPECT_EQ(deserialize_tls_keys(held).error().message, "duplicate field `verifyTls`");
}

}  // namespace
}  // namespace quorvane::model
