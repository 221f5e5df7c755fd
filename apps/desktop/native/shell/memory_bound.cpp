#include "apps/desktop/native/shell/memory_bound.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quorvane::shell {
namespace {

// The name the engine's web processes run under, as the kernel keeps it
// (cut to 15 characters).
constexpr std::string_view kWebProcessName = "WebKitWebProces";

struct ProcessFacts {
    std::string name;
    pid_t parent = 0;
    unsigned long long started = 0;  // clock ticks after boot
};

std::optional<ProcessFacts> facts_of(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string stat;
    if (!file || !std::getline(file, stat)) return std::nullopt;
    // The name stands in parentheses and may hold either.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    ProcessFacts facts;
    facts.name = stat.substr(open + 1, close - open - 1);
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // From the state on: the parent is the 2nd field, the start time the 20th.
    for (int i = 1; i <= 20 && fields >> field; ++i) {
        if (i == 2) facts.parent = static_cast<pid_t>(std::strtol(field.c_str(), nullptr, 10));
        if (i == 20) facts.started = std::strtoull(field.c_str(), nullptr, 10);
    }
    return facts;
}

std::optional<std::uint64_t> resident_bytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t pages = 0;
    std::uint64_t resident = 0;
    if (!(file >> pages >> resident)) return std::nullopt;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

void end_process(int pidfd, pid_t pid) {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0) {
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        return;
    }
#endif
    // A kernel without process descriptors: the number is still the
    // child's until this process has reaped it.
    ::kill(pid, SIGKILL);
}

}  // namespace

std::optional<pid_t> newest_web_process() {
    std::unordered_map<pid_t, ProcessFacts> all;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const std::string name = entry->d_name;
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (auto facts = facts_of(name)) all.emplace(static_cast<pid_t>(std::stol(name)), std::move(*facts));
        }
        ::closedir(proc);
    }
    const pid_t self = ::getpid();
    const auto below_self = [&](pid_t pid) {
        // Parents form a tree; the walk is bounded all the same.
        for (int depth = 0; depth < 64 && pid > 1; ++depth) {
            const auto found = all.find(pid);
            if (found == all.end()) return false;
            pid = found->second.parent;
            if (pid == self) return true;
        }
        return false;
    };
    std::optional<pid_t> newest;
    unsigned long long newest_start = 0;
    for (const auto& [pid, facts] : all) {
        if (facts.name != kWebProcessName || !below_self(pid)) continue;
        // Started in the same clock tick: numbers are handed out in order.
        if (!newest || facts.started > newest_start || (facts.started == newest_start && pid > *newest)) {
            newest = pid;
            newest_start = facts.started;
        }
    }
    return newest;
}

MemoryBound::MemoryBound(std::uint64_t limit_bytes, std::chrono::milliseconds interval)
    : limit_bytes_(limit_bytes), interval_(interval), thread_([this](std::stop_token stop) { run(stop); }) {}

MemoryBound::~MemoryBound() {
    thread_.request_stop();
    thread_.join();
    const std::lock_guard lock(mutex_);
    release_locked();
}

void MemoryBound::watch(pid_t pid) {
    {
        const std::lock_guard lock(mutex_);
        release_locked();
        pid_ = pid;
        pidfd_ = open_pidfd(pid);
    }
    changed_.notify_all();
}

void MemoryBound::forget() {
    const std::lock_guard lock(mutex_);
    release_locked();
}

void MemoryBound::release_locked() {
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
    pid_ = 0;
}

void MemoryBound::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (pid_ == 0) {
            changed_.wait(lock, stop, [this] { return pid_ != 0; });
            continue;
        }
        const auto resident = resident_bytes(pid_);
        if (!resident) {
            // Gone: nothing more to watch until the next process.
            release_locked();
            continue;
        }
        if (*resident > limit_bytes_) {
            ended_.fetch_add(1);
            end_process(pidfd_, pid_);
            release_locked();
            continue;
        }
        const pid_t watched = pid_;
        changed_.wait_for(lock, stop, interval_, [&] { return pid_ != watched; });
    }
}

}  // namespace quorvane::shell
