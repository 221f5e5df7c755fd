#pragma once
// Large buffers about to be filled, such as a response body of a gigabyte
// and its Base64 text. Filling fresh memory costs a page fault for every
// page; on a virtualised machine that is most of the time spent, so such a
// buffer asks for huge pages, one fault for 2 MiB instead of 4 KiB. Only a
// request: where the system has none to give, the buffer works as before.

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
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

// Room for at least `capacity` bytes in `text`, its contents kept. A large
// room is taken fresh and asked for huge pages before the contents are
// copied in, so that neither the copy nor the filling after it faults page
// by page; a string grown step by step this way (by doubling) copies as
// std::string would.
inline void reserve_large(std::string& text, std::size_t capacity) {
    if (capacity <= text.capacity()) return;
    if (capacity < kLargeBufferBytes) {
        text.reserve(capacity);
        return;
    }
    std::string room;
    room.reserve(capacity);
    advise_large_buffer(room.data(), room.capacity());
    room.append(text);
    text.swap(room);
}

// Gives back the whole pages of a large text's room past its end, such as
// those faulted in ahead of a filling that stopped short; the room stays,
// and a page costs memory again only once the text grows into it.
inline void release_room_past_end(std::string& text) {
#ifdef MADV_DONTNEED
    constexpr std::uintptr_t kPage = 4096;
    if (text.capacity() < kLargeBufferBytes) return;
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (start + text.size() + 1 + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + text.capacity() + 1) & ~(kPage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)text;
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
//
// A buffer sized by what a peer announced (a declared body length) is
// faulted in only a window ahead of what the caller reports filled, so that
// an announcement alone never makes memory resident: the room beyond the
// window costs address space until bytes actually arrive.
class Prefault {
  public:
    // The step one thread faults in at a time.
    static constexpr std::size_t kStep = std::size_t{4} << 20;
    // How far past the filled bytes a paced buffer is faulted in: enough
    // steps for every thread to stay ahead of a loopback transfer.
    static constexpr std::size_t kWindow = std::size_t{64} << 20;

    // Faults the whole of [data, data + size) in.
    Prefault(void* data, std::size_t size) : Prefault(data, size, size) {}

    // Faults [data, data + size) in no further than `ahead` bytes past the
    // bytes reported by filled().
    Prefault(void* data, std::size_t size, std::size_t ahead)
        : ahead_(ahead), published_(ahead), reach_(ahead) {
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
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        moved_.notify_all();
        wait();
    }

    // The caller has written the first `bytes` of the buffer: the window
    // moves on. Cheap enough for every piece written; the threads are woken
    // only when a new step comes within reach.
    void filled(std::size_t bytes) {
        const std::size_t reach = bytes > SIZE_MAX - ahead_ ? SIZE_MAX : bytes + ahead_;
        if (reach / kStep == published_ / kStep) return;
        published_ = reach;
        {
            std::lock_guard lock(mutex_);
            reach_ = reach;
        }
        moved_.notify_all();
    }

    // Waits until every page is in (or the threads gave up). For a buffer
    // faulted whole: a paced one is in only once it has been filled.
    void wait() {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

  private:
    // Thread `k` of `count` takes steps k, k + count, k + 2 count, ...,
    // each once the window covers it whole.
    void populate(void* data, std::size_t size, unsigned k, unsigned count) {
#ifdef MADV_POPULATE_WRITE
        constexpr std::uintptr_t kPage = 4096;
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
        const std::uintptr_t first = start & ~(kPage - 1);
        const std::uintptr_t end = start + size;
        for (std::uintptr_t at = first + k * kStep; at < end; at += count * kStep) {
            const std::uintptr_t length = end - at < kStep ? end - at : kStep;
            const std::size_t needed = static_cast<std::size_t>(at + length - start);
            {
                std::unique_lock lock(mutex_);
                moved_.wait(lock, [&] { return stop_ || reach_ >= needed; });
                if (stop_) return;
            }
            if (::madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0) return;
        }
#else
        (void)data;
        (void)size;
        (void)k;
        (void)count;
#endif
    }

    const std::size_t ahead_;
    std::size_t published_;  // the filler's own copy of reach_
    std::mutex mutex_;
    std::condition_variable moved_;
    bool stop_ = false;
    std::size_t reach_;
    std::vector<std::thread> threads_;
};

}  // namespace quorvane
