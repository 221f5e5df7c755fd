/*
 * Feeds small JSON texts to deserialize_pm_collection and checks what it accepts, the exact
 * sentence it refuses with, and which values survive in the records. The tables go through read,
 * which folds a result into one string, so that "ok" and an error sentence can be compared alike;
 * item and request wrap a fragment into a whole collection, so a case shows just the part it is
 * about. Tests that look at the records hand read a collection to fill and must see "ok" before
 * using it. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interchange/postman/collection.h"

namespace quorvane::interchange::postman {
namespace {

// "ok", or the failure's sentence; every failure must carry its position.
std::string read(const std::string& text, PmCollection* out = nullptr) {
    auto r = deserialize_pm_collection(text);
    if (!r) {
        // The error keeps its sentence and its position apart. The tables compare the sentence
        // alone, so this check covers the position for every failing case at once.
        EXPECT_TRUE(r.error().has_position()) << r.error().message;
        return r.error().message;
    }
    // The caller's collection is written on success alone; after a failure it still holds what it
    // held before, so a caller has to compare the result with "ok" first.
    if (out) *out = std::move(r).value();
    return "ok";
}

// Takes the members without the braces around them. A case may therefore leave an array or object
// open on purpose: the closing text added here then meets the reader in the wrong place.
std::string item(const std::string& members) {
    return R"({"item":[{)" + members + "}]}";
}
// Takes a whole JSON value, not members, because a request may be a string, an object, an array or
// null.
std::string request(const std::string& value) {
    return item(R"("name":"r","request":)" + value);
}

struct Case {
    std::string input;
    std::string expected;
};

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Every case fails on the same line below, so without its input in the trace a failure
        // would not say which case it was.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read(c.input), c.expected);
    }
}

// A wrong kind, a repeated member or a missing field inside a request all end in this one
// sentence, so it cannot tell which member was at fault.
constexpr const char* kRequestMismatch = "data did not match any variant of untagged enum PmRequest";

TEST(PostmanReader, RootInfoItemsEventsAndVariables) {
    // Null is accepted for some members and refused for others: a null "info" passes, a null root
    // "item" does not. Records can also be written as arrays, filled by position: ["n"] is enough
    // for info because its first element is the name, [] lacks it, and a fourth element is one too
    // many. A member counts as seen even when its value is empty or null, which is why "item":null
    // followed by "item":[] is a duplicate.
    run({
        {"{}", "ok"},
        {"[]", "ok"},
        {" {} \n\t\r", "ok"},
        {"{} x", "trailing characters"},
        {"", "EOF while parsing a value"},
        {"\xEF\xBB\xBF{}", "expected value"},
        {"null", "invalid type: null, expected struct PmCollection"},
        {"\"c\"", "invalid type: string \"c\", expected struct PmCollection"},
        {"{\"item\":null}", "invalid type: null, expected a sequence"},
        {"{\"event\":null}", "invalid type: null, expected a sequence"},
        {"{\"variable\":{}}", "invalid type: map, expected a sequence"},
        {"{\"item\":[],}", "trailing comma"},
        {"{\"info\":null}", "ok"},
        {"{\"info\":{}}", "missing field `name`"},
        {"{\"info\":{\"name\":null}}", "invalid type: null, expected a string"},
        {"{\"info\":{\"name\":\"n\",\"schema\":null}}", "invalid type: null, expected a string"},
        {"{\"info\":[\"n\"]}", "ok"},
        {"{\"info\":[]}", "invalid length 0, expected struct PmInfo with 3 elements"},
        {"{\"info\":[\"n\",null,\"s\",4]}", "trailing characters"},
        {"{\"info\":{\"name\":\"n\",\"description\":[]}}",
         "data did not match any variant of untagged enum PmDescription"},
        {"{\"info\":{\"name\":\"n\",\"description\":7}}",
         "data did not match any variant of untagged enum PmDescription"},
        {"{\"info\":{\"name\":\"n\",\"description\":{\"content\":\"c\",\"type\":\"text/markdown\"}}}", "ok"},
        {item("\"name\":null"), "invalid type: null, expected a string"},
        {item("\"name\":\"\",\"name\":\"b\""), "duplicate field `name`"},
        {item("\"item\":null,\"item\":[]"), "duplicate field `item`"},
        {item("\"event\":null"), "invalid type: null, expected a sequence"},
        {item("\"item\":[5]"), "invalid type: integer `5`, expected struct PmItem"},
        {item("\"protocolProfileBehavior\":{}"), "ok"},
        {item("\"protocolProfileBehavior\":[]"),
         "invalid length 0, expected struct PmProtocolBehavior with 1 element"},
        {item("\"protocolProfileBehavior\":{\"strictSSL\":\"no\"}"),
         "invalid type: string \"no\", expected a boolean"},
        {item("\"event\":[{\"listen\":null}]"), "invalid type: null, expected a string"},
        {item("\"event\":[{\"script\":{\"exec\":5}}]"),
         "data did not match any variant of untagged enum PmExec"},
        {item("\"event\":[{\"script\":{\"exec\":{}}}]"),
         "data did not match any variant of untagged enum PmExec"},
        {item("\"event\":[{\"script\":{\"exec\":[\"a\",1]}}]"),
         "data did not match any variant of untagged enum PmExec"},
        {item("\"event\":[{\"script\":{\"exec\":[\"a\",null]}}]"),
         "data did not match any variant of untagged enum PmExec"},
        {item("\"event\":[{\"script\":\"pm.test()\"}]"),
         "invalid type: string \"pm.test()\", expected struct PmScript"},
        {"{\"variable\":[{\"disabled\":null}]}", "invalid type: null, expected a boolean"},
        {"{\"variable\":[{\"key\":1}]}", "invalid type: integer `1`, expected a string"},
        // Members no record names are read over whatever they hold, but must be JSON.
        {item("\"response\":[{\"code\":200,\"body\":{\"a\":[1,2,{\"b\":null}]}}],\"id\":3"), "ok"},
        {item("\"response\":[{\"code\":200,}]"), "trailing comma"},
        {item("\"response\":[{\"code\":200,]"), "key must be a string"},
        {"{\"variable\":[{\"key\":\"k\",\"id\":{\"x\":[]},\"description\":5}]}", "ok"},
    });
}

TEST(PostmanReader, AuthObjectsOfTheCollectionAndItems) {
    // The type is required and must be a string, while the other members can hold any JSON. Unlike
    // the records above, auth has no array form. In the last case the inner array is never closed,
    // so the brace that item() adds arrives where a comma or bracket is due.
    run({
        {"{\"auth\":{\"type\":\"bearer\",\"bearer\":[{\"key\":\"token\",\"value\":\"t\"}]}}", "ok"},
        {"{\"auth\":null}", "ok"},
        {item("\"auth\":{}"), "missing field `type`"},
        {item("\"auth\":{\"bearer\":[]}"), "missing field `type`"},
        {item("\"auth\":[]"), "invalid type: sequence, expected struct PmAuth"},
        {item("\"auth\":\"bearer\""), "invalid type: string \"bearer\", expected struct PmAuth"},
        {item("\"auth\":{\"type\":\"basic\",\"type\":\"basic\"}"), "duplicate field `type`"},
        {item("\"auth\":{\"type\":null}"), "invalid type: null, expected a string"},
        {item("\"auth\":{\"type\":\"x\",\"x\":[1,{\"y\":[]}"), "expected `,` or `]`"},
    });
    // The type goes into a field of its own and the remaining members stay together as JSON.
    // Repeating one of those is no fault: the later "bearer" replaces [1]. A null member such as
    // "extra" is kept too.
    PmCollection c;
    ASSERT_EQ(
        read(item(R"("auth":{"bearer":[1],"type":"bearer","bearer":[{"key":"token"}],"extra":null})"), &c),
        "ok");
    const PmAuth& auth = *c.item.at(0).auth;
    EXPECT_EQ(auth.type, "bearer");
    EXPECT_EQ(auth.parameters.dump(), R"({"bearer":[{"key":"token"}],"extra":null})");
}

TEST(PostmanReader, EveryFaultInsideARequestIsTheRequestsOwnText) {
    // Member names are matched with their case, so "Method":5 is just an unknown member and
    // passes, while "method":5 fails. A null request or method is accepted, but a null header
    // list, query list or key is not. A missing auth type, which has its own sentence at
    // collection and item level, is covered by the request's sentence here.
    run({
        {request("\"https://a.test\""), "ok"},
        {request("\"\""), "ok"},
        {request("{}"), "ok"},
        {request("[]"), "ok"},
        {request("null"), "ok"},
        {request("[\"POST\",[],\"x\"]"), "ok"},
        {request("[\"POST\",[],\"x\",null,null,null,7]"), kRequestMismatch},
        {request("5"), kRequestMismatch},
        {request("true"), kRequestMismatch},
        {request("{\"header\":null}"), kRequestMismatch},
        {request("{\"header\":\"Accept: */*\"}"), kRequestMismatch},
        {request("{\"method\":null}"), "ok"},
        {request("{\"Method\":5}"), "ok"},
        {request("{\"method\":5}"), kRequestMismatch},
        {request("{\"method\":\"GET\",\"method\":\"GET\"}"), kRequestMismatch},
        {request("{\"header\":[{\"key\":null}]}"), kRequestMismatch},
        {request("{\"header\":[{\"disabled\":\"true\"}]}"), kRequestMismatch},
        {request("{\"header\":[\"Accept\"]}"), kRequestMismatch},
        {request("{\"header\":[{\"key\":\"k\",\"value\":5,\"src\":null}]}"), "ok"},
        {request("{\"url\":[]}"), kRequestMismatch},
        {request("{\"url\":{\"raw\":null}}"), kRequestMismatch},
        {request("{\"url\":{\"query\":null}}"), kRequestMismatch},
        {request("{\"url\":{\"query\":[{\"key\":null}]}}"), kRequestMismatch},
        {request("{\"url\":{\"query\":[{}],\"host\":[\"a\"]}}"), "ok"},
        // The parts of a URL object are read whatever their kind, so that
        // none fails a request whose raw text leaves them unused.
        {request("{\"url\":{\"raw\":\"x\",\"host\":5,\"path\":{\"a\":1},\"port\":true,\"hash\":[]}}"), "ok"},
        {request("{\"url\":{\"protocol\":null,\"query\":[{\"key\":\"k\",\"value\":null},{\"value\":2}]}}"),
         "ok"},
        {request("{\"url\":{\"host\":\"a\",\"host\":\"b\"}}"), kRequestMismatch},
        {request("{\"body\":{\"urlencoded\":null}}"), kRequestMismatch},
        {request("{\"body\":{\"mode\":\"graphql\",\"graphql\":{\"query\":\"{a}\"}}}"), "ok"},
        {request("{\"body\":{\"options\":{\"raw\":{\"language\":5}}}}"), kRequestMismatch},
        {request("{\"body\":{\"disabled\":null}}"), kRequestMismatch},
        {request("{\"description\":[]}"), kRequestMismatch},
        {request("{\"description\":{\"content\":null}}"), kRequestMismatch},
        {request("{\"auth\":{}}"), kRequestMismatch},
        {request("{\"auth\":[]}"), kRequestMismatch},
        // Syntax errors keep the reader's own words.
        {request("{\"url\":\"unterminated}"), "EOF while parsing a string"},
        {request("{\"url\":\"a\",}"), "trailing comma"},
    });
}

