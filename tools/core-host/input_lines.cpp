#include "input_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/base/large_buffer.h"

namespace quorvane::core_host {
namespace {

// A collection of tens of megabytes, as an import's argument.
constexpr std::size_t kLongLineRoom = std::size_t{64} << 20;
// How far ahead of the bytes read the room of a long line is faulted in: a
// few steps of the threads that do it, so that they keep ahead of a pipe
// without making much of the room resident that the line never fills.
constexpr std::size_t kLongLineAhead = 2 * Prefault::kStep;

}  // namespace

std::optional<std::string> InputLines::next() {
    for (;;) {
        if (const std::size_t end = pending_.find('\n', scanned_); end != std::string::npos) {
            std::string rest = pending_.substr(end + 1);
            pending_.resize(end);
            scanned_ = 0;
            prefault_.reset();
            // What was faulted in ahead of a long line past its end is not
            // kept resident while the line is handled.
            release_room_past_end(pending_);
            return std::exchange(pending_, std::move(rest));
        }
        scanned_ = pending_.size();
        if (ended_) {
            if (pending_.empty()) return std::nullopt;
            scanned_ = 0;
            prefault_.reset();
            release_room_past_end(pending_);
            return std::exchange(pending_, std::string());
        }
        char block[1 << 16];
        const ssize_t n = ::read(fd_, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            continue;
        }
        // Growing by doubling; a line past a megabyte is likely to be much
        // longer and goes straight to room for the longest lines the host
        // is sent, asked for huge pages: it is not copied into fresh memory
        // again at each doubling, and room it does not fill is never
        // touched, so it costs address space, not memory. Its pages are
        // faulted in on threads of their own a little ahead of the reading,
        // which then finds its memory there instead of waiting for each
        // fresh page in turn.
        const std::size_t size = pending_.size() + static_cast<std::size_t>(n);
        if (size > pending_.capacity()) {
            std::size_t room = std::max(size, 2 * pending_.capacity());
            if (room > (std::size_t{1} << 20)) room = std::max(room, kLongLineRoom);
            prefault_.reset();
            reserve_large(pending_, room);
            if (pending_.capacity() >= kLargeBufferBytes)
                prefault_.emplace(pending_.data(), pending_.capacity(), kLongLineAhead);
        }
        pending_.append(block, static_cast<std::size_t>(n));
        if (prefault_) prefault_->filled(pending_.size());
    }
}

}  // namespace quorvane::core_host
