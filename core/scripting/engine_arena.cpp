#include "core/scripting/engine_arena.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ENGINE_ARENA 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ENGINE_ARENA 0
#endif
#endif
#ifndef QUORVANE_ENGINE_ARENA
#define QUORVANE_ENGINE_ARENA 1
#endif

namespace quorvane::scripting {
namespace {

// Every block starts 8 bytes before a 16-byte boundary: its class number
// sits in those 8 bytes and the payload begins on the boundary, aligned as
// the C heap's would be.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kAlign = 16;

// Block sizes (header included): multiples of 16 up to 1 KiB, then four
// steps per power of two up to 32 KiB. Larger requests go to the C heap.
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallLimit = 1024;
constexpr std::size_t kLargestBlock = 32 * 1024;

constexpr std::size_t kClassCount = [] {
    std::size_t count = kSmallLimit / kSmallStep;
    for (std::size_t base = kSmallLimit; base < kLargestBlock; base *= 2) count += 4;
    return count;
}();

constexpr std::array<std::uint32_t, kClassCount> kBlockSize = [] {
    std::array<std::uint32_t, kClassCount> sizes{};
    std::size_t at = 0;
    for (std::size_t size = kSmallStep; size <= kSmallLimit; size += kSmallStep)
        sizes[at++] = static_cast<std::uint32_t>(size);
    for (std::size_t base = kSmallLimit; base < kLargestBlock; base *= 2)
        for (std::size_t step = 1; step <= 4; ++step) sizes[at++] = static_cast<std::uint32_t>(base + base / 4 * step);
    return sizes;
}();

static_assert(kBlockSize[kClassCount - 1] == kLargestBlock);

constexpr std::uint32_t kLargeClass = 0xFFFF'FFFF;

std::size_t class_for(std::size_t block) {
    if (block <= kSmallLimit) return (block + kSmallStep - 1) / kSmallStep - 1;
    std::size_t at = kSmallLimit / kSmallStep;
    while (kBlockSize[at] < block) ++at;
    return at;
}

// What the engine counts for a block besides its size, as its own
// allocator does.
constexpr std::size_t kCountedOverhead = 8;

// Chunks carved into blocks; each is one mapping.
constexpr std::size_t kChunkSize = 256 * 1024;
// Chunks kept for later steps once returned; more are unmapped.
constexpr std::size_t kPooledChunks = 64;

class ChunkPool {
  public:
    // Process-wide by design: chunks outlive the arenas that used them.
    // Never destroyed, because detached script threads may return chunks
    // while the process exits.
    static ChunkPool& process() {
        static ChunkPool* pool = new ChunkPool;
        return *pool;
    }

    void* take() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                void* chunk = free_.back();
                free_.pop_back();
                return chunk;
            }
        }
        void* chunk = mmap(nullptr, kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return chunk == MAP_FAILED ? nullptr : chunk;
    }

    void give_back(const std::vector<void*>& chunks) {
        std::size_t kept = 0;
        {
            std::lock_guard lock(mutex_);
            try {
                while (kept < chunks.size() && free_.size() < kPooledChunks) free_.push_back(chunks[kept++]);
            } catch (...) {
            }
        }
        for (std::size_t at = kept; at < chunks.size(); ++at) munmap(chunks[at], kChunkSize);
    }

  private:
    ChunkPool() { free_.reserve(kPooledChunks); }

    std::mutex mutex_;
    std::vector<void*> free_;
};

// A block of the C heap, linked so that the arena can free what is left.
struct LargeBlock {
    LargeBlock* prev;
    LargeBlock* next;
    std::size_t size;  // payload bytes
    std::uint32_t unused;
    std::uint32_t block_class;  // kLargeClass, right before the payload
};
static_assert(sizeof(LargeBlock) % kAlign == 0);

std::uint32_t& class_of(void* payload) {
    return *reinterpret_cast<std::uint32_t*>(static_cast<char*>(payload) - 4);
}

