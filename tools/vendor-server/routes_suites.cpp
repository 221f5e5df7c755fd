// Suites of a project, their runs, the test e-mail and the schedule preview.

#include <algorithm>

#include "access.h"
#include "documents.h"
#include "request_bodies.h"
#include "route.h"
#include "schedule.h"
#include "suites.h"

namespace quorvane::vendor_server {
namespace {

// Shared by suite_input and preview_schedule, so a bad schedule gets the same error code from
// both.
Answer invalid_schedule(const std::string& why) {
    return error_answer(400, "invalidSchedule", why);
}

// The suite's settings from the body, its schedule checked.
Result<SuiteInput, Answer> suite_input(const Call& call) {
    auto input = read_body<SuiteInput>(call);
    if (!input) return input;
    if (input->schedule) {
        auto cron = parse_cron(*input->schedule);
        if (!cron.ok()) return fail(invalid_schedule(cron.error()));
    }
    return input;
}

// A project, suite or run belongs to a workspace; the caller must be one of
// its members (403), and a writer for changes.
Result<Workspace*, Answer> member_of(State& state, const text::Uuid& workspace, const Call& call,
                                     bool write) {
    Workspace* w = state.workspace(workspace);
    // An unknown workspace counts as no membership, so the pointer is not null on success and
    // callers dereference it without a test.
    const std::string_view role = w ? w->role_of(call.user->id) : std::string_view();
    if (role.empty()) return fail(forbidden("You are no member of this workspace."));
    if (write && !can_edit(role)) return fail(forbidden("Viewers cannot change suites."));
    return w;
}

// Does not look at membership: list_suites and create_suite have to follow it with member_of
// before they show or change anything. An unreadable id and an unknown one both give 404.
Result<const Document*, Answer> find_project(State& state, const Call& call) {
    auto id = id_param(call, 0);
    auto& projects = state.documents(DocKind::project);
    auto it = id ? projects.find(*id) : projects.end();
    if (it == projects.end()) return fail(not_found("Project"));
    return &it->second;
}

// Finds the suite first and then asks member_of about its workspace, so an unknown suite gives 404
// and one in a foreign workspace 403. The write flag is passed through; update, delete and
// starting a run set it.
Result<Suite*, Answer> find_suite(State& state, const Call& call, bool write) {
    auto id = id_param(call, 0);
    auto it = id ? state.suites.find(*id) : state.suites.end();
    if (it == state.suites.end()) return fail(not_found("Suite"));
    auto w = member_of(state, it->second.workspace, call, write);
    if (!w) return fail(std::move(w).error());
    return &it->second;
}

Answer list_suites(Context& ctx, const Call& call) {
    auto project = find_project(ctx.state, call);
    if (!project) return std::move(project).error();
    auto w = member_of(ctx.state, (*project)->workspace, call, false);
    if (!w) return std::move(w).error();
    std::vector<const Suite*> found;
    for (const auto& [id, s] : ctx.state.suites)
        if (s.project == (*project)->id) found.push_back(&s);
    std::sort(found.begin(), found.end(), [](const Suite* a, const Suite* b) { return a->order < b->order; });
    // Built once for the whole listing and not per suite. A suite missing from it has no latest
    // run, and suite_answer gets a null pointer.
    const auto latest = latest_runs(ctx.state);
    std::vector<SuiteAnswer> answers;
    answers.reserve(found.size());
    for (const Suite* s : found) {
        const auto run = latest.find(s->id);
        answers.push_back(suite_answer(ctx.state, *s, run == latest.end() ? nullptr : run->second));
    }
    return record_answer(answers);
}

Answer create_suite(Context& ctx, const Call& call) {
    auto project = find_project(ctx.state, call);
    if (!project) return std::move(project).error();
    auto w = member_of(ctx.state, (*project)->workspace, call, true);
    if (!w) return std::move(w).error();
    auto input = suite_input(call);
    if (!input) return std::move(input).error();
    const text::Uuid id = text::new_uuid_v7();
    // The entry is made after the checks that can refuse the request, so a refusal leaves no empty
    // suite behind. operator[] puts in a default Suite, which the next statement replaces.
    Suite& s = ctx.state.suites[id];
    s = Suite{id, (*w)->id,      (*project)->id,  std::move(input).value(),
              1,  call.user->id, ctx.state.now(), ctx.state.next_order()};
    ctx.state.notify("suite", id, **w);
    return record_answer(suite_answer(ctx.state, s), 201);
}

Answer get_suite(Context& ctx, const Call& call) {
    auto suite = find_suite(ctx.state, call, false);
    if (!suite) return std::move(suite).error();
    return record_answer(suite_answer(ctx.state, **suite));
}

Answer update_suite(Context& ctx, const Call& call) {
    auto suite = find_suite(ctx.state, call, true);
    if (!suite) return std::move(suite).error();
    Suite& s = **suite;
    auto expected = expected_version(call);
    if (!expected) return std::move(expected).error();
    // Without an expected version the update goes through; otherwise it must equal the current
    // one. This comes before the body is read, so a stale client hears of the conflict even if its
    // body is faulty.
    if (*expected && **expected != s.version) return version_conflict(s.version);
    auto input = suite_input(call);
    if (!input) return std::move(input).error();
    // The settings are replaced as a whole, not merged with the old ones. Workspace, project and
    // order stay, and the higher version makes a later update that expects the old number fail.
    s.input = std::move(input).value();
    s.version += 1;
    s.updated_by = call.user->id;
    s.updated_at = ctx.state.now();
    ctx.state.notify("suite", s.id, *ctx.state.workspace(s.workspace));
    return record_answer(suite_answer(ctx.state, s));
}

Answer delete_suite(Context& ctx, const Call& call) {
    auto suite = find_suite(ctx.state, call, true);
    if (!suite) return std::move(suite).error();
    // The id and the workspace are taken first because erase() destroys the suite they are read
    // from, and notify needs both afterwards.
    const text::Uuid id = (*suite)->id;
    Workspace* w = ctx.state.workspace((*suite)->workspace);
    // Runs name their suite by id, so they go with it; left behind, get_run would still find them.
    std::erase_if(ctx.state.runs, [&](const SuiteRunRecord& r) { return r.summary.suite_id == id; });
    ctx.state.suites.erase(id);
    ctx.state.notify("suite", id, *w);
    return no_content();
}

// The run starts and stays "running" until a test finishes it.
Answer start_run(Context& ctx, const Call& call) {
    auto suite = find_suite(ctx.state, call, true);
    if (!suite) return std::move(suite).error();
    const Suite& s = **suite;
    SuiteRunRecord r;
    r.summary.id = text::new_uuid_v7();
    r.summary.suite_id = s.id;
    r.summary.trigger = RunTrigger::manual;
    r.summary.triggered_by = call.user->id;
    r.summary.status = RunStatus::running;
    r.summary.started_at = ctx.state.now();
    r.workspace_id = s.workspace;
    r.project_id = s.project;
    // The project's version and the environment's name are copied into the run, so later edits do
    // not alter what it says it used. If either document is gone, that field keeps its default and
    // the run starts all the same.
    auto& projects = ctx.state.documents(DocKind::project);
    if (auto p = projects.find(s.project); p != projects.end()) r.project_version = p->second.version;
    auto& environments = ctx.state.documents(DocKind::environment);
    if (s.input.environment_id)
        if (auto e = environments.find(*s.input.environment_id); e != environments.end())
            r.environment_name = document_name(e->second.doc);
    // Made before the record is moved into the list, after which its fields are not to be relied
    // on.
    const RunStarted started{r.summary.id};
    ctx.state.runs.push_back(std::move(r));
    ctx.state.notify("suiteRun", started.run_id, *ctx.state.workspace(s.workspace));
    return record_answer(started, 201);
}

// Newest first; "before" names the last run of the previous page.
Answer list_runs(Context& ctx, const Call& call) {
    auto suite = find_suite(ctx.state, call, false);
    if (!suite) return std::move(suite).error();
    std::vector<const SuiteRunRecord*> runs;
    // New runs are appended at the end, so walking backwards gives the page order without a sort.
    for (auto it = ctx.state.runs.rbegin(); it != ctx.state.runs.rend(); ++it)
        if (it->summary.suite_id == (*suite)->id) runs.push_back(&*it);
    std::size_t start = 0;
    if (auto before = query_value(call.query, "before")) {
        auto id = text::parse_uuid(*before);
        // id.ok() is tested ahead of *id, so a malformed id matches no run and ends in the same
        // 400 as the id of another suite's run.
        auto at = std::find_if(runs.begin(), runs.end(),
                               [&](const SuiteRunRecord* r) { return id.ok() && r->summary.id == *id; });
        if (at == runs.end()) return error_answer(400, "invalidCursor", "No run of this suite has that id.");
        // The page starts just after the named run. With runs 5 to 1 and a page length of 2,
        // naming run 4 finds index 1, so start is 2 and the page holds runs 3 and 2.
        start = static_cast<std::size_t>(at - runs.begin()) + 1;
    }
    RunsPage page;
    for (std::size_t i = start; i < runs.size() && page.runs.size() < ctx.state.runs_per_page; ++i)
        page.runs.push_back(runs[i]->summary);
    // A cursor is given when runs remain. In that example 2 + 2 is below 5, so run 2 is the
    // cursor; the next page starts at 4 with run 1, and 4 + 1 is not below 5, which ends the list.
    if (start + page.runs.size() < runs.size()) page.next_before = page.runs.back().id;
    return record_answer(page);
}

Answer get_run(Context& ctx, const Call& call) {
    auto id = id_param(call, 0);
    SuiteRunRecord* r = id ? ctx.state.run(*id) : nullptr;
    if (!r) return not_found("Run");
    // Membership goes by the workspace stored in the run, which move_project updates along with
    // the project.
    auto w = member_of(ctx.state, r->workspace_id, call, false);
    if (!w) return std::move(w).error();
    return record_answer(*r);
}

// Nothing is mailed; the answer says whether it would have been.
Answer test_email(Context& ctx, const Call& call) {
    // Asked without write access, so viewers can call this too.
    auto suite = find_suite(ctx.state, call, false);
    if (!suite) return std::move(suite).error();
    if ((*suite)->input.recipients.empty())
        return error_answer(422, "noRecipients", "This suite has no recipients.");
    return no_content();
}

Answer preview_schedule(Context& ctx, const Call& call) {
    auto body = read_body<ScheduleBody>(call);
    if (!body) return std::move(body).error();
    auto cron = parse_cron(body->schedule);
    if (!cron.ok()) return invalid_schedule(cron.error());
    SchedulePreview preview{"UTC", {}};
    // Counts from the state's clock, so a test that freezes it gets repeatable times. How many are
    // listed can be changed through set_list_lengths.
    for (const auto& t : next_times(*cron, ctx.state.now(), ctx.state.preview_times))
        preview.next.push_back(text::format_rfc3339(t));
    return record_answer(preview);
}

constexpr Route kSuitesRoutes[] = {
    {"GET", "/api/v1/projects/{}/suites", Access::signed_in, list_suites},
    {"POST", "/api/v1/projects/{}/suites", Access::signed_in, create_suite},
    {"GET", "/api/v1/suites/{}", Access::signed_in, get_suite},
    {"PUT", "/api/v1/suites/{}", Access::signed_in, update_suite},
    {"DELETE", "/api/v1/suites/{}", Access::signed_in, delete_suite},
    {"POST", "/api/v1/suites/{}/runs", Access::signed_in, start_run},
    {"GET", "/api/v1/suites/{}/runs", Access::signed_in, list_runs},
    {"POST", "/api/v1/suites/{}/test-email", Access::signed_in, test_email},
    {"GET", "/api/v1/suite-runs/{}", Access::signed_in, get_run},
    {"POST", "/api/v1/schedules/preview", Access::signed_in, preview_schedule},
};

}  // namespace

std::span<const Route> suite_routes() {
    return kSuitesRoutes;
}

}  // namespace quorvane::vendor_server
