#include "apps/desktop/native/shell/data_dir.h"

#include <glib.h>

namespace quorvane::shell {
namespace {

Result<std::filesystem::path, ShellError> below(const char* base, std::string_view identifier,
                                                std::string_view what) {
    // An identifier with a separator or a dot segment would place the
    // directory somewhere else than below the base.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
        return fail(ShellError{"invalid application identifier `" + std::string(identifier) + "`"});
    }
    if (!base || !*base || !g_path_is_absolute(base)) {
        return fail(ShellError{"could not resolve the " + std::string(what) + " directory"});
    }
    return std::filesystem::path(base) / std::string(identifier);
}

}  // namespace

Result<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier) {
    return below(g_get_user_data_dir(), identifier, "application data");
}

Result<std::filesystem::path, ShellError> app_cache_dir(std::string_view identifier) {
    return below(g_get_user_cache_dir(), identifier, "application cache");
}

}  // namespace quorvane::shell
