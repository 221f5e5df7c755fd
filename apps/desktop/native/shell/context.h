#pragma once
// What the shell is built from: the application's configuration and its
// web assets, both fixed at build time.

#include <string>

#include "apps/desktop/native/shell/assets.h"

namespace quorvane::shell {

struct WindowConfig {
    std::string label;  // "main"
    std::string title;
    int width = 0;  // logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool dark = true;  // initial theme, until the page sets its own
    // 32 × 32 RGBA pixels (4096 bytes); empty for none.
    std::string icon_rgba;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;  // names the data directory
    std::string package_name;
    WindowConfig window;
    std::string content_security_policy;
    // Development builds show the page's development server instead of the
    // embedded assets; empty in every other build.
    std::string dev_url;
};

struct Context {
    AppConfig config;
    AssetStore assets;
};

}  // namespace quorvane::shell
