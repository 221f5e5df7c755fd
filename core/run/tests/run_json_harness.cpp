/*
 * Turns JSON text into records along three reading routes and writes records back as text, so that
 * tests can compare whole values and exact messages. The routes differ in what stands between the
 * text and the codec: only the reader, a parsed argument value, or a buffered value that the codec
 * then consumes. Each route returns a failure as a plain string. The template bodies live here, so
 * the explicit instantiations further down decide which record types other source files can link
 * against.
 */
#include "core/run/tests/run_json_harness.h"

#include <vector>

#include "core/json/record.h"
#include "core/text/base64.h"
#include "core/run/project_summary_json.h"
#include "core/run/request_run_json.h"
#include "core/run/run_event_json.h"
#include "core/run/run_options_json.h"

namespace quorvane::run::testing {
namespace {

// As the server client reads its answers.
constexpr json::ReadOptions kServerText{.limit_skipped_depth = false};

}  // namespace

template <class T>
Result<T, std::string> read_text(std::string_view text) {
    json::TextReader reader(text, kServerText);
    auto value = json::Codec<T>::read(json::TextSrc(reader));
    // The codec's error passes through the same reader, which adds the position; taking its text
    // directly, as the other two routes do, would lose the line and column.
    if (!value.ok()) return fail(reader.fix(std::move(value).error()).text());
    // Checked only after the record has been read, so a fault inside the record is reported ahead
    // of leftover text.
    auto end = reader.end();
    if (!end.ok()) return fail(end.error().text());
    return std::move(value).value();
}

template <class T>
Result<T, std::string> read_arg(std::string_view text) {
    auto parsed = json::parse_value(text);
    if (!parsed.ok()) return fail("argument text does not parse: " + parsed.error().text());
    auto value = json::from_value<T>(*parsed);
    if (!value.ok()) return fail(value.error().text());
    return std::move(value).value();
}

template <class T>
Result<T, std::string> read_held(std::string_view text) {
    json::TextReader reader(text);
    auto held = reader.buffer_value();
    if (!held.ok()) return fail("held text does not parse: " + held.error().text());
    // Buffering is finished before any field is read, so malformed JSON gets the prefix above and
    // not a field error.
    auto value = json::from_buffered<T>(std::move(held).value());
    if (!value.ok()) return fail(value.error().text());
    return std::move(value).value();
}

Result<RunSummary, std::string> read_held_summary(std::string_view text) {
    return read_held<RunSummary>(text);
}

Result<std::optional<RunSummary>, std::string> read_held_optional_summary(std::string_view text) {
    return read_held<std::optional<RunSummary>>(text);
}

template <class T>
std::string write(const T& value) {
    return json::to_compact(value);
}

template <>
std::string write(const RunEvent& event) {
    std::string out;
    json::Writer w(out);
    json::Codec<RunEvent>::write(w, event);
    return out;
}

template <>
std::string write(const std::vector<ProjectSummary>& list) {
    return project_summaries_json(list);
}

template <>
std::string write(const RequestRun& run) {
    return request_run_to_json(run);
}

// A record that uses the generic write needs a line below, or tests calling these templates for it
// fail to link. RequestRun stays out of the macro because it has its own write specialization.
#define QV_READERS(T)                                               \
    template Result<T, std::string> read_text<T>(std::string_view); \
    template Result<T, std::string> read_arg<T>(std::string_view);  \
    template Result<T, std::string> read_held<T>(std::string_view); \
    template std::string write<T>(const T&);

QV_READERS(PreparedRequest)
QV_READERS(PreparedBody)
QV_READERS(HttpResponse)
QV_READERS(RunSummary)
template Result<RequestRun, std::string> read_text<RequestRun>(std::string_view);
template Result<RequestRun, std::string> read_arg<RequestRun>(std::string_view);
template Result<RequestRun, std::string> read_held<RequestRun>(std::string_view);
template Result<RunOptions, std::string> read_arg<RunOptions>(std::string_view);

#undef QV_READERS

std::string base64_fault(std::string_view text) {
    auto decoded = text::base64_decode(text);
    return decoded.ok() ? std::string("(decodes)") : decoded.error();
}

}  // namespace quorvane::run::testing
