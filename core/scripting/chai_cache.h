#pragma once
// The assertion library in the engine's bytecode form. Compiling its
// 359,860-byte source takes far longer than loading bytecode, so the
// process compiles it once and every script step loads the result.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane::scripting {

// The compiled module "chai.js", or why it could not be compiled.
using ChaiBytecode = std::vector<std::uint8_t>;
using ChaiCompilation = std::variant<ChaiBytecode, std::string>;

// Compiles `source` (prefixed so that the library's fallback to a global
// named self finds the global object) as a module without evaluating it.
ChaiCompilation compile_chai(std::string_view source);

// The process-wide compilation of the embedded library, made by the first
// caller; later callers on any thread wait for it and read the same result.
// A failure is kept too: it is never retried while the process lives.
const ChaiCompilation& compile_chai_once();

}  // namespace quorvane::scripting
