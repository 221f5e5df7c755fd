/*
 * Exercises variable scope lookup and the C++ functions that scripts call as __qor_ globals, with
 * a QuickJS context and no bootstrap code around it. The fixture ties the context to the host
 * state through a StepContext stored as the context's opaque pointer. The send tests start a
 * request with eval(), let settle() alternate between promise jobs and io_context handlers until
 * the script sets globalThis.settled, and then read the outcome from globalThis.seen.
 */
#include "core/scripting/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "core/scripting/engine.h"
#include "core/scripting/host_send.h"
#include "core/text/utf8.h"

namespace quorvane::scripting {
namespace {

// Reads and writes treat names differently: "variables" searches several scopes on a read, with
// iteration data ahead of environment, project and globals, but means the local scope on a write.
// Names are case-sensitive, and an unknown one gives nullopt or nullptr.
TEST(Host, ScopeNames) {
    // The key k sits in four scopes with the scope's own name as its value, so the text read back
    // tells which map answered.
    VariableScopes scopes;
    scopes.globals = {{"k", "globals"}, {"g", "g"}};
    scopes.project = {{"k", "project"}};
    scopes.environment = {{"k", "environment"}, {"e", "e"}};
    scopes.iteration_data = {{"k", "iterationData"}};
    scopes.local = {{"l", "local"}};
    struct Case {
        std::string_view scope;
        std::string_view key;
        std::optional<std::string> value;
    };
    const Case reads[] = {
        {"globals", "k", "globals"},
        {"project", "k", "project"},
        {"environment", "k", "environment"},
        {"iterationData", "k", "iterationData"},
        {"local", "l", "local"},
        {"local", "k", std::nullopt},
        {"variables", "k", "iterationData"},
        {"variables", "l", "local"},
        {"variables", "e", "e"},
        {"variables", "g", "g"},
        {"variables", "none", std::nullopt},
        {"Globals", "k", std::nullopt},
        {"", "k", std::nullopt},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(std::string(c.scope) + " " + std::string(c.key));
        EXPECT_EQ(scope_for_read(scopes, c.scope, c.key), c.value);
    }
    EXPECT_EQ(scope_for_write(scopes, "globals"), &scopes.globals);
    EXPECT_EQ(scope_for_write(scopes, "project"), &scopes.project);
    EXPECT_EQ(scope_for_write(scopes, "environment"), &scopes.environment);
    EXPECT_EQ(scope_for_write(scopes, "variables"), &scopes.local);
    EXPECT_EQ(scope_for_write(scopes, "local"), &scopes.local);
    // Iteration data is readable but offers no map to write to, so it gets the same null as an
    // unknown name.
    EXPECT_EQ(scope_for_write(scopes, "iterationData"), nullptr);
    EXPECT_EQ(scope_for_write(scopes, "other"), nullptr);
}

// A bare context with the host functions and nothing of the bootstrap, so
// that they can be called with any argument.
class HostContext : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = http::build_http_clients(http::ExecutorOptions{});
        ASSERT_TRUE(built.ok());
        rt_.reset(JS_NewRuntime());
        ctx_.reset(JS_NewContext(rt_.get()));
        send_ = std::make_unique<SendHost>(ctx_.get(), io_, *built,
                                           std::chrono::steady_clock::now() + std::chrono::seconds(20));
        step_ = StepContext{&host_, send_.get()};
        // The context keeps this raw pointer, so step_ is a member of the fixture and stays in
        // place for as long as scripts run.
        JS_SetContextOpaque(ctx_.get(), &step_);
        ASSERT_EQ(register_host_functions(ctx_.get()), std::nullopt);
    }

    // Releases in reverse order of creation: send_ was built with the raw context pointer, and
    // QuickJS needs a runtime's contexts freed before the runtime.
    void TearDown() override {
        send_.reset();
        ctx_.reset();
        rt_.reset();
    }

    // The completion value as text, or the thrown value's text.
    std::string eval(const std::string& code) {
        // JS_Eval needs a zero byte just past the given length, which c_str() supplies.
        JsValue value(ctx_.get(),
                      JS_Eval(ctx_.get(), code.c_str(), code.size(), "test.js", JS_EVAL_TYPE_GLOBAL));
        if (value.is_exception()) return "threw " + describe_script_exception(ctx_.get());
        return converted_text(ctx_.get(), value.get()).value_or("?");
    }

    // Runs jobs and host events until `settled` reads true.
    void settle() {
        // After 10 seconds the wait just ends, so a promise that never settles fails the caller's
        // checks instead of hanging the test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The context stops whenever it runs out of work; the guard holds it for this wait.
        io_.restart();
        auto guard = boost::asio::make_work_guard(io_);
        while (eval("globalThis.settled === true") != "true" && std::chrono::steady_clock::now() < until) {
            JSContext* job = nullptr;
            // Promise reactions run only when this call is made. It returns 0 for an empty queue
            // and a negative number when a job throws, which ends this pass; the outer loop comes
            // back for the rest.
            while (JS_ExecutePendingJob(rt_.get(), &job) > 0) {
            }
            // Waits at most 10 ms for one handler and then returns to the jobs, because a handler
            // that settles a promise queues its reactions there.
            io_.run_one_for(std::chrono::milliseconds(10));
        }
    }

    boost::asio::io_context io_;
    std::unique_ptr<JSRuntime, RuntimeDeleter> rt_;
    std::unique_ptr<JSContext, ContextDeleter> ctx_;
    ScriptHostState host_;
    std::unique_ptr<SendHost> send_;
    StepContext step_;
};