LargeBlock* large_of(void* payload) {
    return reinterpret_cast<LargeBlock*>(static_cast<char*>(payload) - sizeof(LargeBlock));
}

class Arena {
  public:
    Arena() { free_lists_.fill(nullptr); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        for (LargeBlock* block = large_; block != nullptr;) {
            LargeBlock* next = block->next;
            std::free(block);
            block = next;
        }
        ChunkPool::process().give_back(chunks_);
    }

    // `limit`: the runtime's memory limit, which also bounds how far the
    // arena grows (see carve).
    void* allocate(std::size_t size, std::size_t limit) {
        if (size > kLargestBlock - kHeader) return allocate_large(size);
        const std::size_t cls = class_for(size + kHeader);
        if (void* payload = free_lists_[cls]) {
            free_lists_[cls] = *static_cast<void**>(payload);
            return payload;
        }
        if (void* payload = carve(cls, limit)) return payload;
        return allocate_large(size);
    }

    void release(void* payload) {
        const std::uint32_t cls = class_of(payload);
        if (cls == kLargeClass) {
            release_large(large_of(payload));
            return;
        }
        *static_cast<void**>(payload) = free_lists_[cls];
        free_lists_[cls] = payload;
    }

    // The engine's counters, as last handed to the arena.
    JSMallocState* state = nullptr;

    void* resize_large(void* payload, std::size_t size) {
        LargeBlock* old = large_of(payload);
        unlink(old);
        auto* block = static_cast<LargeBlock*>(std::realloc(old, sizeof(LargeBlock) + size));
        if (block == nullptr) {
            link(old);
            return nullptr;
        }
        block->size = size;
        link(block);
        return block + 1;
    }

  private:
    void* carve(std::size_t cls, std::size_t limit) {
        const std::size_t block = kBlockSize[cls];
        if (static_cast<std::size_t>(end_ - next_) < block) {
            // Freed blocks stay with their size class, so a script that
            // frees blocks of one size and then allocates another could
            // make the arena outgrow the limit it counts against. Chunks
            // stop at twice the limit; beyond, blocks come from the C heap.
            if ((chunks_.size() + 1) * (kChunkSize / 2) > limit) return nullptr;
            void* chunk = ChunkPool::process().take();
            if (chunk == nullptr) return nullptr;
            try {
                chunks_.push_back(chunk);
            } catch (...) {
                munmap(chunk, kChunkSize);
                return nullptr;
            }
            // The first header fills the 8 bytes before the first boundary.
            next_ = static_cast<char*>(chunk) + kAlign - kHeader;
            end_ = static_cast<char*>(chunk) + kChunkSize;
        }
        char* payload = next_ + kHeader;
        next_ += block;
        class_of(payload) = static_cast<std::uint32_t>(cls);
        return payload;
    }

    void* allocate_large(std::size_t size) {
        if (size > SIZE_MAX - sizeof(LargeBlock)) return nullptr;
        auto* block = static_cast<LargeBlock*>(std::malloc(sizeof(LargeBlock) + size));
        if (block == nullptr) return nullptr;
        block->size = size;
        block->unused = 0;
        block->block_class = kLargeClass;
        link(block);
        return block + 1;
    }

    void release_large(LargeBlock* block) {
        unlink(block);
        std::free(block);
    }

    void link(LargeBlock* block) {
        block->prev = nullptr;
        block->next = large_;
        if (large_ != nullptr) large_->prev = block;
        large_ = block;
    }

    void unlink(LargeBlock* block) {
        if (block->prev != nullptr) block->prev->next = block->next;
        else large_ = block->next;
        if (block->next != nullptr) block->next->prev = block->prev;
    }

    std::array<void*, kClassCount> free_lists_;
    std::vector<void*> chunks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    LargeBlock* large_ = nullptr;
};

std::size_t usable_size(const void* payload) {
    if (payload == nullptr) return 0;
    const std::uint32_t cls = class_of(const_cast<void*>(payload));
    if (cls == kLargeClass) return large_of(const_cast<void*>(payload))->size;
    return kBlockSize[cls] - kHeader;
}

