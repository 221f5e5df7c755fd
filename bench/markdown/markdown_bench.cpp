/*
 * Times the rendering of Markdown to HTML, first on ordinary documentation and then on texts built
 * to be hard to parse. Each case builds its input as a string and hands it to one shared loop,
 * which reports the bytes rendered per second. The inputs are all about 1 MiB, so the times can be
 * compared directly, and a case far slower than the ordinary one hints at work that grows faster
 * than the input.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/markdown/render.h"

namespace {

constexpr std::size_t kSize = 1 << 20;

// Adds whole pieces until size is reached, so the result may run over by less than one piece: the
// 6 bytes of an unclosed image give 1048578. The reserve covers that excess. An empty piece would
// never end the loop.
std::string repeated(std::string_view piece, std::size_t size = kSize) {
    std::string s;
    s.reserve(size + piece.size());
    while (s.size() < size)
        s += piece;
    return s;
}

// API documentation as users write it: headings, prose with emphasis and
// links, lists, tables, code blocks and the odd inline tag.
std::string ordinary_document() {
    return repeated(
        "## Get an item\n\n"
        "Returns the **item** with the given `id`, see [the guide](https://docs.example.com/guide#items) and "
        "<kbd>Ctrl</kbd> for the *shortcut*. Rate limits apply ~~always~~ per key.\n\n"
        "- [x] authenticated with a bearer token\n- [ ] paginated\n  - nested detail\n\n"
        "| name | type | notes |\n|:-----|:----:|------:|\n| id | uuid | required |\n| q | text | &amp; "
        "escaped |\n\n"
        "```json\n{\"id\": \"0190a000\", \"name\": \"<b>x</b>\"}\n```\n\n"
        "> Note: ![diagram](https://example.com/d.png \"flow\") shows the flow.\n\n");
}

// The input is complete before the loop starts, so building it is not timed.
void render(benchmark::State& state, const std::string& input) {
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::markdown::render_markdown_html(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_RenderOrdinary(benchmark::State& state) {
    render(state, ordinary_document());
}
BENCHMARK(BM_RenderOrdinary)->Unit(benchmark::kMillisecond);

// The inputs that make Markdown parsers quadratic: unclosed brackets and
// image openers, deep nesting of lists and quotes, long runs of emphasis
// delimiters and backticks, and link reference lookups.
void BM_RenderNestedBrackets(benchmark::State& state) {
    render(state, repeated("[", kSize / 2) + repeated("]", kSize / 2));
}
BENCHMARK(BM_RenderNestedBrackets)->Unit(benchmark::kMillisecond);

void BM_RenderUnclosedImages(benchmark::State& state) {
    render(state, repeated("![[]()"));
}
BENCHMARK(BM_RenderUnclosedImages)->Unit(benchmark::kMillisecond);

void BM_RenderDeepLists(benchmark::State& state) {
    std::string s;
    // A line at depth d takes 2d + 4 bytes, so the text is full after 1023 lines, the deepest at
    // 1022.
    for (std::size_t depth = 0; s.size() < kSize; depth = (depth + 1) % 2000)
        s += std::string(depth * 2, ' ') + "- x\n";
    render(state, s);
}
BENCHMARK(BM_RenderDeepLists)->Unit(benchmark::kMillisecond);

void BM_RenderDeepQuotes(benchmark::State& state) {
    // One line with 262144 quote markers before its only letter.
    render(state, repeated("> ", kSize / 2) + "x\n");
}
BENCHMARK(BM_RenderDeepQuotes)->Unit(benchmark::kMillisecond);

void BM_RenderEmphasisRuns(benchmark::State& state) {
    // Each run has a space before it and a letter after it, so by CommonMark's rules it can open
    // emphasis but not close it.
    render(state, repeated("*a **b ***c _d __e ~f ~~g "));
}
BENCHMARK(BM_RenderEmphasisRuns)->Unit(benchmark::kMillisecond);

void BM_RenderBacktickRuns(benchmark::State& state) {
    std::string s;
    // The lengths go from 1 to 500 and start again. A code span closes only at a run of equal
    // length, so the nearest match is 500 runs away.
    for (std::size_t n = 1; s.size() < kSize; n = n % 500 + 1)
        s += std::string(n, '`') + "x";
    render(state, s);
}
BENCHMARK(BM_RenderBacktickRuns)->Unit(benchmark::kMillisecond);

void BM_RenderUnclosedLinksAndTags(benchmark::State& state) {
    // No closing angle bracket or parenthesis occurs anywhere in the text.
    render(state, repeated("[a](<b <c d=\"e [f]: "));
}
BENCHMARK(BM_RenderUnclosedLinksAndTags)->Unit(benchmark::kMillisecond);

void BM_RenderTableColumns(benchmark::State& state) {
    // The delimiter row sets 4000 columns, and the single body row has 518288 cells, far more than
    // the table is wide.
    render(state, repeated("|", 4000) + "\n" + repeated("|-", 8000) + "\n" + repeated("|x", kSize - 12000));
}
BENCHMARK(BM_RenderTableColumns)->Unit(benchmark::kMillisecond);

}  // namespace
