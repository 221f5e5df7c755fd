/*
 * Times three text-heavy steps of a data-driven run in isolation: substituting variables, masking
 * secrets and parsing CSV rows. Each benchmark builds its input before the timed loop, from the
 * size given by Arg, and reports throughput from that input's real length. The substitution and
 * masking cases share one templated body, and substitution is also timed on text without
 * placeholders.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/runner/run_data.h"
#include "core/runner/secret_masking.h"
#include "core/variables/substitute.h"

namespace {

using namespace quorvane;

// A JSON body with a placeholder every ~60 bytes, half of them unknown.
std::string templated_body(std::size_t size) {
    // Whole pieces are added until the size is reached, so the body usually runs a little over: a
    // size of 20 gives 19 + 52 = 71 bytes. Callers therefore count body.size(), not the size they
    // asked for.
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i)
        s += i % 2 ? "{\"id\":\"{{ userId }}\",\"note\":\"some plain text here\"},"
                   : "{\"x\":\"{{absent}}\"},";
    return s;
}

void BM_SubstituteBody(benchmark::State& state) {
    const std::string body = templated_body(static_cast<std::size_t>(state.range(0)));
    variables::VariableScopes scopes;
    // The value of userId holds a placeholder of its own, with suffix defined beside it.
    scopes.environment = {{"userId", "u-{{suffix}}"}, {"suffix", "42"}};
    // The body names none of these; they only fill the scope.
    for (int i = 0; i < 50; ++i)
        scopes.globals["g" + std::to_string(i)] = "v";
    for (auto _ : state)
        benchmark::DoNotOptimize(variables::substitute_variables(body, scopes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SubstituteBody)->Arg(1 << 20);

void BM_SubstitutePlainText(benchmark::State& state) {
    // Without a single brace in the text, this shows the cost of scanning alone.
    const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
    const variables::VariableScopes scopes;
    for (auto _ : state)
        benchmark::DoNotOptimize(variables::substitute_variables(body, scopes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SubstitutePlainText)->Arg(1 << 20);

// Ten secrets over a 1 MiB body: one hit-free pass per secret.
void BM_MaskBodyWithoutHits(benchmark::State& state) {
    const std::string body = templated_body(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> values;
    for (int i = 0; i < 10; ++i)
        values.push_back("secret-token-" + std::to_string(i));
    // Built once outside the loop, so preparing the list is not timed.
    const runner::SecretList secrets = runner::make_secret_list(values);
    for (auto _ : state) {
        // Masking changes the text in place, so each pass needs a fresh copy, and the result
        // includes that copy.
        std::string text = body;
        runner::mask_replace_all(text, secrets);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MaskBodyWithoutHits)->Arg(1 << 20);

void BM_ParseCsvData(benchmark::State& state) {
    std::string csv = "id,name,email,active\r\n";
    for (int i = 0; i < state.range(0); ++i)
        csv += std::to_string(i) + ",\"User, " + std::to_string(i) + "\",u" + std::to_string(i) +
               "@example.test,true\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(runner::parse_run_data(csv, runner::DataFormat::Csv));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
}
// The argument counts rows here, not bytes: 10,000 rows of 4 columns make 40,000 values.
BENCHMARK(BM_ParseCsvData)->Arg(10000);

}  // namespace
