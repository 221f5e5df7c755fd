#pragma once
// The host's heap in huge pages. A call such as an import builds tens of
// megabytes of small records in fresh memory, and on a virtualised machine
// a page fault for every 4 KiB of it costs about as much as the reading
// itself. The C library takes huge pages for its heap only from a setting
// read at start-up, so the host starts itself over once with it.

namespace quorvane::core_host {

// Returns at once when the setting is there already (from this start-up, or
// the caller's own choice of heap pages); otherwise replaces the process by
// the same program with the same arguments and the setting added to the
// environment. Where that cannot be done it returns, and the host runs with
// the heap as it is.
void restart_with_large_heap_pages(char** argv);

}  // namespace quorvane::core_host
