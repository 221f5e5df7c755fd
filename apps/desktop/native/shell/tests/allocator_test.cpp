#include "apps/desktop/native/shell/allocator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace quorvane::shell {
namespace {

long resident_bytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

void* touched(std::size_t size) {
    void* block = std::malloc(size);
    std::memset(block, 1, size);
    return block;
}

// The program's pattern: one large response, then bodies of a few MB made
// and freed on many threads at once (those of the background runtime, which
// live on), each keeping some small thing it made after its body. What they
// freed must not stay resident.
TEST(Allocator, BlocksFreedOnLongLivedThreadsGoBackToTheSystem) {
    set_allocator_options();
    std::free(touched(std::size_t{24} << 20));

    constexpr int kThreads = 8;
    constexpr std::size_t kBody = std::size_t{6} << 20;
    const long before = resident_bytes();
    std::barrier freed(kThreads + 1);
    std::barrier measured(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            void* body = touched(kBody);
            void* kept = touched(64);
            std::free(body);
            freed.arrive_and_wait();
            measured.arrive_and_wait();
            std::free(kept);
        });
    }
    freed.arrive_and_wait();
    const long resident = resident_bytes() - before;
    measured.arrive_and_wait();
    for (auto& t : threads)
        t.join();
    EXPECT_LT(resident, static_cast<long>(kThreads * kBody / 4)) << "bytes still resident once the threads freed their bodies";
}

}  // namespace
}  // namespace quorvane::shell
