/*
 * Decompresses the embedded assets and pairs them with the configuration on a pthread with an
 * explicit stack size. A Job on the caller's stack carries the asset span in and the result out,
 * and the join orders the two threads, so no lock is needed.
 */
#include "apps/desktop/native/app/context.h"

#include <pthread.h>

#include <optional>

#include "apps/desktop/native/app/config.h"

namespace quorvane::app {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct Job {
    std::span<const shell::EmbeddedAsset> assets;
    std::optional<Result<shell::Context, ContextError>> result;
};

void* build(void* data) {
    auto* job = static_cast<Job*>(data);
    try {
        job->result.emplace(generate_context(job->assets));
    } catch (...) {
        // An exception must not leave a thread's start function, so it becomes a failed result
        // like the others.
        job->result.emplace(fail(ContextError{"unexpected failure"}));
    }
    return nullptr;
}

}  // namespace

Result<shell::Context, ContextError> generate_context(std::span<const shell::EmbeddedAsset> assets) {
    auto store = shell::AssetStore::decompress(assets);
    if (!store) return fail(ContextError{store.error().message});
    return shell::Context{app_config(), std::move(*store)};
}

Result<shell::Context, StartupStop> build_context_on_thread(std::span<const shell::EmbeddedAsset> assets,
                                                           const std::function<void()>& meanwhile) {
    Job job{assets, std::nullopt};
    pthread_attr_t attr;
    pthread_t thread;
    bool created = false;
    if (pthread_attr_init(&attr) == 0) {
        created = pthread_attr_setstacksize(&attr, kContextStack) == 0 &&
                  pthread_create(&thread, &attr, build, &job) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!created) return fail(StartupStop{"unable to create thread with 8MiB stack", 101});
    pthread_setname_np(thread, "qor-context");
    if (meanwhile) meanwhile();
    // The thread writes into the local job, so it must have ended before the result is read.
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result) {
        // An empty optional means nothing was stored; a filled one can still hold an error.
        const std::string why = job.result ? job.result->error().message : "no result";
        return fail(StartupStop{"the generated context failed during creation: " + why, 101});
    }
    return std::move(**job.result);
}

}  // namespace quorvane::app
