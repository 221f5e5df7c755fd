#pragma once
// The headless command host as a benchmark's child, its input and output
// on pipes: a line written, the answer line read back whole.

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "core/base/large_buffer.h"

extern char** environ;

namespace quorvane::bench {

class HostChild {
  public:
    HostChild(const std::string& program, const std::filesystem::path& data_dir) {
        int in[2], out[2];
        if (::pipe(in) != 0) return;
        if (::pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string dir = data_dir.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(dir.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~HostChild() {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    HostChild(const HostChild&) = delete;
    HostChild& operator=(const HostChild&) = delete;

    // Writes the line (with its newline) and returns the next output line,
    // whole, without its newline; empty when the host has gone.
    std::string call(const std::string& line) {
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(to_, line.data() + done, line.size() - done);
            if (n <= 0) return {};
            done += static_cast<std::size_t>(n);
        }
        // Only the bytes read since the last look are searched: an answer
        // may be tens of megabytes. It is read a megabyte at a time (the
        // host's pipe holds that much) and gathered the way the host gathers
        // a long line, so that the client's own copying and page faults
        // weigh little in the time it measures.
        for (std::size_t scanned = 0;;) {
            if (auto end = pending_.find('\n', scanned); end != std::string::npos) {
                // The answer keeps the gathered text; what follows it moves.
                std::string answer = std::exchange(pending_, std::string());
                pending_ = answer.substr(end + 1);
                answer.resize(end);
                return answer;
            }
            scanned = pending_.size();
            if (!buffer_) buffer_ = std::make_unique<char[]>(kReadBytes);
            const ssize_t n = ::read(from_, buffer_.get(), kReadBytes);
            if (n <= 0) return {};
            const std::size_t size = pending_.size() + static_cast<std::size_t>(n);
            if (size > pending_.capacity()) reserve_large(pending_, std::max(size, 2 * pending_.capacity()));
            pending_.append(buffer_.get(), static_cast<std::size_t>(n));
        }
    }

    bool started() const { return pid_ > 0; }

    // User and system CPU time of the whole process so far, in ms (from
    // /proc, in clock ticks); negative when it cannot be read.
    double cpu_ms() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields after the command name, which is in parentheses and
        // may hold spaces: state is field 3, utime 14, stime 15.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) return -1;
        std::size_t at = close + 2;
        unsigned long long utime = 0, stime = 0;
        for (int field = 3; field <= 15 && at < stat.size(); ++field) {
            const std::size_t end = stat.find(' ', at);
            const std::string value = stat.substr(at, end - at);
            if (field == 14) utime = std::stoull(value);
            if (field == 15) stime = std::stoull(value);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    // Its resident memory now ("VmRSS") or at its peak so far ("VmHWM"), in
    // kB from /proc; negative when it cannot be read.
    long resident_kb(const char* field = "VmRSS") const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        const std::string prefix = std::string(field) + ":";
        for (std::string line; std::getline(status, line);)
            if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
        return -1;
    }
    long peak_resident_kb() const { return resident_kb("VmHWM"); }

    // Starts the peak over from the memory resident now.
    bool reset_peak() const {
        std::ofstream refs("/proc/" + std::to_string(pid_) + "/clear_refs");
        refs << "5";
        refs.flush();
        return static_cast<bool>(refs);
    }

    // The times its threads have gone to sleep so far (their voluntary
    // context switches, from /proc): each is a wait for another thread, the
    // network or input; negative when it cannot be read.
    long sleeps() const {
        std::error_code ec;
        long total = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
            }
        }
        return ec ? -1 : total;
    }

  private:
    static constexpr std::size_t kReadBytes = std::size_t{1} << 20;
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string pending_;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace quorvane::bench
