// Per-request cost of the executor on loopback, against the curl tool
// reusing one connection for the same URLs (`curl -K`).
//
//   http_bench [requests] [in-flight]
//
// Prints median and p99 per-request time and requests per second for:
// the executor one request at a time, the executor with several in flight,
// and curl. The target is the executor within 2x of curl's per-request time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "core/http/executor.h"
#include "tools/test_server/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvane::http::ExecuteResult;
using quorvane::http::HttpExecutor;
using quorvane::run::NoneBody;
using quorvane::run::PreparedRequest;

struct Stats {
    const char* name;
    double median_us = 0;
    double p99_us = 0;
    double per_second = 0;
    std::size_t failures = 0;
};

Stats summarise(const char* name, std::vector<double> micros, double wall_seconds, std::size_t failures) {
    std::sort(micros.begin(), micros.end());
    Stats s{name};
    if (!micros.empty()) {
        s.median_us = micros[micros.size() / 2];
        s.p99_us = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    s.per_second = wall_seconds > 0 ? static_cast<double>(micros.size()) / wall_seconds : 0;
    s.failures = failures;
    return s;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> make_urls(const quorvane::test_server::TestServer& server, int n) {
    std::vector<std::string> urls;
    urls.reserve(n);
    for (int i = 0; i < n; ++i)
        urls.push_back(server.url("/item?i=" + std::to_string(i)));
    return urls;
}

Stats run_sequential(const HttpExecutor& ex, const std::vector<std::string>& urls) {
    std::vector<double> micros;
    micros.reserve(urls.size());
    std::size_t failures = 0;
    const auto start = Clock::now();
    for (const std::string& url : urls) {
        const auto t0 = Clock::now();
        ExecuteResult r = ex.execute(PreparedRequest{"GET", url, {}, NoneBody{}}, true).get();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        failures += r.ok() && r->status == 200 ? 0 : 1;
    }
    return summarise("executor, 1 in flight", std::move(micros), seconds_since(start), failures);
}

Stats run_in_flight(const HttpExecutor& ex, const std::vector<std::string>& urls, std::size_t in_flight) {
    std::vector<double> micros;
    micros.reserve(urls.size());
    std::size_t failures = 0;
    struct Pending {
        Clock::time_point t0;
        std::future<ExecuteResult> result;
    };
    std::vector<Pending> window;
    const auto start = Clock::now();
    std::size_t next = 0;
    while (next < urls.size() || !window.empty()) {
        while (next < urls.size() && window.size() < in_flight) {
            window.push_back(
                {Clock::now(), ex.execute(PreparedRequest{"GET", urls[next++], {}, NoneBody{}}, true)});
        }
        Pending p = std::move(window.front());
        window.erase(window.begin());
        ExecuteResult r = p.result.get();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - p.t0).count());
        failures += r.ok() && r->status == 200 ? 0 : 1;
    }
    static std::string label;
    label = "executor, " + std::to_string(in_flight) + " in flight";
    return summarise(label.c_str(), std::move(micros), seconds_since(start), failures);
}

Stats run_curl(const std::vector<std::string>& urls) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto config = dir / "qv-http-bench.curlrc";
    {
        std::ofstream out(config);
        // time_total of each transfer, one a line.
        out << "silent\nwrite-out = \"%{time_total} %{http_code}\\n\"\n";
        for (const std::string& url : urls)
            out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string command = "curl --noproxy '*' -K '" + config.string() + "'";
    const auto start = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<double> micros;
    std::size_t failures = 0;
    if (pipe != nullptr) {
        double seconds = 0;
        int code = 0;
        while (std::fscanf(pipe, "%lf %d", &seconds, &code) == 2) {
            micros.push_back(seconds * 1e6);
            failures += code == 200 ? 0 : 1;
        }
        ::pclose(pipe);
    }
    const double wall = seconds_since(start);
    std::filesystem::remove(config);
    if (micros.size() != urls.size()) failures += urls.size() - micros.size();
    return summarise("curl -K, 1 process", std::move(micros), wall, failures);
}

void print(const Stats& s) {
    std::printf("%-24s %12.1f %12.1f %14.0f %9zu\n", s.name, s.median_us, s.p99_us, s.per_second, s.failures);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::size_t in_flight = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 8;

    quorvane::test_server::TestServer server;
    server.route("/item", [](const quorvane::test_server::TestRequest&) {
        quorvane::test_server::TestResponse r;
        r.headers = {{"content-type", "application/json"}};
        r.body = R"({"id":1,"name":"item"})";
        return r;
    });
    auto built = quorvane::http::build_http_clients({});
    if (!built.ok()) {
        std::fprintf(stderr, "%s\n", built.error().text().c_str());
        return 1;
    }
    const HttpExecutor ex = std::move(built).value();
    const auto urls = make_urls(server, n);

    // Warm the connection pool and the code paths.
    run_sequential(ex, std::vector<std::string>(urls.begin(), urls.begin() + std::min(n, 200)));

    const Stats curl = run_curl(urls);
    const Stats sequential = run_sequential(ex, urls);
    const Stats parallel = run_in_flight(ex, urls, in_flight);

    std::printf("%d GET requests to 127.0.0.1 (keep-alive)\n", n);
    std::printf("%-24s %12s %12s %14s %9s\n", "", "median us", "p99 us", "requests/s", "failures");
    print(curl);
    print(sequential);
    print(parallel);
    if (curl.median_us > 0) {
        std::printf("executor / curl per-request time: median %.2fx, p99 %.2fx\n",
                    sequential.median_us / curl.median_us, sequential.p99_us / curl.p99_us);
    }
    return sequential.failures + parallel.failures == 0 ? 0 : 1;
}
