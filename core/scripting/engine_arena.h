#pragma once
// The memory of one script engine. A step's runtime allocates from an arena
// of its own, and when the step is over the whole arena is handed back at
// once instead of freeing the engine's objects one by one (which costs more
// than running most scripts). Nothing the engine holds lives outside its
// memory: no native class of the sandbox owns anything, and every value the
// host holds is released before the engine goes.
//
// Blocks come in size classes with free lists, so a long-running script
// reuses what it frees; large blocks come from the C heap. The arena counts
// its blocks against the runtime's memory limit like the engine's own
// allocator does, and grows to at most twice that limit: a freed block
// serves only its own size class, so beyond that, blocks come from the C
// heap and are freed one by one. Returned chunks are kept in a small process-wide pool, so
// consecutive steps reuse memory that is already mapped.
//
// Builds with the address sanitizer use the engine's own allocator and free
// runtimes the usual way, so that the sanitizer sees every block.

#include <quickjs.h>

#include <memory>

#include "core/scripting/engine.h"

namespace quorvane::scripting {

// A runtime for one step: arena-backed where arenas are in use. Null when
// the engine could not create it.
std::unique_ptr<JSRuntime, RuntimeDeleter> new_step_runtime();

// Whether `rt` allocates from an arena; its objects then need no freeing.
bool uses_arena(JSRuntime* rt);

// The bytes the engine counts as allocated by `rt`, as its memory limit
// and its collection threshold see them.
std::size_t allocated_bytes(JSRuntime* rt);

// Hands the arena of `rt` back, runtime and all. Only for arena runtimes.
void discard_arena_runtime(JSRuntime* rt);

}  // namespace quorvane::scripting
