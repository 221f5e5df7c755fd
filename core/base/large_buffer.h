#pragma once
// Large buffers about to be filled, such as a response body of a gigabyte
// and its Base64 text. Filling fresh memory costs a page fault for every
// page; on a virtualised machine that is most of the time spent, so such a
// buffer asks for huge pages, one fault for 2 MiB instead of 4 KiB. Only a
// request: where the system has none to give, the buffer works as before.

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace quorvane {

inline constexpr std::size_t kLargeBufferBytes = std::size_t{8} << 20;

// The room to reserve for a large response body of `bytes`: the body, and
// beside it the third more that its Base64 text needs, with a little for
// the answer around it, so that the answer can be written inside the body's
// own storage (json::Writer::lend) instead of in fresh memory. Room not
// written is never touched, so it costs address space, not memory.
inline std::size_t large_body_room(std::size_t bytes) {
    if (bytes < kLargeBufferBytes) return bytes;
    const std::size_t room = bytes + bytes / 3 + (std::size_t{1} << 20);
    return room < bytes ? bytes : room;
}

// The whole huge pages inside [data, data + size), when the span is large.
inline void advise_large_buffer(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (size < kLargeBufferBytes) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (start + size) & ~(kHuge - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Faults the pages of a large buffer in on threads of their own while the
// caller fills it from the front, so that filling it mostly finds its
// memory there instead of waiting for each fresh page in turn. Fresh pages
// are zeroed as they are faulted in, which on a virtualised machine is
// slow enough that one thread falls behind a loopback transfer: a few
// threads take turns at consecutive steps, front to back. The contents are
// never touched. Destroying it stops the threads and waits for them: the
// buffer must outlive it. Where threads or the system's prefaulting are
// unavailable it does nothing, and the buffer fills as before.
class Prefault {
  public:
    Prefault(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
        if (size < kLargeBufferBytes) return;
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned count = cores <= 2 ? 1 : std::min(cores - 1, 4u);
        try {
            threads_.reserve(count);
            for (unsigned k = 0; k < count; ++k)
                threads_.emplace_back([this, data, size, k, count] { populate(data, size, k, count); });
        } catch (const std::exception&) {
        }
#else
        (void)data;
        (void)size;
#endif
    }
    Prefault(const Prefault&) = delete;
    Prefault& operator=(const Prefault&) = delete;
    ~Prefault() {
        stop_ = true;
        wait();
    }

    // Waits until every page is in (or the threads gave up).
    void wait() {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

  private:
    // Thread `k` of `count` takes steps k, k + count, k + 2 count, ...
    void populate(void* data, std::size_t size, unsigned k, unsigned count) {
#ifdef MADV_POPULATE_WRITE
        constexpr std::uintptr_t kPage = 4096;
        constexpr std::uintptr_t kStep = std::uintptr_t{4} << 20;
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + size;
        for (std::uintptr_t at = first + k * kStep; at < end && !stop_; at += count * kStep) {
            const std::uintptr_t length = end - at < kStep ? end - at : kStep;
            if (::madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0) return;
        }
#else
        (void)data;
        (void)size;
        (void)k;
        (void)count;
#endif
    }

    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace quorvane
