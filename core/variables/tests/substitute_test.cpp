#include "core/variables/substitute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::variables {
namespace {

// Counts every call so a test can see that each placeholder draws anew.
class FakeSource final : public DynamicSource {
  public:
    text::Uuid new_uuid() override {
        text::Uuid id;
        id.bytes[15] = static_cast<std::uint8_t>(++uuids);
        return id;
    }
    text::DateTime now() override { return clock; }
    std::uint32_t random_int() override { return randoms.at(next_random++); }

    int uuids = 0;
    text::DateTime clock{std::chrono::sys_seconds{std::chrono::seconds{1735787045}}, 678'900'000};
    std::vector<std::uint32_t> randoms{0, 1000, 42};
    std::size_t next_random = 0;
};

VariableScopes sample_scopes() {
    VariableScopes s;
    s.environment = {{"a", "1"}, {"host", "api.test"}, {"Token", "T"}, {"empty", ""}};
    s.globals = {{"a", "2"}, {"g", "global"}, {"$guid", "shadow"}, {"a{{b", "brace"}};
    s.local = {{"g", "local"}};
    s.project = {{"p", "{{a}}-{{g}}"}, {"open", "{{"}, {"sp ace", "inner"}};
    return s;
}

TEST(SubstituteVariables, ReplacesPlaceholdersAndKeepsWhatItCannotResolve) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"", ""},
        {"no markers } { here", "no markers } { here"},
        {"x{{ a }}y{{b}}{{$nope}}{{ m }}", "x1y{{b}}{{$nope}}{{ m }}"},
        {"{{a}}{{\xE3\x80\x80"
         "a\xC2\xA0}}",
         "11"},  // Unicode white space is trimmed
        {"{{a}}}", "1}"},
        {"{{{a}}", "{{{a}}"},
        {"{{a{{b}}", "brace"},  // braces are ordinary in names
        {"pre {{a", "pre {{a"},
        {"{{a}} then {{a", "1 then {{a"},
        {"{{}}", "{{}}"},
        {"{{token}}", "{{token}}"},
        {"{{empty}}|", "|"},
        {"{{g}}", "local"},  // local beats globals
        {"{{p}}", "1-local"},
        {"{{sp ace}}", "inner"},
        // A value's lone "{{" never pairs with the surrounding "}}".
        {"{{open}}a}}", "{{a}}"},
        {"{{$Guid}}{{$}}{{ $random }}", "{{$Guid}}{{$}}{{ $random }}"},
    };
    const VariableScopes scopes = sample_scopes();
    FakeSource source;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(substitute_variables(c.input, scopes, kSubstitutionDepth, source), c.expected);
    }
}

TEST(SubstituteVariables, DrawsEachDynamicValueAnew) {
    FakeSource source;
    const VariableScopes scopes = sample_scopes();
    EXPECT_EQ(substitute_variables("{{$guid}} {{ $guid }}", scopes, kSubstitutionDepth, source),
              "00000000-0000-0000-0000-000000000001 00000000-0000-0000-0000-000000000002");
    EXPECT_EQ(substitute_variables("{{$timestamp}}|{{$isoTimestamp}}", scopes, kSubstitutionDepth, source),
              "1735787045|2025-01-02T03:04:05.678Z");
    EXPECT_EQ(substitute_variables("{{$randomInt}},{{$randomInt}},{{$randomInt}}", scopes, kSubstitutionDepth,
                                   source),
              "0,1000,42");

    // Whole seconds before 1970 count down; the fraction is always three digits.
    source.clock = text::DateTime(std::chrono::sys_seconds{std::chrono::seconds{-2}}, 5'000'000);
    EXPECT_EQ(substitute_variables("{{$timestamp}} {{$isoTimestamp}}", scopes, kSubstitutionDepth, source),
              "-2 1969-12-31T23:59:58.005Z");
}

TEST(SubstituteVariables, ResolvesValuesDownToTheDepthLimit) {
    VariableScopes scopes;
    scopes.environment = {{"v", "{{v}}"}, {"d", "{{$guid}}"}};
    for (int i = 1; i < 7; ++i) {
        scopes.globals["a" + std::to_string(i)] = "{{a" + std::to_string(i + 1) + "}}";
    }
    scopes.globals["a7"] = "plain";
    scopes.globals["b1"] = "{{a3}}";
    FakeSource source;
    EXPECT_EQ(substitute_variables("{{v}}", scopes, kSubstitutionDepth, source), "{{v}}");
    EXPECT_EQ(substitute_variables("<{{a1}}>", scopes, kSubstitutionDepth, source), "<{{a7}}>");
    EXPECT_EQ(substitute_variables("{{b1}}", scopes, kSubstitutionDepth, source), "plain");
    EXPECT_EQ(substitute_variables("{{a6}}", scopes, 0, source), "{{a7}}");
    // Dynamic names inside values resolve; a value inserted at depth 0 is not scanned.
    EXPECT_EQ(substitute_variables("{{d}}", scopes, 1, source), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(substitute_variables("{{d}}", scopes, 0, source), "{{$guid}}");
}

TEST(SubstituteVariables, SystemSourceGivesWellFormedValues) {
    const VariableScopes scopes;
    const std::string guid = substitute_variables("{{$guid}}", scopes);
    ASSERT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid[14], '7');
    EXPECT_NE(guid, substitute_variables("{{$guid}}", scopes));
    for (int i = 0; i < 200; ++i) {
        const int n = std::stoi(substitute_variables("{{$randomInt}}", scopes));
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 1000);
    }
    EXPECT_EQ(substitute_variables("{{$isoTimestamp}}", scopes).size(), 24u);
}

TEST(LookupVariable, FollowsScopePriority) {
    VariableScopes s;
    s.globals = {{"k", "globals"}, {"g", "g"}};
    s.project = {{"k", "project"}};
    EXPECT_EQ(lookup_variable(s, "k"), "project");
    s.environment = {{"k", "environment"}};
    EXPECT_EQ(lookup_variable(s, "k"), "environment");
    s.iteration_data = {{"k", "row"}};
    EXPECT_EQ(lookup_variable(s, "k"), "row");
    s.local = {{"k", "local"}};
    EXPECT_EQ(lookup_variable(s, "k"), "local");
    EXPECT_EQ(lookup_variable(s, "g"), "g");
    EXPECT_EQ(lookup_variable(s, "K"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::variables
