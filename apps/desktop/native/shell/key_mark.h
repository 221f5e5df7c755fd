#pragma once
// A mark behind the keys the window has handed the web view so far. The
// view hands the page one key at a time, each once the page has taken up
// the one before, and pointer events in a queue of their own: behind a
// busy page a click reaches it ahead of keys typed before the click. The
// mark is a key of its own (no symbol: the page sees "Unidentified"), put
// in the keys' queue; once the page sees it, every key before it is in.

#include <webkit2/webkit2.h>

namespace quorvane::shell {

// False when the view is not on screen (no window of its own yet): there
// is then no key before the mark to wait for, and no mark.
bool put_key_mark(WebKitWebView* view);

}  // namespace quorvane::shell
