#include "apps/desktop/native/shell/allocator.h"

#include <malloc.h>

namespace quorvane::shell {
namespace {

// Blocks at least this large get pages of their own, given back the moment
// they are freed.
constexpr int kOwnPagesFrom = 1 << 20;
// Free memory past this much at the top of a heap goes back to the system.
constexpr int kTrimAbove = 4 << 20;

}  // namespace

void set_allocator_options() {
    // By default the allocator raises its own limits to the largest block
    // freed so far: after one 20 MB response, every block up to that size
    // (a 5 MB body, its base64 text, the answer carrying it) is carved from
    // the heap of the thread that made it and stays there once freed. Each
    // thread of the background runtime and each script thread has a heap of
    // its own, so a long session kept a few such bodies in every one of
    // them. Fixed limits keep them out.
    ::mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    ::mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

}  // namespace quorvane::shell
