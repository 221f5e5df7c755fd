#pragma once
// Imported scripts reach their API through `pm`; ours is `qor`. The rewrite
// turns every "pm." that begins a member access in program code into
// "qor." and copies everything else byte for byte: string literals,
// comments and the literal text of template literals stay as they are,
// while the code inside a template's substitutions is rewritten like any
// other. One lexical pass, no parsing, no failure: any text yields one.

#include <string>
#include <string_view>

namespace quorvane::interchange::postman {

std::string rewrite_script_text(std::string_view script);

}  // namespace quorvane::interchange::postman
