/*
 * Measures UTF-8 validation and repair, base64 in both directions, UUID parsing and creation, and
 * a timestamp round trip. The UTF-8 and base64 benchmarks build about 1 MiB of mixed text before
 * the timed loop and report throughput from its real size. The others time one short call or pair
 * of calls per iteration.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/base64.h"
#include "core/text/rfc3339.h"
#include "core/text/utf8.h"
#include "core/text/uuid.h"

namespace {

using namespace quorvane::text;

// A response body of mixed scripts, the common case for validation.
std::string mixed_body(std::size_t size) {
    const std::string_view pieces[] = {"{\"name\":\"value\",", "\xC3\xA9t\xC3\xA9 ", "\xE2\x82\xAC 12, ",
                                       "\xF0\x9F\x98\x80 "};
    std::string s;
    // Adds whole pieces, so no character is cut and the text stays valid, but it may run past
    // `size`: the first two pieces have 16 and 6 bytes, so a size of 20 gives 22.
    for (std::size_t i = 0; s.size() < size; ++i)
        s += pieces[i % 4];
    return s;
}

void BM_Utf8Validate(benchmark::State& state) {
    std::string body = mixed_body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(is_valid_utf8(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_Utf8Validate)->Arg(1 << 20);

void BM_Utf8LossyWithFaults(benchmark::State& state) {
    std::string body = mixed_body(static_cast<std::size_t>(state.range(0)));
    // 0xFF never occurs in UTF-8. The pieces repeat every 35 bytes, which shares no factor with
    // 97, so the faults move through every position of the pattern, inside multi-byte characters
    // too.
    for (std::size_t i = 0; i < body.size(); i += 97)
        body[i] = '\xFF';
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8_lossy(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_Utf8LossyWithFaults)->Arg(1 << 20);

void BM_Base64Decode(benchmark::State& state) {
    std::string text = base64_encode(mixed_body(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(base64_decode(text));
    // Counts encoded characters, four for every three bytes decoded, whereas the encoding
    // benchmark counts raw bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 20);

void BM_Base64Encode(benchmark::State& state) {
    std::string bytes = mixed_body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(base64_encode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 20);

void BM_UuidParse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_uuid("018bcfe5-6800-7abc-8def-0123456789ab"));
}
BENCHMARK(BM_UuidParse);

void BM_UuidV7(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(new_uuid_v7());
}
BENCHMARK(BM_UuidV7);

void BM_Rfc3339RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        auto t = parse_rfc3339("2024-05-01T12:00:01.123456+02:00");
        benchmark::DoNotOptimize(format_rfc3339(*t));
    }
}
BENCHMARK(BM_Rfc3339RoundTrip);

}  // namespace
