#pragma once
// The browser sign-in's one-shot listener on 127.0.0.1. The server's
// sign-in flow ends by sending the browser to GET /auth?code=C&nonce=N on
// the listener's port; the listener checks the nonce, answers the browser
// with a small page and hands the code to the waiting sign-in, then closes.
// A callback with a wrong nonce is refused and the listener keeps waiting.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/base/result.h"
#include "core/server/session/session.h"

namespace quorvane::server::session {

inline constexpr std::size_t kCallbackReadLimit = 8192;
inline constexpr std::size_t kCallbackReadChunk = 1024;
inline constexpr std::chrono::milliseconds kCallbackReadTimeout{5000};
// How long the sign-in waits for the browser's callback.
inline constexpr std::chrono::seconds kSignInWait{300};

// 32 bytes of the kernel's random source in base64url without padding: 43
// characters, safe in a query as they stand.
std::string random_sign_in_token();

// Byte for byte, in a time that tells nothing of where they differ.
bool nonce_matches(std::string_view given, std::string_view expected);

struct CallbackOutcome {
    enum class Kind {
        Code,           // GET /auth with a code and the right nonce: 200
        NotFound,       // a well-formed line, but not GET /auth: 404
        MissingCode,    // GET /auth without a code, or an empty one: 400
        NonceMismatch,  // a code, and no nonce or another one: 400
        Malformed,      // not "METHOD TARGET HTTP/x": 404
    };
    Kind kind = Kind::Malformed;
    std::string code;  // Code only, form-decoded
    friend bool operator==(const CallbackOutcome&, const CallbackOutcome&) = default;
};

// One request line: exactly three parts split at single spaces, a target
// starting "/", a version starting "HTTP/". The query is read as a form
// (the last "code" and the last "nonce" count).
CallbackOutcome parse_callback_request_line(std::string_view line, std::string_view nonce);

// The whole answer to the browser for an outcome.
std::string callback_answer(const CallbackOutcome& outcome);

// The sign-in's end of the code channel. Dropping it ends the listener.
class CodeReceiver {
  public:
    enum class Outcome {
        code,       // the browser came back with the right nonce
        cancelled,  // the listener ended first (a newer sign-in cancelled it)
        timed_out,  // the limit passed; the listener is ended
    };
    struct Received {
        Outcome outcome = Outcome::cancelled;
        std::string code;
    };

    struct Attempt;
    explicit CodeReceiver(std::shared_ptr<Attempt> attempt) : attempt_(std::move(attempt)) {}
    ~CodeReceiver();
    CodeReceiver(const CodeReceiver&) = delete;
    CodeReceiver& operator=(const CodeReceiver&) = delete;

    // The first of the three; a code delivered before the wait began is
    // kept for it. Wait once.
    boost::asio::awaitable<Received> wait(std::chrono::steady_clock::duration limit);

  private:
    std::shared_ptr<Attempt> attempt_;
};

struct SignInStart {
    std::uint16_t port = 0;
    std::string nonce;
    std::unique_ptr<CodeReceiver> receiver;
};

// Binds 127.0.0.1 on a port the system picks, makes the nonce, starts the
// listener on `runtime` and puts its cancel handle into the session, which
// cancels the sign-in before it. Listener with the socket's error text when
// the port cannot be bound. `read_timeout` limits the reading of each
// callback request (shorter in tests).
Result<SignInStart, SessionError> start_sign_in_listener(
    ServerSession& session, boost::asio::any_io_executor runtime,
    std::chrono::milliseconds read_timeout = kCallbackReadTimeout);

}  // namespace quorvane::server::session
