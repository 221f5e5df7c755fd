#pragma once
// How much memory a process has made resident, for tests of what a peer can
// make the program hold: the kernel's own count, which sees pages touched,
// not address space reserved.

#include <sys/types.h>

#include <cstdint>

namespace quorvane::test_server {

// The process's peak resident set so far (VmHWM), in bytes; 0 when it
// cannot be read (the process has ended). `pid` 0 is this process.
std::uint64_t peak_resident_bytes(pid_t pid = 0);

}  // namespace quorvane::test_server
