// A process killed in the middle of saving leaves a sound database that holds
// every save that had returned.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/store/schema.h"
#include "apps/desktop/native/store/tests/store_fixture.h"

namespace quorvane::store {
namespace {

// The kill goes out at the 300th report, with 700 saves still to do, so the writer is most likely
// still busy when it lands.
constexpr std::uint32_t kSaves = 1000;
constexpr std::uint32_t kKillAfter = 300;

text::Uuid save_id(std::uint32_t n) {
    char buffer[40];
    // Zero-padding fills the last group of the UUID: 7 becomes 000000000007. The 36 characters and
    // their terminator fit the buffer.
    std::snprintf(buffer, sizeof buffer, "0190cccc-0000-7000-8000-%012u", n);
    return text::parse_uuid(buffer).value();
}

// Large enough that a save spans several pages, so the kill tends to land
// inside one.
model::Project save_doc(std::uint32_t n) {
    model::Project project;
    project.id = save_id(n);
    project.name = "save " + std::to_string(n);
    // The whole document follows from n, so the parent can rebuild what it expects from a reported
    // number alone.
    project.description = std::string(24 * 1024, static_cast<char>('a' + n % 26));
    return project;
}

// Runs in the forked child and must not return into the test runner. _exit skips the exit handlers
// and buffered output copied from the parent, and each code tells which step failed.
[[noreturn]] void run_saves(const std::string& path, int report_fd) {
    auto db = open_store(path);
    if (!db.ok()) _exit(2);
    for (std::uint32_t n = 0; n < kSaves; ++n) {
        if (!put_project_doc(*db, save_doc(n)).ok()) _exit(3);
        // Sent only after the save has returned, so a number in the pipe stands for a finished
        // save.
        if (write(report_fd, &n, sizeof n) != sizeof n) _exit(4);
    }
    _exit(0);
}

TEST(StoreCrash, KilledWriterLosesNoReturnedSave) {
    testing::TempDir dir;
    const std::string path = dir.file("quorvane.db");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        run_saves(path, fds[1]);
    }
    // While the parent held a write end of its own, read would never see the end of the pipe and
    // the loop below would hang.
    close(fds[1]);

    std::set<std::uint32_t> returned;
    std::uint32_t n = 0;
    bool killed = false;
    // Goes on after the kill to drain the numbers still in the pipe, as those saves had returned
    // too.
    while (read(fds[0], &n, sizeof n) == sizeof n) {
        returned.insert(n);
        if (!killed && returned.size() == kKillAfter) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before the kill, status " << status;
    ASSERT_LT(returned.size(), kSaves);

    // The parent opens the database only now, with the child reaped, so no SQLite connection is
    // carried across the fork.
    auto db = open_store(path);
    ASSERT_TRUE(db.ok()) << db.error().message();
    EXPECT_EQ(testing::query_one(*db, "PRAGMA integrity_check"), "ok");
    for (std::uint32_t saved : returned) {
        auto doc = get_project_doc(*db, save_id(saved));
        ASSERT_TRUE(doc.ok()) << doc.error().message();
        ASSERT_EQ(*doc, std::optional<model::Project>(save_doc(saved))) << "save " << saved;
    }
    // At most the save in flight at the kill may have committed besides.
    std::size_t rows = std::stoul(testing::query_one(*db, "SELECT count(*) FROM projects"));
    EXPECT_GE(rows, returned.size());
    EXPECT_LE(rows, returned.size() + 1);
}

}  // namespace
}  // namespace quorvane::store
