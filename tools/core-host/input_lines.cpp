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

}  // namespace

std::optional<std::string> InputLines::next() {
    for (;;) {
        if (const std::size_t end = pending_.find('\n', scanned_); end != std::string::npos) {
            std::string rest = pending_.substr(end + 1);
            pending_.resize(end);
            scanned_ = 0;
            return std::exchange(pending_, std::move(rest));
        }
        scanned_ = pending_.size();
        if (ended_) {
            if (pending_.empty()) return std::nullopt;
            scanned_ = 0;
            return std::exchange(pending_, std::string());
        }
        // A pipe hands over at most its buffer, 64 KiB, at a time.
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
        // touched, so it costs address space, not memory.
        const std::size_t size = pending_.size() + static_cast<std::size_t>(n);
        if (size > pending_.capacity()) {
            std::size_t room = std::max(size, 2 * pending_.capacity());
            if (room > (std::size_t{1} << 20)) room = std::max(room, kLongLineRoom);
            reserve_large(pending_, room);
        }
        pending_.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace quorvane::core_host
