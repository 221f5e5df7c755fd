/*
 * Measures writing request runs as compact JSON and reading them back. One generator supplies the
 * runs, which are built before the timed loops. Reading is timed in two ways: a list of runs
 * straight from the text, and a single run by way of a value tree. The arguments of 500 set the
 * length of the list.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/json/record.h"
#include "core/json/text_reader.h"
#include "core/run/request_run_json.h"

namespace {

using namespace quorvane;

// A suite run's stored results: runs with 4 KiB JSON bodies, a dozen
// headers, a few tests and console lines each.
std::vector<run::RequestRun> suite_results(std::size_t count) {
    std::string body;
    // A piece has 49 bytes, so 84 of them give 4116. Each run carries this text twice, as the
    // request's body and as the response's.
    while (body.size() < 4096)
        body += R"({"id":12345,"name":"some user","tags":["a","b"]},)";
    std::vector<run::RequestRun> runs(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& r = runs[i];
        r.request_id = text::new_uuid_v7();
        r.request_name = "Request " + std::to_string(i);
        r.prepared = {"POST",
                      "https://api.example.test/items?page=" + std::to_string(i),
                      {},
                      run::BytesBody{body, "application/json"}};
        run::HttpResponse response{200, "OK", {}, body, 12, body.size()};
        for (int h = 0; h < 12; ++h) {
            r.prepared.headers.emplace_back("X-Header-" + std::to_string(h),
                                            "value \"quoted\" " + std::to_string(h));
            response.headers.emplace_back("X-Response-" + std::to_string(h), "v");
        }
        r.response = std::move(response);
        // One passed test without a message and one failed test with one, so both states of the
        // optional are written and read.
        r.tests = {{"status is 200", true, std::nullopt}, {"has id", false, "expected 1 to equal 2"}};
        r.console = {{"log", "line one"}, {"warn", "line\ttwo"}};
    }
    return runs;
}

void BM_WriteRuns(benchmark::State& state) {
    const auto runs = suite_results(static_cast<std::size_t>(state.range(0)));
    // One buffer throughout, so the figure is the writer's and not the
    // page faults of a fresh 6 MB allocation.
    std::string text;
    for (auto _ : state) {
        // Emptied each time so that text holds one result, whose size is the one counted after the
        // loop.
        text.clear();
        json::write_compact(runs, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteRuns)->Arg(500);

void BM_ReadRunsFromText(benchmark::State& state) {
    const std::string text = json::to_compact(suite_results(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        // Reading uses the reader up, so each pass makes a new one over the same text.
        json::TextReader reader(text, json::ReadOptions{.limit_skipped_depth = false});
        auto runs = json::Codec<std::vector<run::RequestRun>>::read(json::TextSrc(reader));
        if (!runs.ok()) state.SkipWithError(runs.error().text().c_str());
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadRunsFromText)->Arg(500);

// save_example's argument: parsed into a value tree first, then read.
void BM_ReadRunFromArgument(benchmark::State& state) {
    // A single run, unlike the lists above, so its time per iteration is not comparable with
    // theirs; the bytes per second are the closer measure.
    const std::string text = json::to_compact(suite_results(1).front());
    for (auto _ : state) {
        auto value = json::parse_value(text);
        auto run = json::from_value<run::RequestRun>(*value);
        if (!run.ok()) state.SkipWithError(run.error().text().c_str());
        benchmark::DoNotOptimize(run);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadRunFromArgument);

}  // namespace
