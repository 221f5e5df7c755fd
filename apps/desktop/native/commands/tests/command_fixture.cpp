/*
 * Runs commands through the real dispatcher and collects what they answer, emit and open. Each
 * test gets its own store directory and host; call blocks the test thread until the answer
 * arrives, and ok and error build on it to check the outcome. Events and links are guarded by one
 * mutex, since commands may reach the host from its pool threads.
 */
#include "command_fixture.h"

#include <chrono>
#include <future>
#include <random>
#include <stdexcept>

#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "core/json/text_reader.h"

namespace quorvane::commands::testing {

std::shared_ptr<AppState> RecordingHost::app_state() {
    if (throw_on_state) throw std::runtime_error("state unavailable");
    return state_;
}

void RecordingHost::emit(std::string_view event, std::string payload_json) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), std::move(payload_json));
}

bool RecordingHost::open_link(const std::string& url) {
    std::lock_guard lock(mutex_);
    // A refused link is not recorded, so opened lists only the links that were accepted.
    if (refuse_links) return false;
    opened_.push_back(url);
    return true;
}

std::vector<std::pair<std::string, std::string>> RecordingHost::events() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can inspect it while commands still emit.
    return events_;
}

std::vector<std::string> RecordingHost::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

json::Value Answer::value() const {
    auto parsed = json::parse_value(json);
    EXPECT_TRUE(parsed.ok()) << json;
    return parsed.ok() ? *parsed : json::Value();
}

void CommandTest::SetUp() {
    std::random_device rd;
    // The random suffix keeps tests that run at the same time out of each other's store.
    dir_ = std::filesystem::temp_directory_path() / ("quorvane-commands-" + std::to_string(rd()));
    auto state = open_app_state(dir_, app_executor_options());
    // A fatal failure here skips the test body, but TearDown still runs; its resets accept the
    // null pointers.
    ASSERT_TRUE(state.ok()) << state.error();
    state_ = *state;
    host_ = std::make_shared<RecordingHost>(state_);
}

void CommandTest::TearDown() {
    // The host goes first: its destructor joins the pool, so no task still uses the state when the
    // directory is removed. The error code keeps a failed removal from throwing.
    host_.reset();
    state_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Answer CommandTest::call(const std::string& name, const std::string& args, bool bytes) {
    // The callback shares ownership of the promise, so an answer that comes after the timeout
    // below still has a valid place to go.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answered = promise->get_future();
    Responder responder(name, [promise](bool ok, std::string json) {
        promise->set_value({ok, std::move(json)});
    });
    if (!dispatch(host_, CommandCall{name, args, bytes}, responder)) {
        // A command that dispatch does not know must be left unanswered by it. The fixture then
        // answers the responder itself and returns a result with handled set to false.
        EXPECT_FALSE(responder.answered());
        Answer unhandled;
        unhandled.handled = false;
        responder.answer(fail(Rejection::text("unhandled")));
        return unhandled;
    }
    if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << name << " was not answered";
        // After a timeout the result has ok false and empty json, so a following value() reports a
        // parse failure as well.
        return {};
    }
    return answered.get();
}

json::Value CommandTest::ok(const std::string& name, const std::string& args) {
    const Answer answer = call(name, args);
    EXPECT_TRUE(answer.ok) << name << " " << args << " -> " << answer.json;
    return answer.value();
}

std::pair<std::string, std::string> CommandTest::error(const std::string& name, const std::string& args) {
    const Answer answer = call(name, args);
    EXPECT_FALSE(answer.ok) << name << " " << args << " -> " << answer.json;
    const json::Value v = answer.value();
    if (!v.is_object()) {
        ADD_FAILURE() << "not a command error: " << answer.json;
        return {};
    }
    // A command error has exactly two fields, so an extra one fails the test even when code and
    // message are right.
    EXPECT_EQ(v.size(), 2u) << answer.json;
    return {v.value("code", ""), v.value("message", "")};
}

}  // namespace quorvane::commands::testing
