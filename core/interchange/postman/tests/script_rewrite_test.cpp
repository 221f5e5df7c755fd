/*
 * Checks rewrite_script_text, which turns the prefix `pm.` into `qor.` in the code of a script and
 * copies the rest byte for byte. A table of inputs covers identifier boundaries, strings, comments
 * and template literals; two further tests cover extreme nesting and malformed UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interchange/postman/script_rewrite.h"

namespace quorvane::interchange::postman {
namespace {

struct RewriteCase {
    std::string input;
    std::string expected;
};

// Moves on by one byte after each hit, which would count overlapping matches too; "qor." cannot
// overlap itself, so here the result is the plain number of occurrences.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Each pair holds a script and its exact result; where both are equal, the point is that nothing
// may change. For instance "-pm.h" is rewritten because "-" ends no identifier, while "9pm.c" is
// left alone.
TEST(ScriptRewrite, PrefixOnlyInCodeAtAnIdentifierBoundary) {
    const std::vector<RewriteCase> cases = {
        {"", ""},
        {"console.log(1);", "console.log(1);"},
        {"pm.test('a', () => {});", "qor.test('a', () => {});"},
        {"pm.sendRequest(url, cb)", "qor.sendRequest(url, cb)"},
        // What may stand before it: anything that ends no identifier.
        {" pm.a\npm.b;pm.c(pm.d)[pm.e]{pm.f}!pm.g-pm.h#pm.i",
         " qor.a\nqor.b;qor.c(qor.d)[qor.e]{qor.f}!qor.g-qor.h#qor.i"},
        {"'x'pm.a \"y\"pm.b /*c*/pm.c", "'x'qor.a \"y\"qor.b /*c*/qor.c"},
        // After an identifier character, ASCII or not, it is some other name.
        {"xpm.a Xpm.b 9pm.c _pm.d $pm.e .pm.f", "xpm.a Xpm.b 9pm.c _pm.d $pm.e .pm.f"},
        {"\xC3\xA9pm.a \xD9\xA3pm.b \xE2\x85\xA0pm.c", "\xC3\xA9pm.a \xD9\xA3pm.b \xE2\x85\xA0pm.c"},
        // Non-ASCII that is no letter or digit ends the name before it.
        {"\xE2\x80\x94pm.a \xC2\xA0pm.b", "\xE2\x80\x94qor.a \xC2\xA0qor.b"},
        {"PM.a pm .a pm?.a pm['a'] f(pm) pm", "PM.a pm .a pm?.a pm['a'] f(pm) pm"},
        {"p", "p"},
        {"pm", "pm"},
        {"pm.", "qor."},
        // Strings and comments are copied as they are.
        {"'pm.a' \"pm.b\" // pm.c\npm.d /* pm.e */ pm.f", "'pm.a' \"pm.b\" // pm.c\nqor.d /* pm.e */ qor.f"},
        {"// pm.a\r pm.b\npm.c", "// pm.a\r pm.b\nqor.c"},
        {"'it\\'s pm.a' \"q\\\"pm.b\" pm.c", "'it\\'s pm.a' \"q\\\"pm.b\" qor.c"},
        {"\"'\" pm.a '\"' pm.b", "\"'\" qor.a '\"' qor.b"},
        {"'open\npm.a\npm.b", "'open\npm.a\npm.b"},
        {"'ends with a backslash\\", "'ends with a backslash\\"},
        {"/*/ pm.a */ pm.b", "/*/ pm.a */ qor.b"},
        {"/* never closed pm.a", "/* never closed pm.a"},
        {"// no line feed pm.a", "// no line feed pm.a"},
        {"a / b; pm.c", "a / b; qor.c"},
        // A regular expression is not told apart: its quote opens a string,
        // which the next quote closes.
        {"x.match(/'/); pm.a; 'pm.b' pm.c", "x.match(/'/); pm.a; 'qor.b' pm.c"},
        // Template literals: text unchanged, substitutions rewritten.
        {"`pm.a ${pm.b} pm.c ${ pm.d + 1 }`", "`pm.a ${qor.b} pm.c ${ qor.d + 1 }`"},
        {"`\\${pm.a} \\` ${pm.b}` pm.c", "`\\${pm.a} \\` ${qor.b}` qor.c"},
        {"`$pm.a $ {pm.b}`", "`$pm.a $ {pm.b}`"},
        {"`${ {a: pm.a, b: {c: pm.b}} } pm.c ${pm.d}` pm.e",
         "`${ {a: qor.a, b: {c: qor.b}} } pm.c ${qor.d}` qor.e"},
        {"`a ${`b ${pm.a} pm.b`} pm.c`", "`a ${`b ${qor.a} pm.b`} pm.c`"},
        {"`${'}' + pm.a}`", "`${'}' + qor.a}`"},
        {"`${pm.a // }\n}` pm.b", "`${qor.a // }\n}` qor.b"},
        {"`${pm.a", "`${qor.a"},
        {"`${pm.a} never closed pm.b", "`${qor.a} never closed pm.b"},
        {"`ends with a backslash\\", "`ends with a backslash\\"},
        {"{ pm.a } } pm.b", "{ qor.a } } qor.b"},
        // Templates, comments and `$pm.` together, as imported scripts write them.
        {"const base = pm.environment.get('base'); // pm.environment in a comment\n"
         "/* $pm.x stays */ const $pm = {}; $pm.y = `${base}/users/${pm.variables.get(\"id\")}`;\n"
         "pm.test(`status of ${pm.info.requestName}`, () => pm.response.to.have.status(200));",
         "const base = qor.environment.get('base'); // pm.environment in a comment\n"
         "/* $pm.x stays */ const $pm = {}; $pm.y = `${base}/users/${qor.variables.get(\"id\")}`;\n"
         "qor.test(`status of ${qor.info.requestName}`, () => qor.response.to.have.status(200));"},
    };
    for (const RewriteCase& c : cases) {
        // Puts the input into the failure message, as the loop would otherwise not tell which case
        // failed.
        SCOPED_TRACE(c.input);
        const std::string out = rewrite_script_text(c.input);
        EXPECT_EQ(out, c.expected);
        // `pm.` has three bytes and `qor.` four, so the output must grow by exactly one byte per
        // replacement. "pm." gives 4 == 3 + 1 - 0. Subtracting the occurrences in the input keeps
        // a script that already contains "qor." from being miscounted.
        EXPECT_EQ(out.size(), c.input.size() + count(out, "qor.") - count(c.input, "qor."));
    }
}

