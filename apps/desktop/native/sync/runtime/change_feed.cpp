/*
 * Runs a loop that obtains a URL with a renewed token, hands it to run_feed_connection with two
 * callbacks, and turns the outcome into the next wait. Messages go through the two parsers: suite
 * notices reach the event sink directly, while document and workspace notices become commands on
 * the sender. The wait is shared with the sync passes through feed_rest in SharedStatus, read and
 * written here under its mutex. The loop ends when the session is gone or nobody receives commands
 * any more.
 */
#include "apps/desktop/native/sync/runtime/change_feed.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "apps/desktop/native/sync/runtime/feed_connection.h"
#include "core/server/client/addresses.h"
#include "core/server/client/authorized_calls.h"
#include "core/server/records/answers.h"

namespace quorvane::sync::runtime {
namespace {

using namespace std::chrono_literals;
using server::ServerErrorKind;
using server::records::DocKind;

constexpr async::Clock::duration kFirstDelay = 1s;
constexpr async::Clock::duration kLongestDelay = 60s;

// Gate for both parsers: text that does not decode and messages of another type give the same
// empty result, so neither reaches the loop or the sink.
std::optional<server::records::FeedMessage> changed_notice(std::string_view text) {
    auto message = server::records::decode_feed_message(text);
    if (!message || message->type != "changed") return std::nullopt;
    return std::move(message).value();
}

}  // namespace

std::optional<SuitesChanged> parse_suites_changed(std::string_view text) {
    // The workspace id is tested here because it is dereferenced below; a suite notice without one
    // is dropped, as parse_feed_message does not know these kinds either.
    auto notice = changed_notice(text);
    if (!notice || (notice->kind != "suite" && notice->kind != "suiteRun") || !notice->workspace_id)
        return std::nullopt;
    return SuitesChanged{notice->kind, notice->id, *notice->workspace_id};
}

std::optional<SyncCommand> parse_feed_message(std::string_view text) {
    auto notice = changed_notice(text);
    if (!notice) return std::nullopt;
    if (notice->kind == "project") return SyncCommand::document_changed(DocKind::project, notice->id);
    if (notice->kind == "environment") return SyncCommand::document_changed(DocKind::environment, notice->id);
    if (notice->kind == "workspace") return SyncCommand::full_sync();
    return std::nullopt;
}

// The first failure has a previous wait of zero, which the clamp lifts to 1 s; 32 s doubles to 64
// s and is cut to 60 s. A failure right after Ended waits 2 s, since the wait before it was 1 s.
async::Clock::duration next_feed_delay(FeedOutcome outcome, async::Clock::duration previous) {
    if (outcome == FeedOutcome::Ended) return kFirstDelay;
    if (outcome == FeedOutcome::NoFeedEndpoint) return kLongestDelay;
    return std::clamp(previous * 2, kFirstDelay, kLongestDelay);
}

boost::asio::awaitable<Result<std::string, server::ServerError>> change_feed_url(Client client) {
    std::optional<std::string> cached;
    {
        // The lock covers just the read of the token; the block ends before the renewal is
        // awaited, so it is not held across that call.
        auto held = co_await client->refresh_lock().lock();
        cached = client->access_token(held);
    }
    // Passing the cached token as the stale one renews it: every connection
    // starts with a token the feed has not been given before.
    auto token = co_await server::client::refresh_session_token(client, std::move(cached));
    if (!token) co_return fail(std::move(token).error());
    co_return server::client::websocket_url(client->base_url(), *token);
}

boost::asio::awaitable<void> sync_websocket_task(FeedShares shares, async::Sender<SyncCommand> sender) {
    using namespace boost::asio::experimental::awaitable_operators;
    async::Clock::duration delay{};
    // A wait may be cut short once between two connections that opened:
    // were the server answering passes but not the feed, every pass that
    // ends the outage the feed reports would otherwise start another
    // attempt, a token renewal each, at the pace of the ticks.
    bool wakeable = true;
    for (;;) {
        FeedOutcome outcome = FeedOutcome::Failed;
        auto url = co_await change_feed_url(shares.client);
        if (!url) {
            const server::ServerError& error = url.error();
            // Without a session no retry can succeed, so the error goes into the status and the
            // task finishes instead of waiting.
            if (error.kind == ServerErrorKind::NotLoggedIn || error.kind == ServerErrorKind::SessionExpired) {
                const PassOutcome ended = PassOutcome::failed(CacheError::from_server(error));
                change_status_since(
                    *shares.status, shares.sink, shares.stops,
                    [&](SyncStatus& status) { return apply_sync_error(status, ended, text::now_utc()); },
                    true);
                co_return;
            }
            outcome = error.kind == ServerErrorKind::Offline ? FeedOutcome::Unreachable : FeedOutcome::Failed;
        } else {
            outcome = co_await run_feed_connection(
                std::move(url).value(),
                [&]() -> boost::asio::awaitable<bool> {
                    // Queued on each open before any message is read, so changes made while no
                    // connection was open are looked for too.
                    co_return co_await sender.send(SyncCommand::full_sync());
                },
                [&](std::string text) -> boost::asio::awaitable<bool> {
                    if (auto suites = parse_suites_changed(text)) {
                        shares.sink(*suites);
                        co_return true;
                    }
                    // Unknown messages answer true and keep the connection; a false from send
                    // comes back as LoopGone.
                    if (auto command = parse_feed_message(text)) co_return co_await sender.send(*command);
                    co_return true;
                });
        }
        if (outcome == FeedOutcome::Unreachable)
            change_status_since(*shares.status, shares.sink, shares.stops,
                                [&](SyncStatus& status) { return feed_connect_error(status, outcome); });
        // An attempt that never opened has not used the sender and cannot report LoopGone, hence
        // the separate check for a closed one.
        if (outcome == FeedOutcome::LoopGone || sender.closed()) co_return;
        delay = next_feed_delay(outcome, delay);
        // Both outcomes arise only after on_open has succeeded, so they prove that a connection
        // opened.
        if (outcome == FeedOutcome::Ended || outcome == FeedOutcome::Broken) wakeable = true;
        if (!wakeable) {
            co_await shares.clock->sleep_for(delay);
            continue;
        }
        // A new object for each wait lets the pointer comparison below tell whether a pass took
        // this one.
        const auto rest = std::make_shared<async::Wakeup>();
        {
            std::lock_guard lock(shares.status->mutex);
            shares.status->feed_rest = rest;
        }
        // Whichever finishes first cancels the other. The mutex is released before this
        // suspension, so a pass can take feed_rest meanwhile.
        co_await (shares.clock->sleep_for(delay) || rest->wait());
        {
            std::lock_guard lock(shares.status->mutex);
            // Taken by a pass: woken, or about to be.
            if (shares.status->feed_rest == rest)
                shares.status->feed_rest.reset();
            else
                wakeable = false;
        }
    }
}

}  // namespace quorvane::sync::runtime
