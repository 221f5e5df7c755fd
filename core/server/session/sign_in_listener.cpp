/*
 * Runs a short-lived HTTP server on the loopback address that catches a browser redirect and
 * passes its code to a coroutine. start_sign_in_listener opens the socket and starts
 * accept_connections; each connection gets its own serve_sign_in_callback, whose completion
 * handler takes a valid code to Attempt::end. CodeReceiver::wait and end meet in the Attempt in
 * either order: an early code is stored, an early wait leaves a callback. A time-out, a newer
 * sign-in and a dropped receiver go through end too, which acts once. Once accepting has started,
 * the Attempt's changing state belongs to its strand, so outside callers post to it.
 */
#include "core/server/session/sign_in_listener.h"

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "core/async/post_holding_work.h"
#include "core/text/base64.h"
#include "core/text/form_urlencoded.h"
#include "core/text/random.h"
#include "core/text/utf8.h"

namespace quorvane::server::session {

namespace asio = boost::asio;
using asio::ip::tcp;

constexpr std::string_view kSignedInPage =
    R"(<!doctype html><html><head><meta charset="utf-8"><title>Quorvane</title></head><body>)"
    R"(<p>Signed in to Quorvane. You can close this tab.</p></body></html>)";
constexpr std::string_view kMismatchPage =
    R"(<!doctype html><html><head><meta charset="utf-8"><title>Quorvane</title></head><body>)"
    R"(<p>This sign-in link doesn't match the one Quorvane started. Start the sign-in again from the app.</p>)"
    R"(</body></html>)";

// One sign-in: the listening socket, the connections being served, and the
// code channel's state. Everything is touched on the strand only.
struct CodeReceiver::Attempt {
    using Strand = asio::strand<asio::any_io_executor>;

    // The acceptor is built from the member strand, as the parameter has been moved from by then.
    // strand must therefore stay declared before acceptor.
    Attempt(Strand s, std::string n, std::chrono::milliseconds timeout)
        : strand(std::move(s)), acceptor(strand), nonce(std::move(n)), read_timeout(timeout) {}

    Strand strand;
    tcp::acceptor acceptor;
    const std::string nonce;
    const std::chrono::milliseconds read_timeout;
    std::map<std::uint64_t, std::shared_ptr<tcp::socket>> connections;
    std::uint64_t next_connection = 0;
    bool ended = false;
    std::optional<std::string> code;  // delivered and not yet taken
    std::function<void(Received)> waiter;
    std::optional<asio::steady_timer> wait_timer;

    // The listener's end: no more connections, the ones being served closed
    // without an answer, and the waiting sign-in told.
    void end(std::optional<std::string> delivered) {
        // The first end wins: a second valid callback, or a receiver dropped after its code came,
        // changes nothing.
        if (ended) return;
        ended = true;
        boost::system::error_code ignored;
        // Closing makes a pending accept, read or write complete with an error, which lets the
        // coroutines run to their end.
        acceptor.close(ignored);
        for (auto& [id, socket] : connections)
            socket->close(ignored);
        connections.clear();
        code = std::move(delivered);
        if (waiter) answer_waiter(code ? Received{Outcome::code, *code} : Received{Outcome::cancelled, {}});
    }

    // The waiter is taken out before it is called, so it is answered once. A time-out already
    // queued when the timer is cancelled then finds no waiter and does nothing.
    void answer_waiter(Received received) {
        auto done = std::exchange(waiter, nullptr);
        if (wait_timer) wait_timer->cancel();
        done(std::move(received));
    }

    void start_wait(std::chrono::steady_clock::duration limit, std::function<void(Received)> done) {
        // The listener may have ended before the wait began: a stored code is given at once, and
        // no code means cancelled. No timer is started.
        if (ended) return done(code ? Received{Outcome::code, *code} : Received{Outcome::cancelled, {}});
        waiter = std::move(done);
        wait_timer.emplace(strand, limit);
        // The handler uses this, so it also holds a shared pointer that keeps the Attempt alive
        // until the timer fires or is cancelled.
        wait_timer->async_wait([this, keep = self()](boost::system::error_code ec) {
            if (ec || !waiter) return;
            // Taking the waiter first keeps end from answering it as cancelled; it hears timed_out
            // instead, after the listener has closed.
            auto timed_out = std::exchange(waiter, nullptr);
            end(std::nullopt);
            timed_out(Received{Outcome::timed_out, {}});
        });
    }

