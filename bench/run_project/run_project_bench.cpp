// A project run of 1,000 GET requests against a loopback server, each with a
// pre-request script that sets two variables and a test script with two
// tests, run through the project runner and, for comparison, through newman
// on the same server with the same scripts as a v2.1 collection.
//
// Both runners run in child processes so that each one's peak RSS is its
// own; the loopback server lives in this process. Each runner runs 5 times;
// the medians are reported.
//
//   run_project_bench [--runs N] [--requests N] [--no-newman] [--scripts both|pre|test|none]
//                     [--runtime pool|loop|both]
//
// --scripts leaves out one or both scripts on our side only, to see where
// the time goes; the comparison always runs the full workload. --runtime
// picks where our run goes: "pool" is the program's own multi-threaded
// runtime and executor settings, where each step's answer resumes the run
// on whichever thread is free; "loop" a single-threaded event loop, which
// shows what the threads add. Both by default.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <thread>

#include "apps/desktop/native/commands/open_app_state.h"
#include "bench/support/child_process.h"
#include "core/http/executor.h"
#include "core/json/writer.h"
#include "core/run/run_event_json.h"
#include "core/runner/project_run.h"
#include "core/text/uuid.h"
#include "tools/test_server/test_server.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

// The second test in kTestScript expects exactly these three items, so the body and the script
// have to change together.
constexpr std::string_view kBody = R"({"items":[1,2,3]})";

// For i = 7 the script sets index to '7' and last to 'request 7'. The number goes into quoted
// script text unescaped, which holds because it is only digits. The calls are written with the
// qor. prefix, which for_newman rewrites.
std::string pre_request_script(std::size_t i) {
    return "qor.variables.set('index', '" + std::to_string(i) +
           "');\n"
           "qor.environment.set('last', 'request " +
           std::to_string(i) + "');";
}

// Two qor.test calls a request is the count behind expected_tests in run_ours_once; adding or
// removing a test here means changing the factor there.
constexpr std::string_view kTestScript =
    "qor.test('status is 200', () => qor.expect(qor.response.code).to.eql(200));\n"
    "qor.test('body has the three items', () => {\n"
    "  const items = qor.response.json().items;\n"
    "  qor.expect(items).to.eql([1, 2, 3]);\n"
    "  qor.expect(items).to.have.lengthOf(3);\n"
    "});";

// The same script for the comparison runner, whose API object is `pm`.
std::string for_newman(std::string script) {
    // Each search resumes at the place just replaced. The new text holds no "qor." itself, so the
    // loop moves forward and ends. The replacement is purely textual and would also change a
    // "qor." inside a string literal.
    for (std::size_t at = script.find("qor."); at != std::string::npos; at = script.find("qor.", at))
        script.replace(at, 4, "pm.");
    return script;
}

// The result carries its own quotes, so write_collection can put it straight between the brackets
// of an exec array.
std::string json_string(std::string_view text) {
    std::string out;
    json::append_string(out, text);
    return out;
}

// ---- our side: one run in this (child) process ----

variables::RunContext workload(std::size_t requests, const std::string& base, const std::string& scripts) {
    // Any value other than both, pre or test switches both scripts off; "none" has no check of its
    // own.
    const bool pre = scripts == "both" || scripts == "pre";
    const bool test = scripts == "both" || scripts == "test";
    variables::RunContext context;
    context.project.id = text::new_uuid_v7();
    context.project.name = "bench";
    for (std::size_t i = 0; i < requests; ++i) {
        model::RequestItem r;
        r.id = text::new_uuid_v7();
        r.name = "request " + std::to_string(i);
        r.url = "{{base}}/items?i=" + std::to_string(i);
        // A script left out becomes an empty string, so the request count and the URLs stay the
        // same whichever scripts are chosen.
        r.scripts = {pre ? pre_request_script(i) : "", test ? std::string(kTestScript) : ""};
        context.project.items.push_back(model::Item{std::move(r)});
    }
    model::Environment environment;
    environment.id = text::new_uuid_v7();
    environment.name = "bench";
    // The {{base}} in each request's URL is looked up under this name. The server's address is
    // known only at run time, so it arrives as an argument instead of being written into the
    // requests.
    environment.variables = {model::Variable{std::nullopt, "base", base, true, false}};
    context.environment = std::move(environment);
    return context;
}

