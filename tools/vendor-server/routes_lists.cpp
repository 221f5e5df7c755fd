// Control calls that make long lists at once, as a busy team's server would
// hold them: many suites of a project, many finished runs of a suite (the
// newest with many results), and long pages of runs and schedule previews.
// Each is made here from a count, so a test sends a few bytes, not the list.

#include "access.h"
#include "documents.h"
#include "route.h"
#include "suites.h"

namespace quorvane::vendor_server {
namespace {

struct ManySuites {
    std::uint32_t count = 0;
};
// The ends of the created batch; with a count of 1 both hold the same id.
struct ManySuitesAnswer {
    text::Uuid first;
    text::Uuid last;
};
struct ManyRuns {
    std::uint32_t count = 0;
    // Of the newest run.
    std::uint32_t results = 0;
    // Of every other run; counted from the results when not given.
    std::optional<run::RunSummary> summary;
    std::optional<NotificationStatus> notification;
    std::optional<std::string> notification_error;
};
struct ManyRunsAnswer {
    text::Uuid newest;
};
struct ListLengths {
    std::optional<std::uint32_t> runs_per_page;
    std::optional<std::uint32_t> preview_times;
};

}  // namespace
}  // namespace quorvane::vendor_server

namespace quorvane {
using namespace vendor_server;
template <>
struct json::Record<ManySuites> {
    static constexpr std::string_view expecting = "struct ManySuites";
    static constexpr auto fields = std::tuple{json::required("count", &ManySuites::count)};
};
template <>
struct json::Record<ManySuitesAnswer> {
    static constexpr std::string_view expecting = "struct ManySuitesAnswer";
    static constexpr auto fields = std::tuple{json::required("first", &ManySuitesAnswer::first),
                                              json::required("last", &ManySuitesAnswer::last)};
};
template <>
struct json::Record<ManyRuns> {
    static constexpr std::string_view expecting = "struct ManyRuns";
    static constexpr auto fields =
        std::tuple{json::required("count", &ManyRuns::count), json::defaulted("results", &ManyRuns::results),
                   json::optional("summary", &ManyRuns::summary),
                   json::optional("notification", &ManyRuns::notification),
                   json::optional("notificationError", &ManyRuns::notification_error)};
};
template <>
struct json::Record<ManyRunsAnswer> {
    static constexpr std::string_view expecting = "struct ManyRunsAnswer";
    static constexpr auto fields = std::tuple{json::required("newest", &ManyRunsAnswer::newest)};
};
template <>
struct json::Record<ListLengths> {
    static constexpr std::string_view expecting = "struct ListLengths";
    static constexpr auto fields = std::tuple{json::optional("runsPerPage", &ListLengths::runs_per_page),
                                              json::optional("previewTimes", &ListLengths::preview_times)};
};
}  // namespace quorvane

