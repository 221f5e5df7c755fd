/*
 * Fills a buffer from getrandom, going on after short reads and interrupting signals.
 */
#include "core/text/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace quorvane::text {

void fill_random(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::abort();
        }
        // getrandom may give fewer bytes than asked for.
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

}  // namespace quorvane::text
