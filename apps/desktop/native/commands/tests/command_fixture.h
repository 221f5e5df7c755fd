#pragma once
// Commands driven in-process: a real store in a temporary directory, the
// real executor, and a host that records events and opened links.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/commands/command_host.h"
#include "core/json/value.h"

namespace quorvane::commands::testing {

class RecordingHost : public CommandHost {
  public:
    explicit RecordingHost(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
    ~RecordingHost() override { pool_.join(); }

    std::shared_ptr<AppState> app_state() override;
    void emit(std::string_view event, std::string payload_json) override;
    boost::asio::any_io_executor runtime() override { return pool_.get_executor(); }
    bool open_link(const std::string& url) override;
    std::shared_ptr<server::session::ServerSession> server_session() override { return session; }
    std::shared_ptr<sync::runtime::SyncHandle> sync_handle() override { return sync; }
    std::string update_feed_url() override {
        return update_feed ? *update_feed : CommandHost::update_feed_url();
    }

    std::vector<std::pair<std::string, std::string>> events() const;
    std::vector<std::string> opened() const;
    bool refuse_links = false;
    // Stands for any unexpected failure inside a command body.
    std::atomic<bool> throw_on_state{false};
    // None unless a test signs in.
    std::shared_ptr<server::session::ServerSession> session;
    std::shared_ptr<sync::runtime::SyncHandle> sync;
    std::optional<std::string> update_feed;  // the build setting unless set

  private:
    std::shared_ptr<AppState> state_;
    boost::asio::thread_pool pool_{4};
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> events_;
    std::vector<std::string> opened_;
};

struct Answer {
    bool ok = false;
    std::string json;
    bool handled = true;
    json::Value value() const;  // the answer parsed
};

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches and waits for the answer, from a task too.
    Answer call(const std::string& name, const std::string& args = "{}", bool bytes = false);
    // The call must succeed; its parsed result.
    json::Value ok(const std::string& name, const std::string& args = "{}");
    // The call must fail with a command error; {code, message}.
    std::pair<std::string, std::string> error(const std::string& name, const std::string& args = "{}");

    std::filesystem::path dir_;
    std::shared_ptr<AppState> state_;
    std::shared_ptr<RecordingHost> host_;
};

// Ids the command tests share, and the mask a secret is shown as.
inline constexpr const char* kP1 = "0190a000-0000-7000-8000-0000000000a1";
inline constexpr const char* kE1 = "0190a000-0000-7000-8000-0000000000e1";
inline const std::string M = "\u2022\u2022\u2022\u2022\u2022\u2022";
inline const std::string kSuite = "0190a000-0000-7000-8000-00000000005e";

}  // namespace quorvane::commands::testing
