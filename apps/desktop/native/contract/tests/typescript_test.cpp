/*
 * Checks the TypeScript text generated from C++ types. Small types in the testing namespace get
 * json specialisations that steer them down different paths through Declarations, and the tests
 * compare the returned type expressions and the collected declarations with expected text. Later
 * tests run the real command and event tables through page_module and check a count and some
 * sample lines. Tests of Declarations each make their own object, because claimed names, text and
 * faults build up across calls.
 */
#include "apps/desktop/native/contract/typescript.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "apps/desktop/native/commands/command_table.h"
#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/contract/page_module.h"
#include "core/run/run_event_json.h"

namespace quorvane::contract::testing {

enum class Shade { light, dark };
enum class Size { small, large };
struct Swatch {
    std::string label;
    std::uint32_t count = 0;
    std::optional<text::Uuid> owner;
    std::optional<std::string> note;
    std::optional<std::string> hint;
    std::vector<Shade> shades;
    Size size{};
};
// Has no json::Record, so as an alternative of Shape it is written with the tag alone.
struct Dot {};
struct Line {
    double length = 0;
};
struct Shape {
    std::variant<Dot, Line, Swatch> variant;
};
using Pick = std::variant<std::pair<std::string, std::string>, Swatch>;

// A separate C++ type whose record below deliberately yields the name Swatch, to provoke a clash.
struct Twin {
    std::string a;
};

}  // namespace quorvane::contract::testing

namespace quorvane {

using contract::testing::Swatch;

template <>
struct json::UnitEnum<contract::testing::Shade> {
    static constexpr std::string_view typescript_name = "Shade";
    static constexpr std::array<std::string_view, 2> names{"light", "dark"};
};
// Without a typescript_name the words are written in place where Size is used, and no alias is
// declared.
template <>
struct json::UnitEnum<contract::testing::Size> {
    static constexpr std::array<std::string_view, 2> names{"small", "large"};
};
template <>
struct json::Record<Swatch> {
    // True exactly for an empty optional, so null is never written and the field becomes note?:
    // string.
    static bool none(const std::optional<std::string>& v) { return !v; }
    // Having any omit predicate marks the key with ?, but this one answers false for an empty
    // optional, so null stays in the type: hint?: string | null.
    static bool always(const std::optional<std::string>&) { return false; }
    static constexpr std::string_view expecting = "struct Swatch";
    static constexpr auto fields = std::tuple{
        json::required("label", &Swatch::label),
        json::defaulted("count", &Swatch::count),
        json::optional("owner", &Swatch::owner),
        json::nullable("note", &Swatch::note).omit_if(none),
        json::optional("hint", &Swatch::hint).omit_if(always),
        json::defaulted("shades", &Swatch::shades),
        json::defaulted("size", &Swatch::size),
    };
};
template <>
struct json::Record<contract::testing::Line> {
    // The "struct variant " prefix makes tagged() write these members inside the alternative
    // instead of referring to a separate interface.
    static constexpr std::string_view expecting = "struct variant Shape::Line";
    static constexpr auto fields = std::tuple{json::required("length", &contract::testing::Line::length)};
};
template <>
struct json::Tagged<contract::testing::Shape> {
    static constexpr std::string_view tag = "kind";
    static constexpr std::string_view expecting = "internally tagged enum Shape";
    // Matched to the variant's alternatives by index, so the order must stay Dot, Line, Swatch.
    static constexpr std::array<std::string_view, 3> names{"dot", "line", "swatch"};
};
template <>
struct json::Untagged<contract::testing::Pick> {
    static constexpr std::string_view name = "Pick";
};
template <>
struct json::Record<contract::testing::Twin> {
    static constexpr std::string_view expecting = "struct Swatch";
    static constexpr auto fields = std::tuple{json::required("a", &contract::testing::Twin::a)};
};

}  // namespace quorvane

