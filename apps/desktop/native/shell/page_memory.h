#pragma once
// The web context of the program's page, with the memory bounds of the
// page's web process.

#include <webkit2/webkit2.h>

namespace quorvane::shell {

// A new context over `data_manager` (transfer full).
WebKitWebContext* new_page_web_context(WebKitWebsiteDataManager* data_manager);

}  // namespace quorvane::shell
