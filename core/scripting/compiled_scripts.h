#pragma once
// The embedded scripts in the engine's bytecode form, compiled once per
// process: compiling the 359,860-byte assertion library takes far longer
// than loading bytecode, and even the bootstrap is cheaper to load than to
// parse in every step.

#include <quickjs.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane::scripting {

// Compiled code, or why it could not be compiled.
using Bytecode = std::vector<std::uint8_t>;
using ChaiBytecode = Bytecode;
using ChaiCompilation = std::variant<ChaiBytecode, std::string>;

// Compiles `source` (prefixed so that the library's fallback to a global
// named self finds the global object) as the module "chai.js" without
// evaluating it.
ChaiCompilation compile_chai(std::string_view source);

// The process-wide compilation of the embedded library, made by the first
// caller; later callers on any thread wait for it and read the same result.
// A failure is kept too: it is never retried while the process lives.
const ChaiCompilation& compile_chai_once();

// Evaluates the library's bytecode in `ctx` as the module it was compiled
// as, whose own assignment leaves the library in the global `chai`. The
// text of the failure, if any (none pending afterwards).
std::optional<std::string> evaluate_chai(JSContext* ctx, const ChaiBytecode& bytecode);

// The bootstrap compiled as the classic script "prelude.js"; empty when it
// cannot be compiled, and steps then evaluate its text.
const Bytecode& compile_prelude_once();

}  // namespace quorvane::scripting
