#include "apps/desktop/native/shell/page_memory.h"

namespace quorvane::shell {
namespace {

// The web process measures its own memory (what it alone holds, not the
// libraries it shares) at every check. Past a third of the limit it lets go
// of its caches (fonts, layout, decoded resources no longer shown), past
// half of it it also drops compiled code and collects at once, again at
// every check while it stays there. The engine's own limit is the
// machine's memory up to 3 GB: the page grew to 1.5 GB before it did
// either. Below about 600 MB (eight 20 MB responses open) all of it is in
// use, and releasing there would only cost the page its compiled code.
constexpr guint kMemoryLimitMb = 2048;
constexpr double kReleaseCachesAt = 0.33;
constexpr double kCollectAt = 0.5;
// Each check reads the process's whole memory map on the page's own
// thread, 40 ms for a page of 700 MB: a key typed meanwhile waits for it.
constexpr double kPollSeconds = 30;

}  // namespace

WebKitWebContext* new_page_web_context(WebKitWebsiteDataManager* data_manager) {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, kMemoryLimitMb);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, kReleaseCachesAt);
    webkit_memory_pressure_settings_set_strict_threshold(settings, kCollectAt);
    // Never ended for its size: the page holds the tabs' unsaved edits.
    webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
    webkit_memory_pressure_settings_set_poll_interval(settings, kPollSeconds);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                                    "memory-pressure-settings", settings, nullptr));
    webkit_memory_pressure_settings_free(settings);
    return context;
}

}  // namespace quorvane::shell
