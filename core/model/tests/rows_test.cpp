// Key-value rows and scripts.

#include <gtest/gtest.h>

#include "core/model/key_value.h"
#include "core/model/scripts.h"
#include "core/model/tests/kinds.h"

namespace quorvane::model {
namespace {

using testing::Kind;

// Only key is required, and it may be empty. The array form takes one to six elements in member
// order and fills the rest with defaults. Other members may be absent, but an explicit null is an
// error.
TEST(KeyValue, ReadsAcrossKinds) {
    // The kinds differ most on type. Where a value tree describes what it found, such as the
    // integer 1, the text parser only says "expected value". A surplus seventh element is likewise
    // "trailing characters" in text, but a wrong length once the array is held in memory.
    testing::run_table<KeyValue>({
        {"{\"key\":\"Accept\"}", "ok"},
        {"{\"key\":\"\"}", "ok"},
        {"{\"value\":\"v\"}", "missing field `key`"},
        {"{}", "missing field `key`"},
        {"{\"key\":\"Accept\",\"enabled\":\"false\"}", "invalid type: string \"false\", expected a boolean"},
        {"{\"key\":\"Accept\",\"value\":null}", "invalid type: null, expected a string"},
        {"\"Accept\"", "invalid type: string \"Accept\", expected struct KeyValue"},
        {"[\"Accept\"]", "ok"},
        {"[\"Accept\",\"application/json\",false]", "ok"},
        {"[]", "invalid length 0, expected struct KeyValue with 6 elements"},
        {"[\"k\",\"v\",true,\"d\",\"text\",\"s\",1]",
         "invalid length 7, expected fewer elements in array",
         {{Kind::text, "trailing characters"},
          {Kind::buffered, "invalid length 7, expected 6 elements in sequence"},
          {Kind::imported, "invalid length 7, expected 6 elements in sequence"}}},
        {"{\"key\":\"k\",\"type\":\"File\"}", "unknown variant `File`, expected `text` or `file`"},
        {"{\"key\":\"k\",\"type\":\"image\"}", "unknown variant `image`, expected `text` or `file`"},
        {"{\"key\":\"k\",\"type\":{\"file\":null}}", "ok"},
        // An empty object stands for null only inside a buffered value (a row of a stored project).
        {"{\"key\":\"k\",\"type\":{\"file\":{}}}",
         "invalid type: map, expected unit",
         {{Kind::buffered, "ok"}, {Kind::imported, "ok"}}},
        {"{\"key\":\"k\",\"type\":1}",
         "invalid type: integer `1`, expected string or map",
         {{Kind::text, "expected value"}}},
        {"{\"key\":\"k\",\"type\":null}",
         "invalid type: null, expected string or map",
         {{Kind::text, "expected value"}}},
        {"{\"key\":\"k\",\"type\":\"binary\"}", "unknown variant `binary`, expected `text` or `file`"},
        {"{\"key\":\"k\",\"type\":{\"file\":1}}", "invalid type: integer `1`, expected unit"},
        {"{\"key\":\"k\",\"type\":{}}",
         "invalid value: map, expected map with a single key",
         {{Kind::text, "expected value"}}},
        {"{\"key\":\"k\",\"type\":{\"file\":null,\"text\":null}}",
         "invalid value: map, expected map with a single key",
         {{Kind::text, "expected value"}}},
        {"{\"key\":\"k\",\"enabled\":null}", "invalid type: null, expected a boolean"},
        {"[\"k\",\"v\"]", "ok"},
        // Of a faulty value and a faulty enabled, the first in the source's order.
        {"{\"value\":null,\"enabled\":\"x\",\"key\":\"k\"}",
         "invalid type: string \"x\", expected a boolean",
         {{Kind::text, "invalid type: null, expected a string"},
          {Kind::buffered, "invalid type: null, expected a string"}}},
        {"{\"key\":\"k\",\"key\":\"j\"}",
         "duplicate field `key`",
         {{Kind::value, "ok"}, {Kind::argument, "ok"}, {Kind::imported, "ok"}}},
    });
}

// The four plain members are written even when they hold defaults. The type is left out when it is
// text, and src when it is empty.
TEST(KeyValue, WrittenFormLeavesOutDefaultTypeAndEmptySrc) {
    struct Row {
        std::string input, written;
    };
    // The two omissions are independent: a file without src still writes its type, and a text row
    // with a src writes src alone. The last row shows exact key matching: "Type" and "SRC" are
    // dropped on reading, so neither reaches the output.
    const Row rows[] = {
        {"{\"key\":\"Accept\"}", "{\"key\":\"Accept\",\"value\":\"\",\"enabled\":true,\"description\":\"\"}"},
        {"{\"key\":\"f\",\"type\":\"file\",\"src\":\"/a\"}",
         "{\"key\":\"f\",\"value\":\"\",\"enabled\":true,\"description\":\"\",\"type\":\"file\",\"src\":\"/"
         "a\"}"},
        {"{\"key\":\"f\",\"type\":\"file\"}",
         "{\"key\":\"f\",\"value\":\"\",\"enabled\":true,\"description\":\"\",\"type\":\"file\"}"},
        {"{\"key\":\"t\",\"src\":\"/a\"}",
         "{\"key\":\"t\",\"value\":\"\",\"enabled\":true,\"description\":\"\",\"src\":\"/a\"}"},
        {"[\"Accept\",\"application/json\",false]",
         "{\"key\":\"Accept\",\"value\":\"application/json\",\"enabled\":false,\"description\":\"\"}"},
        {"{\"key\":\"k\",\"Type\":\"file\",\"SRC\":\"x\"}",
         "{\"key\":\"k\",\"value\":\"\",\"enabled\":true,\"description\":\"\"}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        KeyValue row;
        // ASSERT ends the whole test at the first input that cannot be read, since comparing the
        // output of a half-read row would only mislead.
        ASSERT_EQ(testing::read_as<KeyValue>(Kind::buffered, r.input, &row), "ok");
        std::string out;
        serialize_key_value_compact(row, out);
        EXPECT_EQ(out, r.written);
    }
}

// A list may mix rows in object and array form. Headers and form fields can repeat a name, so rows
// are kept as a sequence and not merged by key.
TEST(KeyValue, ListsKeepRepeatedKeysInOrder) {
    std::vector<KeyValue> rows;
    ASSERT_EQ(testing::read_as<std::vector<KeyValue>>(
                  Kind::value, "[{\"key\":\"a\",\"value\":\"1\"},[\"a\",\"2\"]]", &rows),
              "ok");
    // Fatal on purpose: rows[1] below would be out of bounds if the two rows had been merged.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value, "2");
    // Null does not mean an empty list. No target is passed, as only the message matters here.
    EXPECT_EQ(testing::read_as<std::vector<KeyValue>>(Kind::value, "null"),
              "invalid type: null, expected a sequence");
}

// Both members are optional, so {} and [] are valid and mean two empty scripts, whereas a KeyValue
// needs its key. Null is still refused.
TEST(Scripts, ReadsAcrossKinds) {
    // Three elements are one too many for this struct, and the wording again depends on the
    // source. The unknown key "other" is skipped, but a repeated "test" is an error wherever both
    // entries are still visible.
    testing::run_table<Scripts>({
        {"{}", "ok"},
        {"[]", "ok"},
        {"[\"pre\"]", "ok"},
        {"{\"test\":\"t\",\"other\":1}", "ok"},
        {"{\"test\":null}", "invalid type: null, expected a string"},
        {"null", "invalid type: null, expected struct Scripts"},
        {"[\"a\",\"b\",\"c\"]",
         "invalid length 3, expected fewer elements in array",
         {{Kind::text, "trailing characters"},
          {Kind::buffered, "invalid length 3, expected 2 elements in sequence"},
          {Kind::imported, "invalid length 3, expected 2 elements in sequence"}}},
        {"{\"test\":\"a\",\"test\":\"b\"}",
         "duplicate field `test`",
         {{Kind::value, "ok"}, {Kind::argument, "ok"}, {Kind::imported, "ok"}}},
    });
    // The doubled backslash puts the JSON escape \n into the text, and reading turns it into a
    // real newline. Leading and trailing spaces must survive, as script text is not trimmed. The
    // single element fills pre_request and leaves test empty.
    Scripts s;
    ASSERT_EQ(testing::read_as<Scripts>(Kind::text, "[\" pre\\n \"]", &s), "ok");
    EXPECT_EQ(s.pre_request, " pre\n ");
    EXPECT_EQ(json::to_compact(s), "{\"preRequest\":\" pre\\n \",\"test\":\"\"}");
    // Unlike type and src in a row, empty scripts are written out and not omitted.
    EXPECT_EQ(json::to_compact(Scripts{}), "{\"preRequest\":\"\",\"test\":\"\"}");
}

}  // namespace
}  // namespace quorvane::model
