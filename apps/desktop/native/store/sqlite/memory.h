#pragma once
// The library's memory: what it asks for is taken from the C heap as
// before, except a block of many megabytes (a project document's record,
// assembled whole before it is written to its pages, and read back whole),
// which is mapped on its own, asked for huge pages and faulted in on
// threads of its own while the library fills it. Filling such a block fresh
// from the heap costs a page fault every 4 KiB, which on a virtualised
// machine is most of what writing a large document costs.

namespace quorvane::store::sqlite {

// Installs the allocator once per process, before the library's first use;
// later calls do nothing. Where the library refuses it (already in use), it
// keeps its own allocator.
void install_memory();

}  // namespace quorvane::store::sqlite