std::size_t counted(const void* payload) {
    return usable_size(payload) + kCountedOverhead;
}

Arena& arena_of(JSMallocState* state) {
    auto& arena = *static_cast<Arena*>(state->opaque);
    arena.state = state;
    return arena;
}

void* arena_malloc(JSMallocState* state, std::size_t size) {
    if (state->malloc_size + size > state->malloc_limit) return nullptr;
    void* payload = arena_of(state).allocate(size, state->malloc_limit);
    if (payload == nullptr) return nullptr;
    state->malloc_count++;
    state->malloc_size += counted(payload);
    return payload;
}

void arena_free(JSMallocState* state, void* payload) {
    if (payload == nullptr) return;
    state->malloc_count--;
    state->malloc_size -= counted(payload);
    arena_of(state).release(payload);
}

void* arena_realloc(JSMallocState* state, void* payload, std::size_t size) {
    if (payload == nullptr) return size == 0 ? nullptr : arena_malloc(state, size);
    if (size == 0) {
        arena_free(state, payload);
        return nullptr;
    }
    const std::size_t old_usable = usable_size(payload);
    const bool large = class_of(payload) == kLargeClass;
    // A small block that still fits stays where it is.
    if (!large && size <= old_usable) return payload;
    if (state->malloc_size - old_usable + size > state->malloc_limit) return nullptr;
    if (large && size > kLargestBlock - kHeader) {
        void* moved = arena_of(state).resize_large(payload, size);
        if (moved == nullptr) return nullptr;
        state->malloc_size = state->malloc_size - old_usable + usable_size(moved);
        return moved;
    }
    void* moved = arena_malloc(state, size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, payload, old_usable < size ? old_usable : size);
    arena_free(state, payload);
    return moved;
}

std::size_t arena_usable_size(const void* payload) {
    return usable_size(payload);
}

constexpr JSMallocFunctions kArenaFunctions{&arena_malloc, &arena_free, &arena_realloc, &arena_usable_size};

}  // namespace

std::unique_ptr<JSRuntime, RuntimeDeleter> new_step_runtime() {
#if QUORVANE_ENGINE_ARENA
    auto arena = std::make_unique<Arena>();
    JSRuntime* rt = JS_NewRuntime2(&kArenaFunctions, arena.get());
    if (rt == nullptr) return nullptr;
    JS_SetRuntimeOpaque(rt, arena.release());
    return std::unique_ptr<JSRuntime, RuntimeDeleter>(rt);
#else
    return std::unique_ptr<JSRuntime, RuntimeDeleter>(JS_NewRuntime());
#endif
}

bool uses_arena(JSRuntime* rt) {
#if QUORVANE_ENGINE_ARENA
    return rt != nullptr && JS_GetRuntimeOpaque(rt) != nullptr;
#else
    (void)rt;
    return false;
#endif
}

std::size_t allocated_bytes(JSRuntime* rt) {
#if QUORVANE_ENGINE_ARENA
    if (uses_arena(rt)) {
        const JSMallocState* state = static_cast<Arena*>(JS_GetRuntimeOpaque(rt))->state;
        if (state != nullptr) return state->malloc_size;
    }
#endif
    JSMemoryUsage usage{};
    JS_ComputeMemoryUsage(rt, &usage);
    return static_cast<std::size_t>(usage.malloc_size);
}

void discard_arena_runtime(JSRuntime* rt) {
    // The runtime itself lives in the arena, so it goes with it.
    delete static_cast<Arena*>(JS_GetRuntimeOpaque(rt));
}

void RuntimeDeleter::operator()(JSRuntime* rt) const {
    if (uses_arena(rt)) discard_arena_runtime(rt);
    else JS_FreeRuntime(rt);
}

void ContextDeleter::operator()(JSContext* ctx) const {
    // An arena context goes with its runtime's memory.
    if (!uses_arena(JS_GetRuntime(ctx))) JS_FreeContext(ctx);
}

}  // namespace quorvane::scripting
