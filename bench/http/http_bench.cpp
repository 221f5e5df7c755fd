// Per-request cost of the executor on loopback, against the curl tool
// reusing one connection for the same URLs (`curl -K`); then one large
// response through the send_request command, against curl fetching the same
// body to /dev/null.
//
//   http_bench [requests] [in-flight] [--large-mib N] [--large-runs N]
//
// Prints median and p99 per-request time and requests per second for:
// the executor one request at a time, the executor with several in flight,
// and curl. The target is the executor within 2x of curl's per-request time.
//
// The large case (1024 MiB by default, 0 leaves it out) runs each side in a
// child process, so that each peak resident set is its own: send_request
// from the call to the answer's last byte, and curl's transfer time. The
// targets: our peak at most 2.5x the body, our time at most 3x curl's.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "bench/support/bench_host.h"
#include "bench/support/child_process.h"
#include "core/http/executor.h"
#include "tools/test_server/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvane::http::ExecuteResult;
using quorvane::http::HttpExecutor;
using quorvane::run::NoneBody;
using quorvane::run::PreparedRequest;
using quorvane::bench::ChildRun;
using quorvane::bench::run_child;

// One row of the small-request table. The figures stay 0 when there were no samples. name is a
// bare pointer, so the text it points to has to outlive the row.
struct Stats {
    const char* name;
    double median_us = 0;
    double p99_us = 0;
    double per_second = 0;
    std::size_t failures = 0;
};

// Takes the samples by value because sorting reorders them. Callers add a sample for a failed
// request too if it was answered or timed, so per_second counts finished requests, not just
// successful ones.
Stats summarise(const char* name, std::vector<double> micros, double wall_seconds, std::size_t failures) {
    std::sort(micros.begin(), micros.end());
    Stats s{name};
    if (!micros.empty()) {
        s.median_us = micros[micros.size() / 2];
        // Index by integer division on the sorted list: 10000 samples read positions 5000 and
        // 9900, while 10 samples read 5 and 9, so with few samples p99 is simply the slowest one.
        s.p99_us = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    s.per_second = wall_seconds > 0 ? static_cast<double>(micros.size()) / wall_seconds : 0;
    s.failures = failures;
    return s;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The number in each query makes the URLs distinct, and the same list goes to the executor and to
// curl so that both sides ask for the same things.
std::vector<std::string> make_urls(const quorvane::test_server::TestServer& server, int n) {
    std::vector<std::string> urls;
    urls.reserve(n);
    for (int i = 0; i < n; ++i)
        urls.push_back(server.url("/item?i=" + std::to_string(i)));
    return urls;
}

// Waits for each answer before sending the next request, so wall time is close to the sum of the
// samples. Also serves as the warm-up in run_small, where its result is dropped.
Stats run_sequential(const HttpExecutor& ex, const std::vector<std::string>& urls) {
    std::vector<double> micros;
    micros.reserve(urls.size());
    std::size_t failures = 0;
    const auto start = Clock::now();
    for (const std::string& url : urls) {
        const auto t0 = Clock::now();
        ExecuteResult r = ex.execute(PreparedRequest{"GET", url, {}, NoneBody{}}, true).get();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // ok() is tested first because the status can be read only from a result that is there. A
        // failure has already added its time to micros.
        failures += r.ok() && r->status == 200 ? 0 : 1;
    }
    return summarise("executor, 1 in flight", std::move(micros), seconds_since(start), failures);
}

// Keeps a window of up to in_flight requests, ordered by sending time. in_flight has to be at
// least 1, since the front of the window is taken after each fill.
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
    // With 10 URLs and 8 in flight, the first pass sends 8 and collects 1, the next two passes
    // send and collect 1 each, and the last 7 passes only drain the window.
    while (next < urls.size() || !window.empty()) {
        while (next < urls.size() && window.size() < in_flight) {
            // Braced initialisers are evaluated left to right, so the clock is read before execute
            // is called and the time includes handing the request over.
            window.push_back(
                {Clock::now(), ex.execute(PreparedRequest{"GET", urls[next++], {}, NoneBody{}}, true)});
        }
        // The oldest request is awaited first, whichever finishes first. One that overtakes an
        // older request is timed until its turn comes, so these samples can exceed the real
        // latency.
        Pending p = std::move(window.front());
        window.erase(window.begin());
        ExecuteResult r = p.result.get();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - p.t0).count());
        failures += r.ok() && r->status == 200 ? 0 : 1;
    }
    // Stats keeps only the pointer, so the text must live on after the return. A second call
    // overwrites it, and rows from earlier calls would then show the new label.
    static std::string label;
    label = "executor, " + std::to_string(in_flight) + " in flight";
    return summarise(label.c_str(), std::move(micros), seconds_since(start), failures);
}