// The return value becomes the child's exit code, which main reads as the verdict: 0 when every
// count is as expected, 1 when one is not, 2 when the HTTP clients could not be built.
int run_ours_once(std::size_t requests, const std::string& base, const std::string& scripts,
                  const std::string& runtime) {
    const variables::RunContext context = workload(requests, base, scripts);
    // 1,000 requests give 2,000 expected tests with "both" or "test", and 0 with "pre" or "none".
    const std::size_t expected_tests = scripts == "both" || scripts == "test" ? 2 * requests : 0;
    auto executor = http::build_http_clients(commands::app_executor_options());  // as start-up builds it
    if (!executor.ok()) {
        std::cerr << executor.error().text() << "\n";
        return 2;
    }
    // Every event is written as the run://event payload, as the command does.
    std::size_t payload_bytes = 0;
    // Adding up the sizes puts the cost of serialising each event into the measured time. The sink
    // holds payload_bytes by reference, so both have to outlive the run.
    runner::RunEventSink emit = [&](run::RunEvent event) {
        payload_bytes += run::run_event_payload_json("bench", event).size();
    };
    // Being optional, it can be declared before the branches and filled by whichever one runs,
    // without a default ProjectRunResult.
    std::optional<runner::ProjectRunResult> finished;
    if (runtime == "pool") {
        // The program's runtime: as many threads as the machine has, at
        // least two.
        boost::asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
        auto done = boost::asio::co_spawn(
            pool, runner::execute_project_run(context, run::RunOptions{}, *executor, emit), boost::asio::use_future);
        // This thread is not one of the pool's, so it can block here while the pool drives the
        // coroutine. An exception thrown by the run comes out of get().
        finished = done.get();
        pool.join();
    } else {
        boost::asio::io_context io;
        auto done = boost::asio::co_spawn(io, runner::execute_project_run(context, run::RunOptions{}, *executor, emit),
                                          boost::asio::use_future);
        // Nothing on the io_context advances until a thread calls run(), so it has to come before
        // get(); the other way round, this thread would wait forever for work that only it can do.
        io.run();
        finished = done.get();
    }
    const runner::ProjectRunResult& result = *finished;
    const run::RunSummary& s = result.summary;
    std::cout << "requests " << s.total_requests << " failed " << s.failed_requests << " tests "
              << s.total_tests << " failedTests " << s.failed_tests << " durationMs " << s.duration_ms
              << " payloadBytes " << payload_bytes << "\n";
    // The totals are checked as well as the failures, because a run that ended early could report
    // no failures at all. With 1,000 requests and both scripts, only 1,000 requests, 2,000 tests
    // and no failures pass.
    const bool all_passed = s.total_requests == requests && s.failed_requests == 0 &&
                            s.total_tests == expected_tests && s.failed_tests == 0;
    return all_passed ? 0 : 1;
}

// ---- the comparison collection ----

void write_collection(const fs::path& file, std::size_t requests) {
    // The stream closes when the function returns, so the file is complete on disk before main
    // starts newman on it.
    std::ofstream out(file);
    out << R"({"info":{"name":"bench","_postman_id":")" << text::to_string(text::new_uuid_v4())
        << R"("},"item":[)";
    for (std::size_t i = 0; i < requests; ++i) {
        if (i) out << ',';
        // The {{base}} in the URL is written out literally; newman fills it in from the --env-var
        // that main passes. Both scripts are always written here, whatever --scripts says.
        out << R"({"name":"request )" << i << R"(","event":[)"
            << R"({"listen":"prerequest","script":{"type":"text/javascript","exec":[)"
            << json_string(for_newman(pre_request_script(i))) << "]}},"
            << R"({"listen":"test","script":{"type":"text/javascript","exec":[)"
            << json_string(for_newman(std::string(kTestScript))) << "]}}],"
            << R"("request":{"method":"GET","url":"{{base}}/items?i=)" << i << R"("}})";
    }
    out << "]}";
}

// ---- child processes ----

using bench::ChildRun;
using bench::run_child;

