#pragma once
// A fresh directory under the system's temporary one, removed with its
// contents at the end. What a test writes there is its own: the same test
// may be running beside it in another process, as may other users' tests.

#include <filesystem>

namespace quorvane::test_server {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace quorvane::test_server
