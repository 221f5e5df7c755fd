#pragma once
// The shell's own error: a description that start-up writes out when the
// shell cannot be built or started.

#include <string>

namespace quorvane::shell {

struct ShellError {
    std::string message;
};

}  // namespace quorvane::shell
