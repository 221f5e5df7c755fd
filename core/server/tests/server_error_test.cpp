// The server error's texts and codes, and how real exchanges with a
// loopback server end in one.

#include "core/server/server_error.h"

#include <gtest/gtest.h>

#include <string>

#include "core/http/executor.h"
#include "core/server/answer_errors.h"
#include "core/server/records/answers.h"
#include "tools/test_server/reserved_port.h"
#include "tools/test_server/test_server.h"

namespace quorvane::server {
namespace {

using test_server::TestResponse;
using test_server::TestServer;

TEST(ServerErrors, TextsAndCommandCodes) {
    struct Case {
        ServerError error;
        std::string display;
        std::string code;
    };
    // The code of a server error is the one the server sent, or "server" when that is empty. An
    // empty message leaves the text ending in "500: ", with the trailing space.
    const Case cases[] = {
        {ServerError::not_logged_in(), "not signed in", "notLoggedIn"},
        {ServerError::session_expired(), "your session has expired, please sign in again", "sessionExpired"},
        {offline_error(TransportFailure::Send), "server unreachable: error sending request", "offline"},
        {ServerError::version_conflict(), "the item was changed on the server", "versionConflict"},
        {ServerError::not_found(), "not found on the server", "notFound"},
        {ServerError::forbidden(), "you do not have permission for this", "forbidden"},
        {ServerError::server("", "", 500), "server error 500: ", "server"},
        {ServerError::server("alreadyExists", "a workspace of that name exists", 409),
         "server error 409: a workspace of that name exists", "alreadyExists"},
        {ServerError::token_store("no secret service"), "credential store: no secret service", "tokenStore"},
        {decode_error(), "unexpected server response: error decoding response body", "decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(server_error_display(c.error), c.display);
        EXPECT_EQ(server_error_code(c.error), c.code);
    }
    const std::pair<TransportFailure, std::string_view> phrases[] = {
        {TransportFailure::Builder, "builder error"},
        {TransportFailure::Send, "error sending request"},
        {TransportFailure::Redirect, "error following redirect"},
        {TransportFailure::Body, "request or response body error"},
        {TransportFailure::Decode, "error decoding response body"},
        {TransportFailure::Upgrade, "error upgrading connection"},
    };
    // Compares whole errors rather than texts, so an offline error made from a failure kind must
    // equal one made from its phrase.
    for (const auto& [failure, phrase] : phrases)
        EXPECT_EQ(offline_error(failure), ServerError::offline(std::string(phrase)));
}

// One call's outcome as the server client meets it: the exchange, the
// status check, then the body read as a user record.
std::string call(const http::HttpExecutor& ex, const std::string& url) {
    // The order decides which error is reported. Without an answer there is no status to look at,
    // and a failing status is reported before the body is read as a user, so an error page is
    // never called a decode failure.
    auto answer = ex.execute(run::PreparedRequest{"GET", url, {}, run::NoneBody{}}, true).get();
    if (!answer.ok()) {
        ServerError error = exchange_error(answer.error());
        return server_error_code(error) + " | " + server_error_display(error);
    }
    // No value here means the status is fine and the body may be read.
    if (auto error = status_error(answer->status, answer->body))
        return server_error_code(*error) + " | " + server_error_display(*error);
    auto user = read_answer(records::decode_user_info(answer->body));
    if (!user.ok()) return server_error_code(user.error()) + " | " + server_error_display(user.error());
    return "ok";
}

TEST(ServerErrors, ExchangesWithALoopbackServer) {
    TestServer server;
    // The table below also uses paths this test doesn't set up itself, such as /status/401, /hang
    // and /redirect/11; they come from these standard routes.
    test_server::install_standard_routes(server);
    auto answer = [&](std::string path, int status, std::string body) {
        // The handler copies status and body, because it is called long after this helper has
        // returned and its parameters are gone.
        server.route(std::move(path), [status, body](const auto&) {
            TestResponse r;
            r.status = status;
            r.headers = {{"content-type", "application/json"}};
            r.body = body;
            return r;
        });
    };
    // A 409 counts as a version conflict only when currentVersion is an integer: 7 does, while 7.0
    // in the next route falls back to a plain server error with no message.
    answer("/conflict", 409, R"({"currentVersion":7})");
    answer("/conflict-float", 409, R"({"currentVersion":7.0})");
    // The unknown "extra" field must not stop the code and message from being used.
    answer("/taken", 409, R"({"code":"alreadyExists","message":"name taken","extra":[1]})");
    answer("/html", 500, "<html><body>Internal Server Error</body></html>");
    // The null code spoils the whole body: the expected text ends after "400: ", so even the valid
    // message "m" is dropped.
    answer("/null-code", 400, R"({"message":"m","code":null})");
    answer("/me", 200, R"({"id":"0190a000-0000-7000-8000-0000000000a1","email":"a@x.test","name":"A",)"
                       R"("avatarUrl":"","isAdmin":true})");
    answer("/empty", 200, "");
    // Valid JSON without the other user fields, which must end as a decode error just like the
    // empty body.
    answer("/wrong", 200, R"({"id":"0190a000-0000-7000-8000-0000000000a1"})");
    // Bodies that break off after their head: the status decides, the body
    // counting as empty (the part that came is not read).
    auto broken = [&](std::string path, int status, std::string body) {
        server.route(std::move(path), [status, body](const auto&) {
            TestResponse r;
            r.status = status;
            // The full length is the body plus 100 spaces, but sending stops after the body. What
            // arrives is thus complete JSON, and the 409 must still not become a version conflict,
            // nor the 500 take the code "boom".
            r.body = body + std::string(100, ' ');
            r.truncate_after = body.size();
            return r;
        });
    };
    broken("/broken-conflict", 409, R"({"currentVersion":7})");
    broken("/broken-401", 401, "");
    broken("/broken-500", 500, R"({"code":"boom","message":"m"})");

    // Gives a port where the connection is refused, so the failure comes from connecting and not
    // from any answer.
    const test_server::ReservedPort closed;
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.port()) + "/me";

    // Only the server that never answers waits out the time limit; the rest
    // have all the time a busy machine needs.
    auto ex = http::build_http_clients(http::ExecutorOptions{});
    // Has to be an ASSERT, as the loop below dereferences both clients.
    ASSERT_TRUE(ex.ok()) << ex.error().text();
    http::ExecutorOptions quick_options;
    // Kept to the client used for /hang; with a limit this short, a slow machine could turn other
    // cases into offline errors.
    quick_options.timeout_ms = 300;
    auto quick = http::build_http_clients(quick_options);
    ASSERT_TRUE(quick.ok()) << quick.error().text();

    struct Case {
        std::string url;
        // In the form call() returns: "ok", or the code and the display text joined by " | ".
        std::string outcome;
    };
    // A refused connection and a timeout both read as "error sending request", while too many
    // redirects have their own phrase. The plain 302 is not followed and ends as a server error by
    // its status. The last URL never closes its IPv6 bracket, so it fails as a builder error
    // before anything is sent.
    const Case cases[] = {
        {server.url("/me"), "ok"},
        {server.url("/conflict"), "versionConflict | the item was changed on the server"},
        {server.url("/conflict-float"), "server | server error 409: "},
        {server.url("/taken"), "alreadyExists | server error 409: name taken"},
        {server.url("/html"), "server | server error 500: "},
        {server.url("/null-code"), "server | server error 400: "},
        {server.url("/status/401"), "sessionExpired | your session has expired, please sign in again"},
        {server.url("/status/403"), "forbidden | you do not have permission for this"},
        {server.url("/status/404"), "notFound | not found on the server"},
        {server.url("/status/302"), "server | server error 302: "},
        {server.url("/empty"), "decode | unexpected server response: error decoding response body"},
        {server.url("/wrong"), "decode | unexpected server response: error decoding response body"},
        {server.url("/truncated"), "decode | unexpected server response: error decoding response body"},
        {server.url("/broken-conflict"), "server | server error 409: "},
        {server.url("/broken-401"), "sessionExpired | your session has expired, please sign in again"},
        {server.url("/broken-500"), "server | server error 500: "},
        {refused, "offline | server unreachable: error sending request"},
        {server.url("/hang"), "offline | server unreachable: error sending request"},
        {server.url("/redirect/11"), "offline | server unreachable: error following redirect"},
        {"http://[::1", "offline | server unreachable: builder error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The client is chosen by comparing URLs, so a further case that never gets an answer
        // would have to be added to this condition or it would wait out the default limit.
        EXPECT_EQ(call(c.url == server.url("/hang") ? *quick : *ex, c.url), c.outcome);
    }
}

}  // namespace
}  // namespace quorvane::server
