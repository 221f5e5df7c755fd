#include "apps/desktop/native/app/run.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "apps/desktop/native/app/context.h"
#include "apps/desktop/native/app/invoke_handler.h"
#include "apps/desktop/native/app/setup.h"
#include "apps/desktop/native/app/web_assets.h"
#include "apps/desktop/native/shell/allocator.h"
#include "apps/desktop/native/shell/page_engine.h"
#include "apps/desktop/native/store/data_dir_lock.h"

namespace quorvane::app {

namespace {

Status<shell::ShellError> start(std::shared_ptr<shell::Automation> automation) {
    shell::set_allocator_options();
    shell::set_page_engine_options();
    // Held until the process ends: the shell does not return while the
    // program runs.
    std::optional<store::DataDirLock> lock;
    shell::Builder builder;
    builder.setup(setup).handler(invoke_handler).data_dir([&lock](const std::filesystem::path& dir) {
        auto held = store::lock_data_dir(dir);
        if (!held) return Status<shell::SetupError>(fail(shell::SetupError{std::move(held).error().message}));
        lock.emplace(std::move(*held));
        return Status<shell::SetupError>(Unit{});
    });
    if (automation) builder.automation(std::move(automation));

    // The display opens while the web assets are decompressed; the shell's
    // own opening then finds it open, or reports the display it cannot open.
    auto context = build_context_on_thread(embedded_web_assets(), [] { gtk_init_check(nullptr, nullptr); });
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().message.c_str());
        std::exit(context.error().status);
    }
    return builder.run(std::move(*context));
}

}  // namespace

Status<shell::ShellError> run() {
    return start(nullptr);
}

Status<shell::ShellError> run_automated(std::shared_ptr<shell::Automation> automation) {
    return start(std::move(automation));
}

}  // namespace quorvane::app
