/*
 * Checks substitution end to end: parsing of placeholders, dynamic values, nesting depth, the
 * insertion limit and the priority of scopes. A fake source with a fixed clock, counted ids and
 * listed numbers makes dynamic output predictable, and one test runs on the system source instead.
 * The limit tests either give each text a fresh allowance or pass one allowance through several
 * calls, where the order of the calls matters.
 */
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
        // The count lands in the last byte, so the first id ends in 01 and the second in 02.
        id.bytes[15] = static_cast<std::uint8_t>(++uuids);
        return id;
    }
    text::DateTime now() override { return clock; }
    // at() throws when the list is used up, so an unexpected extra draw fails the test.
    std::uint32_t random_int() override { return randoms.at(next_random++); }

    int uuids = 0;
    // Is 2025-01-02 03:04:05 UTC; the fraction of 678.9 milliseconds shows that output cuts to
    // .678 and does not round to .679.
    text::DateTime clock{std::chrono::sys_seconds{std::chrono::seconds{1735787045}}, 678'900'000};
    std::vector<std::uint32_t> randoms{0, 1000, 42};
    std::size_t next_random = 0;
};

// The text substituted, or a marker that no expected text holds.
template <class... Args>
std::string resolved(Args&&... args) {
    // The arguments pick the overload: without a source the system one is used.
    return substitute_variables(std::forward<Args>(args)...).value_or("<limit reached>");
}

VariableScopes sample_scopes() {
    VariableScopes s;
    s.environment = {{"a", "1"}, {"host", "api.test"}, {"Token", "T"}, {"empty", ""}};
    // The "$guid" key is a decoy: "shadow" would appear in the output if "$" names ever reached
    // the variables.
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
    // In "{{a}}}" the first two closing braces end the name and the third is plain text. "{{{a}}"
    // asks for "{a", which no scope holds, so it stays whole.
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
        EXPECT_EQ(resolved(c.input, scopes, kSubstitutionDepth, source), c.expected);
    }
}

TEST(SubstituteVariables, DrawsEachDynamicValueAnew) {
    FakeSource source;
    const VariableScopes scopes = sample_scopes();
    EXPECT_EQ(resolved("{{$guid}} {{ $guid }}", scopes, kSubstitutionDepth, source),
              "00000000-0000-0000-0000-000000000001 00000000-0000-0000-0000-000000000002");
    EXPECT_EQ(resolved("{{$timestamp}}|{{$isoTimestamp}}", scopes, kSubstitutionDepth, source),
              "1735787045|2025-01-02T03:04:05.678Z");
    EXPECT_EQ(resolved("{{$randomInt}},{{$randomInt}},{{$randomInt}}", scopes, kSubstitutionDepth, source),
              "0,1000,42");

    // Whole seconds before 1970 count down; the fraction is always three digits.
    source.clock = text::DateTime(std::chrono::sys_seconds{std::chrono::seconds{-2}}, 5'000'000);
    // The fraction counts forward from the whole second: 5 ms after -2 s is 23:59:58.005, while
    // the timestamp stays -2.
    EXPECT_EQ(resolved("{{$timestamp}} {{$isoTimestamp}}", scopes, kSubstitutionDepth, source),
              "-2 1969-12-31T23:59:58.005Z");
}

TEST(SubstituteVariables, ResolvesValuesDownToTheDepthLimit) {
    VariableScopes scopes;
    scopes.environment = {{"v", "{{v}}"}, {"d", "{{$guid}}"}};
    // Builds a chain in which a1 leads to a2 and so on up to a6, which leads to a7.
    for (int i = 1; i < 7; ++i) {
        scopes.globals["a" + std::to_string(i)] = "{{a" + std::to_string(i + 1) + "}}";
    }
    scopes.globals["a7"] = "plain";
    scopes.globals["b1"] = "{{a3}}";
    FakeSource source;
    EXPECT_EQ(resolved("{{v}}", scopes, kSubstitutionDepth, source), "{{v}}");
    // Depth 5 allows six lookups, one in the text and five in nested values. They use up a1 to a6,
    // and the value of a6 goes in unresolved.
    EXPECT_EQ(resolved("<{{a1}}>", scopes, kSubstitutionDepth, source), "<{{a7}}>");
    // Starting at b1 skips a1 and a2, so the sixth lookup is a7 itself and the chain just
    // resolves.
    EXPECT_EQ(resolved("{{b1}}", scopes, kSubstitutionDepth, source), "plain");
    EXPECT_EQ(resolved("{{a6}}", scopes, 0, source), "{{a7}}");
    // Dynamic names inside values resolve; a value inserted at depth 0 is not scanned.
    EXPECT_EQ(resolved("{{d}}", scopes, 1, source), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(resolved("{{d}}", scopes, 0, source), "{{$guid}}");
}

TEST(SubstituteVariables, SystemSourceGivesWellFormedValues) {
    const VariableScopes scopes;
    const std::string guid = resolved("{{$guid}}", scopes);
    ASSERT_EQ(guid.size(), 36u);
    // Character 14 of a UUID's text is its version digit.
    EXPECT_EQ(guid[14], '7');
    EXPECT_NE(guid, resolved("{{$guid}}", scopes));
    for (int i = 0; i < 200; ++i) {
        // stoi throws on text that is not a number, so a placeholder left unresolved fails here
        // too.
        const int n = std::stoi(resolved("{{$randomInt}}", scopes));
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 1000);
    }
    // The form "2025-01-02T03:04:05.678Z" has 24 characters.
    EXPECT_EQ(resolved("{{$isoTimestamp}}", scopes).size(), 24u);
}

