#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <utility>

#include "apps/desktop/native/commands/database_lock.h"
#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "bench/support/bench_host.h"
#include "core/examples/masking.h"
#include "tools/test_server/test_server.h"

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

// The real application state on a data directory of its own, removed at the
// end; `app` is empty, and the benchmark skipped, when it cannot be opened.
struct BenchData {
    explicit BenchData(benchmark::State& state) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("quorvane-commands-bench-" + std::to_string(rd()));
        auto opened = commands::open_app_state(dir, commands::app_executor_options());
        if (opened) {
            app = std::move(opened).value();
        } else {
            state.SkipWithError(opened.error().c_str());
        }
    }
    ~BenchData() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

    std::filesystem::path dir;
    std::shared_ptr<commands::AppState> app;
};

// get_project of a project with `range(0)` requests: argument parse, lock,
// store read and document decode, answer written.
void BM_GetProjectCommand(benchmark::State& state) {
    const BenchData data(state);
    if (!data.app) return;
    const auto host = std::make_shared<BenchHost>(data.app);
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
}
BENCHMARK(BM_GetProjectCommand)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A command called as the interface calls it; its answer, whichever thread
// gives it.
std::pair<bool, std::string> call(const std::shared_ptr<BenchHost>& host, const std::string& name,
                                  std::string args) {
    std::promise<std::pair<bool, std::string>> answered;
    auto future = answered.get_future();
    {
        commands::Responder responder(name, [&answered](bool ok, std::string json) {
            answered.set_value({ok, std::move(json)});
        });
        commands::dispatch(host, {name, std::move(args), false}, responder);
    }
    return future.get();
}

// send_request of a request whose pre-request script sets range(1) new
// project variables, with range(0) local values of the project already
// stored (put back, and the database log copied in, before each call): the
// script step, the send and the write-back of the new values. What one
// write costs must not grow with what is stored; the rows without writes
// give what the request costs around them (the stored values loaded,
// handed to the script and compared after it).
void BM_ScriptSetsNewVariables(benchmark::State& state) {
    const std::int64_t stored = state.range(0);
    const std::int64_t writes = state.range(1);
    const BenchData data(state);
    if (!data.app) return;
    test_server::TestServer server;
    server.route("*", [](const test_server::TestRequest&) { return test_server::TestResponse{}; });
    const auto host = std::make_shared<BenchHost>(data.app, 2);
    const std::string project = "0190a000-0000-7000-8000-0000000000a1";
    const std::string script = "for (let i = 0; i < " + std::to_string(writes) +
                               "; i++) qor.collectionVariables.set('new-' + i, 'value ' + i);";
    const bool saved =
        call(host, "save_project",
             R"({"project":{"id":")" + project + R"(","name":"p","items":[{"type":"request","id":")" +
                 "0190a000-0000-7000-8000-0000000000b1" + R"(","name":"r","url":")" + server.url("/") +
                 R"(","scripts":{"preRequest":")" + script + R"(","test":""}}]}})")
            .first;
    if (!saved) {
        state.SkipWithError("save_project failed");
        return;
    }
    std::string values;
    for (std::int64_t i = 0; i < stored; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "stored-%07lld", static_cast<long long>(i));
        values += (i ? R"(,")" : R"(")") + std::string(key) + R"(":"a stored value")";
    }
    const std::string restore =
        R"({"scope":"project","ownerId":")" + project + R"(","values":{)" + values + "}}";
    const std::string send =
        R"({"projectId":")" + project + R"(","requestId":"0190a000-0000-7000-8000-0000000000b1"})";
    for (auto _ : state) {
        state.PauseTiming();
        if (!call(host, "save_local_values", restore).first) {
            state.SkipWithError("save_local_values failed");
            break;
        }
        // The restore's hundred thousand rows are in the log; copying them
        // in is its own cost, not the writes'.
        if (auto guard = commands::lock_database(*data.app); !guard.ok() || !guard->db().checkpoint().ok()) {
            state.SkipWithError("checkpoint failed");
            break;
        }
        state.ResumeTiming();
        const auto [ok, json] = call(host, "send_request", send);
        if (!ok || json.find(R"("status":200)") == std::string::npos) {
            state.SkipWithError(("send_request failed: " + json.substr(0, 200)).c_str());
            break;
        }
    }
}
BENCHMARK(BM_ScriptSetsNewVariables)
    ->ArgNames({"stored", "writes"})
    ->Args({0, 0})
    ->Args({0, 10000})
    ->Args({100000, 0})
    ->Args({100000, 10000})
    ->Args({200000, 0})
    ->Args({200000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
