// A request text as a pre-request script hands it back: a dozen headers and
// a form body; then the same request with a raw body of a few hundred
// kilobytes; and the texts going the other way.

#include <benchmark/benchmark.h>

#include <string>

#include "core/scripting/bridge.h"
#include "core/scripting/js_request.h"

namespace {

using namespace quorvane;

std::string rows(int count, const std::string& prefix) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i) out += ",";
        out += R"({"key":")" + prefix + std::to_string(i) + R"(","value":"value \u00e9 )" +
               std::to_string(i) + R"( with some \"quoted\" text"})";
    }
    return out + "]";
}

std::string typical_request() {
    return R"({"method":"POST","url":"https://api.example.test/v1/items/42?page=3&q=x","headers":)" +
           rows(12, "X-Header-") + R"(,"body":{"mode":"urlencoded","fields":)" + rows(20, "field") + "}}";
}

// `size` is a lower bound on the body as escaped text; once decoded it is shorter, since each \"
// and \n shrinks to one character.
std::string raw_request(std::size_t size) {
    std::string body;
    // Whole pieces only, so the JSON is never cut inside an escape; the body can overshoot by less
    // than one piece.
    while (body.size() < size)
        body += R"({\"id\":12345,\"name\":\"user name here\",\"tags\":[\"a\",\"b\"]}\n)";
    return R"({"method":"PUT","url":"https://api.example.test/v1/bulk","headers":)" + rows(4, "X-Header-") +
           R"(,"body":{"mode":"raw","raw":")" + body + R"(","contentType":"application/json"}})";
}

void BM_ReadTypicalRequest(benchmark::State& state) {
    const std::string text = typical_request();
    for (auto _ : state)
        benchmark::DoNotOptimize(scripting::read_js_request(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadTypicalRequest)->Unit(benchmark::kMicrosecond);

// Times js_request_to_prepared, not the read_js_request of the benchmark above, so the two rates
// cover different calls.
void BM_ReadRawBodyRequest(benchmark::State& state) {
    const std::string text = raw_request(256 << 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(scripting::js_request_to_prepared(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadRawBodyRequest)->Unit(benchmark::kMicrosecond);

void BM_WriteRequestAndResponse(benchmark::State& state) {
    // Converted once, ahead of the loop, so reading the request stays out of the timing.
    auto request = scripting::js_request_to_prepared(typical_request());
    run::HttpResponse response;
    response.status = 200;
    response.status_text = "OK";
    // 64 << 10 is 65536, the figure repeated in Content-Length below; change both together.
    response.body = std::string(64 << 10, 'r');
    response.headers = {{"Content-Type", "application/json"}, {"Content-Length", "65536"}};
    // One iteration writes both texts, so the reported time is their sum.
    for (auto _ : state) {
        benchmark::DoNotOptimize(scripting::bridge_to_js(*request));
        benchmark::DoNotOptimize(scripting::bridge_from_js(response));
    }
}
BENCHMARK(BM_WriteRequestAndResponse)->Unit(benchmark::kMicrosecond);

}  // namespace
