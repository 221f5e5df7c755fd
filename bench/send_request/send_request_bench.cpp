// One request at a time through the send_request command of the headless
// command host, against the curl tool fetching the same URL over the same
// kind of kept-alive connection, in the same run.
//
//   send_request_bench [--calls N] [--runs N] [--host PATH]
//
// Each run starts a host on a data directory of its own, saves a project
// with one GET request to the loopback server through the host's
// save_project, warms up, then writes N send_request lines one after the
// other, each waiting for its answer line: the time of a call is from the
// line written to the answer line read back. Beside it, one curl process
// reads a config file of N URLs (`curl -K`) and reports each transfer's
// own time (`-w '%{time_total}'`): curl's start-up and reading of its
// config are not counted on its side, while the host's line in, JSON
// answer out and pipe hops are counted on ours.
//
// Prints each run, then the medians over the runs of p50 and p99 per call
// for both, their ratios against the goals (p50 at most 2x, p99 at most 3x
// curl's), the host's CPU time per call (the whole process, every thread),
// how often per call its threads went to sleep (each a hand-off to another
// thread, the network or the input: a figure the machine's load does not
// move) and the load average before and after. --host runs another build
// of the host (an earlier one, say) in place of the one built beside this
// program.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/host_child.h"
#include "tools/test_server/test_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kProjectId[] = "0190a000-0000-7000-8000-0000000000a1";
constexpr char kRequestId[] = "0190a000-0000-7000-8000-0000000000b1";
constexpr int kWarmUpCalls = 100;
constexpr double kP50Goal = 2.0;
constexpr double kP99Goal = 3.0;

struct Percentiles {
    double p50_us = 0;
    double p99_us = 0;
};

