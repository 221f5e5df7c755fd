// Bodies and authentication: internally tagged records.

#include <gtest/gtest.h>

#include "core/model/auth.h"
#include "core/model/body.h"
#include "core/model/tests/kinds.h"

namespace quorvane::model {
namespace {

using testing::Kind;

// Exceptions for rows whose tag is an integer. The two buffered kinds take it as a zero-based
// variant index, while the text, value and argument kinds keep the row's main failure. With the
// modes ordered none, raw, urlEncoded, formData, a mode of 1 selects raw.
const std::vector<std::pair<Kind, std::string>> kIndexTagsRead = {{Kind::buffered, "ok"},
                                                                  {Kind::imported, "ok"}};
// Exceptions for rows that repeat a key. Reading text directly or through a buffer still meets
// both members and fails with the given text; the other three kinds go through a value tree, where
// the later member has replaced the earlier. The row with mode raw and then none shows this: had
// raw won, its absent content would fail instead of giving ok.
std::vector<std::pair<Kind, std::string>> repeats_kept(std::string text) {
    return {{Kind::text, text}, {Kind::buffered, text}};
}

// Members foreign to the variant are ignored, so none accepts a stray content. An explicit null is
// not the same as absence: an omitted language or fields takes its default, but null goes to that
// field's reader and fails. Variant names are matched with their case.
TEST(Body, ReadsAcrossKinds) {
    // In the array form the first element is the tag and the rest are the variant's fields in
    // order. Lengths leave the tag out: ["raw","t","xml",1] reports 3 against 2, and ["raw"]
    // reports 0 because content has no default, while ["raw","text"] passes because language has
    // one. Mode 4 is one past the last index, so the buffered kinds reject its value where the
    // others reject its type. A mode of -1 is a type error on all five kinds, and so is an integer
    // language, which is not read as an index even when buffered.
    testing::run_table<Body>({
        {"{\"mode\":\"none\",\"content\":\"x\",\"fields\":[]}", "ok"},
        {"{\"mode\":\"raw\"}", "missing field `content`"},
        {"{\"content\":\"\",\"mode\":\"raw\"}", "ok"},
        {"{\"mode\":\"urlEncoded\",\"content\":\"x\"}", "ok"},
        {"{}", "missing field `mode`"},
        {"null", "invalid type: null, expected internally tagged enum Body"},
        {"\"none\"", "invalid type: string \"none\", expected internally tagged enum Body"},
        {"{\"mode\":\"Raw\"}",
         "unknown variant `Raw`, expected one of `none`, `raw`, `urlEncoded`, `formData`"},
        {"{\"mode\":\"raw\",\"mode\":\"none\"}", "ok", repeats_kept("duplicate field `mode`")},
        {"{\"mode\":\"raw\",\"content\":\"a\",\"content\":\"b\"}", "ok",
         repeats_kept("duplicate field `content`")},
        {"{\"mode\":\"raw\",\"content\":\"\",\"language\":\"JSON\"}",
         "unknown variant `JSON`, expected one of `json`, `text`, `xml`, `html`, `javascript`"},
        {"{\"mode\":\"raw\",\"content\":\"\",\"language\":null}",
         "invalid type: null, expected string or map"},
        {"{\"mode\":\"raw\",\"content\":null}", "invalid type: null, expected a string"},
        {"{\"mode\":\"formData\",\"fields\":null}", "invalid type: null, expected a sequence"},
        {"[\"none\"]", "ok"},
        {"[\"none\",1]", "invalid length 1, expected 0 elements in sequence"},
        {"[\"raw\",\"text\"]", "ok"},
        {"[\"raw\",\"text\",\"xml\"]", "ok"},
        {"[\"raw\"]", "invalid length 0, expected struct variant Body::Raw with 2 elements"},
        {"[\"raw\",\"t\",\"xml\",1]", "invalid length 3, expected 2 elements in sequence"},
        {"[\"formData\"]", "ok"},
        {"[\"urlEncoded\",[],1]", "invalid length 2, expected 1 element in sequence"},
        {"[]", "missing field `mode`"},
        {"{\"mode\":1,\"content\":\"x\"}", "invalid type: integer `1`, expected variant identifier",
         kIndexTagsRead},
        {"{\"mode\":4}",
         "invalid type: integer `4`, expected variant identifier",
         {{Kind::buffered, "invalid value: integer `4`, expected variant index 0 <= i < 4"},
          {Kind::imported, "invalid value: integer `4`, expected variant index 0 <= i < 4"}}},
        {"{\"mode\":-1}", "invalid type: integer `-1`, expected variant identifier"},
        {"{\"mode\":2,\"fields\":[]}", "invalid type: integer `2`, expected variant identifier",
         kIndexTagsRead},
        {"{\"mode\":\"multipart\"}",
         "unknown variant `multipart`, expected one of `none`, `raw`, `urlEncoded`, `formData`"},
        {"{\"mode\":\"raw\",\"content\":\"\",\"language\":1}",
         "invalid type: integer `1`, expected string or map"},
    });
}

// Writing normalises what was read: the tag comes first, the fields follow in a fixed order,
// defaults are spelled out and members foreign to the variant are dropped.
TEST(Body, WrittenForms) {
    struct Row {
        std::string input, written;
    };
    // The last row nests the array form: ["k"] supplies just the key, and value, enabled and
    // description are filled in as "", true and "".
    const Row rows[] = {
        {"{\"mode\":\"none\",\"content\":\"x\"}", "{\"mode\":\"none\"}"},
        {"{\"content\":\"\",\"mode\":\"raw\"}", "{\"mode\":\"raw\",\"content\":\"\",\"language\":\"json\"}"},
        {"[\"raw\",\"c\",\"xml\"]", "{\"mode\":\"raw\",\"content\":\"c\",\"language\":\"xml\"}"},
        {"{\"mode\":\"urlEncoded\"}", "{\"mode\":\"urlEncoded\",\"fields\":[]}"},
        {"{\"mode\":2}", "{\"mode\":\"urlEncoded\",\"fields\":[]}"},
        {"{\"mode\":\"formData\",\"fields\":[[\"k\"]]}",
         "{\"mode\":\"formData\",\"fields\":[{\"key\":\"k\",\"value\":\"\",\"enabled\":true,\"description\":"
         "\"\"}]}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        Body body;
        // The buffered kind is needed here, since the row with mode 2 would be refused as direct
        // text. A failed read ends the whole test, so the serializer does not run on a body that
        // was not read.
        ASSERT_EQ(testing::read_as<Body>(Kind::buffered, r.input, &body), "ok");
        std::string out;
        serialize_body_compact(body, out);
        EXPECT_EQ(out, r.written);
    }
}

// The expected matches ignore case and accept a language word inside a longer name, so a charset
// parameter or an ld+ prefix makes no difference.
TEST(Body, LanguageFromName) {
    struct Row {
        std::optional<std::string_view> name;
        BodyLanguage expected;
    };
    // Two rows fix the precedence when several words occur. "application/xhtml+xml" contains both
    // html and xml and must give xml; "json and javascript" must give json. Reordering the checks
    // in the matcher can break these while the plain names still pass. Unmatched, empty and absent
    // names fall back to text.
    const Row rows[] = {
        {"application/json", BodyLanguage::json},
        {"application/ld+json", BodyLanguage::json},
        {"APPLICATION/JSON; charset=utf-8", BodyLanguage::json},
        {"application/xhtml+xml", BodyLanguage::xml},
        {"text/html", BodyLanguage::html},
        {"text/javascript", BodyLanguage::javascript},
        {"application/javascript", BodyLanguage::javascript},
        {"json and javascript", BodyLanguage::json},
        {"text/plain", BodyLanguage::text},
        {"", BodyLanguage::text},
        {std::nullopt, BodyLanguage::text},
    };
    for (const Row& r : rows) {
        // The placeholder keeps the absent name apart from the empty one in a failure trace.
        SCOPED_TRACE(std::string(r.name.value_or("(absent)")));
        EXPECT_EQ(body_language_from_name(r.name), r.expected);
    }
}

// Unlike a body's language or fields, the credentials here have no defaults. When several are
// absent, the first in field order is named: basic with neither member reports username, and
// apiKey with just a value reports key, not location.
TEST(Auth, ReadsAcrossKinds) {
    const std::string five = "one of `inherit`, `noAuth`, `bearer`, `basic`, `apiKey`";
    // The location is an ordinary enum, not a tag, so its rules differ: it accepts a name or a
    // one-member map such as {"query":null}, and the integer 0 fails on the buffered kinds too.
    // The type tag does take an index there: 2 selects bearer, and 5 is just past the five
    // variants.
    testing::run_table<Auth>({
        {"{\"type\":\"inherit\"}", "ok"},
        {"{\"type\":\"noAuth\",\"token\":\"t\"}", "ok"},
        {"{\"type\":\"basic\",\"username\":\"u\",\"password\":\"p\",\"token\":\"t\"}", "ok"},
        {"{}", "missing field `type`"},
        {"null", "invalid type: null, expected internally tagged enum Auth"},
        {"\"inherit\"", "invalid type: string \"inherit\", expected internally tagged enum Auth"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Auth"},
        {"{\"type\":\"bearer\"}", "missing field `token`"},
        {"{\"type\":\"basic\",\"username\":\"u\"}", "missing field `password`"},
        {"{\"type\":\"basic\"}", "missing field `username`"},
        {"{\"type\":\"apiKey\",\"key\":\"k\",\"value\":\"v\"}", "missing field `location`"},
        {"{\"type\":\"apiKey\",\"value\":\"v\"}", "missing field `key`"},
        {"{\"type\":\"inherit\",\"token\":\"t\"}", "ok"},
        {"{\"type\":\"apiKey\",\"key\":\"k\",\"value\":\"v\",\"location\":\"cookie\"}",
         "unknown variant `cookie`, expected `header` or `query`"},
        {"{\"token\":\"t\",\"type\":\"bearer\"}", "ok"},
        {"{\"type\":\"Bearer\"}", "unknown variant `Bearer`, expected " + five},
        {"{\"type\":\"none\"}", "unknown variant `none`, expected " + five},
        {"{\"type\":\"bearer\",\"type\":\"bearer\",\"token\":\"\"}", "ok",
         repeats_kept("duplicate field `type`")},
        {"{\"type\":\"bearer\",\"token\":\"a\",\"token\":\"b\"}", "ok",
         repeats_kept("duplicate field `token`")},
        {"{\"type\":\"bearer\",\"token\":null}", "invalid type: null, expected a string"},
        {"{\"type\":\"bearer\",\"token\":5}", "invalid type: integer `5`, expected a string"},
        {"{\"type\":\"bearer\",\"token\":\"\"}", "ok"},
        {"[\"inherit\"]", "ok"},
        {"[\"inherit\",1]", "invalid length 1, expected 0 elements in sequence"},
        {"[\"noAuth\",\"x\"]", "invalid length 1, expected 0 elements in sequence"},
        {"[\"bearer\",\"t\"]", "ok"},
        {"[\"bearer\"]", "invalid length 0, expected struct variant Auth::Bearer with 1 element"},
        {"[\"bearer\",\"a\",\"b\"]", "invalid length 2, expected 1 element in sequence"},
        {"[\"basic\",\"u\"]", "invalid length 1, expected struct variant Auth::Basic with 2 elements"},
        {"[\"basic\",\"u\",\"p\"]", "ok"},
        {"[\"basic\",\"u\",\"p\",\"x\"]", "invalid length 3, expected 2 elements in sequence"},
        {"[\"apiKey\",\"k\",\"v\",\"query\"]", "ok"},
        {"[\"apiKey\",\"k\",\"v\",\"query\",1]", "invalid length 4, expected 3 elements in sequence"},
        {"[]", "missing field `type`"},
        {"{\"type\":2,\"token\":\"t\"}", "invalid type: integer `2`, expected variant identifier",
         kIndexTagsRead},
        {"{\"type\":5}",
         "invalid type: integer `5`, expected variant identifier",
         {{Kind::buffered, "invalid value: integer `5`, expected variant index 0 <= i < 5"},
          {Kind::imported, "invalid value: integer `5`, expected variant index 0 <= i < 5"}}},
        {"{\"type\":\"apiKey\",\"key\":\"k\",\"value\":\"v\",\"location\":\"Header\"}",
         "unknown variant `Header`, expected `header` or `query`"},
        {"{\"type\":\"apiKey\",\"key\":\"k\",\"value\":\"v\",\"location\":{\"query\":null}}", "ok"},
        {"{\"type\":\"apiKey\",\"key\":\"k\",\"value\":\"v\",\"location\":0}",
         "invalid type: integer `0`, expected string or map"},
    });
}

TEST(Auth, WrittenFormsCloneAndAuthorizationName) {
    struct Row {
        std::string input, written;
    };
    // The third member order, location before type, checks that output order does not follow input
    // order.
    const Row rows[] = {
        {"{\"type\":\"noAuth\",\"token\":\"t\"}", "{\"type\":\"noAuth\"}"},
        {"{\"token\":\"t\",\"type\":\"bearer\",\"username\":\"u\"}", "{\"type\":\"bearer\",\"token\":\"t\"}"},
        {"[\"basic\",\"u\",\"p\"]", "{\"type\":\"basic\",\"username\":\"u\",\"password\":\"p\"}"},
        {"{\"location\":\"query\",\"type\":\"apiKey\",\"value\":\"v\",\"key\":\"k\"}",
         "{\"type\":\"apiKey\",\"key\":\"k\",\"value\":\"v\",\"location\":\"query\"}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        Auth auth;
        // Direct text is enough here, because no row uses an integer tag.
        ASSERT_EQ(testing::read_as<Auth>(Kind::text, r.input, &auth), "ok");
        std::string out;
        serialize_auth_compact(auth, out);
        EXPECT_EQ(out, r.written);
    }
    Auth key{Auth::ApiKey{"k", "v", ApiKeyLocation::query}};
    // The clone must share no state with its source: after the copy's key is changed, the original
    // must still hold "k". The location is checked to show that the other fields came across.
    Auth copy = clone_auth(key);
    std::get<Auth::ApiKey>(copy.variant).key = "changed";
    EXPECT_EQ(std::get<Auth::ApiKey>(key.variant).key, "k");
    EXPECT_EQ(std::get<Auth::ApiKey>(copy.variant).location, ApiKeyLocation::query);

    // The header name is compared whole and without regard to case.
    for (std::string_view yes : {"Authorization", "authorization", "AUTHORIZATION"})
        EXPECT_TRUE(is_authorization_name(yes));
    // Near misses: a longer name that ends in the word, surrounding spaces, which are not trimmed,
    // another spelling, and the empty name. The name is streamed into the message because this
    // loop sets no trace.
    for (std::string_view no :
         {"Proxy-Authorization", "Authorization ", " Authorization", "Authorisation", ""})
        EXPECT_FALSE(is_authorization_name(no)) << no;
}

}  // namespace
}  // namespace quorvane::model
