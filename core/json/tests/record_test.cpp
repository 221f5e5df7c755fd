// The record machinery on one small record, through every input kind.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "core/json/record.h"
#include "core/text/base64.h"

namespace quorvane {

namespace sample {

// The order of the enumerators is part of the JSON mapping: UnitEnum<Mode>::names lists the texts
// by position, so a reordering here has to be repeated there, or `slow` would be written under
// another enumerator's name.
enum class Mode { fast, slow, off };

// The initialisers double as the values of absent keys. `height` is declared defaulted in its
// Record, so {"kind":"box","width":3} reads as Box{3, 0}, while a missing `width` is a failure.
struct Box {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// An internally tagged union. The position of an alternative in `variant` ties it to a name in
// Tagged<Shape>::names: Dot is 0 and "dot", Box is 1 and "box". Swapping the alternatives changes
// the meaning of both names and positions.
struct Shape {
    struct Dot {
        friend bool operator==(const Dot&, const Dot&) = default;
    };
    // Dot comes first, so a default-constructed Shape holds a Dot. That is also what a Sample gets
    // when its `shape` key is absent.
    std::variant<Dot, Box> variant;
    friend bool operator==(const Shape&, const Shape&) = default;
};

// One member for each kind of field declaration: required id and name, optional note, and
// defaulted count, mode and shape. The initialisers are what a defaulted key yields when it is
// left out, so changing one changes the expectations about defaults and about the pretty layout.
struct Sample {
    text::Uuid id;
    std::string name;
    std::optional<std::string> note;
    // Not zero, so a default that was really applied can be told from a member that was merely
    // zeroed.
    std::uint16_t count = 7;
    Mode mode = Mode::fast;
    Shape shape;
    friend bool operator==(const Sample&, const Sample&) = default;
};

// Bytes as Base64 text, with a member after them.
struct Blob {
    // Holds the raw bytes in memory; Base64 exists only in the JSON text. A zero byte or a byte
    // above 127 is legal here.
    std::string bytes;
    std::string after;
    friend bool operator==(const Blob&, const Blob&) = default;
};

}  // namespace sample

template <>
struct json::Record<sample::Blob> {
    static constexpr std::string_view expecting = "struct Blob";
    // The codec is attached to `bytes` alone. `after` goes through the plain string path, and that
    // difference decides which of the two strings is handed over when an argument object is given
    // up.
    static constexpr auto fields = std::tuple{
        json::required("bytes", &sample::Blob::bytes).with<json::Base64>(),
        json::required("after", &sample::Blob::after),
    };
};

template <>
struct json::UnitEnum<sample::Mode> {
    // Indexed by enumerator value. The same order shows up in the failure text: "expected one of
    // `fast`, `slow`, `off`".
    static constexpr std::array<std::string_view, 3> names{"fast", "slow", "off"};
};

template <>
struct json::Record<sample::Box> {
    // Goes word for word into failures, as in "invalid length 0, expected struct variant
    // Shape::Box with 2 elements". The 2 counts all fields, the defaulted `height` included.
    static constexpr std::string_view expecting = "struct variant Shape::Box";
    static constexpr auto fields = std::tuple{
        json::required("width", &sample::Box::width),
        json::defaulted("height", &sample::Box::height),
    };
};

template <>
struct json::Tagged<sample::Shape> {
    // The key that selects the alternative. It sits in the same object as the alternative's own
    // fields and is written ahead of them: {"kind":"box","width":1,"height":2}.
    static constexpr std::string_view tag = "kind";
    static constexpr std::string_view expecting = "internally tagged enum Shape";
    // Has one entry for each alternative of Shape::variant, in the same order. A buffered value
    // may give the position in place of the name, so {"kind":1} selects "box" there.
    static constexpr std::array<std::string_view, 2> names{"dot", "box"};
};

template <>
struct json::Record<sample::Sample> {
    static constexpr std::string_view expecting = "struct Sample";
    // The order here is the order of the compact text and of the array form. In an array, id is
    // element 0 and name element 1, and whatever follows may be left off, so [id,"n"] is a
    // complete Sample. Moving a field breaks both forms.
    static constexpr auto fields = std::tuple{
        json::required("id", &sample::Sample::id),      json::required("name", &sample::Sample::name),
        json::optional("note", &sample::Sample::note),  json::defaulted("count", &sample::Sample::count),
        json::defaulted("mode", &sample::Sample::mode), json::defaulted("shape", &sample::Sample::shape),
    };
};

namespace {

using sample::Sample;

// The four routes into a record. They differ in what survives until the record is read: stored
// text has positions and repeated keys, a buffered value keeps repeated keys but no positions, and
// a parsed value or a command argument has neither.
enum class Kind { text, value, argument, buffered };
constexpr Kind kAll[] = {Kind::text, Kind::value, Kind::argument, Kind::buffered};
// Labels the trace of a failing case, since one input runs through several kinds and the input
// alone would not tell which of them failed.
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::text:
            return "stored text";
        case Kind::value:
            return "JSON value";
        case Kind::argument:
            return "command argument";
        case Kind::buffered:
            return "buffered value";
    }
    // Reached only by a Kind that is none of the enumerators above.
    return "";
}

// Reads `text` as a T through one input kind; the failure's full text, or "ok".
template <class T>
std::string read_as(Kind kind, std::string_view text, T* out = nullptr) {
    // Starts out as a failure, so a branch that forgot to assign `r` would show up as "unreached"
    // in the comparison instead of passing as a success.
    Result<T, json::Error> r = fail(json::custom("unreached"));
    if (kind == Kind::text) {
        r = json::decode<T>(text);
    } else {
        // The other kinds are built from the text first; a syntax fault there
        // is the text's own and not what these cases are about.
        auto v = json::parse_value(text);
        // The fixed prefix lets a table entry say "unparsable" without repeating the syntax text,
        // which the stored text column already spells out.
        if (!v.ok()) return "unparsable: " + v.error().text();
        if (kind == Kind::value) {
            r = json::from_value<T>(*v);
        } else if (kind == Kind::argument) {
            // Wraps the value the way a command receives it, as one member of an argument object.
            // The names "arg" and "cmd" must agree with the prefix that the failure table puts
            // before the value's text.
            json::Value args = json::Value::object();
            args["arg"] = *v;
            r = json::argument<T>(args, "cmd", "arg");
        } else {
            // Reads the original text again instead of using `v`, because the parsed tree has
            // already merged repeated keys and the buffered form has to show them.
            json::TextReader reader(text);
            auto b = reader.buffer_value();
            if (!b.ok()) return "unparsable: " + b.error().text();
            // The buffer is moved into the reader and must not be used after this call.
            r = json::from_buffered<T>(std::move(b).value());
        }
    }
    // The full text, which for stored text ends in " at line L column C".
    if (!r.ok()) return r.error().text();
    // Written on success only, so after a failure the caller's object still holds what it held
    // before.
    if (out) *out = *r;
    return "ok";
}

// Includes its own quotes, so it can be pasted into JSON as a value. It is 38 characters long, and
// the columns in the failure table count on that.
constexpr const char* kId = "\"00000000-0000-0000-0000-0000000000ab\"";

// Puts the required id first. The prefix `{"id":` takes 6 columns and the id 38, so `rest` starts
// at column 45. For `,"name":null` the failure stands at 44 + 12 = 56. `rest` must bring its own
// leading comma; the closing brace is added here.
std::string with_id(std::string rest) {
    return "{\"id\":" + std::string(kId) + rest + "}";
}

// One input with its four expectations. Leaving `argument` empty means that it is derived from
// `value`, which is why most rows hold "" there.
struct Case {
    std::string input;
    // Expected per kind: text, value, argument, buffered. An argument's text
    // is the value's behind the channel's prefix unless given.
    std::string text, value, argument, buffered;
};

// Runs one table of inputs through all four kinds and compares complete failure texts, so wording,
// position and the choice of which failure comes first are all pinned down.
TEST(RecordKinds, FailureTextsPerInputKind) {
    const std::string pre = "invalid args `arg` for command `cmd`: ";
    // The record's own object is the first of the 127 levels allowed.
    std::string deep126 = std::string(126, '[') + std::string(126, ']');
    // One level too deep: the record's object plus 127 arrays makes 128. The nested value starts
    // at column 61, after 44 columns of id, 11 of name and 5 of `,"x":`, so the bracket that
    // breaks the limit is at 60 + 127 = 187.
    std::string deep127 = std::string(127, '[') + std::string(127, ']');
    // Columns can be worked out from the pieces. For a count of 70000: 44 columns up to the id, 11
    // for `,"name":"n"`, 9 for `,"count":` and 5 digits give 69, the end of the scalar. A
    // container of the wrong type is reported before its bracket instead, so `"name":[1]` fails at
    // 44 + 8 = 52.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0", "unparsable", "unparsable", "unparsable"},
        {"{}", "missing field `id` at line 1 column 2", "missing field `id`", "", "missing field `id`"},
        // A repeated key is seen only where the input keeps repeated keys.
        {with_id(",\"name\":\"a\",\"name\":\"b\""), "duplicate field `name` at line 1 column 62", "ok", "ok",
         "duplicate field `name`"},
        // One element too many.
        {std::string("[") + kId + ",\"n\",null,1,\"fast\",{\"kind\":\"dot\"},0]",
         "trailing characters at line 1 column 74", "invalid length 7, expected fewer elements in array", "",
         "invalid length 7, expected 6 elements in sequence"},
        {std::string("[") + kId + ",\"n\",null,1,\"fast\",{\"kind\":\"dot\"},]",
         "trailing comma at line 1 column 74", "unparsable", "unparsable", "unparsable"},
        // Array form: required fields count, defaulted ones may be left off.
        {std::string("[") + kId + "]",
         "invalid length 1, expected struct Sample with 6 elements at line 1 column 40",
         "invalid length 1, expected struct Sample with 6 elements", "",
         "invalid length 1, expected struct Sample with 6 elements"},
        {std::string("[") + kId + ",\"n\"]", "ok", "ok", "ok", "ok"},
        {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3",
         "invalid type: string \"x\", expected struct Sample", "",
         "invalid type: string \"x\", expected struct Sample"},
        // Wrong scalar types: positioned past a scalar, before a container.
        {with_id(",\"name\":null"), "invalid type: null, expected a string at line 1 column 56",
         "invalid type: null, expected a string", "", "invalid type: null, expected a string"},
        {with_id(",\"name\":[1]"), "invalid type: sequence, expected a string at line 1 column 52",
         "invalid type: sequence, expected a string", "", "invalid type: sequence, expected a string"},
        {with_id(",\"name\":\"n\",\"count\":70000"),
         "invalid value: integer `70000`, expected u16 at line 1 column 69",
         "invalid value: integer `70000`, expected u16", "", "invalid value: integer `70000`, expected u16"},
        {with_id(",\"name\":\"n\",\"count\":200.0"),
         "invalid type: floating point `200.0`, expected u16 at line 1 column 69",
         "invalid type: floating point `200.0`, expected u16", "",
         "invalid type: floating point `200.0`, expected u16"},
        {with_id(",\"name\":\"n\",\"count\":-1"),
         "invalid value: integer `-1`, expected u16 at line 1 column 66",
         "invalid value: integer `-1`, expected u16", "", "invalid value: integer `-1`, expected u16"},
        // Tags: a string everywhere, a position only inside a buffered value.
        {with_id(",\"name\":\"n\",\"shape\":{\"kind\":1,\"width\":3}"),
         "invalid type: integer `1`, expected variant identifier at line 1 column 73",
         "invalid type: integer `1`, expected variant identifier", "", "ok"},
        {with_id(",\"name\":\"n\",\"shape\":{\"kind\":2}"),
         "invalid type: integer `2`, expected variant identifier at line 1 column 73",
         "invalid type: integer `2`, expected variant identifier", "",
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {with_id(",\"name\":\"n\",\"shape\":{\"kind\":\"Box\"}"),
         "unknown variant `Box`, expected `dot` or `box` at line 1 column 77",
         "unknown variant `Box`, expected `dot` or `box`", "",
         "unknown variant `Box`, expected `dot` or `box`"},
        // A variant's own failure is found in the buffered rest: positioned past the tagged object.
        {with_id(",\"shape\":{\"kind\":\"box\"} ,\"name\":\"n\""),
         "missing field `width` at line 1 column 68", "missing field `width`", "", "missing field `width`"},
        {with_id(",\"name\":\"n\",\"shape\":[\"dot\",1]"),
         "invalid length 1, expected 0 elements in sequence at line 1 column 74",
         "invalid length 1, expected 0 elements in sequence", "",
         "invalid length 1, expected 0 elements in sequence"},
        {with_id(",\"name\":\"n\",\"shape\":[]"), "missing field `kind` at line 1 column 66",
         "missing field `kind`", "", "missing field `kind`"},
        {with_id(",\"name\":\"n\",\"shape\":[\"box\"]"),
         "invalid length 0, expected struct variant Shape::Box with 2 elements at line 1 column 72",
         "invalid length 0, expected struct variant Shape::Box with 2 elements", "",
         "invalid length 0, expected struct variant Shape::Box with 2 elements"},
        // Unit enum forms.
        {with_id(",\"name\":\"n\",\"mode\":{\"slow\":null}"), "ok", "ok", "ok", "ok"},
        {with_id(",\"name\":\"n\",\"mode\":{\"slow\":{}}"),
         "invalid type: map, expected unit at line 1 column 71", "invalid type: map, expected unit", "",
         "ok"},
        {with_id(",\"name\":\"n\",\"mode\":{}"), "expected value at line 1 column 65",
         "invalid value: map, expected map with a single key", "",
         "invalid value: map, expected map with a single key"},
        {with_id(",\"name\":\"n\",\"mode\":{\"slow\":null,\"off\":null}"),
         "expected value at line 1 column 75", "invalid value: map, expected map with a single key", "",
         "invalid value: map, expected map with a single key"},
        {with_id(",\"name\":\"n\",\"mode\":1"), "expected value at line 1 column 64",
         "invalid type: integer `1`, expected string or map", "",
         "invalid type: integer `1`, expected string or map"},
        {with_id(",\"name\":\"n\",\"mode\":\"Slow\""),
         "unknown variant `Slow`, expected one of `fast`, `slow`, `off` at line 1 column 69",
         "unknown variant `Slow`, expected one of `fast`, `slow`, `off`", "",
         "unknown variant `Slow`, expected one of `fast`, `slow`, `off`"},
        // Nesting: 127 levels read, the 128th fails, also under a key the record skips.
        {with_id(",\"name\":\"n\",\"x\":" + deep126), "ok", "ok", "ok", "ok"},
        {with_id(",\"name\":\"n\",\"x\":" + deep127), "recursion limit exceeded at line 1 column 187",
         "unparsable", "unparsable", "unparsable"},
        // Only space, tab, line feed and carriage return surround a value.
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1", "unparsable", "unparsable", "unparsable"},
        {"\f{}", "expected value at line 1 column 1", "unparsable", "unparsable", "unparsable"},
        {with_id(",\"name\":\"n\"") + "\n \f", "trailing characters at line 2 column 2", "unparsable",
         "unparsable", "unparsable"},
        {with_id(",\"name\":\"n\"") + "\xEF\xBB\xBF", "trailing characters at line 1 column 57", "unparsable",
         "unparsable", "unparsable"},
        {" \r\n\t" + with_id(",\"name\":\"n\"") + " \r\n\t", "ok", "ok", "ok", "ok"},
        // Keys match exactly, after unescaping.
        {with_id(",\"Name\":\"n\""), "missing field `name` at line 1 column 56", "missing field `name`", "",
         "missing field `name`"},
        {with_id(",\"n\\u0061me\":\"n\""), "ok", "ok", "ok", "ok"},
    };
    for (const Case& c : cases) {
        // Names the input in any failure below, as the rows have no other label.
        SCOPED_TRACE(c.input);
        for (Kind k : kAll) {
            SCOPED_TRACE(kind_name(k));
            // Picks the column for this kind; the argument column is what remains after the other
            // three.
            std::string expected = k == Kind::text       ? c.text
                                   : k == Kind::value    ? c.value
                                   : k == Kind::buffered ? c.buffered
                                                         : c.argument;
            // Derives the argument's text: "ok" stays "ok", and a failure gets the channel's
            // prefix. Rows with unparsable input have to spell out "unparsable", because the
            // derived form would put the prefix before it, and read_as gives up on such input
            // before it reaches the channel.
            if (k == Kind::argument && expected.empty()) expected = c.value == "ok" ? "ok" : pre + c.value;
            std::string got = read_as<Sample>(k, c.input);
            // Compares only the prefix, since read_as appends the syntax failure to it.
            if (expected == "unparsable")
                EXPECT_EQ(got.substr(0, expected.size()), expected) << got;
            else
                EXPECT_EQ(got, expected);
        }
    }
}

TEST(RecordKinds, MissingArgumentIsWordedByTheChannel) {
    // An empty object, so the failure comes from looking up the key and not from reading a Sample.
    // The command and the key are then named twice, once by the prefix and once by the reason.
    json::Value args = json::Value::object();
    auto r = json::argument<Sample>(args, "save_sample", "sample");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(
        r.error().text(),
        "invalid args `sample` for command `save_sample`: command save_sample missing required key sample");
}

// An argument object the caller gives up hands its plain strings over, and
// reads (or fails) exactly as one it keeps.
TEST(RecordKinds, ArgumentsGivenUpHandTheirStringsOver) {
    // Far longer than the inline buffer of the usual std::string implementations, so taking it
    // over is a real transfer of storage.
    const std::string long_text(1000, 'x');
    const json::Value args = {{"bytes", "aGk="}, {"after", long_text}};
    // A separate copy to give up. `args` stays intact and serves as the reference for the reader
    // that keeps its input.
    json::Value given = args;
    auto kept = json::arguments<sample::Blob>(args, "cmd");
    // Only the value category differs from the call above: an rvalue allows the reader to take
    // strings out of the object, a const lvalue does not.
    auto taken = json::arguments<sample::Blob>(std::move(given), "cmd");
    // Both results are dereferenced below, so a failure has to stop here.
    ASSERT_TRUE(kept.ok() && taken.ok());
    EXPECT_EQ(*taken, *kept);
    EXPECT_EQ(taken->after, long_text);
    // The key itself stays in the object with an empty string as its value. Had it been erased,
    // operator[] would have put a null there and the comparison would fail.
    EXPECT_EQ(given["after"], "");      // handed over
    EXPECT_EQ(given["bytes"], "aGk=");  // read with its own codec, left
    // Three ways to fail: the second field has the wrong type, the second field is missing, and
    // the field with a codec has the wrong type. In the first two, `bytes` is good and the failure
    // comes from `after`.
    for (const json::Value& wrong : {json::Value{{"bytes", "aGk="}, {"after", 5}},
                                     json::Value{{"bytes", "aGk="}}, json::Value{{"bytes", 5}}}) {
        SCOPED_TRACE(wrong.dump());
        auto kept_failure = json::arguments<sample::Blob>(wrong, "cmd");
        // Makes a temporary copy to give up, as `wrong` is const and is also what the other call
        // reads.
        auto taken_failure = json::arguments<sample::Blob>(json::Value(wrong), "cmd");
        ASSERT_FALSE(kept_failure.ok());
        ASSERT_FALSE(taken_failure.ok());
        // Equal texts mean that giving the object up does not change which failure is found or how
        // it is worded.
        EXPECT_EQ(taken_failure.error().text(), kept_failure.error().text());
    }
}

// Covers what an absent key leaves behind, and the two places where the input kind changes the
// meaning: a repeated key in a parsed value, and a tag given by position in a buffered one.
TEST(RecordKinds, DefaultsAndTheLaterOfTwoKeysInAValue) {
    Sample s;
    // The tree holds one entry per key, and parsing the second `name` replaced the first. As
    // stored text the same input fails with a duplicate field.
    ASSERT_EQ(read_as<Sample>(Kind::value, with_id(",\"name\":\"a\",\"name\":\"b\""), &s), "ok");
    EXPECT_EQ(s.name, "b");
    // These four come from the member initialisers of Sample, as the input names none of the keys.
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.mode, sample::Mode::fast);
    EXPECT_FALSE(s.note);
    EXPECT_TRUE(std::holds_alternative<sample::Shape::Dot>(s.shape.variant));
    // The tag may follow the fields it governs: `width` is held back until `kind` has been seen.
    // Here `kind` is position 1, meaning "box", which works in a buffered value only. `s` is
    // assigned as a whole, so nothing of the previous read remains in it.
    ASSERT_EQ(
        read_as<Sample>(Kind::buffered, with_id(",\"name\":\"n\",\"shape\":{\"width\":3,\"kind\":1}"), &s),
        "ok");
    EXPECT_EQ(std::get<sample::Box>(s.shape.variant), (sample::Box{3, 0}));
}