TEST(PostmanReader, NestingLimitCountsKeptValuesOnly) {
    // Each level of folders is two levels of JSON: the list and the item.
    auto folders = [](int levels) {
        // The root object is the first open level. With one level of folders the text is
        // {"item":[{"name":"leaf"}]}, three open at the deepest point.
        std::string text = "{";
        for (int i = 0; i < levels; ++i)
            text += "\"item\":[{";
        text += "\"name\":\"leaf\"";
        for (int i = 0; i < levels; ++i)
            text += "}]";
        return text + "}";
    };
    EXPECT_EQ(read(folders(63)), "ok");  // 1 + 2 * 63 = 127 open at once
    // One more folder makes 1 + 2 * 64 = 129 open at once. Folders go up in steps of two, so they
    // cannot show whether 128 would pass.
    EXPECT_EQ(read(folders(64)), "recursion limit exceeded");

    // The root object, the variable list and the variable itself are already three levels. So 124
    // arrays reach 127 and pass, 125 reach 128 and fail, which fixes the limit exactly.
    auto value = [](int arrays) {
        return "{\"variable\":[{\"value\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}]}";
    };
    EXPECT_EQ(read(value(124)), "ok");
    EXPECT_EQ(read(value(125)), "recursion limit exceeded");

    // No record names "response" at this place, so its value is read over without being kept, and
    // 5000 levels do not count against the limit.
    const std::string skipped = "{\"response\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    EXPECT_EQ(read("{\"item\":[" + skipped + "]}"), "ok");
}

