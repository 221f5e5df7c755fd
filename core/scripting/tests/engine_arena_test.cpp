#include "core/scripting/engine_arena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quorvane::scripting {
namespace {

// Fills a block with a pattern derived from its number, to see that no
// other block overlaps it and that a move keeps its bytes.
void fill(void* block, std::size_t size, std::size_t seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed * 31 + i);
}

bool holds(const void* block, std::size_t size, std::size_t seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>(seed * 31 + i)) return false;
    }
    return true;
}

TEST(EngineArena, BlocksOfEverySizeAreAlignedDistinctAndKeepTheirBytesThroughMoves) {
    auto rt = new_step_runtime();
    ASSERT_TRUE(rt);
    JSRuntime* r = rt.get();
    // Under the address sanitizer the engine's own allocator serves these.
    const std::uintptr_t alignment = uses_arena(r) ? 16 : alignof(std::max_align_t) / 2;
    struct Block {
        void* at;
        std::size_t size;
    };
    std::vector<Block> blocks;
    // Sizes around the class edges, the small/large boundary and beyond.
    for (std::size_t size : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u, 1016u, 1017u, 1024u, 5000u, 32760u, 32761u,
                             40000u, 300000u}) {
        for (int copy = 0; copy < 3; ++copy) {
            void* at = js_malloc_rt(r, size);
            ASSERT_NE(at, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignment, 0u) << size;
            EXPECT_GE(js_malloc_usable_size_rt(r, at), size);
            fill(at, size, blocks.size());
            blocks.push_back({at, size});
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(holds(blocks[i].at, blocks[i].size, i)) << i;

    // Grow and shrink across the boundary in both directions.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t size : {blocks[i].size * 3 + 40000, std::size_t{24}, blocks[i].size}) {
            const std::size_t kept = std::min(size, blocks[i].size);
            void* moved = js_realloc_rt(r, blocks[i].at, size);
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved) % alignment, 0u);
            EXPECT_TRUE(holds(moved, kept, i)) << i << " to " << size;
            fill(moved, size, i);
            blocks[i] = {moved, size};
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(holds(blocks[i].at, blocks[i].size, i)) << i;

    // Freed blocks are reused rather than the arena growing.
    JSMemoryUsage before{};
    JS_ComputeMemoryUsage(r, &before);
    for (auto& block : blocks) js_free_rt(r, block.at);
    JSMemoryUsage after{};
    JS_ComputeMemoryUsage(r, &after);
    EXPECT_LT(after.malloc_size, before.malloc_size);
    EXPECT_EQ(after.malloc_count + static_cast<std::int64_t>(blocks.size()), before.malloc_count);
}

TEST(EngineArena, TheMemoryLimitHoldsForNewAndGrowingBlocks) {
    auto rt = new_step_runtime();
    ASSERT_TRUE(rt);
    JSRuntime* r = rt.get();
    JS_SetMemoryLimit(r, 4 * 1024 * 1024);
    std::vector<void*> blocks;
    for (int i = 0; i < 10000; ++i) {
        void* block = js_malloc_rt(r, 1000);
        if (block == nullptr) break;
        blocks.push_back(block);
    }
    EXPECT_LT(blocks.size(), 4500u);
    EXPECT_GT(blocks.size(), 3000u);
    EXPECT_EQ(js_malloc_rt(r, 100000), nullptr);
    EXPECT_EQ(js_realloc_rt(r, blocks.front(), 100000), nullptr);
    // A failed growth leaves the block as it was; freeing makes room again.
    fill(blocks.front(), 1000, 7);
    for (std::size_t i = 1; i < blocks.size(); ++i) js_free_rt(r, blocks[i]);
    void* grown = js_realloc_rt(r, blocks.front(), 100000);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(holds(grown, 1000, 7));
    js_free_rt(r, grown);
}

TEST(EngineArena, MemoryFreedInOneSizeStillServesBlocksOfOtherSizesUpToTheLimit) {
    auto rt = new_step_runtime();
    ASSERT_TRUE(rt);
    JSRuntime* r = rt.get();
    JS_SetMemoryLimit(r, 4 * 1024 * 1024);
    // Fill most of the limit with blocks of one size, free them, and so on
    // with other sizes: each round must get about as far as the first.
    std::vector<std::size_t> reached;
    for (std::size_t size : {16u, 1000u, 500u, 200u, 3000u}) {
        std::vector<void*> blocks;
        for (;;) {
            void* block = js_malloc_rt(r, size);
            if (block == nullptr) break;
            blocks.push_back(block);
        }
        reached.push_back(blocks.size() * size);
        for (void* block : blocks) js_free_rt(r, block);
    }
    for (std::size_t bytes : reached) EXPECT_GT(bytes, 1536u * 1024);
}

TEST(EngineArena, AContextRunsAndGoesWithItsRuntime) {
    for (int round = 0; round < 3; ++round) {
        auto rt = new_step_runtime();
        ASSERT_TRUE(rt);
        std::unique_ptr<JSContext, ContextDeleter> ctx(JS_NewContext(rt.get()));
        ASSERT_TRUE(ctx);
        const std::string source =
            "let s = ''; const keep = []; for (let i = 0; i < 20000; i++) { s += i; keep.push({i, s: s.slice(-8)}); }"
            "keep.length + ':' + keep[19999].s";
        JsValue value(ctx.get(), JS_Eval(ctx.get(), source.c_str(), source.size(), "t.js", JS_EVAL_TYPE_GLOBAL));
        ASSERT_FALSE(value.is_exception());
        EXPECT_EQ(string_value(ctx.get(), value.get()), "20000:99819999");
        // The value is freed before the context, as for every step.
    }
}

}  // namespace
}  // namespace quorvane::scripting
