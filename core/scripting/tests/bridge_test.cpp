/*
 * Checks the text form in which requests and responses cross between C++ and the script engine.
 * Prepared requests and a response are written out and compared byte for byte, and request texts
 * are read back and compared as whole values. A round trip ties the two directions together,
 * showing what survives and what is altered on the way. Texts the reader refuses must fail with
 * the reader's own error.
 */
#include "core/scripting/bridge.h"
#include "core/scripting/js_request.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::scripting {
namespace {

using run::BytesBody;
using run::FormBody;
using run::MultipartBody;
using run::MultipartFile;
using run::MultipartText;
using run::NoneBody;
using run::PreparedRequest;

TEST(Bridge, WritesTheRequestTextWithSortedKeys) {
    struct Case {
        PreparedRequest request;
        std::string text;
    };
    // Values go out as they stand: "post" keeps its case, repeated and empty header names stay,
    // and an absent content type becomes null. In the PUT case the lone byte ff and the cut-off
    // sequence e2 82 each turn into one U+FFFD; its literal is split because the following "a"
    // would otherwise be read as another hex digit. The last case shows that control characters
    // below 0x20 are escaped, while the slash, 0x7f and é pass unchanged.
    const Case cases[] = {
        {{"GET", "https://x.test/", {}, NoneBody{}},
         R"({"body":{"mode":"none"},"headers":[],"method":"GET","url":"https://x.test/"})"},
        {{"post", "u", {{"A", "1"}, {"A", "2"}, {"", ""}}, BytesBody{"{\"a\":1}", std::nullopt}},
         R"({"body":{"contentType":null,"mode":"raw","raw":"{\"a\":1}"},"headers":[{"key":"A","value":"1"},)"
         R"({"key":"A","value":"2"},{"key":"","value":""}],"method":"post","url":"u"})"},
        {{"PUT",
          "u",
          {},
          BytesBody{"\xff"
                    "a\xe2\x82",
                    "text/plain"}},
         "{\"body\":{\"contentType\":\"text/plain\",\"mode\":\"raw\",\"raw\":\"\xEF\xBF\xBD"
         "a\xEF\xBF\xBD\"},"
         "\"headers\":[],\"method\":\"PUT\",\"url\":\"u\"}"},
        {{"POST", "u", {}, FormBody{{{"a b", "c&d"}}}},
         R"({"body":{"fields":[{"key":"a b","value":"c&d"}],"mode":"urlencoded"},"headers":[],"method":"POST","url":"u"})"},
        {{"POST", "u", {}, MultipartBody{{MultipartText{"t", "v"}, MultipartFile{"f", "/tmp/a.txt"}}}},
         R"({"body":{"fields":[{"key":"t","value":"v"},{"key":"f","src":"/tmp/a.txt","type":"file"}],)"
         R"("mode":"formdata"},"headers":[],"method":"POST","url":"u"})"},
        {{"GET", "q\"\\/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9", {}, NoneBody{}},
         "{\"body\":{\"mode\":\"none\"},\"headers\":[],\"method\":\"GET\","
         "\"url\":\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bridge_to_js(c.request), c.text);
    }
}

TEST(Bridge, WritesTheResponseTextLossyButWithTheTrueSize) {
    run::HttpResponse response;
    response.status = 404;
    response.status_text = "Not Found";
    response.headers = {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
    response.body = "ok\x80";
    // The largest 64-bit unsigned value must appear digit for digit; passing through a double
    // would round it up to 18446744073709551616.
    response.time_ms = 18446744073709551615u;
    // The body is 3 bytes as received, but its text form takes 5, since the byte 80 grows into the
    // three bytes of U+FFFD. Expecting 3 proves that the size is not measured on the converted
    // text.
    response.size_bytes = 3;
    EXPECT_EQ(bridge_from_js(response),
              "{\"body\":\"ok\xEF\xBF\xBD\",\"code\":404,\"headers\":[{\"key\":\"Content-Type\",\"value\":"
              "\"text/plain\"},{\"key\":\"Set-Cookie\",\"value\":\"a=1\"},{\"key\":\"Set-Cookie\",\"value\":"
              "\"b=2\"}],\"responseTime\":18446744073709551615,\"size\":3,\"status\":\"Not Found\"}");
}

TEST(Bridge, ReadsScriptRequestsBack) {
    struct Case {
        std::string text;
        PreparedRequest expected;
    };
    // Reading upper-cases the method by full Unicode rules, so "straße" grows to "STRASSE", but
    // keeps spaces in the URL and header values. Absent headers and body give an empty list and
    // NoneBody. A form field is a file only when its type is exactly "file": "File" and null both
    // give text. A file field without src gets an empty path, and its value is dropped.
    const Case cases[] = {
        {R"({"method":"Patch","url":" u ","headers":[{"key":"a","value":" 1 "},{"key":"a","value":""}]})",
         {"PATCH", " u ", {{"a", " 1 "}, {"a", ""}}, NoneBody{}}},
        {R"({"method":"stra\u00dfe","url":"u"})", {"STRASSE", "u", {}, NoneBody{}}},
        {R"({"method":"GET","url":"u","body":{"mode":"raw","raw":"x"}})",
         {"GET", "u", {}, BytesBody{"x", std::nullopt}}},
        {R"({"method":"GET","url":"u","body":{"mode":"urlencoded","fields":[{"key":"k","value":"v"}]}})",
         {"GET", "u", {}, FormBody{{{"k", "v"}}}}},
        {R"({"method":"GET","url":"u","body":{"mode":"formdata","fields":[)"
         R"({"key":"a","value":"1","type":"File","src":"/x"},{"key":"b","type":"file"},)"
         R"({"key":"c","value":"dropped","type":"file","src":"/p"},{"key":"d","type":null,"value":"2"}]}})",
         {"GET",
          "u",
          {},
          MultipartBody{{MultipartText{"a", "1"}, MultipartFile{"b", ""}, MultipartFile{"c", "/p"},
                         MultipartText{"d", "2"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = js_request_to_prepared(c.text);
        // Stops the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(Bridge, RoundTripsEveryBodyKind) {
    // Equality holds only for input that neither direction alters, so the methods are already
    // upper case and the texts valid UTF-8. A method "post" would come back as "POST".
    const PreparedRequest requests[] = {
        {"GET", "u", {{"A", "1"}, {"A", "2"}}, NoneBody{}},
        {"POST", "u", {}, BytesBody{"\xC3\xA9t\xC3\xA9", "application/json"}},
        {"POST", "u", {}, FormBody{{{"a", "1"}, {"a", "2"}}}},
        {"POST", "u", {}, MultipartBody{{MultipartText{"t", "v"}, MultipartFile{"f", "/tmp/a b.txt"}}}},
    };
    for (const PreparedRequest& request : requests) {
        SCOPED_TRACE(bridge_to_js(request));
        auto back = js_request_to_prepared(bridge_to_js(request));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, request);
    }
    // Bytes that are not UTF-8 come back as the bytes of U+FFFD.
    auto lossy = js_request_to_prepared(bridge_to_js({"POST", "u", {}, BytesBody{"a\xff", std::nullopt}}));
    ASSERT_TRUE(lossy.ok());
    EXPECT_EQ(std::get<BytesBody>(lossy->body).content, "a\xEF\xBF\xBD");
}

TEST(Bridge, PassesTheReaderTextThrough) {
    // An empty text, a second object after the first, and a mode that differs from "urlencoded"
    // only in case are all refused.
    for (std::string_view text : {"", R"({"method":"GET","url":"u"}{})",
                                  R"({"method":"GET","url":"u","body":{"mode":"urlEncoded","fields":[]}})"}) {
        SCOPED_TRACE(text);
        auto read = js_request_to_prepared(text);
        ASSERT_FALSE(read.ok());
        // Comparing with the reader's error, not a fixed string, lets its wording change without
        // touching this test.
        EXPECT_EQ(read.error(), read_js_request(text).error());
    }
}

}  // namespace
}  // namespace quorvane::scripting
