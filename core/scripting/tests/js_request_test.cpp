/*
 * Pins down how read_js_request turns JSON text into a JsRequest or into an error text with a line
 * and column. Tables of cases cover the accepted spellings with their defaults, then the refusals
 * with their exact wording, and a last test covers the nesting limit. The body is the special
 * part: it is buffered until its mode is known, so its errors, positions and depth limit differ
 * from those of the rest of the request.
 */
#include "core/scripting/js_request.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::scripting {
namespace {

// An open object of 26 characters: what a case appends starts at column 27, and the case must
// supply the closing brace itself. A body value therefore starts at column 34, after the seven
// characters of its key and colon.
const std::string kHead = R"({"method":"GET","url":"u",)";

// Objects may also be written as arrays with the fields in order: method, url, headers, body for a
// request, key and value for a header. Missing headers read as an empty list and a missing body as
// none. Method and url are taken as they stand, with no trimming or change of case, as "post" and
// " x " show.
TEST(JsRequest, ReadsObjectAndArrayFormsWithDefaults) {
    struct Case {
        std::string text;
        JsRequest expected;
    };
    const Case cases[] = {
        {R"({"method":"GET","url":"u"})", {"GET", "u", {}, JsBodyNone{}}},
        {R"(["GET","u"])", {"GET", "u", {}, JsBodyNone{}}},
        {R"( ["post"," x ",[["k","v"]],{"mode":"raw","raw":"b"}] )",
         {"post", " x ", {{"k", "v"}}, JsBodyRaw{"b", std::nullopt}}},
        {kHead + R"("extra":{"deep":[1,2,{"x":null}]},"headers":[{"value":"v","key":"k","other":[]}]})",
         {"GET", "u", {{"k", "v"}}, JsBodyNone{}}},
        // The tag may stand anywhere; other variants' keys are skipped.
        {kHead + R"("body":{"raw":"x","fields":[],"mode":"raw","contentType":null}})",
         {"GET", "u", {}, JsBodyRaw{"x", std::nullopt}}},
        {kHead + R"("body":["raw","x","text/plain"]})", {"GET", "u", {}, JsBodyRaw{"x", "text/plain"}}},
        {kHead + R"("body":{"mode":"none","raw":5,"fields":null}})", {"GET", "u", {}, JsBodyNone{}}},
        {kHead + R"("body":["none"]})", {"GET", "u", {}, JsBodyNone{}}},
        {kHead + R"("body":{"mode":"urlencoded","fields":[{"key":"a","value":"1"},["b","2"]]}})",
         {"GET", "u", {}, JsBodyUrlencoded{{{"a", "1"}, {"b", "2"}}}}},
        {kHead + R"("body":{"mode":"formdata","fields":[{"key":"a"},{"key":"f","type":null,"src":"/p"},)"
                 R"(["g","v","file"]]}})",
         {"GET",
          "u",
          {},
          JsBodyFormdata{{{"a", "", std::nullopt, std::nullopt},
                          {"f", "", std::nullopt, "/p"},
                          {"g", "v", "file", std::nullopt}}}}},
        {R"({"method":"G\u00e9T\n","url":"\ud83d\ude00\/"})",
         {"G\xC3\xA9T\n", "\xF0\x9F\x98\x80/", {}, JsBodyNone{}}},
        // Bytes that are not UTF-8 pass as they are.
        {"{\"method\":\"G\xFFT\",\"url\":\"u\"}", {"G\xFFT", "u", {}, JsBodyNone{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_js_request(c.text);
        // Stops the whole test at the first refusal, because the next line dereferences the
        // result.
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.expected);
    }
}

// Wording and position are both part of the contract, since the host passes this text on to
// scripts in the message of a TypeError. Columns count from 1 within a line and usually name the
// last character read, so a wrong value is reported at its end: null after the headers key fills
// columns 37 to 40 and gives 40.
TEST(JsRequest, RefusesWithTheReaderTextAndPosition) {
    struct Case {
        std::string text;
        // The complete text, compared exactly. Numbers are printed from their parsed value, so
        // -2.50 is quoted as -2.5, and a byte that is not UTF-8 is quoted as U+FFFD although an
        // accepted string keeps it.
        std::string error;
    };
    // A wrong or repeated mode is reported where it stands: "urlEncoded" fills columns 42 to 53,
    // giving 53. Faults in the variant's own fields wait until the body is complete. With a raw
    // body last in the request, its brace is at 47 and the request's at 48, giving 48; when a
    // comma follows the body instead, the column stays at the body's own brace, as in the case
    // with 22. In array bodies the mode is removed before counting, so ["raw"] has length 0 and
    // ["none",1] has length 1.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "missing field `method` at line 1 column 2"},
        {R"({"url":"u"})", "missing field `method` at line 1 column 11"},
        {"[]", "invalid length 0, expected struct JsRequest with 4 elements at line 1 column 2"},
        {R"(["GET"])", "invalid length 1, expected struct JsRequest with 4 elements at line 1 column 7"},
        {R"(["GET","u",[],{"mode":"none"},5])", "trailing characters at line 1 column 31"},
        {"null", "invalid type: null, expected struct JsRequest at line 1 column 4"},
        {R"("GET")", "invalid type: string \"GET\", expected struct JsRequest at line 1 column 5"},
        {R"({"method":"GET","url":"u"} x)", "trailing characters at line 1 column 28"},
        {R"({"method":"GET","url":"u"}{})", "trailing characters at line 1 column 27"},
        {R"({"method":"GET","method":"POST"})", "duplicate field `method` at line 1 column 24"},
        {R"({"method":5,"url":"u"})", "invalid type: integer `5`, expected a string at line 1 column 11"},
        {R"({"method":"GET",)"
         "\n"
         R"("url":-2.50})",
         "invalid type: floating point `-2.5`, expected a string at line 2 column 11"},
        {kHead + R"("headers":null})", "invalid type: null, expected a sequence at line 1 column 40"},
        {kHead + R"("headers":[{"key":"a","value":5}]})",
         "invalid type: integer `5`, expected a string at line 1 column 57"},
        {kHead + R"("headers":[{"key":"a","value":null}]})",
         "invalid type: null, expected a string at line 1 column 60"},
        {kHead + R"("headers":[{"value":"v"}]})", "missing field `key` at line 1 column 50"},
        {kHead + R"("headers":[["a","b","c"]]})", "trailing characters at line 1 column 47"},
        {kHead + R"("headers":[["a"]]})",
         "invalid length 1, expected struct JsKeyValue with 2 elements at line 1 column 42"},
        {kHead + R"("headers":[true]})",
         "invalid type: boolean `true`, expected struct JsKeyValue at line 1 column 41"},
        {kHead + R"("body":null})",
         "invalid type: null, expected internally tagged enum JsBody at line 1 column 37"},
        {kHead + R"("body":"a\"b"})",
         "invalid type: string \"a\\\"b\", expected internally tagged enum JsBody at line 1 column 39"},
        {kHead + R"("body":{}})", "missing field `mode` at line 1 column 35"},
        {kHead + R"("body":[]})", "missing field `mode` at line 1 column 35"},
        {kHead + R"("body":{"mode":"none","mode":"raw"}})", "duplicate field `mode` at line 1 column 54"},
        {kHead + R"("body":{"mode":5}})",
         "invalid type: integer `5`, expected variant identifier at line 1 column 42"},
        {kHead + R"("body":{"mode":"urlEncoded"}})",
         "unknown variant `urlEncoded`, expected one of `none`, `raw`, `urlencoded`, `formdata` at line 1 "
         "column 53"},
        {kHead + R"("body":{"mode":"formData"}})",
         "unknown variant `formData`, expected one of `none`, `raw`, `urlencoded`, `formdata` at line 1 "
         "column 51"},
        {kHead + R"("body":{"mode":"RAW","raw":"x"}})",
         "unknown variant `RAW`, expected one of `none`, `raw`, `urlencoded`, `formdata` at line 1 column "
         "46"},
        // Refusals of the buffered body stand where the request stopped.
        {kHead + R"("body":{"mode":"raw"}})", "missing field `raw` at line 1 column 48"},
        {R"({"body":{"mode":"raw"},"method":"GET","url":"u"})", "missing field `raw` at line 1 column 22"},
        {kHead + R"("body":{"mode":"urlencoded"}})", "missing field `fields` at line 1 column 55"},
        {kHead + R"("body":["none",1]})",
         "invalid length 1, expected 0 elements in sequence at line 1 column 44"},
        {kHead + R"("body":["raw"]})",
         "invalid length 0, expected struct variant JsBody::Raw with 2 elements at line 1 column 41"},
        {kHead + R"("body":["raw","a",null,3]})",
         "invalid length 3, expected 2 elements in sequence at line 1 column 52"},
        {kHead + R"("body":{"mode":"raw","raw":"a","raw":"b"}})",
         "duplicate field `raw` at line 1 column 68"},
        {kHead + R"("body":{"mode":"raw","raw":7}})",
         "invalid type: integer `7`, expected a string at line 1 column 56"},
        {kHead + R"("body":{"mode":"urlencoded","fields":[{"key":"a","value":null}]}})",
         "invalid type: null, expected a string at line 1 column 91"},
        {kHead + R"("body":{"mode":"urlencoded","fields":[["a","b","c"]]}})",
         "invalid length 3, expected 2 elements in sequence at line 1 column 80"},
        {kHead + R"("body":{"mode":"formdata","fields":[{"key":"a","value":null}]}})",
         "invalid type: null, expected a string at line 1 column 89"},
        {kHead + R"("body":{"mode":"formdata","fields":{}}})",
         "invalid type: map, expected a sequence at line 1 column 65"},
        {kHead + R"("body":{"mode":"raw","raw":"x","contentType":1e20}})",
         "invalid type: floating point `100000000000000000000.0`, expected a string at line 1 column 77"},
        {R"({"method":"GET","url":"u",})", "trailing comma at line 1 column 27"},
        {R"({"method":"GET" "url":"u"})", "expected `,` or `}` at line 1 column 17"},
        {R"({"method" "GET"})", "expected `:` at line 1 column 11"},
        {R"({"method":"G)", "EOF while parsing a string at line 1 column 12"},
        {R"({"method":"\x"})", "invalid escape at line 1 column 13"},
        {R"({"method":tru})", "expected ident at line 1 column 14"},
        {R"({"method":01})", "invalid number at line 1 column 12"},
        {R"({"method":"GET","url":"u","x":[1,]})", "expected value at line 1 column 34"},
        // Skipped values are scanned as values are read.
        {kHead + R"("x":[)", "EOF while parsing a value at line 1 column 31"},
        {kHead + R"("x":{"a":1,}})", "key must be a string at line 1 column 38"},
        {kHead + R"("x":{"a":1,)", "EOF while parsing an object at line 1 column 37"},
        {kHead + R"("x":1e999})", "number out of range at line 1 column 35"},
        {R"({"method":"\u0G00"})", "invalid escape at line 1 column 15"},
        {kHead + "\"body\":\"a\xFF\"}",
         "invalid type: string \"a\xEF\xBF\xBD\", expected internally tagged enum JsBody at line 1 column "
         "37"},
        // A buffered row's length is checked before its elements, a row of the text's own after them.
        {kHead + R"("body":{"mode":"urlencoded","fields":[[5]]}})",
         "invalid length 1, expected struct JsKeyValue with 2 elements at line 1 column 70"},
        {kHead + R"("headers":[[5]]})", "invalid type: integer `5`, expected a string at line 1 column 39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_js_request(c.text);
        // error() is read only after this check, so an accepted text ends the test here.
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

// Values under unknown request keys may nest thousands deep, while the buffered body is held to
// 128 levels counted from the request object. The limit applies even to a body key that its mode
// ignores, such as x under mode none, because the value is buffered before the key is judged.
TEST(JsRequest, LimitsNestingInsideTheBodyOnly) {
    // Builds arrays nested inside one another, the innermost empty: nested(2) gives [[]].
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // Values of unknown request keys are skipped at any depth.
    EXPECT_TRUE(read_js_request(kHead + R"("x":)" + nested(5000) + "}").ok());
    // Request object (1) + body (2) + 126 arrays = 128 levels.
    EXPECT_TRUE(read_js_request(kHead + R"("body":{"mode":"none","x":)" + nested(126) + "}}").ok());
    // One array more than the accepted case: request object, body and 127 arrays make 129 levels.
    auto deep = read_js_request(kHead + R"("body":{"mode":"none","x":)" + nested(127) + "}}");
    ASSERT_FALSE(deep.ok());
    // rfind with position 0 tests for a prefix, so the column number itself is left open.
    EXPECT_EQ(deep.error().rfind("recursion limit exceeded at line 1 column ", 0), 0u) << deep.error();
}

}  // namespace
}  // namespace quorvane::scripting
