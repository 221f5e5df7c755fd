#pragma once
// Which addresses the window may show: only the app's own origin. Decided by
// address alone, since the view reports no name for unnamed frames and a
// check by frame blocked the page's blob frames (the PDF preview).

#include <string_view>

namespace quorvane::shell {

// dev_origin: the development server's origin in development builds, else empty.
bool navigation_allowed(std::string_view uri, std::string_view dev_origin = {});

// The window's own document may only come from the app's origin: a blob or
// blank document in its place would be another page carrying the bridge.
bool main_document_allowed(std::string_view uri, std::string_view dev_origin = {});

}  // namespace quorvane::shell