TEST_F(HostContext, FunctionsWriteTheHostState) {
    // Writes to iterationData and to an unknown scope are dropped without an exception. The second
    // value read is then undefined, which join() renders as nothing, hence the two adjacent
    // commas.
    EXPECT_EQ(eval(R"(__qor_var_set("environment", "k", "v"); __qor_var_set("iterationData", "k", "v");
                      __qor_var_set("nowhere", "k", "v"); __qor_var_unset("globals", "missing");
                      [__qor_var_get("environment", "k"), __qor_var_get("iterationData", "k"),
                       __qor_var_has("environment", "k"), __qor_var_has("nowhere", "k")].join())"),
              "v,,true,false");
    EXPECT_EQ(eval(R"(__qor_console("warn", "w"); __qor_test("a", true); __qor_test("b", false, "why");
                      __qor_test("c", false, null))"),
              "undefined");
    EXPECT_EQ(host_.console, (std::vector<run::ConsoleLine>{{"warn", "w"}}));
    EXPECT_EQ(host_.tests, (std::vector<run::TestResult>{
                               {"a", true, std::nullopt}, {"b", false, "why"}, {"c", false, std::nullopt}}));
    EXPECT_EQ(host_.scopes.environment, (VariableMap{{"k", "v"}}));
    EXPECT_TRUE(host_.scopes.iteration_data.empty());
    // Arguments of the wrong type are refused rather than converted, and the message counts them
    // from 1.
    EXPECT_EQ(eval(R"(__qor_console(1, "x"))"), "threw TypeError: __qor_console: argument 1 is not a string");
    EXPECT_EQ(eval(R"(__qor_test("t", "yes"))"), "threw TypeError: __qor_test: argument 2 is not a boolean");
    EXPECT_EQ(eval(R"(__qor_var_set("globals", "k", 5))"),
              "threw TypeError: __qor_var_set: argument 3 is not a string");
}

TEST_F(HostContext, SendRefusesRequestTextsAsTypeErrors) {
    const std::string long_text(200, '\xC3');
    struct Case {
        std::string request;
        std::string message;
    };
    const Case cases[] = {
        {R"({"method":"GET","url":"u","body":{"mode":"urlEncoded","fields":[]}})",
         "qor.sendRequest: invalid request: unknown variant `urlEncoded`, expected one of `none`, `raw`, "
         "`urlencoded`, `formdata` at line 1 column 53"},
        // Local files are never sent for a script, whatever the text says.
        {R"({"method":"POST","url":"u","body":{"mode":"formdata","fields":[{"key":"a","value":"1"},)"
         R"({"key":"f","type":"file","src":"/etc/passwd"}]}})",
         "qor.sendRequest: invalid request: form-data field `f` is a file; a script can send text fields "
         "only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // String.raw keeps backslashes in the JSON as written. The flag must be cleared for each
        // case, or settle() would return at once on the value left by the case before.
        eval("globalThis.settled = false; __qor_send(" + std::string("String.raw`") + c.request +
             "`).catch(e => { globalThis.seen = e instanceof TypeError ? e.message : 'not a TypeError'; "
             "globalThis.settled = true; })");
        settle();
        EXPECT_EQ(eval("globalThis.seen"), c.message);
    }
    EXPECT_EQ(send_->pending(), 0u);
}

TEST_F(HostContext, LongRefusalsAreCutOnACharacterBoundary) {
    // A body that is a long string of two-byte characters: the reader quotes it.
    eval(
        R"(globalThis.settled = false; __qor_send(JSON.stringify({method: "GET", url: "u", body: "é".repeat(300)}))
              .catch(e => { globalThis.seen = e.message; globalThis.settled = true; }))");
    settle();
    const std::string message = eval("globalThis.seen");
    // The fixed text up to and including the opening quote takes 56 bytes. Of the 199 left below
    // 255, two-byte characters can fill 198, so the cut falls at 254; cutting at 255 would split a
    // character.
    EXPECT_LE(message.size(), 255u);
    EXPECT_GE(message.size(), 254u);
    EXPECT_TRUE(text::is_valid_utf8(message));
    EXPECT_EQ(message.rfind("qor.sendRequest: invalid request: invalid type: string \"\xC3\xA9\xC3\xA9", 0),
              0u);
}

TEST_F(HostContext, ExecutorFailuresKeepTheirWholeText) {
    // Port 99999 is above the highest port, 65535, so the request fails without depending on any
    // server. The 300 letters make the error text long.
    const std::string url = "http://127.0.0.1:99999/" + std::string(300, 'a');
    eval("globalThis.settled = false; __qor_send(JSON.stringify({method: 'GET', url: '" + url +
         "'})).catch(e => { globalThis.seen = e.name + ': ' + e.message; globalThis.settled = true; })");
    settle();
    // The same request sent straight through an executor supplies the expected text, so the test
    // does not spell out the executor's wording.
    auto direct = http::build_http_clients(http::ExecutorOptions{});
    ASSERT_TRUE(direct.ok());
    auto result = direct->execute(run::PreparedRequest{"GET", url, {}, run::NoneBody{}}, true).get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(eval("globalThis.seen"), "Error: qor.sendRequest failed: " + result.error().text());
    EXPECT_GT(eval("globalThis.seen").size(), 300u);
}

}  // namespace
}  // namespace quorvane::scripting
