// The prepared request, its body and multipart fields: compact text, and
// reading back from JSON text and from command arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run/prepared_request.h"
#include "core/run/tests/run_json_harness.h"
#include "core/text/base64.h"

namespace quorvane::run {
namespace {

using testing::at;
using testing::read_arg;
using testing::read_text;
using testing::write;

// The tail of the unknown-mode refusal. It lists the modes in a fixed order, so a new mode changes
// this text and each refusal built on it.
constexpr std::string_view kOneOfModes = "expected one of `none`, `bytes`, `form`, `multipart`";

using testing::base64_fault;

// X-A stands twice so that the round trip would show a reader or writer that merged repeated names
// or changed their order. The body is three bytes, which make exactly four Base64 characters
// without padding.
PreparedRequest sample_request() {
    return {"POST",
            "https://api.example.test/items?q=1",
            {{"Accept", "*/*"}, {"X-A", "1"}, {"X-A", "2"}},
            BytesBody{"abc", "text/plain"}};
}

// Must be kept in step with sample_request(): abc appears as YWJj, headers as pairs in their given
// order, and the body as its mode beside its value.
constexpr std::string_view kSampleRequestText =
    R"({"method":"POST","url":"https://api.example.test/items?q=1",)"
    R"("headers":[["Accept","*/*"],["X-A","1"],["X-A","2"]],)"
    R"("body":{"mode":"bytes","value":{"content":"YWJj","contentType":"text/plain"}}})";

TEST(PreparedRequestJson, WritesCompactInFieldOrderAndReadsBackOnBothPaths) {
    EXPECT_EQ(write(sample_request()), kSampleRequestText);
    auto from_text = read_text<PreparedRequest>(kSampleRequestText);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_EQ(*from_text, sample_request());
    auto from_arg = read_arg<PreparedRequest>(kSampleRequestText);
    ASSERT_TRUE(from_arg.ok()) << from_arg.error();
    EXPECT_EQ(*from_arg, sample_request());
}

TEST(PreparedRequestJson, EscapesOnlyWhatJsonRequires) {
    PreparedRequest request{"\"\\\b\t\n\f\r\x01\x1f\x7f/é", "", {}, NoneBody{}};
    std::string expected =
        "{\"method\":\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/é\",\"url\":\"\",\"headers\":[],"
        "\"body\":{\"mode\":\"none\"}}";
    EXPECT_EQ(write(request), expected);
    auto back = read_text<PreparedRequest>(expected);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, request);
}

// One body with a JSON text for it. GoldenTextsRoundTrip compares the text in both directions,
// while ReadsOtherAcceptedShapes only reads it, so its texts need not be what write() gives.
struct BodyGolden {
    PreparedBody body;
    std::string_view text;
};

TEST(PreparedBodyJson, GoldenTextsRoundTrip) {
    // The contents take Base64 through its paddings: "a" gives YQ== and "abc" gives YWJj. The
    // bytes fb ff 00 split into the six-bit groups 62, 63, 60 and 0, hence +/8A, which pins the
    // alphabet with plus and slash. Their length 3 is passed because a string built from the bare
    // literal would stop at the zero byte. NoneBody is written without a value member, but an
    // empty form keeps its empty list.
    const BodyGolden cases[] = {
        {NoneBody{}, R"({"mode":"none"})"},
        {BytesBody{"", std::nullopt}, R"({"mode":"bytes","value":{"content":"","contentType":null}})"},
        {BytesBody{"a", std::nullopt}, R"({"mode":"bytes","value":{"content":"YQ==","contentType":null}})"},
        {BytesBody{"abc", "text/plain"},
         R"({"mode":"bytes","value":{"content":"YWJj","contentType":"text/plain"}})"},
        {BytesBody{std::string("\xfb\xff\x00", 3), "application/octet-stream"},
         R"({"mode":"bytes","value":{"content":"+/8A","contentType":"application/octet-stream"}})"},
        {FormBody{}, R"({"mode":"form","value":[]})"},
        {FormBody{{{"a", "1"}, {"a", "2"}}}, R"({"mode":"form","value":[["a","1"],["a","2"]]})"},
        {MultipartBody{{MultipartText{"k", "v"}, MultipartFile{"f", "/tmp/a b.txt"}}},
         R"({"mode":"multipart","value":[["k","v"],{"key":"f","src":"/tmp/a b.txt"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(write(c.body), c.text);
        auto from_text = read_text<PreparedBody>(c.text);
        ASSERT_TRUE(from_text.ok()) << from_text.error();
        EXPECT_EQ(*from_text, c.body);
        auto from_arg = read_arg<PreparedBody>(c.text);
        ASSERT_TRUE(from_arg.ok()) << from_arg.error();
        EXPECT_EQ(*from_arg, c.body);
        // The third way of reading must give the same body as the two above, so a change to one
        // reader has to be matched in the others.
        auto from_held = testing::read_held<PreparedBody>(c.text);
        ASSERT_TRUE(from_held.ok()) << from_held.error();
        EXPECT_EQ(*from_held, c.body);
    }
}

// Accepted spellings other than the written one; both paths agree.
TEST(PreparedBodyJson, ReadsOtherAcceptedShapes) {
    // Mode none accepts a null value or no value at all, and members may come in either order.
    // Unknown members such as x and y are skipped whole, so the value inside y is not taken for
    // the body's own. A mode may also be an object with one key holding null, and the body an
    // array of mode and value. A missing contentType reads as null.
    const BodyGolden cases[] = {
        {NoneBody{}, R"({"mode":"none","value":null})"},
        {NoneBody{}, R"({"value":null,"mode":"none"})"},
        {NoneBody{}, R"({"x":[[{}]],"mode":"none","y":{"value":1}})"},
        {NoneBody{}, R"(["none",null])"},
        {FormBody{}, R"({"mode":{"form":null},"value":[]})"},
        {FormBody{{{"a", "1"}}}, R"({"value":[["a","1"]],"mode":"form"})"},
        {BytesBody{"abc", std::nullopt}, R"({"value":{"content":"YWJj","contentType":null},"mode":"bytes"})"},
        {BytesBody{"abc", std::nullopt}, R"({"mode":"bytes","value":{"content":"YWJj"}})"},
        {BytesBody{"abc", "t"}, R"({"mode":"bytes","value":{"z":[1],"contentType":"t","content":"YWJj"}})"},
        {BytesBody{"", std::nullopt}, R"(["bytes",{"content":""}])"},
        {MultipartBody{{MultipartFile{"f", "p"}}}, R"(["multipart",[{"src":"p","extra":[],"key":"f"}]])"},
        {MultipartBody{{MultipartText{"k", "v"}}}, R"({"value":[["k","v"]],"mode":{"multipart":null}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto from_text = read_text<PreparedBody>(c.text);
        ASSERT_TRUE(from_text.ok()) << from_text.error();
        EXPECT_EQ(*from_text, c.body);
        auto from_arg = read_arg<PreparedBody>(c.text);
        ASSERT_TRUE(from_arg.ok()) << from_arg.error();
        EXPECT_EQ(*from_arg, c.body);
    }
}

// An input with the error expected from each reader. The two are kept apart because text errors
// carry a position and because the readers may word one fault differently: a third array element
// is trailing characters in text but a length error in an argument.
struct Refusal {
    std::string_view input;
    std::string text_error;  // with its position
    std::string arg_error;
};

TEST(PreparedBodyJson, RefusalsOnBothPaths) {
    // Shared by the three unknown-mode cases below, whose text errors differ in position alone.
    const std::string one_of = std::string("unknown variant `json`, ") + std::string(kOneOfModes);
    // Positions count the characters read so far. A wrong scalar is reported after it: in
    // {"mode":"none","value":5} the 5 is character 24. A list or object of the wrong kind is
    // reported before its bracket: {"mode":"bytes","value": is 24 characters, and the bracket
    // after it is not counted. A missing field is noticed at the closing brace, so
    // {"mode":"bytes"} gives 16. An unknown mode is reported at its closing quote, 14 for
    // {"mode":"json"}.
    const Refusal cases[] = {
        {R"({})", at("missing field `mode`", 2), "missing field `mode`"},
        {R"({"value":null})", at("missing field `mode`", 14), "missing field `mode`"},
        {R"({"mode":"bytes"})", at("missing field `value`", 16), "missing field `value`"},
        {R"({"mode":"form","x":1})", at("missing field `value`", 21), "missing field `value`"},
        {R"({"mode":"json"})", at(one_of, 14), one_of},
        {R"({"mode":{"json":null}})", at(one_of, 15), one_of},
        {R"({"mode":"none","value":5})",
         at("invalid type: integer `5`, expected unit variant PreparedBody::None", 24),
         "invalid type: integer `5`, expected unit variant PreparedBody::None"},
        {R"({"mode":{"form":1},"value":[]})", at("invalid type: integer `1`, expected unit", 17),
         "invalid type: integer `1`, expected unit"},
        {R"({"mode":{},"value":[]})", at("expected value", 10),
         "invalid value: map, expected map with a single key"},
        {R"({"mode":{"form":null,"none":null},"value":[]})", at("expected value", 20),
         "invalid value: map, expected map with a single key"},
        {R"({"mode":5})", at("expected value", 9), "invalid type: integer `5`, expected string or map"},
        {R"({"mode":"bytes","value":[]})",
         at("invalid type: sequence, expected struct variant PreparedBody::Bytes", 24),
         "invalid type: sequence, expected struct variant PreparedBody::Bytes"},
        {R"({"mode":"bytes","value":{"contentType":"x"}})", at("missing field `content`", 43),
         "missing field `content`"},
        {R"({"mode":"bytes","value":{"content":"YQ"}})", at(base64_fault("YQ"), 39), base64_fault("YQ")},
        {R"({"mode":"bytes","value":{"content":"YQ=!"}})", at(base64_fault("YQ=!"), 41),
         base64_fault("YQ=!")},
        {R"({"mode":"bytes","value":{"content":5}})", at("invalid type: integer `5`, expected a string", 36),
         "invalid type: integer `5`, expected a string"},
        {R"({"mode":"bytes","value":{"content":"","contentType":5}})",
         at("invalid type: integer `5`, expected a string", 53),
         "invalid type: integer `5`, expected a string"},
        {R"({"mode":"form","value":5})", at("invalid type: integer `5`, expected a sequence", 24),
         "invalid type: integer `5`, expected a sequence"},
        {R"({"mode":"multipart","value":{}})", at("invalid type: map, expected a sequence", 28),
         "invalid type: map, expected a sequence"},
        {R"(["none"])", at("invalid length 1, expected adjacently tagged enum PreparedBody", 8),
         "invalid length 1, expected adjacently tagged enum PreparedBody"},
        {R"([])", at("invalid length 0, expected adjacently tagged enum PreparedBody", 2),
         "invalid length 0, expected adjacently tagged enum PreparedBody"},
        {R"(["none",null,1])", at("trailing characters", 14),
         "invalid length 3, expected fewer elements in array"},
        {R"(["bytes",[]])", at("invalid type: sequence, expected struct variant PreparedBody::Bytes", 9),
         "invalid type: sequence, expected struct variant PreparedBody::Bytes"},
        {R"([{"none":null},null])", at("invalid type: map, expected variant identifier", 1),
         "invalid type: map, expected variant identifier"},
        {R"(["json",null])", at(one_of, 7), one_of},
        {R"(5)", at("invalid type: integer `5`, expected adjacently tagged enum PreparedBody", 1),
         "invalid type: integer `5`, expected adjacently tagged enum PreparedBody"},
        {R"(null)", at("invalid type: null, expected adjacently tagged enum PreparedBody", 4),
         "invalid type: null, expected adjacently tagged enum PreparedBody"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto from_text = read_text<PreparedBody>(c.input);
        // Stops the test if the input was accepted, because the next line asks the result for an
        // error.
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.text_error);
        auto from_arg = read_arg<PreparedBody>(c.input);
        ASSERT_FALSE(from_arg.ok());
        EXPECT_EQ(from_arg.error(), c.arg_error);
    }
}

// Repeated keys exist only in text: a command argument keeps the later value.
TEST(PreparedBodyJson, RepeatedKeysFailInTextOnly) {
    // The second key is refused as soon as it is read, before its value: in
    // {"mode":"form","mode":"none"} it ends at character 21. In the fourth case the first value,
    // 1, is already wrong for mode none, so the type fault at 24 comes before the repeated key is
    // reached.
    const Refusal cases[] = {
        {R"({"mode":"form","mode":"none"})", at("duplicate field `mode`", 21), ""},
        {R"({"value":null,"value":null,"mode":"none"})", at("duplicate field `value`", 21), ""},
        {R"({"mode":"form","value":[],"mode":"form"})", at("duplicate field `mode`", 32), ""},
        {R"({"mode":"none","value":1,"value":null})",
         at("invalid type: integer `1`, expected unit variant PreparedBody::None", 24), ""},
        {R"({"mode":"bytes","value":{"content":"","content":""}})", at("duplicate field `content`", 47), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto from_text = read_text<PreparedBody>(c.input);
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.text_error);
        // In the fourth case the later null replaces the 1, and mode none accepts null, so even
        // that input reads as an argument.
        EXPECT_TRUE(read_arg<PreparedBody>(c.input).ok());
    }
}

// A value met before its mode is held, then read for the mode; its faults
// surface once the object has closed.
TEST(PreparedBodyJson, HeldValueFaultsCarryThePositionAfterTheObject) {
    // Each position is the length of the input: {"value":[],"mode":"bytes"} has 27 characters. The
    // repeated content key still fails here, so a held value must keep both entries instead of
    // merging them. A pair with three elements gets a length message, where text read directly
    // reports trailing characters at the extra element.
    const Refusal cases[] = {
        {R"({"value":[],"mode":"bytes"})",
         at("invalid type: sequence, expected struct variant PreparedBody::Bytes", 27), ""},
        {R"({"value":{"contentType":null},"mode":"bytes"})", at("missing field `content`", 45), ""},
        {R"({"value":{},"mode":"none"})",
         at("invalid type: map, expected unit variant PreparedBody::None", 26), ""},
        {R"({"value":[["a"]],"mode":"form"})", at("invalid length 1, expected a tuple of size 2", 31), ""},
        {R"({"value":[["a","b","c"]],"mode":"form"})",
         at("invalid length 3, expected 2 elements in sequence", 39), ""},
        {R"({"value":{"content":"","content":""},"mode":"bytes"})", at("duplicate field `content`", 52), ""},
        {R"({"value":["x"],"mode":"multipart"})",
         at("data did not match any variant of untagged enum MultipartField", 34), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto from_text = read_text<PreparedBody>(c.input);
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.text_error);
    }
}

TEST(MultipartFieldJson, UntaggedElementsReadTextThenFile) {
    const std::string no_match = "data did not match any variant of untagged enum MultipartField";
    // An element that is neither a pair of strings nor an object with string key and src gives one
    // general message, whatever was wrong inside it. The position also counts what follows the
    // element: ["a"] ends at character 34 and the list's closing bracket makes it 35, while
    // ["a","b","c"] ends at 42 and the comma and blank after it make it 44.
    const Refusal cases[] = {
        {R"({"mode":"multipart","value":[["k","v"],{"key":"f","src":"/p"},"s"]})", at(no_match, 66),
         no_match},
        {R"({"mode":"multipart","value":[["a"]]})", at(no_match, 35), no_match},
        {R"({"mode":"multipart","value":[["a","b","c"], ["d","e"]]})", at(no_match, 44), no_match},
        {R"({"mode":"multipart","value":[{"key":"k"}]})", at(no_match, 41), no_match},
        {R"({"mode":"multipart","value":[{"key":"k","src":5}]})", at(no_match, 49), no_match},
        {R"({"mode":"multipart","value":[["a",1]]})", at(no_match, 37), no_match},
        {R"({"mode":"multipart","value":[null]})", at(no_match, 34), no_match},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto from_text = read_text<PreparedBody>(c.input);
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.text_error);
        auto from_arg = read_arg<PreparedBody>(c.input);
        ASSERT_FALSE(from_arg.ok());
        EXPECT_EQ(from_arg.error(), c.arg_error);
    }
    // The first case above without its last element, which shows that the bare string "s" was what
    // it was refused for.
    auto two = read_arg<PreparedBody>(R"({"mode":"multipart","value":[["k","v"],{"key":"f","src":"/p"}]})");
    ASSERT_TRUE(two.ok()) << two.error();
    EXPECT_EQ(*two, PreparedBody(MultipartBody{{MultipartText{"k", "v"}, MultipartFile{"f", "/p"}}}));
}

// Skipped members do not count against the nesting budget; a held multipart
// element does.
TEST(MultipartFieldJson, NestingBudgetAppliesToHeldElementsOnly) {
    // Builds a request whose multipart list holds one element of element_depth nested lists, or no
    // element for 0. With no extra member, the text before that element is 75 characters: 39 up to
    // the body key, 7 for the key with its colon, and 29 for the body up to the list's opening
    // bracket. extra_member must bring its own trailing comma.
    auto request_with = [](std::string extra_member, int element_depth) {
        std::string text = R"({"method":"GET","url":"u","headers":[],)" + extra_member +
                           R"("body":{"mode":"multipart","value":[)";
        text += std::string(element_depth, '[') + std::string(element_depth, ']');
        return text + "]}}";
    };
    // Request, body and list take three levels: 124 more reach the limit of 127.
    auto deepest = read_text<PreparedRequest>(request_with("", 124));
    ASSERT_FALSE(deepest.ok());
    // This depth is allowed, so the element is read whole and only then refused as no match: 124
    // opening and 124 closing brackets, and one more for the end of the list.
    EXPECT_EQ(deepest.error(),
              at("data did not match any variant of untagged enum MultipartField", 75 + 124 * 2 + 1));
    auto too_deep = read_text<PreparedRequest>(request_with("", 125));
    ASSERT_FALSE(too_deep.ok());
    // One level more, 3 + 125 = 128, is refused at the opening bracket that passes the limit,
    // before the element is matched against anything.
    EXPECT_EQ(too_deep.error(), at("recursion limit exceeded", 75 + 125));

    // With the request's own level these 127 brackets would make 128 and fail if skipped members
    // were counted. The multipart list stays empty so that no held element adds to the depth.
    std::string skipped = R"("x":)" + std::string(127, '[') + std::string(127, ']') + ",";
    auto with_skipped = read_text<PreparedRequest>(request_with(skipped, 0));
    ASSERT_TRUE(with_skipped.ok()) << with_skipped.error();
    std::string very_deep = R"("x":)" + std::string(2000, '[') + std::string(2000, ']') + ",";
    auto with_very_deep = read_text<PreparedRequest>(R"({"method":"GET","url":"u","headers":[],)" +
                                                     very_deep + R"("body":{"mode":"none"}})");
    ASSERT_TRUE(with_very_deep.ok()) << with_very_deep.error();
}

TEST(PreparedRequestJson, RecordRules) {
    // Of several missing fields the first in declared order is named, so a lone body still gives
    // method. A wrong value is reported when it is met, before missing fields are looked for, as
    // {"method":1} shows. In array form too few elements are noticed at the closing bracket, 14
    // for ["GET","u",[]], and a fifth element at its first character, 31. Header pairs follow the
    // same rule one level down.
    const Refusal cases[] = {
        {R"({"method":"GET","url":"u","headers":[]})", at("missing field `body`", 39),
         "missing field `body`"},
        {R"({})", at("missing field `method`", 2), "missing field `method`"},
        {R"({"body":{"mode":"none"}})", at("missing field `method`", 24), "missing field `method`"},
        {R"(["GET","u",[]])", at("invalid length 3, expected struct PreparedRequest with 4 elements", 14),
         "invalid length 3, expected struct PreparedRequest with 4 elements"},
        {R"(["GET","u",[],{"mode":"none"},1])", at("trailing characters", 31),
         "invalid length 5, expected fewer elements in array"},
        {R"({"method":1})", at("invalid type: integer `1`, expected a string", 11),
         "invalid type: integer `1`, expected a string"},
        {R"({"method":"GET","url":"u","headers":[],"body":null})",
         at("invalid type: null, expected adjacently tagged enum PreparedBody", 50),
         "invalid type: null, expected adjacently tagged enum PreparedBody"},
        {R"({"headers":[["a"]]})", at("invalid length 1, expected a tuple of size 2", 17),
         "invalid length 1, expected a tuple of size 2"},
        {R"({"headers":[["a","b","c"]]})", at("trailing characters", 22),
         "invalid length 3, expected fewer elements in array"},
        {R"({"headers":[{"a":"b"}]})", at("invalid type: map, expected a tuple of size 2", 12),
         "invalid type: map, expected a tuple of size 2"},
        {R"({"headers":[["a",1]]})", at("invalid type: integer `1`, expected a string", 18),
         "invalid type: integer `1`, expected a string"},
        {R"({"headers":{}})", at("invalid type: map, expected a sequence", 11),
         "invalid type: map, expected a sequence"},
        {R"("GET")", at("invalid type: string \"GET\", expected struct PreparedRequest", 5),
         "invalid type: string \"GET\", expected struct PreparedRequest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto from_text = read_text<PreparedRequest>(c.input);
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.text_error);
        auto from_arg = read_arg<PreparedRequest>(c.input);
        ASSERT_FALSE(from_arg.ok());
        EXPECT_EQ(from_arg.error(), c.arg_error);
    }
}

TEST(PreparedRequestJson, ExtraAndRepeatedKeys) {
    constexpr std::string_view extra =
        R"({"timeMs":[{"a":1}],"method":"GET","url":"u","headers":[],"body":{"mode":"none"}})";
    // timeMs is not a field of the request, so its value is skipped, nested list and object
    // included.
    auto read = read_text<PreparedRequest>(extra);
    ASSERT_TRUE(read.ok()) << read.error();
    // The extra parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ(*read, (PreparedRequest{"GET", "u", {}, NoneBody{}}));

    constexpr std::string_view twice =
        R"({"method":"GET","url":"a","url":"b","headers":[],"body":{"mode":"none"}})";
    auto from_text = read_text<PreparedRequest>(twice);
    ASSERT_FALSE(from_text.ok());
    // Character 31 is the closing quote of the second url key; its value has not been read yet.
    EXPECT_EQ(from_text.error(), at("duplicate field `url`", 31));
    auto from_arg = read_arg<PreparedRequest>(twice);
    ASSERT_TRUE(from_arg.ok()) << from_arg.error();
    EXPECT_EQ(from_arg->url, "b");
}

}  // namespace
}  // namespace quorvane::run
