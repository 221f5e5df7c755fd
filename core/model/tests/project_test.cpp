/*
 * Checks how a Project is read from JSON and written back, as a plain value and through the entry
 * points for stored documents and command arguments. The opening table feeds the same texts to
 * several kinds of source, because a text parser, a buffered value and a value tree can meet the
 * faults of one input in different orders. The later tests pin the exact error texts, the
 * positions reported for stored documents and the nesting limit, which the writer must respect so
 * that what it stores can be read again. The cases share kId, a JSON string that already carries
 * its quotes.
 */
#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/tests/kinds.h"

namespace quorvane::model {
namespace {

using testing::Case;
using testing::kId;
using testing::Kind;

// Adds only the braces: members bring their own quotes and commas. Building the text by hand lets
// a case repeat a key or leave one out.
std::string obj(const std::string& members) {
    return "{" + members + "}";
}

// The rows fix these rules: id and name must be present, though name may be empty; the other
// members may be absent but not null; keys match by exact case, so "Name" does not count as name;
// unknown members are skipped whatever they hold. The array form is positional and needs at least
// the first two elements.
TEST(Project, ReadsAcrossKinds) {
    const std::string id = "\"id\":" + kId;
    // One element more than the seven of Project: id, name, description, variables, auth, scripts
    // and items, then a surplus 1. The first seven are valid, so only the length can fail.
    std::string eight = "[" + kId + ",\"P\",\"\",[],{\"type\":\"inherit\"},{},[],1]";
    // Each row gives a text, the result expected of every kind, and then the kinds that differ. A
    // repeated id shows why they must: text and buffered sources still see both entries and reject
    // the second, while a value tree holds one entry per key and so reads without error.
    testing::run_table<Project>({
        {obj("\"name\":\"P\",\"id\":\"{00000000-0000-0000-0000-0000000000AB}\""), "ok"},
        {"[" + kId + ",\"P\"]", "ok"},
        {"[" + kId + "]", "invalid length 1, expected struct Project with 7 elements"},
        {"[]", "invalid length 0, expected struct Project with 7 elements"},
        {"{}", "missing field `id`"},
        {obj("\"name\":\"P\""), "missing field `id`"},
        {obj(id), "missing field `name`"},
        {obj(id + ",\"Name\":\"P\""), "missing field `name`"},
        {obj(id + ",\"name\":\"\",\"format\":\"quorvane.project.v1\",\"environments\":[1]"), "ok"},
        {obj(id + ",\"name\":\"P\",\"description\":null"), "invalid type: null, expected a string"},
        {obj(id + ",\"name\":\"P\",\"items\":null"), "invalid type: null, expected a sequence"},
        {obj(id + ",\"name\":\"P\",\"auth\":null"),
         "invalid type: null, expected internally tagged enum Auth"},
        {obj(id + ",\"name\":\"P\",\"scripts\":null"), "invalid type: null, expected struct Scripts"},
        {"\"P\"", "invalid type: string \"P\", expected struct Project"},
        {obj(id + ",\"id\":" + kId + ",\"name\":\"P\""),
         "duplicate field `id`",
         {{Kind::value, "ok"}, {Kind::argument, "ok"}, {Kind::imported, "ok"}}},
        {eight,
         "invalid length 8, expected fewer elements in array",
         {{Kind::text, "trailing characters"},
          {Kind::buffered, "invalid length 8, expected 7 elements in sequence"},
          {Kind::imported, "invalid length 8, expected 7 elements in sequence"}}},
        // The project's own auth reads its tag from the source: a position only in a buffered value.
        {obj(id + ",\"name\":\"P\",\"auth\":{\"type\":1}"),
         "invalid type: integer `1`, expected variant identifier",
         {{Kind::buffered, "ok"}, {Kind::imported, "ok"}}},
        // Of two faults, the first in text order, or in key order for a value tree.
        {obj(id + ",\"name\":\"P\",\"variables\":5,\"auth\":5"),
         "invalid type: integer `5`, expected internally tagged enum Auth",
         {{Kind::text, "invalid type: integer `5`, expected a sequence"},
          {Kind::buffered, "invalid type: integer `5`, expected a sequence"}}},
        {obj("\"variables\":5"), "invalid type: integer `5`, expected a sequence"},
        {obj("\"id\":\"nope\",\"name\":\"P\""), "UUID parsing failed: invalid character: found `n` at 1"},
    });
}

TEST(Project, MinimalProjectWritesEveryMember) {
    Project p;
    // The id is given in braces and upper case, yet it is written below without braces and in
    // lower case, so a read followed by a write normalizes it.
    ASSERT_EQ(testing::read_as<Project>(
                  Kind::text, obj("\"name\":\"P\",\"id\":\"{00000000-0000-0000-0000-0000000000AB}\""), &p),
              "ok");
    std::string out;
    // Defaults are written out in full, so a stored project has all seven members even when only
    // two were read.
    serialize_project_compact(p, out);
    EXPECT_EQ(
        out,
        "{\"id\":\"00000000-0000-0000-0000-0000000000ab\",\"name\":\"P\",\"description\":\"\",\"variables\":["
        "],"
        "\"auth\":{\"type\":\"inherit\"},\"scripts\":{\"preRequest\":\"\",\"test\":\"\"},\"items\":[]}");
    // The two-element array must fill the remaining members with the same defaults as the object
    // form, or the comparison with p fails.
    Project from_array;
    ASSERT_EQ(testing::read_as<Project>(Kind::value, "[" + kId + ",\"P\"]", &from_array), "ok");
    EXPECT_EQ(from_array, p);
}

TEST(Project, CommandArguments) {
    // value() is taken unchecked, so the argument text itself must be valid JSON; only the
    // decoding of the project is under test.
    auto args = [](std::string text) { return json::parse_value(text).value(); };
    auto one = decode_project_argument(args("{}"));
    ASSERT_FALSE(one.ok());
    EXPECT_EQ(one.error().text(),
              "invalid args `project` for command `save_project`: command save_project missing required key "
              "project");
    // The surplus element gets the value-tree wording here, prefixed with the argument and the
    // command it belongs to.
    auto eight = decode_project_argument(
        args("{\"project\":[" + kId + ",\"P\",\"\",[],{\"type\":\"inherit\"},{},[],1]}"));
    ASSERT_FALSE(eight.ok());
    EXPECT_EQ(eight.error().text(),
              "invalid args `project` for command `save_project`: invalid length 8, expected fewer elements "
              "in array");

    // An empty list is a valid argument, unlike a missing one, which is an error further down.
    auto none = decode_project_list_argument(args("{\"projects\":[]}"));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    // The first entry is valid in array form. The second lacks a name and the third is too short,
    // so the message about name shows that reading stops at the first bad entry.
    auto mixed = decode_project_list_argument(
        args("{\"projects\":[[" + kId + ",\"A\"],{\"id\":" + kId + "},[" + kId + "]]}"));
    ASSERT_FALSE(mixed.ok());
    EXPECT_EQ(mixed.error().text(),
              "invalid args `projects` for command `save_projects`: missing field `name`");
    // The singular key "project" does not stand in for "projects"; the list counts as missing.
    auto missing = decode_project_list_argument(args("{\"project\":[]}"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(),
              "invalid args `projects` for command `save_projects`: command save_projects missing required "
              "key projects");
    auto not_list = decode_project_list_argument(args("{\"projects\":{}}"));
    ASSERT_FALSE(not_list.ok());
    EXPECT_EQ(not_list.error().text(),
              "invalid args `projects` for command `save_projects`: invalid type: map, expected a sequence");
}

// Columns count from 1 and name the last character consumed. An empty text has consumed nothing
// and so reports column 0.
TEST(Project, StoredDocumentPositions) {
    struct Row {
        std::string text, expected;
    };
    // This text is 56 characters long: 6 for {"id":, 38 for the quoted id, 11 for the name member
    // and 1 for the brace. Anything directly after it is therefore reported at column 57, and the
    // x after a space at 58.
    const std::string p = obj("\"id\":" + kId + ",\"name\":\"P\"");
    // Whitespace around the document is accepted only if JSON knows it: newlines and spaces pass,
    // a form feed or a no-break space is trailing text. In the two folder rows the item ends at
    // column 82; the comma and space after it lead to 84, the closing bracket to 83.
    const Row rows[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "missing field `id` at line 1 column 2"},
        {"\n  " + p + "\n  ", "ok"},
        {p + " x", "trailing characters at line 1 column 58"},
        {p + p, "trailing characters at line 1 column 57"},
        {p + "\f", "trailing characters at line 1 column 57"},
        {p + "\xc2\xa0", "trailing characters at line 1 column 57"},
        {"{\"id\":" + kId + ",\n\"id\":" + kId + "}", "duplicate field `id` at line 2 column 4"},
        {"{\"id\":\"nope\",\"name\":\"P\"}",
         "UUID parsing failed: invalid character: found `n` at 1 at line 1 column 12"},
        // A variable is read from the text itself: placed at its own closing brace.
        {"{\"id\":" + kId + ",\"name\":\"P\",\"variables\":[{\"value\":\"b\"}]}",
         "missing field `key` at line 1 column 82"},
        // Members in ascending key order, as the sync engine stores a server copy.
        {"{\"auth\":{\"type\":\"noAuth\"},\"description\":\"d\",\"id\":" + kId +
             ",\"items\":[],\"name\":\"P\",\"scripts\":{\"test\":\"t\"},\"variables\":[]}",
         "ok"},
        // A failure inside an item is found in its buffered copy: it is placed
        // past the item and what the list examined after it.
        {"{\"id\":" + kId + ",\"name\":\"P\",\"items\":[{\"type\":\"folder\"}, {}]}",
         "missing field `id` at line 1 column 84"},
        {"{\"id\":" + kId + ",\"name\":\"P\",\"items\":[{\"type\":\"folder\"}]}",
         "missing field `id` at line 1 column 83"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto got = decode_project_doc(r.text);
        EXPECT_EQ(got.ok() ? "ok" : got.error().text(), r.expected);
    }
    // The outermost object is the first of 127 levels.
    auto nested = [&](int levels) {
        // The object itself is one level, so levels - 1 arrays go inside it: nested(127) holds 126
        // of them. They sit under the unknown key "x", which shows that skipped members count
        // towards the limit too.
        return "{\"id\":" + kId + ",\"name\":\"P\",\"x\":" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    EXPECT_TRUE(decode_project_doc(nested(127)).ok());
    auto deep = decode_project_doc(nested(128));
    ASSERT_FALSE(deep.ok());
    // Compares message, not text(), so the position is left out of the check.
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

// Folders nested `depth` deep, one request at the bottom.
Project nested_project(int depth) {
    Project p;
    p.name = "deep";
    // Points at the list to fill next. Each list gets its single element before the pointer moves
    // into that element, so no later push_back can reallocate a list it points into. Adding a
    // sibling after descending would break that.
    std::vector<Item>* level = &p.items;
    for (int i = 0; i < depth; ++i) {
        level->push_back(Item{Folder{}});
        level = &std::get<Folder>(level->back().variant).items;
    }
    level->push_back(Item{RequestItem{}});
    return p;
}

TEST(Project, DocumentsTooDeepToReadBackAreNotWritten) {
    // project 1, items 2, then 2 per folder, the request object and its lists.
    auto fits = encode_project_doc(nested_project(61));
    ASSERT_TRUE(fits.ok());
    auto back = decode_project_doc(*fits);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(*back, nested_project(61));
    auto too_deep = encode_project_doc(nested_project(62));
    ASSERT_FALSE(too_deep.ok());
    EXPECT_EQ(
        too_deep.error().message,
        "the project nests folders too deeply to be read back: 128 levels of JSON, at most 127 are read");
}

TEST(Project, PrettyWriterContinuesTheCallersObject) {
    // Depth 0 means no folders, just one request directly in items, which is why the output
    // checked below ends with a request's verifyTls.
    Project p = nested_project(0);
    std::string out;
    json::Writer w(out, json::Layout::pretty);
    w.begin_object();
    w.key("format");
    w.string("quorvane.project.v1");
    // Writes only the members, into the object the caller has opened. The caller keeps control of
    // the braces and can put its own keys before and after, at the same indentation.
    serialize_project_pretty(p, w);
    w.key("environments");
    w.begin_array();
    w.end_array();
    w.end_object();
    EXPECT_TRUE(out.starts_with(
        "{\n  \"format\": \"quorvane.project.v1\",\n  \"id\": \"00000000-0000-0000-0000-000000000000\",\n"))
        << out;
    EXPECT_NE(out.find("\n  \"variables\": [],\n  \"auth\": {\n    \"type\": \"inherit\"\n  },\n"),
              std::string::npos);
    EXPECT_TRUE(out.ends_with("\"verifyTls\": true\n    }\n  ],\n  \"environments\": []\n}")) << out;
    auto back = json::parse_value(out);
    ASSERT_TRUE(back.ok());
    // The caller's extra keys "format" and "environments" are skipped on reading, so the project
    // comes back equal.
    EXPECT_EQ(project_from_value(*back).value(), p);
}

}  // namespace
}  // namespace quorvane::model