// Five levels of `copies` placeholders of the next, the last holding `leaf`:
// copies^5 copies of the leaf from a text of a few hundred bytes.
void add_multiplying(VariableMap& map, const std::string& prefix, int copies, std::string leaf) {
    // Keys 0 to 4 each hold only placeholders of the next key. Looking up key 0 from the text
    // leaves depth for exactly the five steps down to the leaf.
    for (int i = 0; i < 5; ++i) {
        std::string value;
        for (int c = 0; c < copies; ++c)
            value += "{{" + prefix + std::to_string(i + 1) + "}}";
        map[prefix + std::to_string(i)] = value;
    }
    map[prefix + "5"] = std::move(leaf);
}

TEST(SubstituteVariables, StopsOnceWhatItInsertsPassesTheLimit) {
    struct Case {
        std::string name;
        std::string text;
        bool ok;
        std::size_t size = 0;  // of the result, when ok
    };
    const auto run = [](const VariableScopes& scopes, const std::vector<Case>& cases) {
        FakeSource source;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // This overload starts a fresh allowance, so no case is affected by what an earlier
            // one inserted.
            auto result = substitute_variables(c.text, scopes, kSubstitutionDepth, source);
            // A failed assertion leaves the lambda, so the remaining cases of that list do not
            // run.
            ASSERT_EQ(result.ok(), c.ok);
            if (c.ok) {
                EXPECT_EQ(result->size(), c.size);
            }
        }
    };
    // A stored value goes in whole, however large, and more beside it:
    // values of 16 MiB and a few bytes hold 33 MiB of allowance.
    VariableScopes large;
    // The three values hold 16 MiB and 8 bytes, doubled and rounded up to 33 MiB. "{{big}}{{ref}}"
    // is charged 32 MiB and the 7 bytes of the reference's own text, which fits; a third copy does
    // not.
    large.environment = {{"big", std::string(kSubstitutionLimit, 'v')}, {"one", "1"}, {"ref", "{{big}}"}};
    run(large, {
                   {"a value of 16 MiB", "<{{big}}>", true, kSubstitutionLimit + 2},
                   {"and a byte more", "{{big}}{{one}}", true, kSubstitutionLimit + 1},
                   {"a value that resolves to it", "{{ref}}", true, kSubstitutionLimit},
                   {"twice", "{{big}}{{ref}}", true, 2 * kSubstitutionLimit},
                   {"three times", "{{big}}{{big}}{{big}}", false},
                   {"three times through a reference", "{{ref}}{{ref}}{{one}}{{ref}}", false},
               });
    VariableScopes small;
    small.environment = {{"one", "1"}};
    add_multiplying(small.project, "a", 30, std::string(100, 'x'));
    // The leaf is empty, but the placeholders leading to it are charged. Each of the values e0 to
    // e4 is 180 bytes long, and the 810,000 lookups of e4 alone would cost about 146 million
    // bytes.
    add_multiplying(small.project, "e", 30, "");
    // Charges 60, 600, 6,000, 60,000 and 600,000 bytes for the placeholder levels and 1,000,000
    // for the leaves, well inside 16 MiB.
    add_multiplying(small.project, "t", 10, "0123456789");
    // One byte longer than the limit, yet only the single byte inserted behind it is charged.
    const std::string written(kSubstitutionLimit + 1, 'w');
    run(small, {
                   // The request's own text is sent however long it is.
                   {"text written out past the limit", written + "{{one}}", true, written.size() + 1},
                   {"values multiplying: 30^5 copies of 100 bytes", "{{a0}}", false},
                   // Only further lookups, no text: the work is bounded all the same.
                   {"values multiplying into empty ones", "{{e0}}", false},
                   {"five levels of ten", "[{{t0}}]", true, 100000 * 10 + 2},
               });
}

