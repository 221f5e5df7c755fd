// save_project of a large project (3.35 MB of arguments by default) through
// the headless command host, from the request line written to its input to
// the answer line read back, beside the same call dispatched in this
// process (argument decoding, store write, answer). The host's input path
// should cost little on top: the target is within 2x of the in-process call.
//
//   core_host_bench [--bytes N] [--runs N]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "bench/support/bench_host.h"
#include "bench/support/host_child.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using Clock = std::chrono::steady_clock;

constexpr char kProjectId[] = "0190a000-0000-7000-8000-0000000000a1";

// {"project":{...}} with requests until the text is `bytes` long.
std::string save_project_args(std::size_t bytes) {
    std::string items;
    for (std::size_t i = 0; items.size() + 64 < bytes; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "0190a000-0000-7000-8000-%012zu", i);
        const std::string n = std::to_string(i);
        if (i) items += ",";
        items += R"({"type":"request","id":")" + std::string(id) + R"(","name":"request )" + n +
                 R"(","method":"POST","url":"https://api.example.com/{{path}}/items/)" + n +
                 R"(?x=1","headers":[{"key":"Accept","value":"application/json"},{"key":"X-Trace","value":"trace-)" +
                 n + R"("}],"body":{"mode":"raw","content":"{\"id\":)" + n +
                 R"(,\"name\":\"some name here\"}","language":"json"},"scripts":{"preRequest":"qor.variables.set('i',')" +
                 n + R"(');","test":"qor.test('ok', () => qor.expect(qor.response.code).to.eql(200));"}})";
    }
    return R"({"project":{"id":")" + std::string(kProjectId) + R"(","name":"large","items":[)" + items + "]}}";
}

using bench::BenchHost;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The in-process call, `runs` times; medians in ms, or a negative on failure.
double in_process(const fs::path& dir, const std::string& args, int runs) {
    auto opened = commands::open_app_state(dir, commands::app_executor_options());
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return -1;
    }
    const auto host = std::make_shared<BenchHost>(*opened);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        bool ok = false;
        const auto start = Clock::now();
        commands::Responder responder("save_project", [&ok](bool answered_ok, std::string) { ok = answered_ok; });
        commands::dispatch(host, {"save_project", args, false}, responder);
        times.push_back(ms_since(start));
        if (!ok) return -1;
    }
    return median(times);
}

double through_host(const fs::path& dir, const std::string& args, int runs) {
    bench::HostChild host(QUORVANE_CORE_HOST, dir);
    if (!host.started()) return -1;
    if (host.call("{\"id\":0,\"cmd\":\"list_projects\"}\n").find("\"ok\"") == std::string::npos) return -1;
    const std::string line = "{\"id\":1,\"cmd\":\"save_project\",\"args\":" + args + "}\n";
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const std::string answer = host.call(line);
        times.push_back(ms_since(start));
        if (answer.rfind("{\"id\":1,\"ok\":", 0) != 0) return -1;
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t bytes = 3'350'000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--bytes") bytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string args = save_project_args(bytes);
    const fs::path work = fs::temp_directory_path() / ("qv-core-host-bench-" + std::to_string(::getpid()));
    const double ours_in_process = in_process(work / "in-process", args, runs);
    const double host = through_host(work / "host", args, runs);
    std::error_code ec;
    fs::remove_all(work, ec);
    std::printf("save_project of a project of %zu bytes, median of %d calls\n", args.size(), runs);
    std::printf("  %-40s %10.1f ms\n", "in process (decode, store write, answer)", ours_in_process);
    std::printf("  %-40s %10.1f ms\n", "through core-host, line in to answer out", host);
    if (ours_in_process > 0 && host > 0)
        std::printf("  core-host / in process: %.2fx (goal <= 2)\n", host / ours_in_process);
    return ours_in_process > 0 && host > 0 ? 0 : 1;
}