namespace quorvane::contract {
namespace {

using testing::Pick;
using testing::Shape;
using testing::Twin;

TEST(TypeScript, FieldsFollowTheirPresenceAndNamedTypesAreDeclaredOnce) {
    Declarations d;
    EXPECT_EQ(d.type<std::vector<Swatch>>(), "Swatch[]");
    EXPECT_EQ(d.type<std::optional<Swatch>>(), "Swatch | null");
    // Shade comes first because the members of Swatch are walked before its interface is appended.
    // The second type call added nothing, as the name was already claimed.
    EXPECT_EQ(d.text(),
              "export type Shade = 'light' | 'dark';\n\n"
              "export interface Swatch {\n"
              "  label: string;\n"
              "  count: number;\n"
              "  owner: Uuid | null;\n"
              "  note?: string;\n"
              "  hint?: string | null;\n"
              "  shades: Shade[];\n"
              "  size: 'small' | 'large';\n"
              "}\n\n");
    EXPECT_TRUE(d.faults().empty());
}

TEST(TypeScript, TaggedChoicesAreDiscriminatedAndUntaggedOnesPlainUnions) {
    Declarations d;
    EXPECT_EQ(d.type<Shape>(), "Shape");
    EXPECT_EQ(d.type<Pick>(), "Pick");
    const std::string& text = d.text();
    // One alternative for each form: tag only, members written in place, and the tag intersected
    // with a named interface.
    EXPECT_NE(text.find("export type Shape =\n"
                        "  | { kind: 'dot' }\n"
                        "  | {\n      kind: 'line';\n      length: number;\n    }\n"
                        "  | ({ kind: 'swatch' } & Swatch);\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("export type Pick =\n  | [string, string]\n  | Swatch;\n"), std::string::npos) << text;
}

TEST(TypeScript, BuiltInTypesAndCodecsOfTheirOwn) {
    Declarations d;
    EXPECT_EQ(d.type<Unit>(), "null");
    EXPECT_EQ(d.type<bool>(), "boolean");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((d.type<std::map<std::string, std::optional<std::int64_t>>>()), "Record<string, number | null>");
    // Without the parentheses the type would mean a string or an array of nulls.
    EXPECT_EQ(d.type<std::vector<std::optional<std::string>>>(), "(string | null)[]");
    EXPECT_EQ(d.type<json::Value>(), "unknown");
    EXPECT_EQ(d.type<run::RunEvent>(), "RunEvent");
    EXPECT_NE(d.text().find("export interface RunSummary {"), std::string::npos);
    EXPECT_NE(d.text().find("export interface RunEventRequestFinished {"), std::string::npos);
}

TEST(TypeScript, TwoTypesUnderOneNameAreAFault) {
    Declarations d;
    // Swatch claims the name first; Twin then finds it held by another type_index, which records
    // one fault and declares nothing more.
    d.type<Swatch>();
    d.type<Twin>();
    ASSERT_EQ(d.faults().size(), 1U);
    EXPECT_EQ(d.faults()[0], "two C++ types are both named Swatch");
}

TEST(TypeScript, CamelCaseOfCommandAndEventNames) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"get_project", "getProject"},
        {"app_info", "appInfo"},
        {"run://event", "runEvent"},
        {"suites://changed", "suitesChanged"},
        {"login", "login"},
    };
    for (const auto& [name, camel] : cases)
        EXPECT_EQ(camel_case(name), camel) << name;
}

TEST(PageModule, DeclaresEveryCommandAndEventWithoutFaults) {
    auto module = page_module();
    ASSERT_TRUE(module.ok());
    std::size_t wrappers = 0;
    // The leading newline limits matches to exports at the start of a line, and at + 1 moves the
    // search past the match just counted.
    for (std::size_t at = module->find("\nexport const "); at != std::string::npos;
         at = module->find("\nexport const ", at + 1))
        ++wrappers;
    // The 56 commands, the 4 subscriptions, the argument table and the event names.
    EXPECT_EQ(wrappers, 56U + 4U + 2U);
    EXPECT_NE(module->find("export const getProject = (id: Uuid): Promise<Project> =>\n  call('get_project', { id });"),
              std::string::npos);
    EXPECT_NE(module->find("export type GetProjectErrorCode = 'internal' | 'store' | 'notFound';"), std::string::npos);
    EXPECT_NE(module->find("  'sync://changed': null;"), std::string::npos);
    EXPECT_NE(shell_operations_module().find("  | 'dialog.open'"), std::string::npos);
    // Names containing "menu." must stay out of the union, which lists by_name entries only.
    EXPECT_EQ(shell_operations_module().find("menu."), std::string::npos);
}

// The payload the page's contract declares is the one the run writes.
TEST(PageModule, RunEventPayloadIsWrittenAsDeclared) {
    // Both sides get the same id and event, so a change to the form written by only one of them
    // fails here.
    const run::RunEvent event = run::IterationStarted{2};
    EXPECT_EQ(json::to_compact(commands::RunEventPayload{"run-1", event}), run::run_event_payload_json("run-1", event));
}

}  // namespace
}  // namespace quorvane::contract
