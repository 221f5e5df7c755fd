// The automation build of the program, for end-to-end tests only: the same
// start-up as the shipped program, with its window open to WebDriver and its
// native menus, dialogs and file choosers kept for the test to answer.

#include <cstdio>
#include <memory>

#include "apps/desktop/native/automation/recorder.h"
#include "apps/desktop/native/app/run.h"

int main() {
    auto result = quorvane::app::run_automated(std::make_shared<quorvane::automation::Recorder>());
    if (!result) {
        std::fprintf(stderr, "failed to run the Quorvane desktop app: %s\n", result.error().message.c_str());
        return 1;
    }
    return 0;
}
