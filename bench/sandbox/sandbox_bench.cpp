// Runs script steps back to back, each the way the request pipeline runs
// one (a "qor-script" thread, a fresh engine, the bootstrap, the script),
// and prints the median and 90th percentile per step, the process's CPU
// time per step and the resident set size once it has settled; first, the
// time and peak memory of one step that writes 1 GiB of console output.
// Beside the test step, the same step in node's vm with a fresh context
// per step (node_vm_step.mjs), from the same run, when node is installed.
//
//   sandbox_bench [steps]     (default 1000 per kind of script)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json/writer.h"
#include "core/scripting/bridge.h"
#include "core/scripting/script_thread.h"

namespace {

using namespace quorvane;
using namespace quorvane::scripting;

// A typical pre-request script: variables and a header, no assertion.
constexpr char kPreRequest[] = R"(
const id = qor.variables.get("userId");
qor.environment.set("requestedAt", Date.now());
qor.request.headers.upsert({key: "X-Trace", value: "trace-" + id});
console.log("sending for", id);
)";

// A typical test script: two tests asserting through the library.
constexpr char kTest[] = R"(
qor.test("status is 200", () => { qor.response.to.have.status(200); });
qor.test("body says ok", () => { qor.expect(qor.response.json().ok).to.equal(true); });
)";

// A step that writes 1 GiB of console output: all but what one step may
// hand back is dropped, so it ends quickly and holds little.
constexpr char kFlood[] = R"(
const line = 'x'.repeat(1 << 20);
for (let i = 0; i < 1024; i++) console.log(line);
)";

long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

long rss_kib() {
    return status_kib("VmRSS");
}

struct Stats {
    double median_ms;
    double p90_ms;
    double cpu_ms;  // the process's user and system time per step, every thread
};

double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

run::HttpResponse sample_response() {
    run::HttpResponse response;
    response.status = 200;
    response.status_text = "OK";
    response.headers = {{"Content-Type", "application/json"}};
    response.body = R"({"ok":true,"items":[1,2,3]})";
    response.time_ms = 12;
    response.size_bytes = response.body.size();
    return response;
}

run::PreparedRequest sample_request() {
    return {"GET", "https://api.example.test/users/42", {{"Accept", "application/json"}}, run::NoneBody{}};
}

// The test step in node's vm, through the reference script; its printed
// line, or why there is none.
std::string run_node_reference(int steps) {
    const std::string dir = std::filesystem::temp_directory_path() / ("qv-sandbox-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string case_file = dir + "/case.json";
    {
        std::string text = "{";
        auto member = [&](const char* key, std::string_view value) {
            if (text.size() > 1) text += ",";
            json::append_string(text, key);
            text += ":";
            json::append_string(text, value);
        };
        member("script", kTest);
        member("phase", "test");
        member("requestJson", bridge_to_js(sample_request()));
        member("responseJson", bridge_from_js(sample_response()));
        std::ofstream(case_file) << text << "}";
    }
    const std::string command = "node '" QUORVANE_BENCH_DIR "/node_vm_step.mjs' '" QUORVANE_CHAI_JS "' '" QUORVANE_PRELUDE_JS
                                "' '" + case_file + "' " + std::to_string(steps) + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output.empty() ? "node did not run" : output;
}

Stats measure(const char* script, ScriptPhase phase, int steps, const http::HttpExecutor& executor) {
    std::optional<run::HttpResponse> given;
    if (phase == ScriptPhase::Test) given = sample_response();

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(steps));
    const double cpu_start = process_cpu_ms();
    for (int i = 0; i < steps; ++i) {
        run::PreparedRequest request = sample_request();
        VariableScopes scopes;
        scopes.environment = {{"userId", "42"}, {"baseUrl", "https://api.example.test"}};
        ScriptOutput output;
        const auto start = std::chrono::steady_clock::now();
        ScriptOutcome outcome =
            run_script_and_wait(ScriptLimits{}, script, request, scopes, output, executor, given, phase);
        const auto end = std::chrono::steady_clock::now();
        if (outcome.error || std::any_of(outcome.tests.begin(), outcome.tests.end(),
                                         [](const run::TestResult& t) { return !t.passed; })) {
            std::fprintf(stderr, "step failed: %s\n", outcome.error.value_or("a test failed").c_str());
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const double cpu_ms = (process_cpu_ms() - cpu_start) / steps;
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10], cpu_ms};
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    auto executor = http::build_http_clients(http::ExecutorOptions{});
    if (!executor.ok()) {
        std::fprintf(stderr, "%s\n", executor.error().text().c_str());
        return 1;
    }
    // The first step of the process compiles the library; it is not what
    // every later step costs.
    measure(kTest, ScriptPhase::Test, 1, *executor);

    {
        run::PreparedRequest request{"GET", "https://api.example.test/", {}, run::NoneBody{}};
        VariableScopes scopes;
        ScriptOutput output;
        const auto start = std::chrono::steady_clock::now();
        ScriptOutcome outcome = run_script_and_wait(ScriptLimits{}, kFlood, request, scopes, output,
                                                    *executor, std::nullopt, ScriptPhase::PreRequest);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::size_t kept = 0;
        for (const run::ConsoleLine& line : outcome.console)
            kept += line.message.size();
        std::printf("step writing 1 GiB of console output: %.0f ms, %zu lines (%.1f MiB) kept, peak resident %.1f MiB\n",
                    ms, outcome.console.size(), kept / 1048576.0, status_kib("VmHWM") / 1024.0);
    }

    const Stats pre = measure(kPreRequest, ScriptPhase::PreRequest, steps, *executor);
    std::printf("pre-request step, no assertion: median %.3f ms, p90 %.3f ms, CPU %.3f ms a step over %d steps\n",
                pre.median_ms, pre.p90_ms, pre.cpu_ms, steps);
    const Stats test = measure(kTest, ScriptPhase::Test, steps, *executor);
    std::printf("test step, two chai assertions: median %.3f ms, p90 %.3f ms, CPU %.3f ms a step over %d steps\n",
                test.median_ms, test.p90_ms, test.cpu_ms, steps);
    std::printf("the same test step in node's vm, fresh context per step: %s\n", run_node_reference(steps).c_str());
    const long before = rss_kib();
    measure(kTest, ScriptPhase::Test, steps, *executor);
    const long after = rss_kib();
    std::printf("resident set size: %.1f MiB, %.1f MiB after %d more steps\n", before / 1024.0, after / 1024.0,
                steps);
    return 0;
}
