#pragma once
// execute() as an Asio asynchronous operation, for tasks of the shared
// runtime: `co_await async_execute(ex, request, true, asio::use_awaitable)`.
// The completion runs on the handler's own executor, never on the I/O
// thread of the HTTP engine, unless the caller lets a small exchange go on
// where it ended (Resume::in_place_when_small). A task that was aborted
// (async::Task) starts no exchange: it completes at once as cancelled.
//
// Pass a named request (std::move(request)): g++ 12 destroys a brace-built
// temporary inside a co_await expression twice.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <cstddef>
#include <memory>
#include <thread>
#include <variant>

#include "core/async/post_holding_work.h"
#include "core/async/task.h"
#include "core/http/executor.h"

namespace quorvane::http {

// Where the awaiting task goes on once its exchange has ended.
enum class Resume {
    // Always through the handler's own executor.
    on_handler_executor,
    // At once on the I/O thread that ended the exchange, when the bodies
    // sent and received are at most kResumeInPlaceBytes each: the task then
    // wakes no other thread to go on. Until its next wait it runs on that
    // thread, which serves every other exchange meanwhile, so whatever may
    // wait or take long (a lock, the store, a large answer) it first hands
    // back to its executor: `co_await async::back_on_executor()`.
    // Larger exchanges, and a refusal found before any I/O, complete through
    // the executor as above.
    in_place_when_small,
};

inline constexpr std::size_t kResumeInPlaceBytes = 64 * 1024;

namespace detail {

// The body's bytes as sent; a multipart body counts as large (its files
// are read while it is sent).
inline std::size_t sent_body_bytes(const run::PreparedBody& body) {
    if (const auto* bytes = std::get_if<run::BytesBody>(&body)) return bytes->content.size();
    if (const auto* form = std::get_if<run::FormBody>(&body)) {
        std::size_t total = 0;
        for (const auto& [name, value] : form->fields) total += name.size() + value.size() + 2;
        return total;
    }
    if (std::holds_alternative<run::MultipartBody>(body)) return static_cast<std::size_t>(-1);
    return 0;
}

}  // namespace detail

template <class CompletionToken>
auto async_execute(const HttpExecutor& executor, run::PreparedRequest request, bool verify_tls, Resume resume,
                   CompletionToken&& token) {
    return boost::asio::async_initiate<CompletionToken, void(ExecuteResult)>(
        [&executor](auto handler, run::PreparedRequest r, bool verify, Resume how) {
            using Handler = decltype(handler);
            // Keeps the handler's context running until the exchange ends.
            // The handler and the work move into the completion alone: once
            // the exchange is started, it may end, and the task resume and
            // finish, before this initiation has returned.
            const auto handler_executor = boost::asio::get_associated_executor(handler);
            auto work = boost::asio::make_work_guard(handler_executor);
            auto held = std::make_shared<Handler>(std::move(handler));
            const bool small_request =
                how == Resume::in_place_when_small && detail::sent_body_bytes(r.body) <= kResumeInPlaceBytes;
            // A completion on this very thread comes from within execute(),
            // before the awaiting task has even been left: it never goes on
            // in place.
            const std::thread::id initiator = std::this_thread::get_id();
            ExecuteCallback done = [held = std::move(held), work = std::move(work), small_request,
                                    initiator](ExecuteResult result) mutable {
                if (small_request && std::this_thread::get_id() != initiator &&
                    (!result.ok() || result->body.size() <= kResumeInPlaceBytes)) {
                    // Released before the task goes on: it may then end and its
                    // owner destroy the context. Until then the task's spawn
                    // counts it as work there.
                    work.reset();
                    (*held)(std::move(result));
                    return;
                }
                async::post_holding_work(std::move(work),
                                         [h = std::move(held), result = std::move(result)]() mutable {
                                             (*h)(std::move(result));
                                         });
            };
            // An aborted task sends nothing more, however late its abort
            // reaches it; the refusal comes back as a cancelled exchange does.
            const bool started = async::start_unless_aborted(
                handler_executor, [&] { executor.execute(std::move(r), verify, std::move(done)); });
            if (!started) done(fail(ExecutorError::request(std::string(kCancelledCauseText))));
        },
        token, std::move(request), verify_tls, resume);
}

template <class CompletionToken>
auto async_execute(const HttpExecutor& executor, run::PreparedRequest request, bool verify_tls,
                   CompletionToken&& token) {
    return async_execute(executor, std::move(request), verify_tls, Resume::on_handler_executor,
                         std::forward<CompletionToken>(token));
}

}  // namespace quorvane::http
