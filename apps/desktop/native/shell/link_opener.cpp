/*
 * Turns GIO's launch result into a Status: a failure carries GIO's own message, or a fixed text
 * when it left no error set.
 */
#include "apps/desktop/native/shell/link_opener.h"

#include <gio/gio.h>

namespace quorvane::shell {

Status<ShellError> open_link(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "no application handles this link";
        g_clear_error(&error);
        return fail(ShellError{std::move(message)});
    }
    return Unit{};
}

}  // namespace quorvane::shell