// Fixes the compact text byte for byte, then requires each kind to read it back to an equal record
// that writes the same text again.
TEST(RecordKinds, CompactWriteReadsBackToEqualRecordAndSameText) {
    Sample s;
    // The last of the 16 bytes, so it appears as the final two hex digits; the rest stay zero.
    s.id.bytes[15] = 0xab;
    // Mixes characters that need an escape (tab, quote, 0x1f) with ones that are written as they
    // are (the slash and the two bytes of a UTF-8 letter).
    s.name = "tab\t quote\" slash/ \x1f \xc3\xa9";
    s.note = "n";
    // The largest value a u16 holds. One more would fail on reading, as 70000 does in the table
    // above.
    s.count = 65535;
    s.mode = sample::Mode::off;
    s.shape.variant = sample::Box{1, 2};
    std::string text = json::to_compact(s);
    EXPECT_EQ(text,
              "{\"id\":\"00000000-0000-0000-0000-0000000000ab\",\"name\":\"tab\\t quote\\\" slash/ \\u001f "
              "\xc3\xa9\","
              "\"note\":\"n\",\"count\":65535,\"mode\":\"off\",\"shape\":{\"kind\":\"box\",\"width\":1,"
              "\"height\":2}}");
    for (Kind k : kAll) {
        SCOPED_TRACE(kind_name(k));
        Sample back;
        // Stops on failure, because `back` would then still be a default Sample and the
        // comparisons below would only add noise.
        ASSERT_EQ(read_as<Sample>(k, text, &back), "ok");
        EXPECT_EQ(back, s);
        EXPECT_EQ(json::to_compact(back), text);
    }
    // An empty optional is written as an explicit null and not left out, so the object has the
    // same keys whether or not there is a note.
    s.note.reset();
    EXPECT_NE(json::to_compact(s).find("\"note\":null"), std::string::npos);
}

