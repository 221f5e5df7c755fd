/*
 * Creates a uniquely named directory and deletes it with the object.
 */
#include "tools/test_server/temp_dir.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace quorvane::test_server {

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so pattern then holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvane::test_server