// Lets a single curl process fetch all the URLs from a config file and reads one line per transfer
// from its output. The samples are curl's own time_total; the wall time also includes starting the
// process and its exit.
Stats run_curl(const std::vector<std::string>& urls) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto config = dir / "qv-http-bench.curlrc";
    {
        // The block ends the stream's life, so the file is flushed and closed before curl opens
        // it.
        std::ofstream out(config);
        // time_total of each transfer, one a line.
        out << "silent\nwrite-out = \"%{time_total} %{http_code}\\n\"\n";
        // Each url needs an output of its own: a body without one would go to stdout and mix with
        // the figures parsed below.
        for (const std::string& url : urls)
            out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    // Proxy settings in the environment would otherwise send the loopback requests elsewhere.
    const std::string command = "curl --noproxy '*' -K '" + config.string() + "'";
    const auto start = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<double> micros;
    std::size_t failures = 0;
    if (pipe != nullptr) {
        double seconds = 0;
        int code = 0;
        // Stops at the end of the output or at the first line that does not fit the format.
        // Seconds become microseconds, so 0.000150 is stored as 150.
        while (std::fscanf(pipe, "%lf %d", &seconds, &code) == 2) {
            micros.push_back(seconds * 1e6);
            failures += code == 200 ? 0 : 1;
        }
        ::pclose(pipe);
    }
    const double wall = seconds_since(start);
    std::filesystem::remove(config);
    // URLs without a line count as failed: 9990 lines for 10000 URLs add 10. If curl could not be
    // started, every URL is counted here.
    if (micros.size() != urls.size()) failures += urls.size() - micros.size();
    return summarise("curl -K, 1 process", std::move(micros), wall, failures);
}

// ---- one large response ----

constexpr std::size_t kMiB = 1024 * 1024;