    std::shared_ptr<Attempt> self();
    std::weak_ptr<Attempt> weak;
};

std::shared_ptr<CodeReceiver::Attempt> CodeReceiver::Attempt::self() {
    return weak.lock();
}

namespace {

using Attempt = CodeReceiver::Attempt;

// Reads until the blank line that ends the head, the read limit, the end of
// the stream or an error, whichever comes first; what arrived is kept.
asio::awaitable<void> read_sign_in_callback(tcp::socket& socket, std::string& buffer) {
    std::array<char, kCallbackReadChunk> chunk{};
    while (buffer.size() < kCallbackReadLimit) {
        auto [ec, n] =
            co_await socket.async_read_some(asio::buffer(chunk), asio::as_tuple(asio::use_awaitable));
        if (ec || n == 0) co_return;
        // Keeps the buffer within the limit: with 8000 bytes held and 1024 read, only 192 are
        // appended and the loop ends at 8192.
        buffer.append(chunk.data(), std::min(n, kCallbackReadLimit - buffer.size()));
        // The whole buffer is searched, since the four bytes may be split between two reads.
        if (buffer.find("\r\n\r\n") != std::string::npos) co_return;
    }
}

// One connection, one request, one answer; the code of a valid callback.
asio::awaitable<std::optional<std::string>> serve_sign_in_callback(std::shared_ptr<tcp::socket> socket,
                                                                   std::string nonce,
                                                                   std::chrono::milliseconds read_timeout) {
    std::string received;
    received.reserve(kCallbackReadChunk);
    // A client that sends nothing, or too slowly, is answered from what came.
    // The flag keeps a time-out that fired just as the read ended from
    // cancelling the answer's write instead.
    auto reading = std::make_shared<bool>(true);
    asio::steady_timer limit(socket->get_executor(), read_timeout);
    limit.async_wait([socket, reading](boost::system::error_code ec) {
        boost::system::error_code ignored;
        if (!ec && *reading) socket->cancel(ignored);
    });
    co_await read_sign_in_callback(*socket, received);
    *reading = false;
    limit.cancel();

    const std::string text = text::utf8_lossy(received);
    // Without a line end, find gives npos and the whole text is the line, so a request cut off by
    // the time limit may still parse. The view points into text, which has to outlive it.
    const std::string_view line = std::string_view(text).substr(0, text.find("\r\n"));
    CallbackOutcome outcome = parse_callback_request_line(line, nonce);
    // Kept in a local because async_write refers to its bytes until it completes.
    const std::string answer = callback_answer(outcome);
    // Write and shutdown failures do not matter: the code counts anyway.
    co_await asio::async_write(*socket, asio::buffer(answer), asio::as_tuple(asio::use_awaitable));
    boost::system::error_code ignored;
    socket->shutdown(tcp::socket::shutdown_send, ignored);
    // The code goes back only after the write, so the end it brings about cannot cut off its own
    // page.
    if (outcome.kind != CallbackOutcome::Kind::Code) co_return std::nullopt;
    co_return std::move(outcome.code);
}

// Connections are served side by side, so one that stalls does not hold up the real callback. The
// shared pointer keeps the Attempt alive while the loop runs.
asio::awaitable<void> accept_connections(std::shared_ptr<Attempt> attempt) {
    while (!attempt->ended) {
        auto [ec, socket] = co_await attempt->acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
        // Checked before ec, because end closes the acceptor and that arrives here as an error; it
        // must stop the loop, not be retried.
        if (attempt->ended) co_return;
        if (ec) {
            // Accept errors are passed over; a short pause keeps one that
            // repeats (no descriptors left) from spinning.
            asio::steady_timer pause(attempt->strand, std::chrono::milliseconds(10));
            co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        auto connection = std::make_shared<tcp::socket>(std::move(socket));
        const std::uint64_t id = attempt->next_connection++;
        attempt->connections.emplace(id, connection);
        asio::co_spawn(
            attempt->strand, serve_sign_in_callback(connection, attempt->nonce, attempt->read_timeout),
            asio::bind_executor(attempt->strand,
                                [attempt, id](std::exception_ptr failure, std::optional<std::string> code) {
                                    // Erased before end is called, so end closes only the other
                                    // connections. After an end from elsewhere the map is already
                                    // empty and this does nothing.
                                    attempt->connections.erase(id);
                                    if (!failure && code) attempt->end(std::move(code));
                                }));
    }
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string random_sign_in_token() {
    std::array<std::uint8_t, 32> bytes{};
    text::fill_random(bytes.data(), bytes.size());
    return text::base64url_encode_unpadded(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool nonce_matches(std::string_view given, std::string_view expected) {
    // The length is no secret: every nonce has 43 characters.
    if (given.size() != expected.size()) return false;
    // Gathers the differing bits of every pair without leaving early: 'A' against 'B' gives 0x41 ^
    // 0x42 = 0x03, and no later pair can clear it.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

CallbackOutcome parse_callback_request_line(std::string_view line, std::string_view nonce) {
    using Kind = CallbackOutcome::Kind;
    std::vector<std::string_view> parts;
    // Empty parts are kept, so two spaces in a row make a fourth part and the line is Malformed.
    // An empty line gives one empty part and is Malformed too.
    for (std::size_t start = 0;;) {
        const std::size_t space = line.find(' ', start);
        parts.push_back(
            line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (parts.size() != 3) return {Kind::Malformed, {}};
    const std::string_view method = parts[0], target = parts[1], version = parts[2];
    if (version.size() < 5 || !starts_with(version, "HTTP/") || !starts_with(target, "/"))
        return {Kind::Malformed, {}};
    const std::size_t question = target.find('?');
    // For /auth?code=C&nonce=N the question mark is at 5, giving the path /auth and the query
    // code=C&nonce=N. Without one, substr takes the whole target.
    const std::string_view path = target.substr(0, question);
    const std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);
    if (method != "GET" || path != "/auth") return {Kind::NotFound, {}};

    std::optional<std::string> code, given_nonce;
    for (auto& [name, value] : text::form_parse(query)) {
        if (name == "code") code = std::move(value);
        if (name == "nonce") given_nonce = std::move(value);
    }
    // Checked before the nonce, so a request with neither is MissingCode; both outcomes get the
    // same page.
    if (!code || code->empty()) return {Kind::MissingCode, {}};
    if (!given_nonce || !nonce_matches(*given_nonce, nonce)) return {Kind::NonceMismatch, {}};
    return {Kind::Code, std::move(*code)};
}

std::string callback_answer(const CallbackOutcome& outcome) {
    std::string_view status = "404 Not Found", content_type, body;
    switch (outcome.kind) {
        case CallbackOutcome::Kind::Code:
            status = "200 OK";
            content_type = "Content-Type: text/html; charset=utf-8\r\n";
            body = kSignedInPage;
            break;
        case CallbackOutcome::Kind::MissingCode:
        case CallbackOutcome::Kind::NonceMismatch:
            status = "400 Bad Request";
            content_type = "Content-Type: text/html; charset=utf-8\r\n";
            body = kMismatchPage;
            break;
        case CallbackOutcome::Kind::NotFound:
        case CallbackOutcome::Kind::Malformed:
            break;
    }
    // content_type carries its own line end, so when empty it leaves no blank line that would end
    // the head early.
    return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(content_type) +
           "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + std::string(body);
}

// The receiver may be dropped off the strand, so the end is posted there with a shared pointer
// that keeps the Attempt alive until it has run. A wait still open is answered as cancelled.
CodeReceiver::~CodeReceiver() {
    // The sign-in gave up waiting (or never began): the listener ends.
    asio::post(attempt_->strand, [attempt = attempt_] { attempt->end(std::nullopt); });
}

asio::awaitable<CodeReceiver::Received> CodeReceiver::wait(std::chrono::steady_clock::duration limit) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(Received)>(
        [attempt = attempt_, limit](auto handler) {
            using Handler = decltype(handler);
            // std::function needs a copyable callable and the handler can only be moved, so it
            // lives behind a shared pointer.
            auto held = std::make_shared<Handler>(std::move(handler));
            // Keeps the awaiting side's executor from running out of work while the answer is
            // pending.
            auto work = asio::make_work_guard(asio::get_associated_executor(*held));
            // The answer resumes the sign-in on its own executor, not on the
            // listener's strand.
            std::function<void(Received)> done = [held, work](Received received) mutable {
                async::post_holding_work(std::move(work), [held, received = std::move(received)]() mutable {
                    (*held)(std::move(received));
                });
            };
            asio::post(attempt->strand, [attempt, limit, done = std::move(done)]() mutable {
                attempt->start_wait(limit, std::move(done));
            });
        },
        asio::use_awaitable);
}

Result<SignInStart, SessionError> start_sign_in_listener(ServerSession& session,
                                                         asio::any_io_executor runtime,
                                                         std::chrono::milliseconds read_timeout) {
    auto attempt =
        std::make_shared<Attempt>(asio::make_strand(runtime), random_sign_in_token(), read_timeout);
    attempt->weak = attempt;
    boost::system::error_code ec;
    tcp::acceptor& acceptor = attempt->acceptor;
    // Each step runs only if the one before succeeded, so ec keeps the first error. Working off
    // the strand is possible here because nothing else holds the Attempt yet.
    acceptor.open(tcp::v4(), ec);
    if (!ec) acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(SessionError::listener(ec.message()));
    // Port 0 lets the system choose, so the port has to be read back from the bound socket.
    const tcp::endpoint local = acceptor.local_endpoint(ec);
    if (ec) return fail(SessionError::listener(ec.message()));

    asio::co_spawn(attempt->strand, accept_connections(attempt), asio::detached);
    // The handle is weak, so the session does not keep a finished sign-in alive; calling it after
    // that does nothing.
    session.replace_sign_in([weak = std::weak_ptr<Attempt>(attempt)] {
        if (auto older = weak.lock()) asio::post(older->strand, [older] { older->end(std::nullopt); });
    });
    return SignInStart{local.port(), attempt->nonce, std::make_unique<CodeReceiver>(attempt)};
}

}  // namespace quorvane::server::session
