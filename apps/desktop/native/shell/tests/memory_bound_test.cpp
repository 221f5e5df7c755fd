#include "apps/desktop/native/shell/memory_bound.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quorvane::shell {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A child under that name that takes `step` more resident memory every
// millisecond until it holds `most`, then lingers and ends by itself with
// status 0.
pid_t child(const char* name, std::uint64_t step, std::uint64_t most, std::chrono::milliseconds linger = 2s) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_NAME, name);
    std::uint64_t held = 0;
    while (held < most) {
        void* block = std::malloc(step);
        if (!block) ::_exit(2);
        std::memset(block, 1, step);
        held += step;
        ::usleep(1000);
    }
    std::this_thread::sleep_for(linger);
    ::_exit(0);
}

int wait_status(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(MemoryBound, AProcessPastTheBoundIsEndedAndOneWithinItIsNot) {
    MemoryBound bound(64 * kMiB, 5ms);

    // Grows 4 MiB a millisecond towards 384 MiB: the bound ends it long
    // before, whatever it is doing.
    const pid_t growing = child("WebKitWebProces", 4 * kMiB, 384 * kMiB);
    bound.watch(growing);
    const int ended = wait_status(growing);
    EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGKILL) << ended;
    // Counted by the time its end is seen.
    EXPECT_EQ(bound.ended(), 1U);

    // One that stays within it runs to its end; so does the one watched
    // before it once another takes its place.
    const pid_t modest = child("WebKitWebProces", kMiB, 8 * kMiB, 50ms);
    bound.watch(modest);
    const int finished = wait_status(modest);
    EXPECT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0) << finished;

    const pid_t replaced = child("WebKitWebProces", 4 * kMiB, 160 * kMiB, 50ms);
    bound.watch(replaced);
    bound.watch(modest);  // gone already: nothing to watch
    const int left = wait_status(replaced);
    EXPECT_TRUE(WIFEXITED(left) && WEXITSTATUS(left) == 0) << left;
    EXPECT_EQ(bound.ended(), 1U);
}

TEST(MemoryBound, TheNewestWebProcessIsTheOneStartedLastUnderItsName) {
    EXPECT_EQ(newest_web_process(), std::nullopt);
    const pid_t first = child("WebKitWebProces", kMiB, kMiB);
    const pid_t second = child("WebKitWebProces", kMiB, kMiB);
    const pid_t other = child("WebKitNetworkPr", kMiB, kMiB);
    // Each names itself once it runs.
    for (int i = 0; i < 1000 && newest_web_process() != second; ++i)
        ::usleep(1000);
    EXPECT_EQ(newest_web_process(), second);
    for (const pid_t pid : {first, second, other}) {
        ::kill(pid, SIGKILL);
        wait_status(pid);
    }
    EXPECT_EQ(newest_web_process(), std::nullopt);
}

}  // namespace
}  // namespace quorvane::shell
