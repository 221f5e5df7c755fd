#pragma once
// One program per data directory. Each page saves whole projects from its
// own copy, so a second program on the same store would silently undo the
// first one's saves: whichever program opens the store in a directory (the
// desktop program, its automation build, the headless command host) first
// takes this lock there and keeps it until it ends.
//
// The lock is the kernel's (flock on kLockFile in the directory): it ends
// with its holder however the holder ends, killed included. The file stays
// behind and means nothing by being there.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::store {

inline constexpr const char* kLockFile = "quorvane.lock";

// What a second program says when it stops.
inline constexpr std::string_view kAlreadyRunning = "Quorvane is already running with this data folder.";

struct DataDirLockError {
    enum class Kind { Held, System };

    Kind kind = Kind::System;
    // Held: kAlreadyRunning. System: "could not lock the data directory: {}: {}"
    // (the system's reason, the directory).
    std::string message;
};

// Held for as long as the object lives (moved, it goes with the move).
class DataDirLock {
  public:
    DataDirLock(DataDirLock&& other) noexcept;
    DataDirLock& operator=(DataDirLock&& other) noexcept;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

  private:
    friend Result<DataDirLock, DataDirLockError> lock_data_dir(const std::filesystem::path& dir);
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Creates the directory with its parents and takes its lock without
// waiting: Held when another holder has it, in this process or another.
Result<DataDirLock, DataDirLockError> lock_data_dir(const std::filesystem::path& dir);

}  // namespace quorvane::store