// The child's side: a project with one request to `url`, sent through
// send_request as the interface sends it; prints the time from the call to
// the answer in hand and the answer's length.
int send_large_once(const std::string& url) {
    namespace commands = quorvane::commands;
    // The process id keeps each child's store apart, so each run starts in a directory of its own,
    // which is removed after the answer.
    const auto dir = std::filesystem::temp_directory_path() / ("qv-http-bench-" + std::to_string(::getpid()));
    auto opened = commands::open_app_state(dir, commands::app_executor_options());
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 2;
    }
    const auto host = std::make_shared<quorvane::bench::BenchHost>(*opened, 2);
    const std::string project = "0190a000-0000-7000-8000-0000000000a1";
    const std::string request = "0190a000-0000-7000-8000-0000000000b1";
    std::promise<std::pair<bool, std::string>> answered;
    auto sink = [&answered](bool ok, std::string json) { answered.set_value({ok, std::move(json)}); };
    {
        // The request is later sent by its ids alone, so the project must be stored first. Waiting
        // on this promise makes sure of that and keeps the saving out of the measured time.
        std::promise<std::pair<bool, std::string>> saved;
        commands::Responder responder("save_project", [&saved](bool ok, std::string json) {
            saved.set_value({ok, std::move(json)});
        });
        // The url is pasted into the JSON unescaped, so it must contain no quotes or backslashes.
        commands::dispatch(host,
                           {"save_project",
                            R"({"project":{"id":")" + project + R"(","name":"large","items":[{"type":"request","id":")" +
                                request + R"(","name":"large","url":")" + url + R"("}]}})",
                            false},
                           responder);
        if (!saved.get_future().get().first) return 2;
    }
    auto future = answered.get_future();
    const auto start = Clock::now();
    {
        commands::Responder responder("send_request", sink);
        commands::dispatch(
            host,
            {"send_request", R"({"projectId":")" + project + R"(","requestId":")" + request + R"("})", false},
            responder);
    }
    // The clock stops as soon as the answer is in hand. Searching a very large JSON text for the
    // status comes afterwards and does not count.
    const auto [ok, json] = future.get();
    const double seconds = seconds_since(start);
    const bool captured = ok && json.find(R"("status":200)") != std::string::npos;
    // run_large parses the first number of this line, so the seconds have to stay in front. On
    // failure the start of the answer is printed instead of ok. The exit code is 0 for a captured
    // 200, 1 for another answer and 2 for a failed set-up.
    std::printf("%.3f %zu %s\n", seconds, json.size(), captured ? "ok" : json.substr(0, 300).c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return captured ? 0 : 1;
}

// The upper middle value: the third of five runs, and also the third of four.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Both sides `runs` times, in turn; medians of the time and the peak.
bool run_large(const std::string& self, std::size_t mib, int runs) {
    // The server runs in this process and the children connect to it, so its memory counts in
    // neither peak.
    quorvane::test_server::TestServer server;
    std::string block(kMiB, '\0');
    // Multiplying by 7 steps through all 16 digits, and i / 97 shifts the pattern by one every 97
    // bytes: positions 0, 1, 2 and 3 give 0, 7, e and 5, and position 97 gives 8 where 7 would
    // have come.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>("0123456789abcdef"[(i * 7 + i / 97) % 16]);
    server.route("/large", [&](const quorvane::test_server::TestRequest&) {
        quorvane::test_server::TestResponse r;
        r.headers = {{"content-type", "application/octet-stream"}};
        // The body is given as one 1 MiB block and a count, so the handler never builds a string
        // of the full size.
        r.repeated = block;
        r.repeats = mib;
        return r;
    });
    const std::string url = server.url("/large");
    std::vector<double> ours_s, ours_mib, curl_s, curl_mib;
    bool all_ok = true;
    // Taking turns spreads a slow change in the machine's speed over both sides.
    for (int i = 0; i < runs; ++i) {
        const auto out = std::filesystem::temp_directory_path() / ("qv-http-bench-" + std::to_string(::getpid()) + ".out");
        // Starts this same program again; main sees the flag and goes straight to send_large_once.
        ChildRun ours = run_child({self, "--send-large", url}, out);
        double seconds = 0;
        std::sscanf(ours.output.c_str(), "%lf", &seconds);
        // A failed child makes the final result false, but the remaining runs still take place. If
        // it printed no number, its time enters the median as 0.
        all_ok = all_ok && ours.status == 0;
        ours_s.push_back(seconds);
        ours_mib.push_back(ours.peak_rss_kb / 1024.0);
        ChildRun curl =
            run_child({"curl", "--noproxy", "*", "-s", "-o", "/dev/null", "-w", "%{time_total}", url}, out);
        std::filesystem::remove(out);
        // Cleared so that a curl that printed nothing does not inherit the time of the run before
        // it.
        seconds = 0;
        std::sscanf(curl.output.c_str(), "%lf", &seconds);
        all_ok = all_ok && curl.status == 0;
        curl_s.push_back(seconds);
        curl_mib.push_back(curl.peak_rss_kb / 1024.0);
        std::printf("run %d: send_request %.3f s, peak %.0f MiB (exit %d); curl %.3f s, peak %.0f MiB\n", i + 1,
                    ours_s.back(), ours_mib.back(), ours.status, curl_s.back(), curl_mib.back());
        std::fflush(stdout);
    }
    // Each median is taken on its own, so the time and the peak may come from different runs.
    const double ours_t = median_of(ours_s), curl_t = median_of(curl_s), peak = median_of(ours_mib);
    std::printf("%zu MiB response, median of %d runs\n", mib, runs);
    std::printf("%-24s %12s %14s\n", "", "seconds", "peak MiB");
    std::printf("%-24s %12.3f %14.0f\n", "curl -o /dev/null", curl_t, median_of(curl_mib));
    std::printf("%-24s %12.3f %14.0f\n", "send_request", ours_t, peak);
    // The goals are only printed. The returned value depends on the children's exit codes, so a
    // missed goal does not fail the program.
    std::printf("send_request / curl time %.2fx (goal <= 3); peak / body %.2fx (goal <= 2.5)\n",
                curl_t > 0 ? ours_t / curl_t : 0.0, peak / static_cast<double>(mib));
    return all_ok;
}

