// The loopback listener of the browser sign-in, spoken to over plain
// sockets as a browser would: the exact answers, the one code it delivers,
// and its end.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "core/async/testing/eventually.h"
#include "core/server/session/sign_in_listener.h"
#include "core/server/testing/support.h"

namespace quorvane::server::testing {
namespace {

using namespace std::chrono_literals;
using session::callback_answer;
using session::CallbackOutcome;
using session::CodeReceiver;
using session::parse_callback_request_line;
using Kind = CallbackOutcome::Kind;

// Both pages must stay above the answers that append them: these strings are built at start-up in
// the order they are defined, so an answer placed first would read a page that isn't built yet.
const std::string kSignedInPage =
    R"(<!doctype html><html><head><meta charset="utf-8"><title>Quorvane</title></head><body><p>Signed in to )"
    R"(Quorvane. You can close this tab.</p></body></html>)";
const std::string kMismatchPage =
    R"(<!doctype html><html><head><meta charset="utf-8"><title>Quorvane</title></head><body><p>This sign-in )"
    R"(link doesn't match the one Quorvane started. Start the sign-in again from the app.</p></body></html>)";
// The Content-Length is typed in by hand, not computed. A change to the page's wording means
// changing 152 here and in the Answers test, which measures the page against the same number.
const std::string kOk =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 152\r\n"
    "Connection: close\r\nCache-Control: no-store\r\n\r\n" +
    kSignedInPage;
// Sent for a wrong nonce and for a missing code alike, so the browser can't tell from the answer
// which of the two was at fault.
const std::string kMismatch =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\n"
    "Content-Length: 201\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" +
    kMismatchPage;
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";

TEST(SignInCallback, RequestLines) {
    // Mixes upper and lower case, a digit, '-' and '_', so the table can show that the comparison
    // is exact, that case counts, and that these characters need no escaping in a URL.
    const std::string n = "N0nce-_";
    // The last of a repeated parameter wins: code=a&code=b gives "b", and a wrong nonce followed
    // by the right one passes. "%2B" decodes to '+' while a bare '+' becomes a space, and the lone
    // byte %FF, which is not valid UTF-8, becomes the replacement character EF BF BD. A missing
    // code is reported before a missing nonce, as plain "/auth" shows. The path must be exactly
    // "/auth"; a second space, or anything after the version but a non-space character, makes the
    // line malformed.
    const struct {
        std::string line;
        Kind kind;
        // Empty for each kind but Code, so the comparison below also proves that a refused
        // callback hands out no code, even when its line carried one.
        std::string code;
    } cases[] = {
        {"GET /auth?code=abc&nonce=N0nce-_ HTTP/1.1", Kind::Code, "abc"},
        {"GET /auth?code=a%2Bb+c&nonce=N0nce-_ HTTP/1.1", Kind::Code, "a+b c"},
        {"GET /auth?state=x&code=abc&nonce=N0nce-_&extra HTTP/1.1", Kind::Code, "abc"},
        {"GET /auth?code=a&code=b&nonce=N0nce-_ HTTP/1.0", Kind::Code, "b"},
        {"GET /auth?nonce=wrong&code=abc&nonce=N0nce-_ HTTP/1.1", Kind::Code, "abc"},
        {"GET /auth?code=%FF&nonce=N0nce-_ HTTP/1.1", Kind::Code, "\xEF\xBF\xBD"},
        {"GET /auth?code=abc&nonce=other HTTP/1.1", Kind::NonceMismatch, ""},
        {"GET /auth?code=abc&nonce=N0nce-_x HTTP/1.1", Kind::NonceMismatch, ""},
        {"GET /auth?code=abc&nonce=n0nce-_ HTTP/1.1", Kind::NonceMismatch, ""},
        {"GET /auth?code=abc HTTP/1.1", Kind::NonceMismatch, ""},
        {"GET /auth?nonce=N0nce-_ HTTP/1.1", Kind::MissingCode, ""},
        {"GET /auth?code=&nonce=N0nce-_ HTTP/1.1", Kind::MissingCode, ""},
        {"GET /auth HTTP/1.1", Kind::MissingCode, ""},
        {"GET /favicon.ico HTTP/1.1", Kind::NotFound, ""},
        {"POST /auth?code=a&nonce=N0nce-_ HTTP/1.1", Kind::NotFound, ""},
        {"get /auth?code=a&nonce=N0nce-_ HTTP/1.1", Kind::NotFound, ""},
        {"GET /auth/?code=a&nonce=N0nce-_ HTTP/1.1", Kind::NotFound, ""},
        {"GET /Auth?code=a&nonce=N0nce-_ HTTP/1.1", Kind::NotFound, ""},
        {"GET  /auth?code=a&nonce=N0nce-_ HTTP/1.1", Kind::Malformed, ""},
        {"GET /auth?code=a&nonce=N0nce-_", Kind::Malformed, ""},
        {"GET /auth?code=a&nonce=N0nce-_ HTTP/1.1 ", Kind::Malformed, ""},
        {"GET /auth?code=a&nonce=N0nce-_ HTTP/", Kind::Code, "a"},  // five characters suffice
        {"GET /auth?code=a&nonce=N0nce-_ HTTP", Kind::Malformed, ""},
        {"GET /auth?code=a&nonce=N0nce-_ HTTPS/1", Kind::Malformed, ""},
        {"GET auth?code=a&nonce=N0nce-_ HTTP/1.1", Kind::Malformed, ""},
        {"GET  HTTP/1.1", Kind::Malformed, ""},
        {"", Kind::Malformed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CallbackOutcome got = parse_callback_request_line(c.line, n);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.code, c.code);
    }
}

// Five kinds map to three answers. The sizes are checked first, so that a changed page shows up as
// a wrong length and not only as a long text difference.
TEST(SignInCallback, Answers) {
    EXPECT_EQ(kSignedInPage.size(), 152u);
    EXPECT_EQ(kMismatchPage.size(), 201u);
    EXPECT_EQ(callback_answer({Kind::Code, "abc"}), kOk);
    EXPECT_EQ(callback_answer({Kind::MissingCode, ""}), kMismatch);
    EXPECT_EQ(callback_answer({Kind::NonceMismatch, ""}), kMismatch);
    EXPECT_EQ(callback_answer({Kind::NotFound, ""}), kNotFound);
    EXPECT_EQ(callback_answer({Kind::Malformed, ""}), kNotFound);
}

TEST(SignInCallback, NoncesAreFreshAndUrlSafe) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string nonce = session::random_sign_in_token();
        // A wrong length ends the test at once, while a bad character is only recorded and the
        // loop goes on.
        ASSERT_EQ(nonce.size(), 43u) << nonce;
        EXPECT_EQ(nonce.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << nonce;
        seen.insert(nonce);
    }
    // The set drops duplicates, so 200 entries after 200 rounds means that no token came twice.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(session::nonce_matches("abc", "abc"));
    // A difference in the last character, a mere prefix and an empty string must all fail;
    // accepting a prefix would let a shortened nonce through.
    EXPECT_FALSE(session::nonce_matches("abd", "abc"));
    EXPECT_FALSE(session::nonce_matches("ab", "abc"));
    EXPECT_FALSE(session::nonce_matches("", "abc"));
}

// A session to hang sign-ins on and a runtime for the listeners.
struct Listening : ::testing::Test {
    // Each call uses the fixture's one session, which is why a second start within a test cancels
    // the first.
    session::SignInStart start(std::chrono::milliseconds read_timeout = 5000ms) {
        auto started = session::start_sign_in_listener(*session, pool.get_executor(), read_timeout);
        EXPECT_TRUE(started.ok());
        return std::move(started).value();
    }
    // A port the listener closed refuses the next connection; the close
    // happens on the listener's own task, so it is waited for. The probe
    // only connects: a connection the kernel accepted just before the close
    // is never answered, and reading from it would hang.
    static bool refused_soon(std::uint16_t port) {
        return async::testing::eventually([port] { return !accepts_connections(port); }, 30s);
    }
    // The blank line ends the head, so the listener can answer at once instead of waiting out its
    // read limit for more headers.
    static std::string request(const std::string& target) { return "GET " + target + " HTTP/1.1\r\n\r\n"; }
    // Blocks the test's thread until the wait is over, so the receiver taken by reference has to
    // live only as long as this call.
    CodeReceiver::Received wait(CodeReceiver& receiver, std::chrono::milliseconds limit = 60s) {
        return run(pool, receiver.wait(limit));
    }

