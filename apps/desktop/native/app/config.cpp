/*
 * Fills the shell's configuration from the header's constants, build macros and an icon computed
 * pixel by pixel. The build has to supply the identifier, while the development address has a
 * fallback here.
 */
#include "apps/desktop/native/app/config.h"

#include <string>

#include "core/base/version.h"

#ifndef QUORVANE_APP_IDENTIFIER
#error "QUORVANE_APP_IDENTIFIER must be set by the build"
#endif
#ifndef QUORVANE_WEB_DEV_URL
#define QUORVANE_WEB_DEV_URL ""
#endif

namespace quorvane::app {
namespace {

// A round badge in the accent colour, drawn once: 32 × 32 RGBA.
std::string window_icon() {
    constexpr int kSide = 32;
    std::string pixels(kSide * kSide * 4, '\0');
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Distances run from the pixel's centre to the middle of the square: x = 0 gives -15.5
            // and x = 31 gives 15.5, so the badge is symmetric.
            const double dx = x + 0.5 - kSide / 2.0;
            const double dy = y + 0.5 - kSide / 2.0;
            const double r2 = dx * dx + dy * dy;
            const bool disc = r2 <= 15.0 * 15.0;
            const bool ring = r2 >= 6.0 * 6.0 && r2 <= 9.5 * 9.5;
            // A short diagonal band: dx 5.5 with dy 3.5 differs by 2 and is in, dx 6.5 with dy 3.5
            // differs by 3 and is out.
            const bool tail = dx >= 3 && dx <= 9 && dy >= 3 && dy <= 9 && dx - dy > -2.5 && dx - dy < 2.5;
            char* p = &pixels[(y * kSide + x) * 4];
            // Pixels outside the disc keep the zero bytes of the initial fill, so their alpha is
            // 0.
            if (!disc) continue;
            const bool mark = ring || tail;
            p[0] = static_cast<char>(mark ? 0xFF : 0x5B);
            p[1] = static_cast<char>(mark ? 0xFF : 0x5B);
            p[2] = static_cast<char>(mark ? 0xFF : 0xE6);
            p[3] = static_cast<char>(0xFF);
        }
    }
    return pixels;
}

}  // namespace

std::string_view app_identifier() {
    return QUORVANE_APP_IDENTIFIER;
}

shell::AppConfig app_config() {
    shell::AppConfig config;
    config.product_name = std::string(kProductName);
    config.version = std::string(quorvane::kVersion);
    config.identifier = std::string(app_identifier());
    config.package_name = std::string(kPackageName);
    config.window.label = "main";
    config.window.title = "Quorvane";
    config.window.width = 1200;
    config.window.height = 800;
    config.window.min_width = 900;
    config.window.min_height = 560;
    config.window.dark = true;
    config.window.icon_rgba = window_icon();
    config.content_security_policy = std::string(kContentSecurityPolicy);
    config.dev_url = QUORVANE_WEB_DEV_URL;
    return config;
}

}  // namespace quorvane::app
