#pragma once
// The application's configuration: identity, the one window and the page's
// content security policy. Fixed at build time.

#include <string_view>

#include "apps/desktop/native/shell/context.h"

namespace quorvane::app {

inline constexpr std::string_view kProductName = "Quorvane";
inline constexpr std::string_view kPackageName = "quorvane-desktop";

// The page runs only its own script; inline styles are allowed; images come
// only from the page's own origin (pictures drawn apart from it) and data
// URLs: an image from another server, whose cost nothing tells before it is
// decoded, is drawn apart too; the page connects to nothing but the shell's
// channel; frames load only blob URLs (the PDF preview).
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src ipc: http://ipc.localhost; frame-src blob:";

// The reverse-domain identifier, a build setting (QUORVANE_APP_IDENTIFIER);
// it names the data directory.
std::string_view app_identifier();

shell::AppConfig app_config();

}  // namespace quorvane::app