// Takes its own copy, so sorting leaves the caller's runs in order. It needs at least one value.
// Five runs give values[2]; four give the mean of values[1] and values[2].
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "assertions │ 2000 │ 0 │" in the comparison runner's summary table.
std::string newman_assertions(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("assertions") == std::string::npos) continue;
        std::string numbers;
        // Turning every byte that is not a digit into a space removes the label and the table
        // borders, whichever characters draw them, and leaves just the numbers to split: the row
        // above becomes "2000 executed, 0 failed".
        for (char c : line)
            numbers += (c >= '0' && c <= '9') ? c : ' ';
        std::istringstream in(numbers);
        std::string executed, failed;
        in >> executed >> failed;
        return executed + " executed, " + failed + " failed";
    }
    // Reached when the output has no such row, as when newman stopped before printing its table.
    return "no summary";
}

// The three vectors grow together, one entry per run, so the same index means the same run in
// each. all_passed starts true and one failed run turns it false for good.
struct Series {
    std::string runtime;
    std::vector<double> ms_per_request;
    std::vector<double> cpu_ms_per_request;
    std::vector<double> peak_rss_mb;
    bool all_passed = true;
};

}  // namespace

int main(int argc, char** argv) {
    std::size_t runs = 5, requests = 1000;
    bool with_newman = true;
    std::string scripts = "both";
    std::string runtimes = "both";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Handled before the server and the work directory are set up, so a child creates neither.
        // The four values are the request count, base URL, scripts and runtime, in the order main
        // passes them below.
        if (arg == "--child" && i + 4 < argc)
            return run_ours_once(std::stoul(argv[i + 1]), argv[i + 2], argv[i + 3], argv[i + 4]);
        if (arg == "--runs" && i + 1 < argc)
            runs = std::stoul(argv[++i]);
        else if (arg == "--requests" && i + 1 < argc)
            requests = std::stoul(argv[++i]);
        else if (arg == "--no-newman")
            with_newman = false;
        else if (arg == "--scripts" && i + 1 < argc)
            scripts = argv[++i];
        else if (arg == "--runtime" && i + 1 < argc)
            runtimes = argv[++i];
    }

    // The server has to outlive every child, since both runners send their requests to it; it
    // stays up until main returns.
    test_server::TestServer server;
    server.route("/items", [](const test_server::TestRequest&) {
        test_server::TestResponse response;
        response.headers = {{"Content-Type", "application/json"}};
        response.body = std::string(kBody);
        return response;
    });
    std::string base = server.url("");

    // The process id in the name keeps two benches running at the same time out of each other's
    // files.
    const fs::path work = fs::temp_directory_path() / ("qv-run-project-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path collection = work / "collection.json";
    write_collection(collection, requests);
    const fs::path newman = fs::path(QUORVANE_BENCH_DIR) / "node_modules" / "newman" / "bin" / "newman.js";
    // The link names the running executable itself, so the children are the same build whatever
    // the working directory or argv[0].
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string node = "/usr/bin/node";
    if (with_newman && !fs::exists(newman)) {
        std::cerr << "newman is not installed: run `npm ci` in " << QUORVANE_BENCH_DIR << "\n";
        with_newman = false;
    }

    std::vector<Series> ours;
    for (const char* runtime : {"pool", "loop"}) {
        // A --runtime value that is none of pool, loop and both matches neither name and leaves
        // ours empty.
        if (runtimes != "both" && runtimes != runtime) continue;
        ours.emplace_back();
        ours.back().runtime = runtime;
    }
    Series theirs;
    // Runs of each kind alternate, so that a change in the machine's load
    // falls on every kind alike.
    for (std::size_t r = 0; r < runs; ++r) {
        for (Series& series : ours) {
            ChildRun run = run_child({self, "--child", std::to_string(requests), base, scripts, series.runtime},
                                     work / "ours.txt");
            // The time covers the whole child, start-up included: 1,500 ms for 1,000 requests
            // counts as 1.5 ms a request, so a small --requests makes start-up weigh more.
            series.ms_per_request.push_back(run.wall_ms / static_cast<double>(requests));
            series.cpu_ms_per_request.push_back(run.cpu_ms / static_cast<double>(requests));
            series.peak_rss_mb.push_back(static_cast<double>(run.peak_rss_kb) / 1024.0);
            series.all_passed = series.all_passed && run.status == 0;
            // The format has no newline because the child's summary line brings its own.
            std::printf("quorvane (%s) run %zu: %.3f ms/request (CPU %.3f), peak RSS %.1f MB, exit %d: %s",
                        series.runtime.c_str(), r + 1, series.ms_per_request.back(),
                        series.cpu_ms_per_request.back(), series.peak_rss_mb.back(), run.status,
                        run.output.c_str());
            std::fflush(stdout);
        }
        if (!with_newman) continue;
        // --color off and --disable-unicode keep the captured output plain text, as
        // newman_assertions searches it and a failed run prints it.
        ChildRun run = run_child({node, newman.string(), "run", collection.string(), "--env-var",
                                  "base=" + base, "--color", "off", "--disable-unicode"},
                                 work / "newman.txt");
        theirs.ms_per_request.push_back(run.wall_ms / static_cast<double>(requests));
        theirs.cpu_ms_per_request.push_back(run.cpu_ms / static_cast<double>(requests));
        theirs.peak_rss_mb.push_back(static_cast<double>(run.peak_rss_kb) / 1024.0);
        theirs.all_passed = theirs.all_passed && run.status == 0;
        std::printf(
            "newman   run %zu: %.3f ms/request (CPU %.3f), peak RSS %.1f MB, exit %d: assertions %s\n", r + 1,
            theirs.ms_per_request.back(), theirs.cpu_ms_per_request.back(), theirs.peak_rss_mb.back(),
            run.status, newman_assertions(run.output).c_str());
        // The end of the output is kept, at most 4,000 bytes: 4,500 bytes print from offset 500,
        // and anything shorter prints whole.
        if (run.status != 0)
            std::printf("%s\n",
                        run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0).c_str());
        std::fflush(stdout);
    }

    double load[3] = {0, 0, 0};
    // A load of -1 in the heading means the system gave no load average.
    if (getloadavg(load, 3) < 1) load[0] = -1;
    std::printf("\n%zu requests, median of %zu runs (whole process, start-up included), load average %.2f\n",
                requests, runs, load[0]);
    std::printf("  %-22s %12s %12s %12s %11s\n", "runner", "ms/request", "CPU ms/req", "peak RSS MB",
                "all passed");
    bool all_passed = true;
    for (const Series& series : ours) {
        const std::string name =
            series.runtime == "pool" ? "quorvane (runtime)" : "quorvane (one thread)";
        std::printf("  %-22s %12.3f %12.3f %12.1f %11s\n", name.c_str(), median(series.ms_per_request),
                    median(series.cpu_ms_per_request), median(series.peak_rss_mb),
                    series.all_passed ? "yes" : "NO");
        all_passed = all_passed && series.all_passed;
    }
    // with_newman may have been cleared above when newman is not installed; its series is then
    // empty and has no median.
    if (with_newman) {
        const double their_ms = median(theirs.ms_per_request), their_rss = median(theirs.peak_rss_mb);
        const double their_cpu = median(theirs.cpu_ms_per_request);
        std::printf("  %-22s %12.3f %12.3f %12.1f %11s\n", "newman", their_ms, their_cpu, their_rss,
                    theirs.all_passed ? "yes" : "NO");
        for (const Series& series : ours) {
            // Throughput is newman's time over ours, so 12 ms against 1 ms reads as 12.0x, while
            // memory is ours over newman's, where smaller is better. The goals are only printed;
            // missing one does not change the exit status.
            std::printf(
                "  %s: throughput %.1fx newman's (goal >= 10x; by CPU time %.1fx); peak RSS %.2f of newman's "
                "(goal <= 0.20)\n",
                series.runtime == "pool" ? "runtime" : "one thread", their_ms / median(series.ms_per_request),
                their_cpu / median(series.cpu_ms_per_request), median(series.peak_rss_mb) / their_rss);
        }
        all_passed = all_passed && theirs.all_passed;
    }
    fs::remove_all(work);
    return all_passed ? 0 : 1;
}
