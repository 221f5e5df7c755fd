/*
 * Runs the core host as a child process joined to the test by two pipes. Commands go out as JSON
 * lines through send(), while a reader thread cuts the host's output into lines and queues them
 * for next(), on which answer() and wait_event() are built. The mutex covers the line queue and
 * the end flag that both threads touch; the kept events and the call ids have no lock, so calls
 * belong on one test thread. finish() closes the input and reaps the process, and the destructor
 * kills a host that is still running.
 */
#include "host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/test_server/process_memory.h"

#include <cstdlib>
#include <stdexcept>

namespace quorvane::core_host::testing {

HostProcess::HostProcess(const std::string& data_dir, const std::vector<std::string>& options) {
    // A host that died must fail the test, not end the test program.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec, so that a second host started later does not hold this
    // one's input open: its end of input must come when this object says.
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The copies made by dup2 do not carry close-on-exec, so standard input and output stay
        // open across execv.
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        std::vector<char*> argv{const_cast<char*>(QUORVANE_CORE_HOST)};
        for (const std::string& option : options)
            argv.push_back(const_cast<char*>(option.c_str()));
        argv.push_back(const_cast<char*>(data_dir.c_str()));
        argv.push_back(nullptr);
        execv(QUORVANE_CORE_HOST, argv.data());
        // Reached when execv failed. _exit skips the exit handlers and stdio buffers copied from
        // the test program, and finish() then reports 127.
        _exit(127);
    }
    // While this process held the write end of the output pipe, read() would not see the end of
    // output and the reader would not stop.
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    reader_ = std::thread([this] { read_loop(); });
}

// Killing comes first, so that the wait in finish() is not for a host still at work. The reader is
// joined before its descriptor is closed.
HostProcess::~HostProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        finish();
    }
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
}

void HostProcess::read_loop() {
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) break;
        // A read may end inside a line: "ab\nc" and then "d\n" give the lines "ab" and "cd".
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            ready_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    ready_.notify_all();
}

std::uint64_t HostProcess::peak_resident_bytes() const {
    return pid_ > 0 ? test_server::peak_resident_bytes(pid_) : 0;
}

void HostProcess::send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(in_, text.data() + written, text.size() - written);
        // With SIGPIPE ignored, writing to a host that has gone returns -1 and ends up here.
        if (n <= 0) throw std::runtime_error("the host closed its input");
        written += static_cast<std::size_t>(n);
    }
}

void HostProcess::call(int id, const std::string& cmd, const nlohmann::json& args) {
    send(nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
}

std::optional<nlohmann::json> HostProcess::next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return !lines_.empty() || ended_; })) return std::nullopt;
    // Lines queued before the output ended are still handed out; an empty queue here means the end
    // has come.
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return nlohmann::json::parse(line);
}

nlohmann::json HostProcess::answer(int id) {
    for (;;) {
        auto line = next();
        if (!line) throw std::runtime_error("no answer for call " + std::to_string(id));
        // Events may come before the answer; they are kept for a later wait_event().
        if (line->contains("event")) {
            events.push_back(*line);
            continue;
        }
        if (line->contains("id") && (*line)["id"] == id) return *line;
        throw std::runtime_error("unexpected line " + line->dump());
    }
}

nlohmann::json HostProcess::request(const std::string& cmd, const nlohmann::json& args) {
    const int id = next_id_++;
    call(id, cmd, args);
    return answer(id);
}

nlohmann::json HostProcess::ok(const std::string& cmd, const nlohmann::json& args) {
    const nlohmann::json answer = request(cmd, args);
    EXPECT_TRUE(answer.contains("ok")) << cmd << " " << args.dump() << " -> " << answer.dump();
    // EXPECT_TRUE does not stop the test, so a missing member gives null here instead of an
    // exception.
    return answer.value("ok", nlohmann::json());
}

nlohmann::json HostProcess::err(const std::string& cmd, const nlohmann::json& args) {
    const nlohmann::json answer = request(cmd, args);
    EXPECT_TRUE(answer.contains("err")) << cmd << " " << args.dump() << " -> " << answer.dump();
    return answer.value("err", nlohmann::json());
}

bool HostProcess::wait_event(const std::function<bool(const nlohmann::json&)>& match,
                             std::chrono::milliseconds timeout) {
    // Matched events stay in the list, so an event from an earlier step can satisfy a later wait.
    for (const auto& event : events)
        if (match(event)) return true;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The end is fixed once, so events that do not match use up the same timeout and do not
        // restart it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        auto line = next(left);
        if (!line) return false;
        if (!line->contains("event")) throw std::runtime_error("unexpected line " + line->dump());
        events.push_back(*line);
        if (match(*line)) return true;
    }
}

void HostProcess::kill_now() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    finish();
}

int HostProcess::finish() {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    if (pid_ <= 0) return exit_status_;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A host ended by a signal, as after kill_now(), gives -1.
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_status_;
}

}  // namespace quorvane::core_host::testing
