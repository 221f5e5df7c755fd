#pragma once
// A bound on the resident memory of one web process. The engine checks its
// own memory limit on the process's main thread, and a document whose
// layout grows without end (an SVG whose uses multiply, say) keeps that
// thread busy for as long as it grows; no resource limit of the kernel
// serves either, since the engine reserves tens of gigabytes of address
// space up front. So a thread of this process reads the watched process's
// resident memory many times a second and ends it once it passes the bound.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace quorvane::shell {

// The engine's web process started last below this process (the engine
// starts them as children, from the main thread), if any.
std::optional<pid_t> newest_web_process();

class MemoryBound {
  public:
    MemoryBound(std::uint64_t limit_bytes, std::chrono::milliseconds interval);
    ~MemoryBound();
    MemoryBound(const MemoryBound&) = delete;
    MemoryBound& operator=(const MemoryBound&) = delete;

    // Watches `pid` from now on, in place of any process before it.
    void watch(pid_t pid);
    void forget();
    // How many processes it has ended so far; counted before the signal is
    // sent, so whatever follows from an end finds it counted.
    std::uint64_t ended() const { return ended_.load(); }

  private:
    void run(std::stop_token stop);
    void release_locked();

    const std::uint64_t limit_bytes_;
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // The watched process, and a descriptor of it that a signal through
    // cannot reach another process should its number be taken again.
    pid_t pid_ = 0;
    int pidfd_ = -1;
    std::atomic<std::uint64_t> ended_{0};
    std::jthread thread_;
};

}  // namespace quorvane::shell
