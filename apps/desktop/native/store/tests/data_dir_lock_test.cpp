// One holder per data directory, in this process or another; the lock goes
// with a holder that is killed, even while a program it started lives on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "apps/desktop/native/store/data_dir_lock.h"
#include "apps/desktop/native/store/tests/store_fixture.h"

namespace quorvane::store {
namespace {

namespace fs = std::filesystem;

bool held_elsewhere(const fs::path& dir) {
    auto second = lock_data_dir(dir);
    return !second && second.error().kind == DataDirLockError::Kind::Held &&
           second.error().message == "Quorvane is already running with this data folder.";
}

TEST(DataDirLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    testing::TempDir tmp;
    const fs::path dir = tmp.path() / "not" / "yet" / "com.quorvane.desktop";
    std::optional<Result<DataDirLock, DataDirLockError>> first(lock_data_dir(dir));
    ASSERT_TRUE(first->ok()) << first->error().message;
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(held_elsewhere(dir));
    // Another directory, even one inside this one, is another program's.
    EXPECT_TRUE(lock_data_dir(tmp.path() / "other").ok());
    EXPECT_TRUE(lock_data_dir(dir / "inner").ok());

    DataDirLock moved = std::move(**first);
    first.reset();
    EXPECT_TRUE(held_elsewhere(dir)) << "the moved lock still holds";
    moved = std::move(*lock_data_dir(tmp.path() / "third"));
    EXPECT_TRUE(lock_data_dir(dir).ok()) << "replaced, the first lock is let go";
}

TEST(DataDirLock, AKilledHolderLeavesNoLockBehind) {
    testing::TempDir tmp;
    const fs::path dir = tmp.path() / "data";
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto lock = lock_data_dir(dir);
        if (!lock) _exit(2);
        // A program the holder started, as the web engine's processes are,
        // alive after the holder is gone. Reported once it runs: until its
        // exec it still shares the holder's descriptors.
        int execed[2];
        if (pipe2(execed, O_CLOEXEC) != 0) _exit(3);
        const pid_t started = fork();
        if (started == 0) {
            execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(execed[1]);
        char byte;
        if (read(execed[0], &byte, 1) != 0) _exit(4);
        if (write(ready[1], &started, sizeof started) != sizeof started) _exit(5);
        pause();
        _exit(0);
    }
    close(ready[1]);
    pid_t started = -1;
    ASSERT_EQ(read(ready[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
    close(ready[0]);
    ASSERT_GT(started, 0);
    struct Ender {
        pid_t pid;
        ~Ender() { kill(pid, SIGKILL); }
    } end_started{started};

    EXPECT_TRUE(held_elsewhere(dir));
    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(kill(started, 0), 0) << "the started program is still there";

    EXPECT_TRUE(fs::exists(dir / kLockFile)) << "the file stays, and means nothing";
    auto next = lock_data_dir(dir);
    EXPECT_TRUE(next.ok()) << next.error().message;
}

}  // namespace
}  // namespace quorvane::store
