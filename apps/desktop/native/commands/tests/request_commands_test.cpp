/*
 * Drives send_request, run_project and request_snippet as the interface would, with JSON
 * arguments, against an HTTP server that the fixture runs. A test first stores a project with
 * save, since the commands look requests up by id in the database, and then compares three things:
 * the JSON answer, the requests that reached server_ and the events recorded by host_. The hook
 * on_request_ lets a test act in the middle of a send, after the scripts have run and before the
 * answer arrives. Several tests use that moment to take or break the database lock that the later
 * write-back of script values depends on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "apps/desktop/native/commands/database_lock.h"
#include "command_fixture.h"
#include "tools/test_server/test_server.h"

namespace quorvane::commands {
namespace {

using json::Value;
using testing::CommandTest;

// Ids of the one project, the one environment and the two requests used here. kB also stands in
// for a project that was never saved, and kE for an environment that some tests leave unsaved.
constexpr const char* kP = "0190a000-0000-7000-8000-0000000000a1";
constexpr const char* kE = "0190a000-0000-7000-8000-0000000000e1";
constexpr const char* kA = "0190a000-0000-7000-8000-0000000000c1";
constexpr const char* kB = "0190a000-0000-7000-8000-0000000000c2";
using testing::M;

// Builds a stored request without a method; the snippet test below shows that such a request goes
// out as GET. Empty script texts mean that nothing runs before or after it.
Value request(const char* id, const std::string& name, const std::string& url, const std::string& pre = "",
              const std::string& test = "") {
    return {{"type", "request"},
            {"id", id},
            {"name", name},
            {"url", url},
            {"scripts", {{"preRequest", pre}, {"test", test}}}};
}

// Marks the database unusable, as a command that failed while holding the lock would.
void poison(AppState& state) {
    try {
        // The guard is destroyed while the exception unwinds the stack, and that is what marks the
        // database as unusable; letting the guard go out of scope normally would just release the
        // lock. The catch keeps the exception inside this helper.
        auto guard = lock_database(state);
        throw std::runtime_error("failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
}

// Adds a plain text server and shorthands for the project kP to the command fixture. Each test has
// its own server_, so the request counts start at zero.
class RequestCommandTest : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        server_.route("*", [this](const test_server::TestRequest& r) {
            // The hook is read at each request, so a test may set it after SetUp. It runs before
            // the response is built, so whatever it does is finished before the command can
            // receive its answer.
            if (on_request_) on_request_(r);
            test_server::TestResponse response;
            response.headers = {{"Content-Type", "text/plain"}};
            response.body = "hello " + r.path();
            return response;
        });
    }
    // Writes the whole project under the fixed id kP, which has to happen before send, as send
    // fills in that same id.
    void save(const Value& items, const Value& variables = Value::array()) {
        const Value project{{"id", kP}, {"name", "p"}, {"variables", variables}, {"items", items}};
        ok("save_project", Value{{"project", project}}.dump());
    }
    // Sends the request kA and expects the command itself to succeed. A request that could not be
    // sent still counts as success here: its reason is then in the "error" field of the returned
    // run.
    Value send(Value args) {
        args["projectId"] = kP;
        args["requestId"] = kA;
        return ok("send_request", args.dump());
    }
    // Returns the parsed payloads in the order they were emitted and checks on the way that
    // nothing but run events was emitted, so it suits tests that cause no other kind of event.
    std::vector<Value> run_events() const {
        std::vector<Value> out;
        for (const auto& [name, payload] : host_->events()) {
            EXPECT_EQ(name, "run://event");
            out.push_back(*json::parse_value(payload));
        }
        return out;
    }

    test_server::TestServer server_;
    std::function<void(const test_server::TestRequest&)> on_request_;
};

// A draft replaces the stored request for one send. The project is read before and after and
// compared whole, and a second send without a draft must go to the stored address again.
TEST_F(RequestCommandTest, ADraftIsSentAsEditedAndNothingIsSaved) {
    save(Value::array({request(kA, "A", server_.url("/stored"))}));
    const auto before = ok("get_project", Value{{"id", kP}}.dump());
    const auto run = send({{"environmentId", nullptr}, {"draft", request(kA, "A", server_.url("/edited"))}});
    EXPECT_EQ(run["prepared"]["url"], server_.url("/edited"));
    EXPECT_EQ(run["response"]["status"], 200);
    EXPECT_EQ(ok("get_project", Value{{"id", kP}}.dump()), before);
    EXPECT_EQ(send(Value::object())["prepared"]["url"], server_.url("/stored"))
        << "no draft: the stored request";
}

// A draft does not stand in for a request that is missing from the project: with one the command
// fails with "notFound", without one it answers with a run that carries the same text in its error
// field.
TEST_F(RequestCommandTest, AMissingRequestFailsWithADraftAndIsAnEmptyRunWithout) {
    save(Value::array({request(kB, "B", server_.url("/b"))}));
    const auto refused = error(
        "send_request", Value{{"projectId", kP}, {"requestId", kA}, {"draft", request(kA, "A", "x")}}.dump());
    EXPECT_EQ(refused,
              (std::pair<std::string, std::string>{"notFound", std::string("request ") + kA + " not found"}));
    const auto run = send(Value::object());
    EXPECT_EQ(run["error"], std::string("request ") + kA + " not found");
    EXPECT_EQ(run["requestName"], "");
    // An empty run keeps the full shape of a prepared request, with empty texts, an empty header
    // list and body mode "none", so a reader of the answer needs no special case for it.
    EXPECT_EQ(
        run["prepared"],
        (Value{{"method", ""}, {"url", ""}, {"headers", Value::array()}, {"body", {{"mode", "none"}}}}));
    EXPECT_TRUE(run["response"].is_null());
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(error("send_request", Value{{"projectId", kB}, {"requestId", kA}}.dump()).second,
              std::string("project ") + kB + " not found");
    EXPECT_EQ(error("send_request", Value{{"projectId", kP}, {"requestId", kA}, {"environmentId", kE}}.dump())
                  .second,
              std::string("environment ") + kE + " not found");
}

// What send_request refuses to put on the wire, request_snippet refuses to
// write, in the same words.
TEST_F(RequestCommandTest, ASnippetOfWhatWouldSmuggleASecondRequestIsRefused) {
    save(Value::array({request(kA, "A", server_.url("/stored"))}));
    Value hostile = request(kA, "A", server_.url("/edited"));
    // The value contains CR LF CR LF, which ends a header block in HTTP/1.1, so the text after it
    // would be read as a second request. Only the draft has this header; the stored request stays
    // plain.
    hostile["headers"] = Value::array(
        {Value{{"key", "X"}, {"value", "v\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: h"}, {"enabled", true}}});
    for (const char* language : {"curl", "php"}) {
        const Value args{{"projectId", kP}, {"requestId", kA}, {"draft", hostile}, {"language", language}};
        EXPECT_EQ(error("request_snippet", args.dump()),
                  (std::pair<std::string, std::string>{"invalid", "invalid HTTP header value for `X`"}))
            << language;
    }
    // Sending reports the refusal inside the run and puts some text before the message, hence the
    // comparison of the ending only, while request_snippet fails as a command with the bare
    // message.
    const auto run = send({{"draft", hostile}});
    EXPECT_TRUE(run["error"].get<std::string>().ends_with(": invalid HTTP header value for `X`"))
        << run.dump();
    EXPECT_TRUE(server_.requests().empty());

    const Value stored{{"projectId", kP}, {"requestId", kA}, {"language", "curl"}};
    EXPECT_EQ(ok("request_snippet", stored.dump()), "curl -X GET '" + server_.url("/stored") + "'");
}

// Five variables each holding thirty placeholders of the next: the code
// panel asks for the snippet as soon as it opens, so looking at such a
// request must cost no more than sending it.
TEST_F(RequestCommandTest, VariablesThatMultiplyAreRefusedBySnippetAndSendAlike) {
    // The innermost value has 100 characters and each level multiplies it by 30: a4 gives 3,000,
    // a3 90,000, a2 2,700,000, a1 81,000,000 and a0 2,430,000,000. The limit of 16 MiB is
    // 16,777,216 bytes, so the expansion has to be stopped on the way and not measured once it is
    // complete.
    Value variables =
        Value::array({Value{{"key", "a5"}, {"value", std::string(100, 'x')}, {"enabled", true}}});
    for (int level = 4; level >= 0; --level) {
        const std::string next = "{{a" + std::to_string(level + 1) + "}}";
        std::string thirty;
        // A placeholder such as {{a5}} has 6 characters, so the loop ends at 180, which is exactly
        // thirty copies. The stored project therefore stays small, and just the expansion is
        // large.
        while (thirty.size() < 30 * next.size())
            thirty += next;
        variables.push_back(
            Value{{"key", "a" + std::to_string(level)}, {"value", thirty}, {"enabled", true}});
    }
    Value laughs = request(kA, "A", server_.url("/laughs"));
    laughs["headers"] = Value::array({Value{{"key", "X-Laughs"}, {"value", "{{a0}}"}, {"enabled", true}}});
    save(Value::array({laughs}), variables);
    const std::string text =
        "variables insert more than the limit of 16 MiB into the request (stopped at the header `X-Laughs`)";
    for (const char* language : {"curl", "php"}) {
        const Value args{{"projectId", kP}, {"requestId", kA}, {"language", language}};
        EXPECT_EQ(error("request_snippet", args.dump()),
                  (std::pair<std::string, std::string>{"invalid", text}))
            << language;
    }
    EXPECT_EQ(send(Value::object())["error"], text);
    EXPECT_TRUE(server_.requests().empty());
}

// A stored project the reader refuses fails the send with code "store", also
// right after the same project was sent from; put back, it sends again.
TEST_F(RequestCommandTest, AStoredProjectTheReaderRefusesFailsWithStore) {
    save(Value::array({request(kA, "A", server_.url("/a"))}));
    EXPECT_EQ(send(Value::object())["response"]["status"], 200);
    std::string stored;
    // Writes the column directly, so a text that save_project would not produce can be stored. The
    // guard is released when the lambda returns, which must be before the next command needs the
    // lock. ASSERT macros return from the function they stand in, so the lambda has to return
    // void.
    auto write_doc = [this](const std::string& doc) {
        auto guard = lock_database(*state_);
        ASSERT_TRUE(guard.ok());
        ASSERT_TRUE(guard->db().execute("UPDATE projects SET doc = ?1 WHERE id = ?2", doc, kP).ok());
    };
    {
        // The enclosing block ends the statement first and the guard after it, so the lock is free
        // again when write_doc and the commands below ask for it.
        auto guard = lock_database(*state_);
        ASSERT_TRUE(guard.ok());
        auto read = guard->db().prepare("SELECT doc FROM projects");
        ASSERT_TRUE(read.ok() && read->step().value());
        stored = read->read_text(0).value();
    }
    // The first text is JSON that breaks off; the second is valid JSON whose name is a number.
    // Both must end in the same error code.
    for (const std::string& refused : {std::string("{\"id\":"), std::string("{\"name\":7}")}) {
        SCOPED_TRACE(refused);
        write_doc(refused);
        const auto failed = error("send_request", Value{{"projectId", kP}, {"requestId", kA}}.dump());
        EXPECT_EQ(failed.first, "store");
        EXPECT_EQ(failed, error("get_project", Value{{"id", kP}}.dump())) << "as the project's own reader says";
    }
    write_doc(stored);
    EXPECT_EQ(send(Value::object())["response"]["status"], 200);
    // The first and the last send reached the server; the two refused ones in between sent
    // nothing.
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(RequestCommandTest, ScriptSetValuesAreKeptAndSecretsMasked) {
    const Value env{{"id", kE},
                    {"name", "dev"},
                    {"projectId", kP},
                    {"variables", Value::array({{{"key", "token"}, {"value", "s3cr3t"}, {"secret", true}}})}};
    // The script adds one to a counter that starts at 0 while nothing is stored. Because
    // {{counter}} also stands in the address, the test shows that variables are filled in after
    // the pre-request script has run.
    save(Value::array({request(kA, "A", server_.url("/x?t={{token}}&n={{counter}}"),
                               "qor.projectVariables.set('counter', "
                               "String(Number(qor.projectVariables.get('counter') || 0) + 1));")}));
    ok("save_environment", Value{{"environment", env}}.dump());

    const auto first = send({{"environmentId", kE}});
    EXPECT_EQ(first["prepared"]["url"], server_.url("/x?t=" + M + "&n=1"));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/x?t=s3cr3t&n=1") << "masked in the answer only";
    EXPECT_EQ(ok("get_local_values", Value{{"scope", "project"}, {"ownerId", kP}}.dump()),
              (Value{{"counter", "1"}}));
    // The second send gives 2, which is possible only if the 1 from the first send was stored and
    // read again.
    EXPECT_EQ(send({{"environmentId", kE}})["prepared"]["url"], server_.url("/x?t=" + M + "&n=2"));
    // The script wrote to the project's scope alone, so the environment gains no local values and
    // the secret is not copied there.
    EXPECT_EQ(ok("get_local_values", Value{{"scope", "environment"}, {"ownerId", kE}}.dump()),
              Value::object());
}

// What a script sets, updates and unsets is stored under each variable's
// key rule, among many values stored already: new names in name order,
// the last enabled variable of a repeated name by its id, a disabled one by
// its name, an unchanged value not at all.
TEST_F(RequestCommandTest, AScriptsWritesAreStoredUnderTheKeyRuleAmongManyStoredValues) {
    const std::string v1 = "0190a000-0000-7000-8000-0000000000f1";
    const std::string v2 = "0190a000-0000-7000-8000-0000000000f2";
    const std::string v3 = "0190a000-0000-7000-8000-0000000000f3";
    const std::string v4 = "0190a000-0000-7000-8000-0000000000f4";
    const std::string v5 = "0190a000-0000-7000-8000-0000000000f5";
    // An empty id leaves the "id" key out altogether, as for `plain`, which can then be identified
    // by nothing but its name.
    auto variable = [](const std::string& id, const std::string& key, const std::string& value,
                       bool enabled = true) {
        Value v{{"key", key}, {"value", value}, {"enabled", enabled}};
        if (!id.empty()) v["id"] = id;
        return v;
    };
    const std::string script =
        "const v = qor.collectionVariables;"
        "v.set('zeta', 'z'); v.set('alpha', 'a'); v.set('host', 'h1'); v.set('dup', 'd3');"
        "v.set('off', 'on'); v.set('plain', 'p0'); v.set('extra', 'e1'); v.unset('gone'); v.unset('token');"
        "v.set('kept-0500', 'changed');";
    save(Value::array({request(kA, "A", server_.url("/a"), script)}),
         Value::array({variable(v1, "host", "h0"), variable(v2, "dup", "d1"), variable(v3, "dup", "d2"),
                       variable(v4, "off", "x", false), variable("", "plain", "p0"),
                       variable(v5, "token", "t0")}));
    // Values already stored come in both forms: under the variable's id for host and token, and
    // under the bare name for `extra` and `gone`, which the project does not declare.
    Value stored{{v1, "h-local"}, {v5, "t-local"}, {"extra", "e0"}, {"gone", "g0"}};
    for (int i = 0; i < 2000; ++i) {
        // The longest key, such as kept-1999, takes 9 characters and the terminating zero, so 16
        // bytes are enough.
        char key[16];
        std::snprintf(key, sizeof key, "kept-%04d", i);
        stored[key] = "k";
    }
    const Value owner{{"scope", "project"}, {"ownerId", kP}};
    Value saving = owner;
    saving["values"] = stored;
    ok("save_local_values", saving.dump());

    EXPECT_EQ(send(Value::object())["response"]["status"], 200);
    // Starts from what was stored and applies the script by hand: host goes under v1, dup under v3
    // because that is the later of its two enabled variables, and off under its name and not v4
    // because it is disabled. Unsetting token removes v5. `plain` is missing here, as it was set
    // to the value it already had.
    Value expected = stored;
    expected.erase(v5);
    expected.erase("gone");
    expected[v1] = "h1";
    expected[v3] = "d3";
    expected["alpha"] = "a";
    expected["zeta"] = "z";
    expected["off"] = "on";
    expected["extra"] = "e1";
    expected["kept-0500"] = "changed";
    EXPECT_EQ(ok("get_local_values", owner.dump()), expected);
}

TEST_F(RequestCommandTest, AFailedWriteBackAddsOneConsoleLineAndStillAnswers) {
    save(Value::array({request(kA, "A", server_.url("/a"), "console.log('before');")}));
    // Breaks the database after the script has run and before the write-back. The send must not
    // hold the lock while it waits for the server, or this hook could not take it. The script sets
    // no variable, so an unusable database is reported even with nothing to store.
    on_request_ = [this](const test_server::TestRequest&) { poison(*state_); };
    const auto run = send(Value::object());
    EXPECT_EQ(run["response"]["status"], 200);
    ASSERT_EQ(run["console"].size(), 2u);
    EXPECT_EQ(run["console"][0]["message"], "before");
    EXPECT_EQ(run["console"][1], (Value{{"level", "error"},
                                        {"message",
                                         "Could not save current values: the local database is unavailable "
                                         "after an earlier failure"}}));
}

// A send whose scripts changed no value answers while another holds the
// database lock: its write-back has nothing to wait for.
TEST_F(RequestCommandTest, AWriteBackOfNothingDoesNotWaitForTheLock) {
    // A value set through qor.variables lasts for this send and belongs to no stored scope, so the
    // write-back has nothing to do.
    save(Value::array({request(kA, "A", server_.url("/a"), "qor.variables.set('seen', 'yes');")}));
    std::promise<void> locked, answered;
    std::shared_future<void> released = answered.get_future().share();
    std::thread holder;
    std::atomic<bool> held_to_the_end{false};
    on_request_ = [&](const test_server::TestRequest&) {
        // The holder starts inside the hook, not earlier, because the send needs the lock itself
        // to read the project. Waiting for `locked` before the server answers makes sure that the
        // lock is really taken when the write-back is due.
        holder = std::thread([&, released] {
            auto guard = lock_database(*state_);
            locked.set_value();
            // Bounded only so that a failing test still ends.
            held_to_the_end = released.wait_for(std::chrono::seconds(30)) == std::future_status::timeout;
        });
        locked.get_future().wait();
    };
    const auto run = send(Value::object());
    // Has to come before the join, or the holder would sit out its 30 seconds. If send had waited
    // for the lock, the holder would already have timed out and held_to_the_end would be true.
    answered.set_value();
    holder.join();
    EXPECT_FALSE(held_to_the_end) << "answered only once the lock was let go";
    EXPECT_EQ(run["response"]["status"], 200);
    EXPECT_TRUE(run["console"].empty()) << run.dump();
}

TEST_F(RequestCommandTest, RunEventsAreHeldBackUntilTheRunsNextEvent) {
    save(Value::array({request(kA, "A", server_.url("/a")), request(kB, "B", server_.url("/b"))}));
    // Counts the events already emitted when B arrives. In the first iteration that is 1, its
    // start, as A's result is still held back. In the second it is 4: start, A and B of iteration
    // 0 and the start of iteration 1.
    std::vector<std::size_t> events_seen_by_b;
    on_request_ = [&](const test_server::TestRequest& r) {
        if (r.path() == "/b") events_seen_by_b.push_back(host_->events().size());
    };
    // The runId is handed back in each event as it came and need not be a UUID.
    const auto summary = ok("run_project", Value{{"runId", "not a uuid"},
                                                 {"projectId", kP},
                                                 {"environmentId", nullptr},
                                                 {"options", {{"iterations", 2}}}}
                                               .dump());
    EXPECT_EQ(summary["totalRequests"], 4);
    // While B runs, A's event of the same iteration has not been sent yet.
    EXPECT_EQ(events_seen_by_b, (std::vector<std::size_t>{1, 4}));
    std::vector<std::string> order;
    for (const auto& payload : run_events()) {
        EXPECT_EQ(payload["runId"], "not a uuid");
        const auto& event = payload["event"];
        std::string entry = event["type"].get<std::string>();
        if (entry == "iterationStarted") entry += " " + event["data"].dump();
        if (entry == "requestFinished")
            entry += " " + event["data"]["iteration"].dump() + " " +
                     event["data"]["run"]["requestName"].get<std::string>();
        // The last event carries the same summary that the command returns, so a listener needs no
        // second source for it.
        if (entry == "finished") {
            EXPECT_EQ(event["data"], summary);
        }
        order.push_back(entry);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"iterationStarted 0", "requestFinished 0 A",
                                               "requestFinished 0 B", "iterationStarted 1",
                                               "requestFinished 1 A", "requestFinished 1 B", "finished"}));
}

TEST_F(RequestCommandTest, AFailedRunWriteBackGoesOnTheLastRequestsEventOnly) {
    save(Value::array({request(kA, "A", server_.url("/a")), request(kB, "B", server_.url("/b"))}));
    on_request_ = [this](const test_server::TestRequest& r) {
        if (r.path() == "/b") poison(*state_);
    };
    ok("run_project", Value{{"runId", "r"}, {"projectId", kP}, {"options", {{"iterations", 1}}}}.dump());
    const auto events = run_events();
    // The events are the start, A, B and the end, so index 1 is A and index 2 is B. B's event is
    // still held back when the write-back fails, which is why the message can be added to it,
    // while A's has already gone out.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1]["event"]["data"]["run"]["console"], Value::array());
    EXPECT_EQ(events[2]["event"]["data"]["run"]["console"],
              Value::array({{{"level", "error"},
                             {"message",
                              "Could not save current values: the local database is unavailable after an "
                              "earlier failure"}}}));
}

// An empty list of requestIds selects no request, unlike a missing list, which runs them all. The
// iterations still start and the run still finishes.
TEST_F(RequestCommandTest, ARunOfNoRequestsStillReportsItsIterations) {
    save(Value::array({request(kA, "A", server_.url("/a"))}));
    const auto summary =
        ok("run_project", Value{{"runId", "r"},
                                {"projectId", kP},
                                {"options", {{"requestIds", Value::array()}, {"iterations", 2}}}}
                              .dump());
    EXPECT_EQ(summary["totalRequests"], 0);
    std::vector<std::string> types;
    for (const auto& payload : run_events())
        types.push_back(payload["event"]["type"]);
    EXPECT_EQ(types, (std::vector<std::string>{"iterationStarted", "iterationStarted", "finished"}));
    EXPECT_EQ(
        error("run_project",
              Value{{"runId", "r"}, {"projectId", kP}, {"environmentId", kE}, {"options", Value::object()}}
                  .dump())
            .first,
        "notFound");
    EXPECT_EQ(run_events().size(), 3u) << "a run that cannot start emits nothing";
}

}  // namespace
}  // namespace quorvane::commands
