#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/open_external.h"
#include "apps/desktop/native/commands/payloads.h"

namespace quorvane::commands {

CallResult app_info_call(const NoArgs&) {
    return json::to_compact(AppInfo{std::string(kVersion), std::string(kPlatform)});
}

CallResult get_sync_status_call(CommandHost& host, const NoArgs&) {
    const auto handle = host.sync_handle();
    return sync::serialize_sync_status(handle ? sync::runtime::get_sync_status(*handle) : sync::SyncStatus{});
}

CallResult open_external_call(CommandHost& host, const UrlArgs& args) {
    QV_TRY(open_external(host, args.url));
    return std::string("null");
}

}  // namespace quorvane::commands