Percentiles percentiles(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return {};
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct HostRun {
    Percentiles times;
    double cpu_us_per_call = 0;
    double sleeps_per_call = 0;
    std::size_t failures = 0;
    std::string problem;  // set when the run could not be made at all
};

HostRun run_host(const std::string& program, const fs::path& dir, const std::string& url, int calls) {
    HostRun run;
    quorvane::bench::HostChild host(program, dir);
    if (!host.started()) {
        run.problem = "core-host did not start";
        return run;
    }
    const std::string saved =
        host.call(std::string(R"({"id":1,"cmd":"save_project","args":{"project":{"id":")") + kProjectId +
                  R"(","name":"send","items":[{"type":"request","id":")" + kRequestId +
                  R"(","name":"item","url":")" + url + "\"}]}}}\n");
    if (saved.rfind(R"({"id":1,"ok":)", 0) != 0) {
        run.problem = "save_project: " + saved.substr(0, 300);
        return run;
    }
    const std::string line = std::string(R"({"id":2,"cmd":"send_request","args":{"projectId":")") +
                             kProjectId + R"(","requestId":")" + kRequestId + "\"}}\n";
    auto answered = [](const std::string& answer) {
        return answer.rfind(R"({"id":2,"ok":)", 0) == 0 &&
               answer.find(R"("status":200)") != std::string::npos;
    };
    for (int i = 0; i < kWarmUpCalls; ++i) {
        if (const std::string answer = host.call(line); !answered(answer)) {
            run.problem = "send_request: " + answer.substr(0, 300);
            return run;
        }
    }
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(calls));
    const double cpu_before = host.cpu_ms();
    const long sleeps_before = host.sleeps();
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        const std::string answer = host.call(line);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        run.failures += answered(answer) ? 0 : 1;
    }
    const double cpu_after = host.cpu_ms();
    run.cpu_us_per_call = (cpu_after - cpu_before) * 1000.0 / calls;
    run.sleeps_per_call = static_cast<double>(host.sleeps() - sleeps_before) / calls;
    run.times = percentiles(std::move(micros));
    return run;
}

struct CurlRun {
    Percentiles times;
    std::size_t failures = 0;
};

CurlRun run_curl(const fs::path& dir, const std::string& url, int calls) {
    const fs::path config = dir / "urls.curlrc";
    {
        std::ofstream out(config);
        out << "silent\nwrite-out = \"%{time_total} %{http_code}\\n\"\n";
        for (int i = 0; i < calls; ++i)
            out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string command = "curl --noproxy '*' -K '" + config.string() + "'";
    CurlRun run;
    std::vector<double> micros;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        double seconds = 0;
        int code = 0;
        while (std::fscanf(pipe, "%lf %d", &seconds, &code) == 2) {
            micros.push_back(seconds * 1e6);
            run.failures += code == 200 ? 0 : 1;
        }
        ::pclose(pipe);
    }
    if (micros.size() < static_cast<std::size_t>(calls)) run.failures += calls - micros.size();
    run.times = percentiles(std::move(micros));
    return run;
}

std::string load_average() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int calls = 2000;
    int runs = 5;
    std::string program = QUORVANE_CORE_HOST;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--calls") calls = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "--host") program = argv[i + 1];
    }

    quorvane::test_server::TestServer server;
    server.route("/item", [](const quorvane::test_server::TestRequest&) {
        quorvane::test_server::TestResponse r;
        r.headers = {{"content-type", "application/json"}};
        r.body = R"({"id":1,"name":"item"})";
        return r;
    });
    const std::string url = server.url("/item");
    const fs::path work = fs::temp_directory_path() / ("qv-send-request-bench-" + std::to_string(::getpid()));
    const std::string load_before = load_average();

    std::vector<double> ours_p50, ours_p99, ours_cpu, ours_sleeps, curl_p50, curl_p99;
    bool all_ok = true;
    for (int r = 0; r < runs; ++r) {
        const fs::path dir = work / ("run-" + std::to_string(r + 1));
        fs::create_directories(dir);
        const HostRun ours = run_host(program, dir / "data", url, calls);
        if (!ours.problem.empty()) {
            std::fprintf(stderr, "run %d: %s\n", r + 1, ours.problem.c_str());
            all_ok = false;
            break;
        }
        const CurlRun curl = run_curl(dir, url, calls);
        all_ok = all_ok && ours.failures == 0 && curl.failures == 0;
        ours_p50.push_back(ours.times.p50_us);
        ours_p99.push_back(ours.times.p99_us);
        ours_cpu.push_back(ours.cpu_us_per_call);
        ours_sleeps.push_back(ours.sleeps_per_call);
        curl_p50.push_back(curl.times.p50_us);
        curl_p99.push_back(curl.times.p99_us);
        std::printf(
            "run %d: send_request p50 %.0f us, p99 %.0f us, CPU %.0f us/call, %.1f sleeps/call, %zu failed; "
            "curl p50 %.0f us, p99 %.0f us, %zu failed\n",
            r + 1, ours.times.p50_us, ours.times.p99_us, ours.cpu_us_per_call, ours.sleeps_per_call,
            ours.failures, curl.times.p50_us, curl.times.p99_us, curl.failures);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    if (ours_p50.empty()) return 1;

    const double p50 = median(ours_p50), p99 = median(ours_p99), cpu = median(ours_cpu);
    const double sleeps = median(ours_sleeps);
    const double their_p50 = median(curl_p50), their_p99 = median(curl_p99);
    const double p50_ratio = their_p50 > 0 ? p50 / their_p50 : 0;
    const double p99_ratio = their_p99 > 0 ? p99 / their_p99 : 0;
    std::printf("\n%d send_request calls one after the other to 127.0.0.1 (keep-alive), median of %zu runs\n",
                calls, ours_p50.size());
    std::printf("load average before %s, after %s\n", load_before.c_str(), load_average().c_str());
    std::printf("  %-44s %10s %10s %14s %14s\n", "", "p50 us", "p99 us", "CPU us/call", "sleeps/call");
    std::printf("  %-44s %10.1f %10.1f %14.1f %14.1f\n", "core-host send_request, line in to answer out", p50,
                p99, cpu, sleeps);
    std::printf("  %-44s %10.1f %10.1f %14s %14s\n", "curl -K, one process, time_total per URL", their_p50,
                their_p99, "", "");
    std::printf("  send_request / curl: p50 %.2fx (goal <= %.0fx): %s; p99 %.2fx (goal <= %.0fx): %s\n",
                p50_ratio, kP50Goal, p50_ratio <= kP50Goal ? "meets" : "misses", p99_ratio, kP99Goal,
                p99_ratio <= kP99Goal ? "meets" : "misses");
    return all_ok ? 0 : 1;
}
