#include "apps/desktop/native/app/run.h"

#include <cstdio>
#include <cstdlib>

#include "apps/desktop/native/app/context.h"
#include "apps/desktop/native/app/invoke_handler.h"
#include "apps/desktop/native/app/setup.h"
#include "apps/desktop/native/app/web_assets.h"

namespace quorvane::app {

Status<shell::ShellError> run_with(std::function<void(shell::App&)> started) {
    shell::Builder builder;
    builder.setup(setup).handler(invoke_handler);
    if (started) builder.on_started(std::move(started));

    auto context = build_context_on_thread(embedded_web_assets());
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().message.c_str());
        std::exit(context.error().status);
    }
    return builder.run(std::move(*context));
}

Status<shell::ShellError> run() {
    return run_with(nullptr);
}

}  // namespace quorvane::app