// Pretty output indents by two spaces for each level and puts a space after the colon. The first
// half goes through a record, the second drives the Writer by hand.
TEST(RecordKinds, PrettyLayout) {
    Sample s;
    s.name = "n";
    EXPECT_EQ(
        json::to_pretty(s),
        "{\n  \"id\": \"00000000-0000-0000-0000-000000000000\",\n  \"name\": \"n\",\n  \"note\": null,\n"
        "  \"count\": 7,\n  \"mode\": \"fast\",\n  \"shape\": {\n    \"kind\": \"dot\"\n  }\n}");
    std::string out;
    // The writer appends to `out`, which therefore has to outlive it and is what gets compared at
    // the end.
    json::Writer w(out, json::Layout::pretty);
    w.begin_object();
    w.key("format");
    w.string("v1");
    w.key("empty");
    // An empty container closes on the same line, as [] or {}, even in the pretty layout. The line
    // break belongs to the first element and not to the opening bracket.
    w.begin_array();
    w.end_array();
    w.key("none");
    w.begin_object();
    w.end_object();
    w.end_object();
    EXPECT_EQ(out, "{\n  \"format\": \"v1\",\n  \"empty\": [],\n  \"none\": {}\n}");
}

}  // namespace
}  // namespace quorvane

// Flattened keys and untagged choices, as the request and run records use them.
namespace quorvane {
namespace sample {
// Takes the array form only, as ["a","b"]. Since Named takes the object form only, no input can
// match both alternatives of Choice.
struct Pair {
    std::string a, b;
    friend bool operator==(const Pair&, const Pair&) = default;
};
struct Named {
    std::string key;
    friend bool operator==(const Named&, const Named&) = default;
};
using Choice = std::variant<Pair, Named>;
// The JSON side of a single Mode, spread over two keys. It is not stored in Outer; from_flags and
// to_flags convert at the boundary.
struct Flags {
    std::optional<Mode> mode;
    // True when absent, so an object with neither key gives Mode::fast through from_flags.
    bool on = true;
};
// `setting` has no entry of its own in the field list. It is filled from the flattened Flags,
// whose keys lie directly in this object.
struct Outer {
    std::string name;
    Mode setting = Mode::fast;
    std::vector<Choice> choices;
    friend bool operator==(const Outer&, const Outer&) = default;
};
// An explicit mode wins over `on`. So {"mode":"slow","on":false} gives slow, {"on":false} alone
// gives off, and an empty object gives fast.
inline Mode from_flags(Flags&& f) {
    return f.mode ? *f.mode : f.on ? Mode::fast : Mode::off;
}
// Sets both members, so the written form always has `mode`. Because from_flags prefers it,
// from_flags(to_flags(m)) is m for all three modes; `on` is false only for off.
inline Flags to_flags(const Mode& m) {
    return Flags{m, m != Mode::off};
}
}  // namespace sample

template <>
struct json::Record<sample::Pair> {
    static constexpr std::string_view expecting = "tuple variant Choice::Pair";
    // Without this restriction an object could also be tried as a Pair. The form is what tells the
    // untagged alternatives apart.
    static constexpr json::Forms forms = json::Forms::array_only;
    static constexpr auto fields =
        std::tuple{json::required("a", &sample::Pair::a), json::required("b", &sample::Pair::b)};
};
template <>
struct json::Record<sample::Named> {
    static constexpr std::string_view expecting = "struct variant Choice::Named";
    static constexpr json::Forms forms = json::Forms::object_only;
    static constexpr auto fields = std::tuple{json::required("key", &sample::Named::key)};
};
template <>
struct json::Untagged<sample::Choice> {
    // Appears in the one failure an untagged choice reports, "data did not match any variant of
    // untagged enum Choice". The reasons of the single alternatives are not passed on.
    static constexpr std::string_view name = "Choice";
};
template <>
struct json::Record<sample::Flags> {
    static constexpr std::string_view expecting = "struct Flags";
    static constexpr auto fields =
        std::tuple{json::optional("mode", &sample::Flags::mode), json::defaulted("on", &sample::Flags::on)};
};
template <>
struct json::Record<sample::Outer> {
    static constexpr std::string_view expecting = "struct Outer";
    static constexpr auto fields = std::tuple{json::required("name", &sample::Outer::name),
                                              json::defaulted("choices", &sample::Outer::choices)};
    // Takes the member and the two conversions, reading first and writing second. With no
    // placement given, the flattened keys are written after the record's own fields.
    static constexpr auto flatten =
        json::flatten<sample::Flags>(&sample::Outer::setting, sample::from_flags, sample::to_flags);
};

namespace {
// Flattened keys are collected while the object is read and interpreted once it has ended. That
// explains the late positions, and why a missing own field is reported ahead of a fault in a
// flattened key.
TEST(RecordKinds, FlattenedKeysAndUntaggedChoices) {
    struct Case {
        std::string input, text, value;
    };
    // In {"on":null,"name":"n"} the fault lies at the front, yet the column is 22, the length of
    // the whole object. {"slow":{}} is accepted as a mode here even from stored text, because a
    // flattened key is read from its buffered form; as a direct field of Sample it fails in text.
    // An array is refused, since a record with flattened keys has no array form.
    const Case cases[] = {
        {"{\"on\":false,\"name\":\"n\"}", "ok", "ok"},
        {"{\"on\":null,\"name\":\"n\"}", "invalid type: null, expected a boolean at line 1 column 22",
         "invalid type: null, expected a boolean"},
        {"{\"on\":true,\"on\":false,\"name\":\"n\"}", "duplicate field `on` at line 1 column 33", "ok"},
        {"{\"mode\":{\"slow\":{}}}", "missing field `name` at line 1 column 20", "missing field `name`"},
        {"{\"mode\":{\"slow\":{}},\"name\":\"n\"}", "ok", "ok"},
        {"[\"n\"]", "invalid type: sequence, expected struct Outer at line 1 column 0",
         "invalid type: sequence, expected struct Outer"},
        {"{\"name\":\"n\",\"choices\":[[\"a\",\"b\"],{\"key\":\"k\"}]}", "ok", "ok"},
        {"{\"name\":\"n\",\"choices\":[[\"a\"]]}",
         "data did not match any variant of untagged enum Choice at line 1 column 29",
         "data did not match any variant of untagged enum Choice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read_as<sample::Outer>(Kind::text, c.input), c.text);
        EXPECT_EQ(read_as<sample::Outer>(Kind::value, c.input), c.value);
    }
    sample::Outer o;
    ASSERT_EQ(
        read_as<sample::Outer>(
            Kind::text, "{\"on\":false,\"name\":\"n\",\"choices\":[[\"a\",\"b\"],{\"key\":\"k\"}]}", &o),
        "ok");
    // The input had no `mode`, so this value was derived from `on` alone.
    EXPECT_EQ(o.setting, sample::Mode::off);
    // Writing is not a mirror of the input: both flag keys appear although only `on` was read, and
    // they follow the record's own fields.
    EXPECT_EQ(json::to_compact(o),
              "{\"name\":\"n\",\"choices\":[[\"a\",\"b\"],{\"key\":\"k\"}],\"mode\":\"off\",\"on\":false}");
}
}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {
// A value tree sorts its keys, so `count` comes before `id` here, unlike in the direct compact
// text, which follows the field list.
TEST(RecordKinds, ValueTreeOfARecordHoldsKeysInByteOrder) {
    sample::Sample s;
    s.name = "n";
    json::Value v = json::to_value_tree(s);
    EXPECT_EQ(json::to_compact_text(v),
              "{\"count\":7,\"id\":\"00000000-0000-0000-0000-000000000000\",\"mode\":\"fast\",\"name\":\"n\","
              "\"note\":null,"
              "\"shape\":{\"kind\":\"dot\"}}");
    // Reading finds fields by name, so the changed order does no harm.
    EXPECT_EQ(json::from_value<sample::Sample>(v).value(), s);
}
}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace sample {
struct Tagged {
    std::string type;
    // Starts as an empty object instead of the null of a default Value, so a record with nothing
    // extra holds {} and compares equal to one read from text.
    json::Value rest = json::Value::object();
    friend bool operator==(const Tagged&, const Tagged&) = default;
};
}  // namespace sample

template <>
struct json::Record<sample::Tagged> {
    static constexpr std::string_view expecting = "struct Tagged";
    static constexpr auto fields = std::tuple{json::required("type", &sample::Tagged::type)};
    // Collects the keys that `fields` does not name. Without it a record skips unknown keys, as
    // Sample does with "x".
    static constexpr auto rest = json::rest(&sample::Tagged::rest);
};

namespace {
TEST(RecordKinds, KeysARecordDoesNotNameAreKeptAsAValue) {
    struct Case {
        std::string input, expected;  // the same on every kind: "ok" and the kept keys, or the failure
    };
    // A repeated key fails only when the record names it. The repeated "x" keeps its later value
    // on every kind, stored text included. Kept keys come out sorted, with "a" before "b" although
    // the input has them the other way round.
    const Case cases[] = {
        {"{\"type\":\"t\"}", "ok {}"},
        {"{\"b\":[1,{\"c\":null}],\"type\":\"t\",\"a\":-1.5}", "ok {\"a\":-1.5,\"b\":[1,{\"c\":null}]}"},
        {"{\"x\":1,\"type\":\"t\",\"x\":2}", "ok {\"x\":2}"},
        {"{\"x\":1}", "missing field `type`"},
        {"[\"t\"]", "invalid type: sequence, expected struct Tagged"},
    };
    for (const Case& c : cases) {
        // The argument kind is left out because its failures carry the channel's prefix, while
        // this table holds one text for all kinds.
        for (Kind kind : {Kind::text, Kind::value, Kind::buffered}) {
            SCOPED_TRACE(c.input + " as " + kind_name(kind));
            // Fresh for each read, so kept keys cannot come from an earlier kind.
            sample::Tagged t;
            std::string got = read_as<sample::Tagged>(kind, c.input, &t);
            // Appended on success only; a failure text is compared without the kept keys.
            if (got == "ok") got += " " + json::to_compact_text(t.rest);
            // Only stored text has positions.
            EXPECT_EQ(got.substr(0, got.find(" at line")), c.expected);
        }
    }
    // The named field is written first and the kept keys follow in sorted order, whatever the
    // order of insertion: "z" goes in first and comes out last.
    sample::Tagged t{"t", json::Value::object()};
    t.rest["z"] = 1;
    t.rest["a"] = "b";
    EXPECT_EQ(json::to_compact(t), "{\"type\":\"t\",\"a\":\"b\",\"z\":1}");
    EXPECT_EQ(json::decode<sample::Tagged>(json::to_compact(t)).value(), t);
}
}  // namespace
}  // namespace quorvane

// A group held as itself, its keys written between the outer record's own.
namespace quorvane {
namespace sample {
// Unlike Flags, this group is stored in the outer record as it is, so flattening it needs no
// conversion functions.
struct Window {
    std::uint32_t from = 0;
    std::optional<std::uint32_t> to;
    friend bool operator==(const Window&, const Window&) = default;
};
struct Span {
    std::string id;
    Window window;
    bool open = false;
    friend bool operator==(const Span&, const Span&) = default;
};
// Has the group as its first member, the counterpart of Span, where it stands between two own
// fields.
struct Lead {
    Window window;
    std::string id;
    friend bool operator==(const Lead&, const Lead&) = default;
};
}  // namespace sample

template <>
struct json::Record<sample::Window> {
    static constexpr std::string_view expecting = "struct Window";
    // A nullable field may be absent or null on reading, and both give an empty optional. When
    // empty it is written as null, so `to` is present in every text written.
    static constexpr auto fields = std::tuple{json::required("from", &sample::Window::from),
                                              json::nullable("to", &sample::Window::to)};
};
template <>
struct json::Record<sample::Span> {
    static constexpr std::string_view expecting = "struct Span";
    static constexpr auto fields =
        std::tuple{json::required("id", &sample::Span::id), json::required("open", &sample::Span::open)};
    // The number is an index into `fields`: the group goes before field 1, `open`, and so after
    // `id`. It affects writing only; on reading the keys may come in any order.
    static constexpr auto flatten = json::flatten(&sample::Span::window).written_before(1);
};
template <>
struct json::Record<sample::Lead> {
    static constexpr std::string_view expecting = "struct Lead";
    static constexpr auto fields = std::tuple{json::required("id", &sample::Lead::id)};
    // Index 0 puts the group ahead of all own fields, giving {"from":1,"to":2,"id":"l"}.
    static constexpr auto flatten = json::flatten(&sample::Lead::window).written_before(0);
};

namespace {
TEST(RecordKinds, GroupHeldAsItselfIsWrittenWhereItIsPlaced) {
    // Also the expected result of each readable input below, so a new "ok" row must describe this
    // same span.
    const sample::Span span{"s", {3, std::nullopt}, true};
    EXPECT_EQ(json::to_compact(span), R"({"id":"s","from":3,"to":null,"open":true})");
    EXPECT_EQ(json::to_compact(sample::Lead{{1, 2}, "l"}), R"({"from":1,"to":2,"id":"l"})");

    struct Case {
        std::string input, text;
    };
    // The first two rows shuffle the keys, leave `to` out or give it as null, and add an unknown
    // key. The third has both a missing `id` and a wrongly typed `from`, and reports the former.
    const Case cases[] = {
        {R"({"open":true,"from":3,"id":"s","x":[1]})", "ok"},
        {R"({"from":3,"to":null,"open":true,"id":"s"})", "ok"},
        // The own fields are settled before the group is read.
        {R"({"from":"3"})", "missing field `id`"},
        {R"({"from":"3","id":"s","open":true})", "invalid type: string \"3\", expected u32"},
        {R"({"id":"s","open":true})", "missing field `from`"},
        {R"({"from":3,"from":3,"id":"s","open":true})", "duplicate field `from`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto got = json::decode<sample::Span>(c.input);
        // Compares the bare message, which lacks the position that text() adds.
        EXPECT_EQ(got.ok() ? "ok" : got.error().message, c.text);
        if (got.ok()) {
            EXPECT_EQ(*got, span);
        }
    }
}
// Large byte strings are written straight into the document (with room
// made ahead): the same text as any string, and what follows still fits.
TEST(RecordBytes, WrittenAsBase64TextOfAnySize) {
    // The sizes lie around one mebibyte and well above it, plus the empty and a tiny string.
    // Base64 works in groups of three bytes: 3 << 20 divides evenly, while 5 and the two sizes
    // near 1 << 20 leave two bytes over and so end in a padded group.
    for (std::size_t size : {0u, 5u, (1u << 20) - 2, (1u << 20) + 1, 3u << 20}) {
        SCOPED_TRACE(size);
        sample::Blob blob;
        blob.bytes.resize(size);
        // Runs through the values 0 to 250 and repeats every 251 bytes. As 251 is not a multiple
        // of three, the pattern shifts against the Base64 groups, and a misplaced block would
        // change the text.
        for (std::size_t i = 0; i < size; ++i)
            blob.bytes[i] = static_cast<char>(i * 7 % 251);
        // Needs escapes, so the member behind the large string also checks the ordinary string
        // path after the bulk write.
        blob.after = "after \"quoted\"";
        const std::string text = json::to_compact(blob);
        // Built from the plain encoder, so the direct write into the document is held against an
        // independent result.
        EXPECT_EQ(text, R"({"bytes":")" + text::base64_encode(blob.bytes) + R"(","after":"after \"quoted\""})");
        sample::Blob back;
        EXPECT_EQ(read_as(Kind::text, text, &back), "ok");
        EXPECT_EQ(back, blob);
    }
}

}  // namespace
}  // namespace quorvane
