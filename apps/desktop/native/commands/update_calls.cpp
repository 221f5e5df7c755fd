// The update check: the feed "latest.json" below the downloads address,
// fetched with a client of its own, without the session or any token.

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/commands/update_check.h"
#include "core/http/async_execute.h"
#include "core/server/records/answers.h"
#include "core/url/url.h"

#include <boost/asio/use_awaitable.hpp>

namespace quorvane::commands {
namespace {

constexpr std::uint64_t kFeedConnectTimeoutMs = 5000;
constexpr std::uint64_t kFeedTimeoutMs = 10000;

http::ExecutorOptions feed_client_options() {
    http::ExecutorOptions options;
    options.timeout_ms = kFeedTimeoutMs;
    options.connect_timeout_ms = kFeedConnectTimeoutMs;
    options.send_user_agent = false;
    options.keep_cookies = false;
    // A feed past it is unreadable, and never held.
    options.body_limit_bytes = server::records::kJsonAnswerLimitBytes;
    return options;
}

CommandError unreachable(const std::string& host) {
    return command_error_new(ErrorCode::UpdateCheckFailed,
                             "Couldn't reach " + host + " to check for updates.");
}

CommandError unreadable(const std::string& host) {
    return command_error_new(ErrorCode::UpdateCheckFailed,
                             "The update information on " + host + " couldn't be read.");
}

}  // namespace

boost::asio::awaitable<Answer<UpdateInfo>> check_for_update_call(CommandHost& host, NoArgs) {
    const std::string downloads = host.update_feed_url();
    const std::string feed = downloads + "latest.json";
    const auto parsed = url::parse_url(feed);
    const std::string host_name = parsed.ok() ? parsed->host : std::string();
    if (!parsed.ok() || (parsed->scheme != "http" && parsed->scheme != "https"))
        co_return fail(unreachable(host_name));

    auto client = http::build_http_clients(feed_client_options());
    if (!client) co_return fail(unreachable(host_name));
    run::PreparedRequest request;
    request.method = "GET";
    request.url = parsed->href();
    request.body = run::NoneBody{};
    http::ExecuteResult answer =
        co_await http::async_execute(*client, std::move(request), true, boost::asio::use_awaitable);
    if (!answer) {
        // A head that came with a body that broke off is an answer that
        // cannot be read; anything else never reached the feed.
        const auto& failure = answer.error();
        if (!failure.head_status || (*failure.head_status >= 400 && *failure.head_status <= 599))
            co_return fail(unreachable(host_name));
        co_return fail(unreadable(host_name));
    }
    if (answer->status >= 400 && answer->status <= 599) co_return fail(unreachable(host_name));

    const auto manifest = server::records::decode_update_manifest(answer->body);
    if (!manifest) co_return fail(unreadable(host_name));
    const auto latest = parse_version_parts(manifest->version);
    const auto current = parse_version_parts(kVersion);
    if (!latest || !current) co_return fail(unreadable(host_name));
    co_return UpdateInfo{std::string(kVersion), manifest->version, *latest > *current,
                                          download_page_url(downloads)};
}

}  // namespace quorvane::commands