TEST(PostmanReader, WhatIsKept) {
    PmCollection c;
    ASSERT_EQ(read(R"({
      "info": {"name": "Shop", "schema": "https://schema.example/v2.1.0/collection.json",
               "description": {"content": "About", "type": "text/markdown"}},
      "variable": [{"key": "k"}, {"key": "n", "value": 0, "type": "secret"},
                   {"key": "o", "value": {"a": [-1, 2.5, 18446744073709551615]}, "disabled": true},
                   {"key": "z", "value": null}],
      "item": [
        {"name": "folder", "item": []},
        {"name": "no list", "item": null, "event": [
          {"listen": "prerequest", "script": {"exec": "one"}},
          {"listen": "test", "script": {"exec": ["a", "b"], "type": "text/javascript"}},
          {"listen": "test", "script": {"exec": []}},
          {"listen": "test", "script": {"exec": null}}]},
        {"name": "req", "protocolProfileBehavior": {"strictSSL": null, "followRedirects": false},
         "request": {"method": "post", "url": {"raw": "https://a.test/?q=1", "host": ["a"],
                     "query": [{"key": "q", "value": "1", "disabled": true}]},
                     "header": [{"key": "H", "value": 5}, {"value": "v"}],
                     "body": {"mode": "formdata", "formdata": [{"key": "f", "type": "file", "src": ["/a", "/b"]}],
                              "options": {"raw": {"language": "json"}}}}}
      ]
    })",
                   &c),
              "ok");
    // The optional is dereferenced right below, so the test has to stop here if it is empty.
    ASSERT_TRUE(c.info);
    EXPECT_EQ(c.info->name, "Shop");
    EXPECT_EQ(description_text(*c.info->description), "About");

    ASSERT_EQ(c.variable.size(), 4u);
    // A variable with just a key has neither value nor type and counts as enabled.
    EXPECT_FALSE(c.variable[0].value);
    EXPECT_FALSE(c.variable[0].disabled);
    EXPECT_FALSE(c.variable[0].type);
    // Zero is a value like any other and must not be mistaken for a missing one.
    EXPECT_EQ(c.variable[1].value->dump(), "0");
    EXPECT_EQ(c.variable[1].type, "secret");
    // The largest unsigned 64-bit integer has to come back digit for digit; passed through a
    // double it would be rounded.
    EXPECT_EQ(c.variable[2].value->dump(), R"({"a":[-1,2.5,18446744073709551615]})");
    EXPECT_TRUE(c.variable[2].disabled);
    // An explicit null reads the same as no value at all.
    EXPECT_FALSE(c.variable[3].value);

    ASSERT_EQ(c.item.size(), 3u);
    // An empty list and a null list must stay distinguishable: the first marks an empty folder,
    // the second leaves the list unset, and the conversion tells folders from requests by it.
    ASSERT_TRUE(c.item[0].item);
    EXPECT_TRUE(c.item[0].item->empty());
    EXPECT_FALSE(c.item[1].item);
    const auto& events = c.item[1].event;
    ASSERT_EQ(events.size(), 4u);
    // The script text keeps the form it was written in, one string or a list of lines; joining
    // lines is not the reader's work. An empty list is kept as a list, while null leaves exec
    // unset.
    EXPECT_EQ(std::get<std::string>(*events[0].script->exec), "one");
    EXPECT_EQ(std::get<std::vector<std::string>>(*events[1].script->exec),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(std::get<std::vector<std::string>>(*events[2].script->exec).empty());
    EXPECT_FALSE(events[3].script->exec);

    const PmItem& req = c.item[2];
    ASSERT_TRUE(req.protocol_profile_behavior);
    // A null strictSSL is accepted and does not switch anything on. The followRedirects member
    // beside it is not in the record and is read over.
    EXPECT_FALSE(req.protocol_profile_behavior->strict_ssl);
    const auto& full = std::get<PmRequestFull>(*req.request);
    // The method is kept in the case it was written in; the conversion makes it upper case.
    EXPECT_EQ(full.method, "post");
    const auto& url = std::get<PmUrlObject>(*full.url);
    EXPECT_EQ(url.raw, "https://a.test/?q=1");
    // Compares whole records: key, disabled flag and value, the value being the JSON string "1"
    // and not a number.
    EXPECT_EQ(url.query, (std::vector<PmQuery>{{"q", true, json::Value("1")}}));
    // Host and path are held as raw JSON, since both may be a string or a list. A part that was
    // not given stays unset.
    EXPECT_EQ(url.host->dump(), R"(["a"])");
    EXPECT_FALSE(url.path);
    ASSERT_EQ(full.header.size(), 2u);
    // Header values are kept as JSON, so the number 5 is not yet text, and a header without a key
    // gets the empty one.
    EXPECT_EQ(full.header[0].value->dump(), "5");
    EXPECT_EQ(full.header[1].key, "");
    const PmBody& body = *full.body;
    EXPECT_EQ(body.mode, "formdata");
    // A list of files stays one field here; the conversion later makes a field for each path.
    EXPECT_EQ(body.formdata.at(0).src->dump(), R"(["/a","/b"])");
    EXPECT_EQ(body.options->raw->language, "json");
}

}  // namespace
}  // namespace quorvane::interchange::postman
