#pragma once
// Where the application keeps its files: the user's data directory (XDG),
// joined with the application identifier.

#include <filesystem>
#include <string_view>

#include "apps/desktop/native/shell/error.h"
#include "core/base/result.h"

namespace quorvane::shell {

Result<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier);
Result<std::filesystem::path, ShellError> app_cache_dir(std::string_view identifier);

}  // namespace quorvane::shell
