#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "bench/support/bench_host.h"
#include "core/examples/masking.h"

namespace {

using namespace quorvane;

// A JSON array of user records, every third member name sensitive.
std::string json_body(std::size_t size) {
    std::string s = "[";
    for (std::size_t i = 0; s.size() < size; ++i) {
        if (i) s += ",";
        s += R"({"id":)" + std::to_string(i) +
             R"(,"name":"user name here","email":"u@example.com","apiKey":"k-)" + std::to_string(i) +
             R"(","profile":{"bio":"some plain text","sessionToken":"abc","tags":["a","b"]}})";
    }
    return s + "]";
}

void BM_MaskJsonBody(benchmark::State& state) {
    const std::string body = json_body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(examples::mask_json_body(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MaskJsonBody)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

using bench::BenchHost;

// get_project of a project with `range(0)` requests: argument parse, lock,
// store read and document decode, answer written.
void BM_GetProjectCommand(benchmark::State& state) {
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / ("quorvane-commands-bench-" + std::to_string(rd()));
    auto opened = commands::open_app_state(dir, commands::app_executor_options());
    if (!opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    const auto host = std::make_shared<BenchHost>(*opened);
    const std::string id = "0190a000-0000-7000-8000-0000000000a1";
    std::string items;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        if (i) items += ",";
        char rid[48];
        std::snprintf(rid, sizeof rid, "0190a000-0000-7000-8000-%012lld", static_cast<long long>(i));
        items +=
            std::string(R"({"type":"request","id":")") + rid +
            R"(","name":"request","url":"https://example.com/{{path}}","headers":[{"key":"Accept","value":"*/*"}]})";
    }
    auto answer_into = [](std::string& out) {
        return [&out](bool, std::string json) { out = std::move(json); };
    };
    std::string out;
    {
        commands::Responder saving("save_project", answer_into(out));
        commands::dispatch(
            host,
            {"save_project", R"({"project":{"id":")" + id + R"(","name":"p","items":[)" + items + "]}}",
             false},
            saving);
    }
    const commands::CommandCall call{"get_project", R"({"id":")" + id + "\"}", false};
    for (auto _ : state) {
        commands::Responder responder("get_project", answer_into(out));
        commands::dispatch(host, call, responder);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_GetProjectCommand)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
