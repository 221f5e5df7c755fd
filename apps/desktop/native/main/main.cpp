/*
 * Runs the desktop app and turns a failed start into exit status 1.
 */
#include <cstdio>

#include "apps/desktop/native/app/run.h"

int main() {
    auto result = quorvane::app::run();
    if (!result) {
        std::fprintf(stderr, "failed to run the Quorvane desktop app: %s\n", result.error().message.c_str());
        return 1;
    }
    return 0;
}
