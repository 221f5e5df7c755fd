#pragma once
// Settings of the page's script engine. The engine reads them from the
// environment of each of its processes, which inherit the program's: they
// are set before the program starts any thread or process.

namespace quorvane::shell {

// Sets what the caller's environment does not already set.
void set_page_engine_options();

}  // namespace quorvane::shell
