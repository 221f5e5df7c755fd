/*
 * Answers calls about the application shell directly, without a coroutine: its version and
 * platform, the current synchronisation status, and opening a link.
 */
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/open_external.h"
#include "apps/desktop/native/commands/payloads.h"

namespace quorvane::commands {

Answer<AppInfo> app_info_call(const NoArgs&) {
    return AppInfo{std::string(kVersion), std::string(kPlatform)};
}

CallResult get_sync_status_call(CommandHost& host, const NoArgs&) {
    const auto handle = host.sync_handle();
    // A host without synchronisation answers with a default status instead of an error.
    return sync::serialize_sync_status(handle ? sync::runtime::get_sync_status(*handle) : sync::SyncStatus{});
}

Answer<Unit> open_external_call(CommandHost& host, const UrlArgs& args) {
    QV_TRY(open_external(host, args.url));
    return Unit{};
}

}  // namespace quorvane::commands
