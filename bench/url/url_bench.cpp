#include <benchmark/benchmark.h>

#include <string>

#include "core/url/url.h"

namespace {

using namespace quorvane::url;

void parse_one(benchmark::State& state, std::string_view input) {
    for (auto _ : state) {
        auto url = parse_url(input);
        benchmark::DoNotOptimize(url);
    }
}

// The common request: ASCII host, a few segments and a query.
void BM_ParseAsciiRequestUrl(benchmark::State& state) {
    parse_one(state, "https://api.example.com/v1/projects/42/items?page=2&sort=name#top");
}
BENCHMARK(BM_ParseAsciiRequestUrl);

// A non-ASCII host takes the ICU path.
void BM_ParseInternationalHost(benchmark::State& state) {
    parse_one(state, "https://münchen.example/straße?q=ä");
}
BENCHMARK(BM_ParseInternationalHost);

// A redirect Location resolved against the request's URL.
void BM_ResolveRelativeLocation(benchmark::State& state) {
    Url base = *parse_url("https://api.example.com/v1/projects/42/items?page=2");
    for (auto _ : state) {
        auto url = parse_url("../43/items?page=3", base);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ResolveRelativeLocation);

// A long query, as bodies moved into URLs produce.
void BM_ParseLongQuery(benchmark::State& state) {
    std::string input = "http://h/p?" + std::string(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        auto url = parse_url(input);
        benchmark::DoNotOptimize(url);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ParseLongQuery)->Arg(1 << 16);

}  // namespace