// Twice what every scope holds, in whole MiB, and never less than 16 MiB.
TEST(SubstituteVariables, TheLimitGrowsWithTheValuesInScope) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    struct Case {
        std::string name;
        std::vector<std::size_t> sizes;  // one value in each scope, in field order
        std::size_t limit;
    };
    // Two times 8 MiB is exactly the least limit; one byte more in another scope doubles to 16 MiB
    // and 2 bytes and rounds up to 17. The last case holds 15 MiB, and its double of 30 MiB is
    // already whole, so nothing is added.
    const Case cases[] = {
        {"no values", {}, kSubstitutionLimit},
        {"half the least", {8 * kMiB}, kSubstitutionLimit},
        {"a byte more", {8 * kMiB, 0, 0, 0, 1}, 17 * kMiB},
        {"20 MB", {0, 20000000}, 39 * kMiB},
        {"every scope counts", {kMiB, 2 * kMiB, 3 * kMiB, 4 * kMiB, 5 * kMiB}, 30 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariableScopes scopes;
        // Must keep the order of the sizes in the cases; a shorter list leaves the remaining
        // scopes empty.
        VariableMap* maps[] = {&scopes.globals, &scopes.project, &scopes.environment, &scopes.iteration_data,
                               &scopes.local};
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            (*maps[i])["v"] = std::string(c.sizes[i], 'v');
        EXPECT_EQ(substitution_limit(scopes), c.limit);
    }
    // Raised the first time 16 MiB would not do, and only then.
    VariableScopes scopes;
    scopes.project = {{"v", std::string(20000000, 'v')}, {"small", "s"}};
    FakeSource source;
    SubstitutionAllowance allowance;
    // Charges one byte, which fits, so the scopes are not measured yet.
    EXPECT_TRUE(substitute_variables("{{small}}", scopes, kSubstitutionDepth, source, allowance).ok());
    EXPECT_EQ(allowance.limit, kSubstitutionLimit);
    // The first 20,000,000 bytes already exceed what is left of 16 MiB, which triggers the raise;
    // both copies then fit.
    EXPECT_TRUE(substitute_variables("{{v}}{{v}}", scopes, kSubstitutionDepth, source, allowance).ok());
    EXPECT_EQ(allowance.limit, 39 * kMiB);
    // The 40,000,001 bytes are the two copies and the one byte of the earlier call, which the
    // raise did not give back.
    EXPECT_EQ(allowance.left, 39 * kMiB - 40000001);
    // Only 894,463 bytes are left, and an allowance is not raised a second time.
    EXPECT_FALSE(substitute_variables("{{v}}", scopes, kSubstitutionDepth, source, allowance).ok());
    EXPECT_EQ(allowance.limit, 39 * kMiB);
}

TEST(SubstituteVariables, OneAllowanceSpansTheTextsItIsGivenTo) {
    VariableScopes scopes;
    // Twice this one value is exactly 16 MiB, so measuring the scopes cannot lift the limit in
    // this test.
    scopes.globals = {{"half", std::string(kSubstitutionLimit / 2, 'h')}};
    FakeSource source;
    SubstitutionAllowance allowance;
    EXPECT_TRUE(substitute_variables("{{half}}", scopes, kSubstitutionDepth, source, allowance).ok());
    EXPECT_TRUE(substitute_variables("{{half}}", scopes, kSubstitutionDepth, source, allowance).ok());
    EXPECT_EQ(allowance.left, 0u);
    // A placeholder that stays as written is not charged, so this passes with nothing left.
    EXPECT_TRUE(
        substitute_variables("{{unknown}} stays", scopes, kSubstitutionDepth, source, allowance).ok());
    // An id needs 36 bytes. The raise is tried here for the first time and gains nothing, so the
    // limit below is unchanged.
    EXPECT_FALSE(substitute_variables("{{$guid}}", scopes, kSubstitutionDepth, source, allowance).ok());
    EXPECT_EQ(allowance.limit, kSubstitutionLimit);
    EXPECT_EQ(substitution_limit_text(kSubstitutionLimit, "the body"),
              "variables insert more than the limit of 16 MiB into the request (stopped at the body)");
    EXPECT_EQ(substitution_limit_text(39 << 20, "the URL"),
              "variables insert more than the limit of 39 MiB into the request (stopped at the URL)");
}

TEST(LookupVariable, FollowsScopePriority) {
    VariableScopes s;
    s.globals = {{"k", "globals"}, {"g", "g"}};
    s.project = {{"k", "project"}};
    // Scopes are filled from the lowest priority upwards, so each later check shows the new value
    // hiding all those set before it.
    EXPECT_EQ(lookup_variable(s, "k"), "project");
    s.environment = {{"k", "environment"}};
    EXPECT_EQ(lookup_variable(s, "k"), "environment");
    s.iteration_data = {{"k", "row"}};
    EXPECT_EQ(lookup_variable(s, "k"), "row");
    s.local = {{"k", "local"}};
    EXPECT_EQ(lookup_variable(s, "k"), "local");
    // Only the globals hold this key, so the search passes through the four other maps first.
    EXPECT_EQ(lookup_variable(s, "g"), "g");
    EXPECT_EQ(lookup_variable(s, "K"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::variables
