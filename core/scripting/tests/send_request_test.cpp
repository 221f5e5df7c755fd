/*
 * Runs scripts that call qor.sendRequest against a local test server and checks both ends: what
 * the script logs or returns, and which requests and connections the server saw. The fixture
 * builds the HTTP executor and the common routes before each test, and step() hands that executor
 * to the Step. Several handlers hold their answer back until other requests arrive or the test
 * releases them, so ordering rests on these signals and not on sleeps. State that handlers share
 * with a test is guarded by a mutex. The last test skips Step and awaits run_script_on_thread
 * directly from a coroutine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "core/scripting/host_send.h"
#include "core/scripting/tests/step_fixture.h"
#include "tools/test_server/certificates.h"
#include "tools/test_server/test_server.h"

namespace quorvane::scripting {
namespace {

using std::chrono::milliseconds;
using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;
using testing::Step;

// Holds one server and one executor per test, so connection and request counts start from nothing
// each time.
class SendRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = http::build_http_clients(http::ExecutorOptions{});
        // Fatal, because *built may only be read on success; gtest skips the test body when SetUp
        // fails this way.
        ASSERT_TRUE(built.ok()) << built.error().text();
        executor_ = *built;
        // Each answer waits until both calls are in, so the two are in
        // flight together however busy the machine; the bound only ends a
        // hang.
        server_.route("/pair", [this](const TestRequest& r) {
            // The wait below gives the mutex up while it sleeps, which lets the second request in.
            // That one raises the count to 2, wakes the first, and finds its own condition already
            // true.
            std::unique_lock lock(pair_mutex_);
            ++pair_arrived_;
            pair_changed_.notify_all();
            pair_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return pair_arrived_ >= 2; });
            TestResponse out;
            // Echoes n so that each answer can be matched to its call: /pair?n=1 gives "slow 1".
            out.body = "slow " + r.query("n").value_or("");
            return out;
        });
        server_.route("/hang", [](const TestRequest&) {
            TestResponse out;
            out.never_answer = true;
            return out;
        });
        server_.route("/bytes", [](const TestRequest&) {
            TestResponse out;
            out.status = 201;
            out.headers = {{"X-T", "t"}};
            // Four bytes, the first two of which are not valid UTF-8. The script should see size 4
            // but a text in which each bad byte has become U+FFFD.
            out.body = "\xff\xfeok";
            return out;
        });
        // Answers paths without a route of their own, such as /form and /raw, for tests that only
        // look at what was sent.
        server_.route("*", [](const TestRequest&) { return TestResponse{}; });
    }

    // Without this executor, the script's calls would not go through the clients built in SetUp.
    Step step(std::string script) const {
        Step s(std::move(script));
        s.executor = executor_;
        return s;
    }

    std::string url(std::string_view path) const { return server_.url(path); }

    // Guards pair_arrived_, which concurrent /pair handlers change.
    std::mutex pair_mutex_;
    std::condition_variable pair_changed_;
    std::size_t pair_arrived_ = 0;
    http::HttpExecutor executor_;
    // Declared last so that it is destroyed first: the /pair handler uses the mutex, condition
    // variable and counter above through this.
    TestServer server_;
};

// Covers both calling styles, a callback taking (error, response) and a promise. The script's own
// text ends at once, so the results exist only if the step waits for calls that are still open.
TEST_F(SendRequest, CallsThatNobodyAwaitsBothSettle) {
    auto run =
        step("qor.sendRequest('" + url("/pair?n=1") + "', (e, r) => console.log(e, r.code, r.text()));\n" +
             "qor.sendRequest('" + url("/pair?n=2") +
             "').then(r => qor.test('second', () => qor.expect(r.text()).to.equal('slow 2')));")
            .run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    // One line only, since the second call reports through qor.test. The error argument is null on
    // success.
    EXPECT_EQ(run.log(), "null 200 slow 1");
    ASSERT_EQ(run.outcome.tests.size(), 1u);
    EXPECT_TRUE(run.outcome.tests[0].passed) << run.outcome.tests[0].error.value_or("");
    // Both were in flight at once: each needed a connection of its own.
    EXPECT_EQ(server_.connections(), 2u);
}

// Running out of time still lets the script react: the open call is rejected and its catch handler
// runs and logs before the step ends.
TEST_F(SendRequest, CallStillOpenAtTheDeadlineIsRejected) {
    Step s =
        step("qor.sendRequest('" + url("/hang") + "').catch(e => console.log(e.name + ': ' + e.message));");
    // Room for the call to be made first, however busy the machine.
    s.limits.time_limit_ms = 1000;
    auto run = s.run();
    // The number in the text is the limit set above, so the two change together.
    EXPECT_EQ(run.outcome.error, "Script timed out after 1000 ms");
    EXPECT_TRUE(run.outcome.timed_out);
    EXPECT_EQ(run.log(), "Error: qor.sendRequest aborted: script time limit reached");
}

// However many calls a script makes at once, only kScriptExchangesInFlight
// are on the wire together; the others go in the order they were made, as
// places free up.
TEST_F(SendRequest, ManyCallsGoAFewAtATimeInTheOrderMade) {
    // Three times the limit, so two thirds of the calls have to wait for a place.
    constexpr std::size_t kCalls = 3 * kScriptExchangesInFlight;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t active = 0, peak = 0;
    // Stays true once set. If handlers waited on the current count instead, the first one to leave
    // would lower it and could strand the rest until their timeout.
    bool opened = false;
    std::vector<std::size_t> order;
    server_.route("/held", [&](const TestRequest& r) {
        std::unique_lock lock(mutex);
        order.push_back(std::stoul(r.query("n").value_or("0")));
        // Counts this request in before taking the maximum, so peak includes it.
        peak = std::max(peak, ++active);
        // The first ones are held until as many are in as may be at once,
        // so that any more at a time would show.
        if (active >= kScriptExchangesInFlight) opened = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return opened; });
        --active;
        TestResponse out;
        out.body = r.query("n").value_or("");
        return out;
    });
    // Promise.all keeps the order of the calls whatever order the answers arrive in, so the joined
    // text also proves that each call received its own answer.
    Step s = step("const answers = [];\nfor (let i = 0; i < " + std::to_string(kCalls) +
                  "; i++) answers.push(qor.sendRequest('" + url("/held?n=") +
                  "' + i).then(r => r.text()));\n" + "console.log((await Promise.all(answers)).join());");
    auto run = s.run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    std::string expected;
    for (std::size_t i = 0; i < kCalls; ++i)
        expected += (i == 0 ? "" : ",") + std::to_string(i);
    EXPECT_EQ(run.log(), expected);
    // Handlers wrote order and peak on other threads under this mutex.
    std::lock_guard lock(mutex);
    EXPECT_EQ(peak, kScriptExchangesInFlight);
    // Three times as many calls over no more connections than places means that finished
    // connections are used again.
    EXPECT_LE(server_.connections(), kScriptExchangesInFlight);
    ASSERT_EQ(order.size(), kCalls);
    // The first ones in are the first ones made, and a call goes only once
    // every call before it has gone, so none arrives ahead of more than the
    // places allow.
    std::vector<std::size_t> first(order.begin(), order.begin() + kScriptExchangesInFlight);
    // Calls sent together may arrive in any order, so only the set of the first arrivals is fixed,
    // not its sequence.
    std::sort(first.begin(), first.end());
    std::vector<std::size_t> made(kScriptExchangesInFlight);
    std::iota(made.begin(), made.end(), 0);
    EXPECT_EQ(first, made);
    std::optional<std::size_t> early;
    // If the limit were 4, call 6 could arrive at position 3, because calls 3 to 6 may be in
    // flight together once 0 to 2 are done. Call 7 at that position would mean it was sent before
    // its turn.
    for (std::size_t at = 0; at < order.size() && !early; ++at) {
        if (order[at] >= at + kScriptExchangesInFlight) early = at;
    }
    // The message reads *early, which is sound because gtest evaluates the streamed part only when
    // the check fails, and then early holds a value.
    EXPECT_EQ(early, std::nullopt) << "call " << order[*early] << " arrived at position " << *early;
}

// At the time limit every call still open is rejected, those waiting their
// turn too, and the exchanges on the wire end with the step: none of its
// connections is left open.
TEST_F(SendRequest, AtTheTimeLimitEveryOpenCallIsRejectedAndItsConnectionClosed) {
    // Call 0 is on the wire and call 199 is still queued at the deadline, so the two handlers
    // cover both states. The other 198 rejections go unhandled, yet the step's error remains the
    // time limit's.
    Step s = step("const calls = [];\nfor (let i = 0; i < 200; i++) calls.push(qor.sendRequest('" +
                  url("/hang?n=") + "' + i));\n" +
                  "calls[0].catch(e => console.log('sent: ' + e.message));\n"
                  "calls[199].catch(e => console.log('waiting: ' + e.message));");
    s.limits.time_limit_ms = 1000;
    auto run = s.run();
    EXPECT_EQ(run.outcome.error, "Script timed out after 1000 ms");
    EXPECT_EQ(run.log(),
              "sent: qor.sendRequest aborted: script time limit reached\n"
              "waiting: qor.sendRequest aborted: script time limit reached");
    // Only the first calls were ever sent.
    const auto requests = server_.requests();
    // An upper bound only: the test does not insist that every place was taken before the
    // deadline.
    EXPECT_LE(requests.size(), kScriptExchangesInFlight);
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const TestRequest& r) {
        // A request without n counts as 999 and fails the check instead of passing as call 0.
        return std::stoul(r.query("n").value_or("999")) < kScriptExchangesInFlight;
    }));
    // The server may notice a closed connection a little after run() has returned, so this waits
    // for the count to fall to zero.
    EXPECT_TRUE(server_.wait_for_open_connections(0, std::chrono::seconds(20)))
        << server_.open_connections() << " connections still open";
}

// Three calls cover the body modes and both header forms, an object under header and a list under
// headers. They run one after another through await, which fixes the order of requests below.
TEST_F(SendRequest, SendsExactlyWhatTheScriptBuilt) {
    auto run = step(R"(
        await qor.sendRequest({url: ")" +
                    url("/form?v={{x}}") + R"(", method: "post", header: {X: 1, Y: "b"},
            body: {mode: "formdata", formdata: [{key: "f", type: "file", src: "/etc/passwd", value: "v"}]}});
        await qor.sendRequest({url: ")" +
                    url("/raw") + R"(", method: "put",
            headers: [{key: "Content-Type", value: "text/plain", disabled: true}], body: {mode: "raw", raw: {a: 1}}});
        await qor.sendRequest({url: ")" +
                    url("/form") + R"(", body: {mode: "urlencoded",
            urlencoded: [{key: "a b", value: 2}]}});
    )")
                   .run();
    ASSERT_EQ(run.outcome.error, std::nullopt);
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    // The braces arrive unchanged: no variable is filled into a URL passed to sendRequest.
    EXPECT_EQ(requests[0].target, "/form?v={{x}}");
    EXPECT_EQ(requests[0].header("X"), "1");
    EXPECT_EQ(requests[0].header("Y"), "b");
    // The blank line directly after the name shows that the part has no further headers. The entry
    // is of type file, but its value is sent as a plain field and src is not read.
    EXPECT_NE(requests[0].body.find("name=\"f\"\r\n\r\nv\r\n"), std::string::npos) << requests[0].body;
    EXPECT_EQ(requests[0].body.find("filename"), std::string::npos);
    EXPECT_EQ(requests[1].method, "PUT");
    // The list entry is marked disabled but is sent all the same.
    EXPECT_EQ(requests[1].header("Content-Type"), "text/plain");
    // An object given as raw is sent as its JSON text.
    EXPECT_EQ(requests[1].body, R"({"a":1})");
    // A body does not change the default method.
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].body, "a+b=2");
}

// Failures arrive as rejections that the script can catch, so the step itself ends without an
// error. For the refused connection only the text before the first ": " is logged, as the rest
// depends on the system.
TEST_F(SendRequest, ResponsesAndFailuresReachTheScript) {
    auto run = step(R"(
        const r = await qor.sendRequest(")" +
                    url("/bytes") + R"(");
        console.log(r.code, r.status, r.size, r.text() === "\ufffd\ufffdok", r.headers.get("x-t"),
                    typeof r.responseTime, typeof r.to.be.success);
        await qor.sendRequest("http://127.0.0.1:1/").catch(e => console.log(e.message.split(": ")[0]));
        await qor.sendRequest("not a url").catch(e => console.log(e.message));
        await qor.sendRequest({url: "x", method: "BAD METHOD"}).catch(e => console.log(e.message));
    )")
                   .run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    // In the last case the URL "x" is relative as well, but the message names the method, so that
    // is the problem reported first.
    EXPECT_EQ(run.log(),
              "201 Created 4 true t number object\n"
              "qor.sendRequest failed\n"
              "qor.sendRequest failed: invalid URL: not a url: relative URL without a base\n"
              "qor.sendRequest failed: invalid HTTP method `BAD METHOD`");
}

// A server with a self-signed certificate must be turned away during the handshake. If the call
// went through, the script would log "sent" and the prefix check below would fail.
TEST_F(SendRequest, CertificatesAreAlwaysVerified) {
    test_server::TestCertificates certificates;
    test_server::ServerOptions options;
    options.tls = certificates.self_signed();
    TestServer tls(options);
    tls.route("*", [](const TestRequest&) { return TestResponse{}; });
    auto run = step("await qor.sendRequest('" + tls.url("/") +
                    "').then(() => console.log('sent'), e => console.log(e.message))")
                   .run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    // rfind with position 0 matches only at the very start, which makes this a prefix test.
    EXPECT_EQ(run.log().rfind("qor.sendRequest failed: could not connect: ", 0), 0u) << run.log();
    EXPECT_NE(run.log().find("certificate"), std::string::npos) << run.log();
    // The refusal comes before any HTTP data, so the server never sees a request.
    EXPECT_EQ(tls.requests().size(), 0u);
}

TEST_F(SendRequest, AwaitedFromAnExecutorWithoutBlockingIt) {
    // The answer waits until the test has seen the pool's thread do other work.
    std::promise<void> release;
    // Shared so that the handler can hold its own copy; a plain future cannot be copied into the
    // lambda.
    std::shared_future<void> released = release.get_future().share();
    server_.route("/held", [released](const TestRequest&) {
        released.wait_for(std::chrono::seconds(60));
        TestResponse out;
        out.body = "held";
        return out;
    });
    // A single thread makes blocking visible: if the step occupied it, the task posted below could
    // not run.
    boost::asio::thread_pool pool(1);
    // The coroutine takes these by reference, so they must outlive it and may be read only after
    // outcome.get().
    run::PreparedRequest request = testing::sample_request();
    VariableScopes scopes;
    ScriptOutput output;
    const std::string script = "const r = await qor.sendRequest('" + url("/held") +
                               "'); qor.request.url = r.text(); qor.globals.set('g', r.code);";
    auto outcome = boost::asio::co_spawn(
        pool,
        [&]() -> boost::asio::awaitable<ScriptOutcome> {
            co_return co_await run_script_on_thread(testing::kRoomyLimits, script, request, scopes, output,
                                                    executor_, std::nullopt, ScriptPhase::PreRequest);
        },
        boost::asio::use_future);
    // Once the request is in, the script is known to be suspended in its await, so what follows
    // really happens in the middle of the step.
    ASSERT_TRUE(server_.wait_for_requests(1, std::chrono::seconds(60)));
    // The pool's one thread stays free for other work while the step runs.
    auto other = boost::asio::post(pool, boost::asio::use_future([] { return 7; }));
    EXPECT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Waiting zero seconds only asks for the state. The answer is still held back, so the step
    // cannot have finished.
    EXPECT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the step still runs";
    // Has to come before get(), which would otherwise sit until the handler's 60 second bound runs
    // out.
    release.set_value();
    EXPECT_EQ(outcome.get(), ScriptOutcome{});
    // The script's changes are written back to the caller's own request and scopes, with the
    // numeric code stored as the text "200".
    EXPECT_EQ(request.url, "held");
    EXPECT_EQ(scopes.globals, (VariableMap{{"g", "200"}}));
}

}  // namespace
}  // namespace quorvane::scripting
