// Reading, converting and importing the collection of
// bench/support/postman_collection.h, about 20 MB.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>

#include "apps/desktop/native/commands/interchange_commands.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "bench/support/postman_collection.h"
#include "core/interchange/native/export_document.h"
#include "core/interchange/postman/collection.h"
#include "core/interchange/postman/conversion.h"
#include "core/interchange/postman/script_rewrite.h"

namespace {

using namespace quorvane;

// The count runs from the start of the process, so only the difference of two readings means
// anything.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Bytes per second, and the pages touched for the first time per
// iteration: on machines where a page fault is slow, they rather than the
// parsing set the pace.
class Report {
  public:
    // Reads the fault counter at construction, so a Report belongs after the set-up and directly
    // before the loop; otherwise the set-up's page faults are counted too.
    explicit Report(benchmark::State& state) : state_(state), faults_(minor_faults()) {}
    // To be called after the loop, when the iteration count is final. bytes is the size of one
    // iteration's input.
    void done(std::size_t bytes) {
        const auto n = static_cast<double>(state_.iterations());
        state_.SetBytesProcessed(static_cast<std::int64_t>(state_.iterations()) *
                                 static_cast<std::int64_t>(bytes));
        state_.counters["MB"] = static_cast<double>(bytes) / 1e6;
        // 5000 new faults over 10 iterations are reported as 500, while MB above is the size of
        // one input and does not grow with the iterations.
        state_.counters["faults"] = static_cast<double>(minor_faults() - faults_) / n;
    }

  private:
    benchmark::State& state_;
    long faults_;
};

void BM_ReadPostmanCollection(benchmark::State& state) {
    const std::string& text = bench::postman_collection();
    Report r(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(interchange::postman::deserialize_pm_collection(text));
    r.done(text.size());
}
BENCHMARK(BM_ReadPostmanCollection)->Unit(benchmark::kMillisecond);

// Starts from the same raw text as the reading benchmark, so parsing is included; the gap between
// the two is roughly the cost of the conversion itself.
void BM_ConvertPostmanCollection(benchmark::State& state) {
    const std::string& text = bench::postman_collection();
    Report r(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(interchange::postman::convert_postman_collection(text));
    r.done(text.size());
}
BENCHMARK(BM_ConvertPostmanCollection)->Unit(benchmark::kMillisecond);

// The whole import as the command runs it: the lock, reading, conversion,
// the compact document and the row written into a real database file.
void BM_ImportPostmanIntoTheStore(benchmark::State& state) {
    // A random suffix gives each run a directory of its own, so no earlier database is picked up.
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / ("quorvane-interchange-bench-" + std::to_string(rd()));
    auto opened = commands::open_app_state(dir, commands::app_executor_options());
    if (!opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    const std::string& text = bench::postman_collection();
    Report r(state);
    for (auto _ : state) {
        // All iterations import into the one state opened above, so opening the store is not
        // timed.
        auto project = commands::import_postman_body(**opened, text);
        if (!project) {
            // The library expects the loop to be left after SkipWithError. The clean-up below
            // still runs.
            state.SkipWithError(project.error().message.c_str());
            break;
        }
    }
    r.done(text.size());
    // Lets go of the state before its directory is deleted, so that the files are no longer held
    // from here.
    opened->reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ImportPostmanIntoTheStore)->Unit(benchmark::kMillisecond);

void BM_RewriteScript(benchmark::State& state) {
    // Whole pieces are added until the text reaches 1 MiB. Each piece has pm in plain code and
    // inside a template literal, next to pm in comments, in a string and as part of the longer
    // names xpm and $pm.
    std::string script;
    while (script.size() < (1 << 20))
        script +=
            "pm.test(`status of ${pm.info.requestName}`, () => pm.response.to.have.status(200)); "
            "// pm.expect\nconst s = 'pm.not'; /* pm.none */ xpm.y = $pm.z;\n";
    Report r(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(interchange::postman::rewrite_script_text(script));
    r.done(script.size());
}
BENCHMARK(BM_RewriteScript)->Unit(benchmark::kMillisecond);

// The project the collection gives, written as an export document and read back.
void BM_NativeExportRoundTrip(benchmark::State& state) {
    // Converted once outside the loop, so only the export format is timed.
    const model::Project project =
        interchange::postman::convert_postman_collection(bench::postman_collection()).value();
    std::size_t bytes = 0;
    Report r(state);
    for (auto _ : state) {
        const std::string text = interchange::native::write_native_export(project, {});
        // Writing and reading are timed together, but the document's size is counted once, so the
        // rate is for the whole round trip.
        bytes = text.size();
        benchmark::DoNotOptimize(interchange::native::read_native_export(text));
    }
    r.done(bytes);
}
BENCHMARK(BM_NativeExportRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
