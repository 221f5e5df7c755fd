#pragma once
// Texts carried inside the program, generated from files at build time.

#include <string_view>

namespace quorvane::scripting::embedded {

std::string_view prelude_source();  // js/prelude.js: builds console and qor
std::string_view chai_source();     // chai 4.5.0's chai.js (reports 4.3.8)

}  // namespace quorvane::scripting::embedded
