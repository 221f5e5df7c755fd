// Two large calls through the headless command host, from the request line
// written to its input to the answer line read back, each beside the same
// work done in this process:
//
// - save_project of a large project (3.35 MB of arguments by default),
//   beside the call dispatched in process (argument decoding, store write,
//   answer). The host's input path should cost little on top: the target
//   is within 2x of the in-process call.
// - import_postman of the 20 MB collection of bench/support/postman_collection.h,
//   each run in a fresh host: its throughput (goal >= 50 MB/s) and the host's
//   peak resident memory above its idle (goal <= 4x the file), beside the
//   collection's reader and converter alone.
//
//   core_host_bench [--bytes N] [--runs N] [--import-runs N] [--host PATH]
//
// --host runs another build of core-host (an older one, to compare).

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
#include "bench/support/postman_collection.h"
#include "core/interchange/postman/conversion.h"
#include "core/json/writer.h"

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

double through_host(const std::string& program, const fs::path& dir, const std::string& args, int runs) {
    bench::HostChild host(program, dir);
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

struct ImportFigures {
    double mb_per_s = -1;
    double mb_per_cpu_s = -1;   // the host's CPU time: steadier than the wall on a busy machine
    double peak_per_file = -1;  // peak resident above idle, in file sizes
};

struct ImportSamples {
    std::vector<double> rates, cpu_rates, peaks;
};

// One import_postman of `text` in a fresh host: the time from its line
// written to its answer read, and its peak resident memory above what it
// held idle (after its first call).
bool import_once(const std::string& program, const fs::path& dir, const std::string& line,
                 std::size_t file_bytes, ImportSamples& samples) {
    bench::HostChild host(program, dir);
    if (!host.started()) return false;
    if (host.call("{\"id\":0,\"cmd\":\"list_projects\"}\n").find("\"ok\"") == std::string::npos) return false;
    const long idle_kb = host.resident_kb();
    if (idle_kb < 0 || !host.reset_peak()) return false;
    const double cpu_before = host.cpu_ms();
    const auto start = Clock::now();
    const std::string answer = host.call(line);
    const double ms = ms_since(start);
    const double cpu_ms = host.cpu_ms() - cpu_before;
    const long peak_kb = host.peak_resident_kb();
    if (answer.rfind("{\"id\":1,\"ok\":{", 0) != 0 || peak_kb < 0 || cpu_ms <= 0) return false;
    const auto mb = static_cast<double>(file_bytes) / 1e6;
    samples.rates.push_back(mb * 1e3 / ms);
    samples.cpu_rates.push_back(mb * 1e3 / cpu_ms);
    samples.peaks.push_back(static_cast<double>(peak_kb - idle_kb) * 1024.0 /
                            static_cast<double>(file_bytes));
    return true;
}

ImportFigures import_through_host(const std::string& program, const fs::path& dir, const std::string& text,
                                  int runs) {
    std::string line = "{\"id\":1,\"cmd\":\"import_postman\",\"args\":{\"json\":";
    json::append_string(line, text);
    line += "}}\n";
    ImportSamples samples;
    for (int i = 0; i < runs; ++i) {
        if (!import_once(program, dir / std::to_string(i), line, text.size(), samples)) return {};
    }
    return {median(samples.rates), median(samples.cpu_rates), median(samples.peaks)};
}

// The collection read and converted in this process, no store, no command.
double convert_alone(const std::string& text, int runs) {
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const bool ok = interchange::postman::convert_postman_collection(text).ok();
        const double ms = ms_since(start);
        if (!ok) return -1;
        rates.push_back(static_cast<double>(text.size()) / 1e3 / ms);
    }
    return median(rates);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t bytes = 3'350'000;
    int runs = 5;
    int import_runs = 5;
    std::string program = QUORVANE_CORE_HOST;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--bytes") bytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "--import-runs") import_runs = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "--host") program = argv[i + 1];
    }
    const std::string args = save_project_args(bytes);
    const fs::path work = fs::temp_directory_path() / ("qv-core-host-bench-" + std::to_string(::getpid()));
    const double ours_in_process = in_process(work / "in-process", args, runs);
    const double host = through_host(program, work / "host", args, runs);
    const std::string& collection = bench::postman_collection();
    const double alone = convert_alone(collection, import_runs);
    const ImportFigures imported = import_through_host(program, work / "import", collection, import_runs);
    std::error_code ec;
    fs::remove_all(work, ec);
    std::printf("save_project of a project of %zu bytes, median of %d calls\n", args.size(), runs);
    std::printf("  %-40s %10.1f ms\n", "in process (decode, store write, answer)", ours_in_process);
    std::printf("  %-40s %10.1f ms\n", "through core-host, line in to answer out", host);
    if (ours_in_process > 0 && host > 0)
        std::printf("  core-host / in process: %.2fx (goal <= 2)\n", host / ours_in_process);
    std::printf("import_postman of a collection of %zu bytes, median of %d runs\n", collection.size(),
                import_runs);
    std::printf("  %-40s %10.1f MB/s\n", "reader and converter alone, in process", alone);
    std::printf("  %-40s %10.1f MB/s (goal >= 50)\n", "through core-host, line in to answer out",
                imported.mb_per_s);
    std::printf("  %-40s %10.1f MB/s\n", "the same per second of the host's CPU", imported.mb_per_cpu_s);
    std::printf("  %-40s %10.2fx the file (goal <= 4)\n", "core-host peak resident above idle",
                imported.peak_per_file);
    const bool import_ok = alone > 0 && imported.mb_per_s > 0;
    return ours_in_process > 0 && host > 0 && import_ok ? 0 : 1;
}
