/*
 * Checks masking from a single key up to a whole response body. Tables of inputs and expected
 * results drive is_sensitive_key, mask_value and mask_header_value, on which the header rows
 * build. The body tests share BodyCase and expect_bodies_masked, and between them follow the
 * branches of mask_json_body: text that parses is rewritten compact and sorted, while refused text
 * is masked where it stands, masked as form pairs or left alone, depending on how it opens and on
 * its Content-Type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/examples/masking.h"
#include "core/examples/sensitive_key.h"

namespace quorvane::examples {
namespace {

const std::string M(MASKED_VALUE);

// A response body, what mask_json_body makes of it and the paths it reports.
struct BodyCase {
    std::string body;
    std::string text;
    // Order counts in the comparison: sorted key order for a body that parses, text order for one
    // masked where it stands.
    std::vector<std::string> paths;
    // Empty is the same as giving no Content-Type, so neither the JSON nor the form fallback
    // applies.
    std::string content_type = {};
};

void expect_bodies_masked(const std::vector<BodyCase>& cases) {
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.body + (c.content_type.empty() ? "" : " as " + c.content_type));
        const auto masked = mask_json_body(c.body, c.content_type);
        EXPECT_EQ(masked.text, c.text);
        EXPECT_EQ(masked.masked_paths, c.paths);
    }
}

TEST(SensitiveKey, WholeNamesWordsAndLastWords) {
    struct Case {
        const char* key;
        bool sensitive;
    };
    // Secret words match anywhere, so secretary is caught by secret. Short words such as key and
    // pass count only as the last word, which keeps monkey, bypass and key2 out. For userSID the
    // scan runs back from D and I, which follow capitals, to S, which follows the lower-case r,
    // and gets sid. The stray byte in the last row becomes U+FFFD, which is no letter or digit, so
    // the last run is key.
    const Case cases[] = {
        {" Authorization ", true},
        {"SET-COOKIE", true},
        {"phpsessid", true},
        {"x-auth-token", true},
        {"clientSecretValue", true},
        {"isPrivate", true},
        {"secretary", true},
        {"apiKey", true},
        {"APIKey", true},
        {"X-Api-Key", true},
        {"userPass", true},
        {"user_sid", true},
        {"userSID", true},
        {"PWD", true},
        {"x-jwt", true},
        {"user1Pass", true},
        {"Key", true},
        {"monkey", false},
        {"bypass", false},
        {"key2", false},
        {"pass1", false},
        {"ssid", false},
        {"userId", false},
        {"", false},
        {"--", false},
        {"Content-Type", false},
        {"x-request-id", false},
        {"\xff"
         "key",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(is_sensitive_key(c.key), c.sensitive);
    }
}

TEST(MaskValue, PlaceholdersAndBareSchemeWordsStayOthersAreMasked) {
    struct Case {
        const char* value;
        bool kept;
    };
    // Only what remains outside the placeholders decides: a lone colon between two of them is
    // enough to mask the value, and braces that never close are plain text. Digest is not among
    // the bare words that are kept.
    const Case cases[] = {
        {"", true},        {"  {{token}} ", true}, {"{{a}}{{b}}", true},
        {"Basic", true},   {" BEARER ", true},     {"token", true},
        {"Digest", false}, {"{{unclosed", false},  {"{{a}}:{{b}}", false},
        {"abc", false},    {"{{a}} x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A kept value comes back exactly as given, with its outer spaces and placeholders.
        EXPECT_EQ(mask_value(c.value), c.kept ? std::string(c.value) : M);
    }
}

TEST(MaskHeaderValue, SchemesWhateverTheNameThenSensitiveNames) {
    struct Case {
        const char* name;
        const char* value;
        std::string stored;
    };
    // A scheme needs white space after it, so Basic alone is not split and goes to mask_value
    // through the sensitive name. The first word must match whole, which leaves Tokens alone. The
    // no-break space in the last row counts as white space, and the result is joined again with
    // one plain space.
    const Case cases[] = {
        {"Authorization", "  Bearer   abc ", "Bearer " + M},
        {"Authorization", "{{token}}", "{{token}}"},
        {"Authorization", "Bearer {{token}}", "Bearer {{token}}"},
        {"Authorization", "Basic {{user}}:{{pass}}", "Basic " + M},
        {"Authorization", "Basic", "Basic"},
        {"Authorization", "Digest", M},
        {"Set-Cookie", "sid=1", M},
        {"Cookie", "a=b; c=d", M},
        {"Content-Type", "application/json", "application/json"},
        {"X-Note", "Token some text", "Token " + M},
        {"X-Note", "Tokens are fine", "Tokens are fine"},
        {"WWW-Authenticate", "digest\u00a0realm=x", "digest " + M},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.value);
        EXPECT_EQ(mask_header_value(c.name, c.value), c.stored);
    }
}

TEST(MaskResponseHeaders, OneEnabledTextRowPerHeaderInOrder) {
    // The repeated name must give two rows; header names are not merged.
    const auto rows = mask_response_headers({{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}, {"Server", "x"}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "Set-Cookie");
    EXPECT_EQ(rows[0].value, M);
    EXPECT_EQ(rows[1].value, M);
    EXPECT_EQ(rows[2].value, "x");
    // Masking sets only the key and the value, so these are the defaults of a new row.
    for (const auto& row : rows) {
        EXPECT_TRUE(row.enabled);
        EXPECT_EQ(row.kind, model::FormFieldKind::text);
        EXPECT_TRUE(row.description.empty());
        EXPECT_TRUE(row.src.empty());
    }
}

TEST(MaskJsonBody, MasksSensitiveMembersAndRewritesCompactSorted) {
    // A repeated key keeps its last value. Null stays, but an object under a sensitive key is
    // replaced whole and gives one path, with none for its members. Placeholders do not spare a
    // JSON value, unlike a header value. Keys are not escaped in paths, so the member a.b holding
    // token reads as a.b.token. Numbers may change form, as 1.50 to 1.5 and 1e2 to 100.0, while
    // the largest unsigned and the smallest signed 64-bit integers keep all their digits.
    expect_bodies_masked({
        {R"({"b":1,"a":2})", R"({"a":2,"b":1})", {}},
        {"{\n  \"b\": [1, 2],\n  \"a\": {}\n}\n", R"({"a":{},"b":[1,2]})", {}},
        {R"({"a":1,"a":2})", R"({"a":2})", {}},
        {R"({"password":null})", R"({"password":null})", {}},
        {R"({"password":{"x":1}})", R"({"password":")" + M + R"("})", {"password"}},
        {R"({"token":"t","secret":[1],"password":"p","isPrivate":false,"name":"n"})",
         R"({"isPrivate":")" + M + R"(","name":"n","password":")" + M + R"(","secret":")" + M +
             R"(","token":")" + M + R"("})",
         {"isPrivate", "password", "secret", "token"}},
        {R"([{"apiKey":"x"},{"apiKey":"y"}])",
         R"([{"apiKey":")" + M + R"("},{"apiKey":")" + M + R"("}])",
         {"0.apiKey", "1.apiKey"}},
        {R"({"items":[{"secret":1}],"user":{"token":"t"}})",
         R"({"items":[{"secret":")" + M + R"("}],"user":{"token":")" + M + R"("}})",
         {"items.0.secret", "user.token"}},
        {R"({"a.b":{"token":"{{x}}"}})", R"({"a.b":{"token":")" + M + R"("}})", {"a.b.token"}},
        {"[1.50,1e2,0.0001,1e16,1.5e-7,18446744073709551615,-9223372036854775808]",
         "[1.5,100.0,0.0001,1e16,1.5e-7,18446744073709551615,-9223372036854775808]",
         {}},
        {"[\"\\u0001\\/\\u00e9\\n\\t\\\"\"]", "[\"\\u0001/\u00e9\\n\\t\\\"\"]", {}},
        {"plain text", "plain text", {}},
        {"", "", {}},
        {"<html>{\"token\":1}</html>", "<html>{\"token\":1}</html>", {}},
    });
}

// Text the reader refuses keeps every byte but the masked values, which
// become the quoted mask; paths follow the text's own member order.
TEST(MaskJsonBody, MembersOfJsonTheReaderRefusesAreMaskedWhereTheyStand) {
    const std::string q = "\"" + M + "\"";
    expect_bodies_masked({
        {R"({"password":"x","n":1e400})", "{\"password\":" + q + R"(,"n":1e400})", {"password"}},
        {R"({"b":"\ud800 \u00e9\n","z_token":[1,{"x":2}],"user":{"apiKey":12,"name":"n"},"a_secret":true})",
         R"({"b":"\ud800 \u00e9\n","z_token":)" + q + R"(,"user":{"apiKey":)" + q +
             R"(,"name":"n"},"a_secret":)" + q + "}",
         {"z_token", "user.apiKey", "a_secret"}},
        {" \n{ \"pass\\u0077ord\" : \"x\" , \"\\ud800token\":\"y\", \"n\" : 1e400 }\n",
         " \n{ \"pass\\u0077ord\" : " + q + " , \"\\ud800token\":" + q + ", \"n\" : 1e400 }\n",
         {"password", "\ufffdtoken"}},
        {R"({"password":null,"token":"null","n":1e400})",
         R"({"password":null,"token":)" + q + R"(,"n":1e400})",
         {"token"}},
        {R"([{"n":1e400},[0,{"apiKey":"x"}],{"a.b":{"sid":"s"}}])",
         R"([{"n":1e400},[0,{"apiKey":)" + q + R"(}],{"a.b":{"sid":)" + q + "}}]",
         {"1.1.apiKey", "2.a.b.sid"}},
        {R"({"a":"}{[\"","token":"t","b":[1},"secret":"s"])",
         R"({"a":"}{[\"","token":)" + q + R"(,"b":[1},"secret":)" + q + "]",
         {"token", "secret"}},
        {R"({"user":{"token":"abc)", "{\"user\":{\"token\":" + q, {"user.token"}},
        {R"({"secret":{"a":[1,2)", "{\"secret\":" + q, {"secret"}},
        {"{\"token\":\"a\"}\n{\"token\":\"b\"}\n",
         "{\"token\":" + q + "}\n{\"token\":" + q + "}\n",
         {"token", "token"}},
        {R"({"token":1} trailing)", "{\"token\":" + q + "} trailing", {"token"}},
        {"{token: abc, n: 1}", "{token: " + q + ", n: 1}", {"token"}},
        {R"({"token" "x", "n":1e400})", R"({"token" "x", "n":1e400})", {}},
        {R"(["token", "x", 1e400])", R"(["token", "x", 1e400])", {}},
    });
}

TEST(MaskJsonBody, NestingBeyondTheReaderLimitIsMaskedWhereItStands) {
    const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_EQ(mask_json_body(deep_ok).text, deep_ok);
    // The object lies inside 128 arrays. The writer would put n before token, so the unchanged
    // order expected below shows that the text was masked in place and not rewritten.
    const std::string too_deep = std::string(128, '[') + "{\"token\":1,\"n\":2}" + std::string(128, ']');
    const auto masked = mask_json_body(too_deep);
    EXPECT_EQ(masked.text,
              std::string(128, '[') + "{\"token\":\"" + M + "\",\"n\":2}" + std::string(128, ']'));
    std::string path;
    // Each array adds its index 0 and a dot to the path.
    for (int i = 0; i < 128; ++i)
        path += "0.";
    EXPECT_EQ(masked.masked_paths, std::vector<std::string>{path + "token"});
}

// A byte-order mark and the prefixes that guard JSON from other sites'
// scripts are kept as received, and the JSON after them read as any other;
// with a JSON Content-Type, text before the first bracket is kept so too.
TEST(MaskJsonBody, JsonBehindAPrefixIsMaskedAndThePrefixKept) {
    const std::string q = "\"" + M + "\"";
    // The charset parameter must be dropped before the type is compared.
    const std::string json_type = "application/json; charset=utf-8";
    // White space between a known prefix and the JSON is kept, but the JSON itself is still
    // rewritten, so the final newline in the fourth row is lost. Type names are compared without
    // regard to case and must match whole: the +JSON suffix counts, jsonx does not. With a JSON
    // type but no bracket in the text there is nothing to mask. while(1) without its semicolon is
    // not a known prefix, and with no type given the body stays as it is.
    expect_bodies_masked({
        {"\ufeff{\"access_token\":\"abc\",\"b\":1}",
         "\ufeff{\"access_token\":" + q + ",\"b\":1}",
         {"access_token"},
         json_type},
        {"\ufeff {\"token\":\"t\"}", "\ufeff {\"token\":" + q + "}", {"token"}},
        {")]}'\n{\"access_token\":\"abc\"}", ")]}'\n{\"access_token\":" + q + "}", {"access_token"}},
        {")]}',\n{ \"b\": 1, \"token\": \"t\" }\n", ")]}',\n{\"b\":1,\"token\":" + q + "}", {"token"}},
        {"while(1);{\"access_token\":\"abc\"}", "while(1);{\"access_token\":" + q + "}", {"access_token"}},
        {"for(;;);[{\"token\":\"t\"}]", "for(;;);[{\"token\":" + q + "}]", {"0.token"}},
        {")]}'\n{\"b\":2,\"a\":1}", ")]}'\n{\"a\":1,\"b\":2}", {}},
        // Not JSON after the prefix: its members where they stand.
        {"\ufeff)]}'\n{ \"token\" : \"t\" , \"n\": 1e400 }",
         "\ufeff)]}'\n{ \"token\" : " + q + " , \"n\": 1e400 }",
         {"token"}},
        // A prefix of another kind, under a JSON type.
        {"throw 1; <x>{\"access_token\":\"abc\"}",
         "throw 1; <x>{\"access_token\":" + q + "}",
         {"access_token"},
         json_type},
        {"<x>[{\"token\":\"t\"}]", "<x>[{\"token\":" + q + "}]", {"0.token"}, "application/vnd.api+JSON"},
        {"<x>{\"token\":\"t\"}", "<x>{\"token\":\"t\"}", {}, "text/plain"},
        {"<x>{\"token\":\"t\"}", "<x>{\"token\":\"t\"}", {}, "application/jsonx"},
        {"\"open", "\"open", {}, json_type},
        {")]}'\nplain", ")]}'\nplain", {}},
        {"while(1){\"token\":\"t\"}", "while(1){\"token\":\"t\"}", {}},
    });
}

TEST(MaskJsonBody, FormBodiesAreMaskedByTheirContentType) {
    const std::string form = "application/x-www-form-urlencoded";
    // Names are decoded for the test and the path only: api%5Fkey is reported as api_key, and
    // user+pass as user pass, whose last word is pass. An empty value after the equals sign is
    // masked too, while token without one stays. Empty pairs and separators are kept. JSON is
    // tried first, so a JSON body sent under the form type is still masked as JSON.
    expect_bodies_masked({
        {"access_token=abc.def&token_type=bearer&expires_in=3600",
         "access_token=" + M + "&token_type=" + M + "&expires_in=3600",
         {"access_token", "token_type"},
         form},
        {"api%5Fkey=x%26y&user+pass=&a=1&token&&=v",
         "api%5Fkey=" + M + "&user+pass=" + M + "&a=1&token&&=v",
         {"api_key", "user pass"},
         "Application/X-WWW-Form-Urlencoded ; charset=utf-8"},
        {"access_token=abc", "access_token=abc", {}, "text/plain"},
        {"access_token=abc", "access_token=abc", {}},
        {"access_token=abc", "access_token=abc", {}, "application/x-www-form-urlencoded-not"},
        {R"({"token":"x","b":1})", R"({"b":1,"token":")" + M + R"("})", {"token"}, form},
        {"<p>token=abc</p>", "<p>token=abc</p>", {}, "text/html"},
    });
}

}  // namespace
}  // namespace quorvane::examples
