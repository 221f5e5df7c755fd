/*
 * Times the decoding of a page of suite runs from JSON and the writing of it back, as two Google
 * Benchmark cases. Both start from the same generated text: the read case decodes it on each pass,
 * while the write case decodes it once up front and then serialises the resulting page again and
 * again. Generating the text stays outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/json/record.h"
#include "core/server/records/answers.h"

namespace {

using namespace quorvane;
using server::records::RunsPage;
using server::records::SuiteRunSummary;

// A page of about `bytes` of runs as the server writes them: every field
// present, a few warnings and an error text on some, members in another
// order than the record's and one member the record does not have.
std::string runs_page_text(std::size_t bytes) {
    std::string text = R"({"runs":[)";
    // The size is checked before a run is added, so no run is cut short and the text may end
    // somewhat past `bytes`; zero gives an empty list.
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        if (i) text += ',';
        // At most six digits, so the padding length 12 - n.size() below cannot wrap: 42 becomes
        // 000000000042.
        const std::string n = std::to_string(i % 1000000);
        text += R"({"suiteId":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","id":"0190a1b2-c3d4-7e5f-8a9b-)" +
                std::string(12 - n.size(), '0') + n +
                R"(","trigger":")" + (i % 3 ? "schedule" : "manual") +
                R"(","triggeredBy":null,"status":")" + (i % 5 ? "passed" : "failed") +
                R"(","scheduledFor":"2024-05-01T07:30:00Z","startedAt":"2024-05-01T07:30:00.125Z",)"
                R"("finishedAt":"2024-05-01T07:30:04.5+00:00","summary":{"totalRequests":12,"failedRequests":)" +
                std::to_string(i % 3) +
                R"(,"totalTests":40,"failedTests":1,"durationMs":4375},"error":)" +
                (i % 7 ? std::string("null") : std::string(R"("request \"login\" failed: timeout")")) +
                R"(,"warnings":["slow response from api.example.test","retry"],"notification":"sent",)"
                R"("notificationError":null,"stats":{"p50":120,"p95":[340,{"x":null}]}})";
    }
    text += R"(],"nextBefore":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"})";
    return text;
}

void BM_ReadRunsPage(benchmark::State& state) {
    const std::string text = runs_page_text(static_cast<std::size_t>(state.range(0)) << 20);
    std::size_t runs = 0;
    for (auto _ : state) {
        auto page = server::records::decode_runs_page(text);
        if (!page.ok()) {
            state.SkipWithError(page.error().text().c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        runs = page->runs.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadRunsPage)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_WriteRunsPage(benchmark::State& state) {
    const auto page = server::records::decode_runs_page(runs_page_text(static_cast<std::size_t>(state.range(0)) << 20));
    std::string out;
    for (auto _ : state) {
        // Emptying the string keeps its capacity, so later passes mostly measure writing, not
        // allocation.
        out.clear();
        json::write_compact(*page, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the bytes written, not those of the generated text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteRunsPage)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
