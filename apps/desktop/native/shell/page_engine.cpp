#include "apps/desktop/native/shell/page_engine.h"

#include <cstdlib>

namespace quorvane::shell {

void set_page_engine_options() {
    // The engine's optimising compiler takes a function once it has run
    // twenty times as often as the engine's own setting asks. The page runs
    // most of its code a few thousand times while it shows its first view
    // (a large project's tree) and rarely after: compiling that code keeps
    // about 14 MB of the web process resident and wins no time. Code that
    // stays busy, a long loop or typing in an editor, is still compiled, a
    // few milliseconds later.
    ::setenv("JSC_thresholdForOptimizeAfterWarmUp", "20000", 0);
    // The engine's collector is generational: most collections look only at
    // what is new, and what has lived a while is collected with everything
    // else only once the whole heap has grown to about four times what was
    // left after the last full collection. A response lives in its tab
    // until the next one replaces it, long enough to be old by then, so the
    // bodies replaced pile up (twice the page's memory after 1,000 sends
    // than after 100), and the collections run when the page idles look
    // only at what is new: closing every tab frees nothing for minutes.
    // Every collection takes the whole heap instead (here as quick as a
    // young one: most of the heap is bodies, a few large strings), and
    // the heap may grow by half of what was left before the next.
    ::setenv("JSC_useGenerationalGC", "0", 0);
    ::setenv("JSC_heapGrowthMaxIncrease", "0.5", 0);
}

}  // namespace quorvane::shell