void print(const Stats& s) {
    std::printf("%-24s %12.1f %12.1f %14.0f %9zu\n", s.name, s.median_us, s.p99_us, s.per_second, s.failures);
}

}  // namespace

// Many small requests on one connection; true when none failed.
bool run_small(int n, std::size_t in_flight) {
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
        return false;
    }
    const HttpExecutor ex = std::move(built).value();
    const auto urls = make_urls(server, n);

    // Warm the connection pool and the code paths.
    run_sequential(ex, std::vector<std::string>(urls.begin(), urls.begin() + std::min(n, 200)));

    // The curl and executor passes run one after another, never at the same time, so they do not
    // compete for the server.
    const Stats curl = run_curl(urls);
    const Stats sequential = run_sequential(ex, urls);
    const Stats parallel = run_in_flight(ex, urls, in_flight);

    std::printf("%d GET requests to 127.0.0.1 (keep-alive)\n", n);
    std::printf("%-24s %12s %12s %14s %9s\n", "", "median us", "p99 us", "requests/s", "failures");
    print(curl);
    print(sequential);
    print(parallel);
    // The median is 0 when curl gave no samples, and then there is nothing to divide by.
    if (curl.median_us > 0) {
        std::printf("executor / curl per-request time: median %.2fx, p99 %.2fx\n",
                    sequential.median_us / curl.median_us, sequential.p99_us / curl.p99_us);
    }
    // Failures of curl show in the table but do not affect the result.
    return sequential.failures + parallel.failures == 0;
}

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::size_t large_mib = 1024;
    int large_runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The child mode returns at once, so a child never starts a server or children of its own.
        if (arg == "--send-large" && i + 1 < argc) return send_large_once(argv[i + 1]);
        if (arg == "--large-mib" && i + 1 < argc)
            large_mib = static_cast<std::size_t>(std::atoll(argv[++i]));
        else if (arg == "--large-runs" && i + 1 < argc)
            large_runs = std::max(1, std::atoi(argv[++i]));
        else
            positional.push_back(arg);
    }
    const int n = positional.size() > 0 ? std::atoi(positional[0].c_str()) : 10000;
    const std::size_t in_flight = positional.size() > 1 ? static_cast<std::size_t>(std::atoi(positional[1].c_str())) : 8;

    // A count of 0 or less leaves the small case out and counts as success, so passing 0 runs the
    // large case alone.
    const bool small_ok = n <= 0 || run_small(n, in_flight);
    bool large_ok = true;
    if (large_mib > 0) {
        std::printf("\n");
        // The link names the running binary itself, whereas argv[0] could be relative or found
        // through PATH.
        large_ok = run_large(std::filesystem::read_symlink("/proc/self/exe").string(), large_mib, large_runs);
    }
    return small_ok && large_ok ? 0 : 1;
}
