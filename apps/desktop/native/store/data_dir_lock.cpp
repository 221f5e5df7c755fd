#include "apps/desktop/native/store/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace quorvane::store {
namespace {

DataDirLockError system_error(const std::string& reason, const std::filesystem::path& dir) {
    return {DataDirLockError::Kind::System,
            "could not lock the data directory: " + reason + ": " + dir.string()};
}

}  // namespace

DataDirLock::DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<DataDirLock, DataDirLockError> lock_data_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(system_error(ec.message(), dir));
    // Close-on-exec: a flock belongs to the open file, so a child that kept
    // the descriptor (the web engine's processes outlive the program for a
    // moment) would keep the next start out after the program had ended.
    const int fd = ::open((dir / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail(system_error(std::strerror(errno), dir));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return fail(DataDirLockError{DataDirLockError::Kind::Held, std::string(kAlreadyRunning)});
        return fail(system_error(std::strerror(error), dir));
    }
    return DataDirLock(fd);
}

}  // namespace quorvane::store