    // Members are destroyed in reverse order: the pool stops and joins its threads first, then the
    // session goes, then the directory its file path lies in. Moving the pool up would let
    // listener tasks run on beside a destroyed session.
    TempDir dir;
    std::shared_ptr<session::ServerSession> session =
        session::load_server_session(dir.path() / "server.json", std::make_shared<MemoryTokenStores>());
    boost::asio::thread_pool pool{4};
};

TEST_F(Listening, TheRightCallbackDeliversItsCodeAndEndsTheListener) {
    auto s = start();
    EXPECT_EQ(s.nonce.size(), 43u);
    // Each exchange is a connection of its own. The three refused ones must leave the listener
    // open and the receiver empty, or the right callback below would find nobody to answer it.
    EXPECT_EQ(raw_exchange(s.port, request("/auth/?code=a&nonce=" + s.nonce)), kNotFound);
    EXPECT_EQ(raw_exchange(s.port, request("/auth?code=a&nonce=wrong")), kMismatch);
    EXPECT_EQ(raw_exchange(s.port, "GET /auth?nonce=" + s.nonce + " HTTP/1.1\r\nHost: x\r\n\r\n"), kMismatch);
    // Delivered before anyone waits: kept for the wait.
    EXPECT_EQ(raw_exchange(s.port, request("/auth?code=a%2Bb+c&nonce=" + s.nonce)), kOk);
    const auto got = wait(*s.receiver);
    EXPECT_EQ(got.outcome, CodeReceiver::Outcome::code);
    EXPECT_EQ(got.code, "a+b c");
    EXPECT_TRUE(refused_soon(s.port));
}

TEST_F(Listening, SlowLongAndSilentRequestsAreAnsweredFromWhatCame) {
    auto s = start(300ms);
    // Nothing at all within the read limit: a malformed request.
    const auto t0 = std::chrono::steady_clock::now();
    // Nothing is sent, so the call returns only when the listener gives up and answers; the time
    // it takes is the listener's own read limit. The check asks for 250 ms of the 300 to leave
    // room for timer slack.
    EXPECT_EQ(raw_exchange(s.port, ""), kNotFound);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
    // A whole request line, then the rest never comes.
    EXPECT_EQ(raw_exchange(s.port, "GET /favicon.ico HTTP/1.1\r\nHost: x"), kNotFound);
    // A head that does not end within the read limit of 8192 bytes.
    std::string endless = "GET /auth?code=long&nonce=" + s.nonce + " HTTP/1.1\r\nX-Filler: ";
    // Pads the head with 'y' to exactly 8192 bytes and leaves out the closing blank line. The
    // request line at the front is whole, and that alone is enough for the code to be accepted.
    endless.resize(8192, 'y');
    EXPECT_EQ(raw_exchange(s.port, endless), kOk);
    const auto got = wait(*s.receiver);
    EXPECT_EQ(got.code, "long");
}

TEST_F(Listening, ANewerSignInCancelsTheOlderOne) {
    auto first = start();
    auto second = start();
    EXPECT_NE(first.port, second.port);
    EXPECT_NE(first.nonce, second.nonce);
    // The wait starts after the second sign-in did, so the cancellation must be kept for a
    // receiver nobody was waiting on yet.
    EXPECT_EQ(wait(*first.receiver).outcome, CodeReceiver::Outcome::cancelled);
    EXPECT_TRUE(refused_soon(first.port));
    // The older nonce means nothing to the newer listener.
    EXPECT_EQ(raw_exchange(second.port, request("/auth?code=x&nonce=" + first.nonce)), kMismatch);
    // Also shows that the mismatch just before did not use up the newer listener.
    EXPECT_EQ(raw_exchange(second.port, request("/auth?code=y&nonce=" + second.nonce)), kOk);
    EXPECT_EQ(wait(*second.receiver).code, "y");
}

TEST_F(Listening, GivingUpEndsTheListener) {
    auto timed = start();
    // The receiver is still alive when the port is checked, so it is the expired wait that closes
    // the listener, not the receiver's destruction.
    EXPECT_EQ(wait(*timed.receiver, 100ms).outcome, CodeReceiver::Outcome::timed_out);
    EXPECT_TRUE(refused_soon(timed.port));

    auto dropped = start();
    const std::uint16_t port = dropped.port;
    // No wait was ever made here; letting go of the receiver is enough to close the port.
    dropped.receiver.reset();
    EXPECT_TRUE(refused_soon(port));
}

}  // namespace
}  // namespace quorvane::server::testing
