// Scripts that an imported or shared project may carry, through the whole
// host: one that fills its heap and runs into its deadline, and one whose
// values are no valid Unicode.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "host_process.h"
#include "tools/test_server/temp_dir.h"
#include "tools/test_server/test_server.h"

namespace quorvane::core_host {
namespace {

using nlohmann::json;
using testing::HostProcess;
using testing::kA;
using testing::kP;

constexpr const char* kOtherProject = "0190a000-0000-7000-8000-0000000000a2";
constexpr const char* kEnvironment = "0190a000-0000-7000-8000-0000000000e1";

json scripted_item(const std::string& id, const std::string& url, const json& scripts) {
    return {{"type", "request"}, {"id", id}, {"name", "R"}, {"url", url}, {"scripts", scripts}};
}

class ScriptHazards : public ::testing::Test {
  protected:
    void SetUp() override {
        host_ = std::make_unique<HostProcess>(dir_.path().string());
        server_.route("*", [](const test_server::TestRequest&) {
            test_server::TestResponse response;
            response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
            response.body = "caf\u00e9 \U0001F600 end";
            return response;
        });
    }
    void TearDown() override {
        EXPECT_EQ(host_->finish(), 0);
        host_.reset();
    }
    void save_project(const char* id, const json& items) {
        host_->ok("save_project", {{"project", {{"id", id}, {"name", "p"}, {"items", items}}}});
    }

    test_server::TempDir dir_;
    std::unique_ptr<HostProcess> host_;
    test_server::TestServer server_;
};

// The engine's deadline interrupt can land while a native function is the
// current frame and the heap is full: the error cannot be made, and the
// released engine builds its backtrace on null again and again until the
// process dies (quickjs.patch). Each step ends with its time-out, and the
// host goes on.
TEST_F(ScriptHazards, ScriptsAtTheirMemoryLimitEndWithTheirTimeOut) {
    const std::string full_heap =
        "let l = null; const f = () => { try { l = {n: l}; } catch (e) {} }; const a = new "
        "Array(1000).fill(0); "
        "for (;;) { try { a.forEach(f); } catch (e) {} }";
    const std::string sends =
        "function go(){ qor.sendRequest('" + server_.url("/again") + "', () => { go(); go(); }); } go();";
    struct Case {
        const char* id;
        json scripts;
        const char* error_field;
    };
    const Case cases[] = {
        {"0190a000-0000-7000-8000-0000000000d1", {{"preRequest", full_heap}}, "preScriptError"},
        {"0190a000-0000-7000-8000-0000000000d2", {{"test", full_heap}}, "testScriptError"},
        {"0190a000-0000-7000-8000-0000000000d3", {{"preRequest", sends}}, "preScriptError"},
        {"0190a000-0000-7000-8000-0000000000d4", {{"preRequest", sends}}, "preScriptError"},
        {"0190a000-0000-7000-8000-0000000000d5", {{"preRequest", sends}}, "preScriptError"},
    };
    json items = json::array();
    for (const Case& c : cases)
        items.push_back(scripted_item(c.id, server_.url("/r"), c.scripts));
    save_project(kP, items);
    // All at once: each runs on a script thread of its own.
    std::map<int, const Case*> calls;
    int id = 1;
    for (const Case& c : cases) {
        host_->call(id, "send_request", {{"projectId", kP}, {"requestId", c.id}});
        calls[id++] = &c;
    }
    for (std::size_t answered = 0; answered < calls.size();) {
        auto line = host_->next();
        ASSERT_TRUE(line) << "the host ended with " << answered << " of " << calls.size() << " answered";
        if (line->contains("event")) continue;
        const Case& c = *calls.at((*line)["id"]);
        SCOPED_TRACE(c.scripts.dump());
        ++answered;
        ASSERT_TRUE(line->contains("ok")) << line->dump();
        const json& error = (*line)["ok"][c.error_field];
        // Sends stopped by the memory limit may end their recursion before the deadline.
        if (c.scripts.dump().find("sendRequest") != std::string::npos && error.is_null()) continue;
        EXPECT_EQ(error, "request: Script timed out after 5000 ms");
    }
    EXPECT_EQ(host_->ok("get_project", {{"id", kP}})["id"], kP);
}

// A test script cuts an emoji's surrogate pair in half and keeps the text:
// it is stored with U+FFFD for the half, so that every scope still reads,
// after a restart too, and every project still sends.
TEST_F(ScriptHazards, ScriptValuesThatAreNoUnicodeAreKeptWithReplacements) {
    const std::string cut = "caf\u00e9 \uFFFD";
    const std::string keep =
        "const v = qor.response.text().slice(0, 6); qor.globals.set('preview', v); "
        "qor.collectionVariables.set('preview', v); qor.environment.set('preview', v);";
    save_project(kP, json::array({scripted_item(kA, server_.url("/a"), {{"test", keep}})}));
    host_->ok("save_environment",
              {{"environment", {{"id", kEnvironment}, {"name", "dev"}, {"projectId", kP}}}});
    const json first =
        host_->ok("send_request", {{"projectId", kP}, {"requestId", kA}, {"environmentId", kEnvironment}});
    EXPECT_TRUE(first["testScriptError"].is_null()) << first.dump();

    EXPECT_EQ(host_->finish(), 0);
    host_ = std::make_unique<HostProcess>(dir_.path().string());
    const char* kOther = "0190a000-0000-7000-8000-0000000000c2";
    save_project(kOtherProject, json::array({scripted_item(kOther, server_.url("/b"), json::object())}));
    for (const auto& [project, request] : {std::pair{kP, kA}, std::pair{kOtherProject, kOther}}) {
        SCOPED_TRACE(project);
        EXPECT_EQ(
            host_->ok("send_request", {{"projectId", project}, {"requestId", request}})["response"]["status"],
            200);
        host_->call(1, "run_project", {{"runId", "r"}, {"projectId", project}, {"options", json::object()}});
        const json run = host_->answer(1);
        ASSERT_TRUE(run.contains("ok")) << run.dump();
        EXPECT_EQ(run["ok"]["failedRequests"], 0);
    }
    EXPECT_EQ(host_->ok("get_local_values", {{"scope", "globals"}, {"ownerId", ""}}),
              (json{{"preview", cut}}));
    EXPECT_EQ(host_->ok("get_local_values", {{"scope", "project"}, {"ownerId", kP}}),
              (json{{"preview", cut}}));
    EXPECT_EQ(host_->ok("get_local_values", {{"scope", "environment"}, {"ownerId", kEnvironment}}),
              (json{{"preview", cut}}));
}

}  // namespace
}  // namespace quorvane::core_host