namespace quorvane::vendor_server {
namespace {

// many_runs makes this many request ids and made_result indexes them by i % kRequests, so both
// have to go by this constant.
constexpr std::uint32_t kRequests = 10;
// One result in this many fails its test with a server error.
constexpr std::uint32_t kFailEvery = 1000;

// Result i of a run of kRequests requests an iteration: "Request 1" to
// "Request 10" of iteration i / kRequests.
StoredResult made_result(std::uint32_t i, const std::vector<text::Uuid>& requests) {
    // Result 0 is "Request 1" of iteration 0, and result 23 is "Request 4" of iteration 2. The
    // vector must hold at least kRequests ids, as the index is not checked.
    const std::uint32_t n = i % kRequests;
    // The last of each thousand fails, so a run of fewer than 1000 results has no failure. As 1000
    // is a multiple of 10, the failing one is a "Request 10": result 999 belongs to iteration 99.
    const bool fails = i % kFailEvery == kFailEvery - 1;
    StoredResult r;
    r.iteration = i / kRequests;
    r.run.request_id = requests[n];
    r.run.request_name = "Request " + std::to_string(n + 1);
    r.run.prepared.method = "GET";
    r.run.prepared.url = "https://api.example.test/items/" + std::to_string(n + 1);
    // Status, reason text and the test below all hang on the same flag, so they agree: a 500 comes
    // with a failed test and its message, a 200 with a passed test and no message.
    r.run.response = run::HttpResponse{
        static_cast<std::uint16_t>(fails ? 500 : 200), fails ? "Internal Server Error" : "OK", {}, "", 3, 0};
    r.run.tests.push_back(
        run::TestResult{"status is 200", !fails,
                        fails ? std::optional<std::string>("expected 500 to equal 200") : std::nullopt});
    return r;
}

// One failed request or one failed test is enough for many_runs to mark the run as failed; nothing
// else in the summary is looked at.
bool any_failed(const run::RunSummary& s) {
    return s.failed_requests > 0 || s.failed_tests > 0;
}

// Suites "Suite 1" to "Suite {count}" after the project's others; every
// third runs every 15 minutes, the others by hand.
Answer many_suites(Context& ctx, const Call& call) {
    auto id = id_param(call, 0);
    auto& projects = ctx.state.documents(DocKind::project);
    // A path id that cannot be read becomes end(), so it shares the 404 of an unknown project and
    // an empty id is not dereferenced.
    auto project = id ? projects.find(*id) : projects.end();
    if (project == projects.end()) return not_found("Project");
    auto body = read_body<ManySuites>(call);
    if (!body) return std::move(body).error();
    if (body->count == 0) return error_answer(400, "invalidCount", "A count is 1 or more.");
    Workspace* w = ctx.state.workspace(project->second.workspace);
    // The loop takes members.front() as the suites' user, since these routes ask for no signed-in
    // caller, and front() on an empty list is undefined.
    if (!w || w->members.empty()) return workspace_not_found();
    ManySuitesAnswer answer;
    for (std::uint32_t i = 0; i < body->count; ++i) {
        const text::Uuid suite_id = text::new_uuid_v7();
        SuiteInput input;
        // The numbers start from 1 in each request, so a second call repeats the names; new ids
        // and next_order() keep the suites apart.
        input.name = "Suite " + std::to_string(i + 1);
        input.iterations = 1;
        input.enabled = true;
        input.notify = NotifyPolicy::never;
        // An i of 2 is "Suite 3", so a count of 7 gives a schedule to suites 3 and 6.
        if (i % 3 == 2) input.schedule = "*/15 * * * *";
        ctx.state.suites[suite_id] = Suite{suite_id,
                                           w->id,
                                           project->first,
                                           std::move(input),
                                           1,
                                           w->members.front().user,
                                           ctx.state.now(),
                                           ctx.state.next_order()};
        if (i == 0) answer.first = suite_id;
        answer.last = suite_id;
    }
    // One message for the whole batch, naming the last suite, where create_suite sends one for
    // each suite.
    ctx.state.notify("suite", answer.last, *w);
    return record_answer(answer, 201);
}

// Finished runs of a suite, one a minute up to now, the newest holding
// `results` results; the feed tells of them once.
Answer many_runs(Context& ctx, const Call& call) {
    auto id = id_param(call, 0);
    auto suite = id ? ctx.state.suites.find(*id) : ctx.state.suites.end();
    if (suite == ctx.state.suites.end()) return not_found("Suite");
    auto body = read_body<ManyRuns>(call);
    if (!body) return std::move(body).error();
    if (body->count == 0) return error_answer(400, "invalidCount", "A count is 1 or more.");
    const Suite& s = suite->second;
    std::vector<text::Uuid> requests;
    for (std::uint32_t n = 0; n < kRequests; ++n)
        requests.push_back(text::new_uuid_v7());
    const std::int64_t now_ms = text::to_unix_ms(ctx.state.now());
    constexpr std::int64_t minute_ms = 60'000;
    constexpr std::uint64_t duration_ms = 1234;
    ctx.state.runs.reserve(ctx.state.runs.size() + body->count);
    for (std::uint32_t i = 0; i < body->count; ++i) {
        const bool newest = i + 1 == body->count;
        SuiteRunRecord r;
        r.summary.id = text::new_uuid_v7();
        r.summary.suite_id = s.id;
        r.summary.trigger = i % 2 == 0 ? RunTrigger::schedule : RunTrigger::manual;
        // The factor falls from count to 1, so three runs start 3, 2 and 1 minutes back and are
        // appended oldest first. list_runs relies on that order, as it reads the runs backwards.
        // The cast makes the product 64 bits wide.
        const std::int64_t started = now_ms - static_cast<std::int64_t>(body->count - i) * minute_ms;
        r.summary.started_at = text::from_unix_ms(started);
        // Set for scheduled runs alone, and equal to the start, as if the run had begun exactly on
        // time.
        if (r.summary.trigger == RunTrigger::schedule) r.summary.scheduled_for = r.summary.started_at;
        r.summary.finished_at = text::from_unix_ms(started + static_cast<std::int64_t>(duration_ms));
        if (newest)
            for (std::uint32_t k = 0; k < body->results; ++k)
                r.results.push_back(made_result(k, requests));
        // The newest run ignores a given summary, so its counts come from the results it really
        // holds. The others hold no results, so a given summary is the way to make them look large
        // or failed.
        r.summary.summary = body->summary && !newest ? *body->summary : count_results(r.results, duration_ms);
        r.summary.status = any_failed(*r.summary.summary) ? RunStatus::failed : RunStatus::passed;
        r.summary.notification = body->notification.value_or(NotificationStatus::not_needed);
        r.summary.notification_error = body->notification_error;
        r.workspace_id = s.workspace;
        r.project_id = s.project;
        ctx.state.runs.push_back(std::move(r));
    }
    // back() needs a run to be there, which the refusal of a count of 0 makes sure of.
    const text::Uuid newest = ctx.state.runs.back().summary.id;
    if (Workspace* w = ctx.state.workspace(s.workspace)) ctx.state.notify("suiteRun", newest, *w);
    return record_answer(ManyRunsAnswer{newest}, 201);
}

Answer set_list_lengths(Context& ctx, const Call& call) {
    auto body = read_body<ListLengths>(call);
    if (!body) return std::move(body).error();
    // An empty optional does not equal 0, so a length left out passes. Both are tested before
    // either is set. A page length of 0 would let list_runs call back() on an empty page.
    if (body->runs_per_page == 0u || body->preview_times == 0u)
        return error_answer(400, "invalidCount", "A length is 1 or more.");
    if (body->runs_per_page) ctx.state.runs_per_page = *body->runs_per_page;
    if (body->preview_times) ctx.state.preview_times = *body->preview_times;
    return no_content();
}

constexpr Route kListRoutes[] = {
    {"POST", "/_control/projects/{}/suites", Access::anyone, many_suites},
    {"POST", "/_control/suites/{}/runs", Access::anyone, many_runs},
    {"PUT", "/_control/lists", Access::anyone, set_list_lengths},
};

}  // namespace

std::span<const Route> list_routes() {
    return kListRoutes;
}

}  // namespace quorvane::vendor_server
