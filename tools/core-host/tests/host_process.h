#pragma once
// The core host as a child process: lines written to its input, its output
// lines read back by a thread and handed out in order.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::core_host::testing {

class HostProcess {
  public:
    // `options` go before the data directory ("--server", URL, ...).
    explicit HostProcess(const std::string& data_dir, const std::vector<std::string>& options = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    void send(const std::string& line);
    // {"id":id,"cmd":cmd,"args":args}
    void call(int id, const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
    // The next output line, parsed; nothing after the timeout or at the end.
    std::optional<nlohmann::json> next(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Lines up to the answer with this id; the events met on the way are kept.
    nlohmann::json answer(int id);
    // Calls and waits for the answer.
    nlohmann::json request(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
    // The answer's "ok" or "err" member; the test fails when the other one came.
    nlohmann::json ok(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
    nlohmann::json err(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
    // Reads on until an event for which `match` holds, looking first at the
    // events already kept (every event read is kept in `events`); false when
    // none came within the timeout. Answers met on the way are an error.
    bool wait_event(const std::function<bool(const nlohmann::json&)>& match,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Ends the process at once, as a crash would.
    void kill_now();
    // Closes the input and waits for the process; its exit status (the
    // same on later calls).
    int finish();
    // The most memory the running process has held so far (its peak
    // resident set), in bytes; 0 once it has ended.
    std::uint64_t peak_resident_bytes() const;

    std::deque<nlohmann::json> events;  // every event line read by answer()

  private:
    void read_loop();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int next_id_ = 100000;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    int exit_status_ = -1;
};

// A project id and a request id the host tests share.
inline constexpr const char* kP = "0190a000-0000-7000-8000-0000000000a1";
inline constexpr const char* kA = "0190a000-0000-7000-8000-0000000000c1";

}  // namespace quorvane::core_host::testing
