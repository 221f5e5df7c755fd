#pragma once
// How the program's heap hands memory back to the system. Set once, before
// the program starts any thread.

namespace quorvane::shell {

void set_allocator_options();

}  // namespace quorvane::shell