TEST(ScriptRewrite, DeepNestingNeitherRecursesNorCrashes) {
    // Deep enough that a scanner using one call frame per nested template would be likely to
    // exhaust the stack.
    const std::size_t depth = 100000;
    std::string nested;
    // Each round opens a template literal and a substitution inside it, so the scanner is back in
    // code, one level deeper.
    for (std::size_t i = 0; i < depth; ++i)
        nested += "`${";
    std::string input = nested + "pm.a";
    std::string expected = nested + "qor.a";
    // The brace ends a substitution and the backtick its literal, which undoes one level per
    // round.
    for (std::size_t i = 0; i < depth; ++i) {
        input += "}`";
        expected += "}`";
    }
    // This lies in plain code again only if every level was closed; a miscounted level would leave
    // it as template text and unchanged.
    input += " pm.b";
    expected += " qor.b";
    EXPECT_EQ(rewrite_script_text(input), expected);
    // Never closed: the code scanned so far is rewritten, the rest copied.
    EXPECT_EQ(rewrite_script_text(nested + "pm.c"), nested + "qor.c");
}

// Tries a byte that never occurs in UTF-8, a lone continuation byte and a three-byte sequence cut
// short after two. None of them counts as an identifier character, so the prefix right after each
// is still rewritten, and the bytes themselves come out unchanged.
TEST(ScriptRewrite, BytesThatAreNoUtf8AreCopied) {
    const std::string input =
        "\xFF"
        "pm.a \x80pm.b \xE2\x82pm.c pm.d";
    EXPECT_EQ(rewrite_script_text(input),
              "\xFF"
              "qor.a \x80qor.b \xE2\x82qor.c qor.d");
}

}  // namespace
}  // namespace quorvane::interchange::postman
