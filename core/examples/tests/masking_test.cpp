#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/examples/masking.h"
#include "core/examples/sensitive_key.h"

namespace quorvane::examples {
namespace {

const std::string M(MASKED_VALUE);

TEST(SensitiveKey, WholeNamesWordsAndLastWords) {
    struct Case {
        const char* key;
        bool sensitive;
    };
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
    const Case cases[] = {
        {"", true},        {"  {{token}} ", true}, {"{{a}}{{b}}", true},
        {"Basic", true},   {" BEARER ", true},     {"token", true},
        {"Digest", false}, {"{{unclosed", false},  {"{{a}}:{{b}}", false},
        {"abc", false},    {"{{a}} x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(mask_value(c.value), c.kept ? std::string(c.value) : M);
    }
}

TEST(MaskHeaderValue, SchemesWhateverTheNameThenSensitiveNames) {
    struct Case {
        const char* name;
        const char* value;
        std::string stored;
    };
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
    const auto rows = mask_response_headers({{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}, {"Server", "x"}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "Set-Cookie");
    EXPECT_EQ(rows[0].value, M);
    EXPECT_EQ(rows[1].value, M);
    EXPECT_EQ(rows[2].value, "x");
    for (const auto& row : rows) {
        EXPECT_TRUE(row.enabled);
        EXPECT_EQ(row.kind, model::FormFieldKind::text);
        EXPECT_TRUE(row.description.empty());
        EXPECT_TRUE(row.src.empty());
    }
}

TEST(MaskJsonBody, MasksSensitiveMembersAndRewritesCompactSorted) {
    struct Case {
        const char* body;
        std::string text;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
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
        {R"({"token":1} trailing)", R"({"token":1} trailing)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto masked = mask_json_body(c.body);
        EXPECT_EQ(masked.text, c.text);
        EXPECT_EQ(masked.masked_paths, c.paths);
    }
}

TEST(MaskJsonBody, NestingBeyondTheReaderLimitIsLeftUnmasked) {
    const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_EQ(mask_json_body(deep_ok).text, deep_ok);
    const std::string too_deep = std::string(128, '[') + "{\"token\":1}" + std::string(128, ']');
    const auto masked = mask_json_body(too_deep);
    EXPECT_EQ(masked.text, too_deep);
    EXPECT_TRUE(masked.masked_paths.empty());
}

}  // namespace
}  // namespace quorvane::examples
