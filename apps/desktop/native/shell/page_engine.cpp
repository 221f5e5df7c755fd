#include "apps/desktop/native/shell/page_engine.h"

#include <cstdlib>

namespace quorvane::shell {

void set_page_engine_options() {
    // The engine's optimising compiler takes a function once it has run
    // twenty times as often as the engine's own setting asks. The page runs
    // most of its code a few thousand times while it shows its first view
    // (a large project's tree) and rarely after: compiling that code kept
    // about 14 MB of the web process resident and won no time. Code that
    // stays busy, a long loop or typing in an editor, is still compiled, a
    // few milliseconds later.
    ::setenv("JSC_thresholdForOptimizeAfterWarmUp", "20000", 0);
}

}  // namespace quorvane::shell
