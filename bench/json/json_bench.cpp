// A project of about 5 MB: folders of requests with headers, bodies, auth,
// scripts and saved examples, the shape real projects grow into.

#include <benchmark/benchmark.h>

#include "core/json/text_reader.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace {

using namespace quorvane;

// 40 folders of 25 requests make 1000 requests. Each has a raw body of over 600 bytes, held a
// second time in its example, and a response of 2500, which gives 3.7 MB of filler before headers,
// scripts and names.
model::Project big_project() {
    model::Project p;
    p.name = "Benchmark project";
    p.description = "A project with many requests";
    for (int i = 0; i < 20; ++i)
        p.variables.push_back({text::new_uuid_v7(), "var" + std::to_string(i), "value", true, false});
    std::uint8_t n = 0;
    for (int f = 0; f < 40; ++f) {
        model::Folder folder;
        // Counting from 1 to 40 fits in the one byte and tells the folders apart; the requests and
        // examples get generated ids instead.
        folder.id.bytes[0] = ++n;
        folder.name = "Folder " + std::to_string(f);
        folder.auth.variant = model::Auth::Bearer{"{{token}}"};
        for (int r = 0; r < 25; ++r) {
            model::RequestItem req;
            req.id = text::new_uuid_v7();
            // The non-ASCII letters here, the quotes in the URL, the tabs in the headers and the
            // line breaks in the script keep the strings from being plain ASCII runs that need no
            // escaping.
            req.name = "Request " + std::to_string(r) + " with a name — ünïcode";
            req.method = r % 2 ? "POST" : "GET";
            req.url = "https://api.example.test/v1/items/{{id}}?page=" + std::to_string(r) + "&q=\"quoted\"";
            for (int h = 0; h < 6; ++h)
                req.headers.push_back(
                    {"X-Header-" + std::to_string(h), "value\t" + std::to_string(h), h != 3, "", {}, {}});
            req.body.variant =
                model::Body::Raw{std::string(600, 'x') + "{\"json\": [1, 2, 3], \"text\": \"line\\n\"}",
                                 model::BodyLanguage::json};
            req.scripts.test = "pm.test('ok', () => {\n  pm.expect(pm.response.code).to.equal(200);\n});";
            model::Example e;
            e.id = text::new_uuid_v7();
            e.name = "200 OK";
            // The example copies the request's fields, so this has to come after they are filled
            // in and before req is moved into the folder.
            e.request = {req.method, req.url, req.headers, req.body};
            e.status = 200;
            e.headers = req.headers;
            e.body = std::string(2500, 'b');
            e.saved_at = text::now_utc();
            req.examples.push_back(e);
            folder.items.push_back(model::Item{std::move(req)});
        }
        p.items.push_back(model::Item{std::move(folder)});
    }
    return p;
}

const model::Project& project() {
    // Built on the first call and shared by all later ones, so the benchmarks work on the same
    // project.
    static const model::Project p = big_project();
    return p;
}
const std::string& document() {
    // Serialised once from project(). The benchmarks call this before their loops, which keeps
    // building and writing out of the reading times.
    static const std::string text = [] {
        std::string out;
        model::serialize_project_compact(project(), out);
        return out;
    }();
    return text;
}

void BM_ReadProjectDocument(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // The decoded project is destroyed at the end of each pass, so freeing it is part of the
        // measured time.
        auto p = model::decode_project_doc(text);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadProjectDocument)->Unit(benchmark::kMillisecond);

void BM_WriteProjectDocument(benchmark::State& state) {
    const model::Project& p = project();
    std::size_t size = 0;
    for (auto _ : state) {
        // A fresh string each time, so the figure includes growing the buffer, unlike a writer
        // that reuses one.
        std::string out;
        model::serialize_project_compact(p, out);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteProjectDocument)->Unit(benchmark::kMillisecond);

// The command and import path: text to a value tree, then the record from it.
void BM_ReadProjectFromValue(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto v = json::parse_value(text);
        // The value is dereferenced without a test because the text comes from the project's own
        // serialiser. Tree and record are both freed within the pass.
        auto p = model::deserialize_project_value(*v);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadProjectFromValue)->Unit(benchmark::kMillisecond);

// A whole document handed over as one string value, as a command's
// argument carries a file: every quote inside it is escaped.
void BM_ReadEscapedDocument(benchmark::State& state) {
    // Wraps the document as the only member of an object. Escaping makes the text longer than the
    // document.
    std::string text = "{\"json\":";
    json::append_string(text, document());
    text += "}";
    for (auto _ : state) {
        auto v = json::parse_value(text);
        benchmark::DoNotOptimize(v);
    }
    // Counts the escaped length, so this rate cannot be compared directly with those of the
    // benchmarks that read the plain document.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadEscapedDocument)->Unit(benchmark::kMillisecond);

}  // namespace
