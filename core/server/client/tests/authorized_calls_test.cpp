// Authorised calls against the stand-in vendor server: the first call
// renews its token, a refused token is renewed once and the call resent
// once, a refused renewal signs out, and calls refused together renew once.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "core/server/client/authorized_calls.h"
#include "core/server/client/typed_calls.h"
#include "core/server/testing/support.h"

namespace quorvane::server::testing {
namespace {

using namespace client;


// "METHOD path [Bearer token] [body]" for each logged request.
std::vector<std::string> lines(const Json& log) {
    // Flattens the log to text so that a whole exchange, order included, can be compared in one
    // expectation. The authorization value already contains the word "Bearer", and an empty body
    // adds nothing to the line.
    std::vector<std::string> out;
    for (const Json& entry : log) {
        std::string line = entry["method"].get<std::string>() + " " + entry["path"].get<std::string>();
        if (entry["headers"].contains("authorization"))
            line += " " + entry["headers"]["authorization"].get<std::string>();
        if (!entry["body"].get<std::string>().empty()) line += " " + entry["body"].get<std::string>();
        out.push_back(line);
    }
    return out;
}

using Lines = std::vector<std::string>;

// Signed in before this run with R0: the stored refresh token.
struct SignedIn : VendorWorld {
    // The server knows the pair A0 and R0, but this side holds only R0. The client has no access
    // token cached, so its first call has to renew.
    SignedIn() {
        seed_tokens("A0", "R0");
        stores->put(server.url(), "R0");
    }
    // Runs the call on the pool and waits for its result, so a test can go on to read the log.
    Result<std::vector<records::Workspace>, ServerError> list() {
        return run(pool, list_workspaces_call(client));
    }
    // A first call that leaves A2 cached (the seed was grant 1) and R2 stored.
    void cache_a2() {
        // The ASSERT macros return from the enclosing function without a value, so this helper has
        // to return void.
        ASSERT_EQ(outcome(list()), "ok");
        ASSERT_EQ(stores->stored(server.url()), "R2");
        clear_log();
    }
};

// Gives TEST_F a fresh world for each test. The table-driven tests use plain TEST instead and
// build a SignedIn per case, so that tokens and scripts do not leak from one case into the next.
class AuthorizedCalls : public ::testing::Test, public SignedIn {};

TEST_F(AuthorizedCalls, TheFirstCallRenewsWithTheStoredTokenAndNoBearer) {
    auto listed = list();
    ASSERT_EQ(outcome(listed), "ok");
    EXPECT_TRUE(listed->empty());
    // The local variable hides the member function of the same name, hence the explicit this.
    const Json log = this->log();
    EXPECT_EQ(lines(log), (Lines{R"(POST /api/v1/auth/refresh {"refreshToken":"R0"})",
                                 "GET /api/v1/workspaces Bearer A2"}));
    // Entry 0 is the renewal and entry 1 the listing, as the expectation above has established.
    const Json& refresh = log[0]["headers"];
    EXPECT_EQ(refresh["content-type"], "application/json");
    EXPECT_FALSE(refresh.contains("if-match"));
    for (const Json& entry : log) {
        EXPECT_FALSE(entry["headers"].contains("user-agent"));
        EXPECT_EQ(entry["headers"]["accept"], "*/*");
    }
    // The listing has no body, so no content type is sent with it.
    EXPECT_FALSE(log[1]["headers"].contains("content-type"));
    EXPECT_EQ(stores->stored(server.url()), "R2");
}

// Each case starts with A2 cached and R2 stored, scripts some refusals, and checks four things:
// the result, the requests sent, the token left in the store, and what a following call sends.
// That last call shows which access token is still cached, which cannot be seen from the store.
TEST(AuthorizedCallCases, OneRenewalAndOneResendAfterA401) {
    const Json refused = {{"status", 401}, {"body", {{"code", "unauthorized"}}}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Json>> scripts;  // method (path implied), answer, in order
        int get_refusals;
        std::string result;
        Lines log;
        std::optional<std::string> stored;  // afterwards
        Lines next;                         // what a following call sends
    };
    // Outcomes are compared as the kind of the error, a bar and the message shown to the user.
    const std::string expired = "sessionExpired | your session has expired, please sign in again";
    const Case cases[] = {
        {"renewed, resent, answered",
         {},
         1,
         "ok",
         {"GET /api/v1/workspaces Bearer A2", R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})",
          "GET /api/v1/workspaces Bearer A3"},
         "R3",
         {"GET /api/v1/workspaces Bearer A3"}},
        {"the resent call refused too: no third try, the new tokens kept",
         {},
         2,
         expired,
         {"GET /api/v1/workspaces Bearer A2", R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})",
          "GET /api/v1/workspaces Bearer A3"},
         "R3",
         {"GET /api/v1/workspaces Bearer A3"}},
        {"the renewal refused: signed out, nothing sent afterwards",
         {{"POST", refused}},
         1,
         expired,
         {"GET /api/v1/workspaces Bearer A2", R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})"},
         std::nullopt,
         {}},
        {"the renewal answered 403: tokens untouched",
         {{"POST", {{"status", 403}}}},
         1,
         "forbidden | you do not have permission for this",
         {"GET /api/v1/workspaces Bearer A2", R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})"},
         "R2",
         {"GET /api/v1/workspaces Bearer A2"}},
        {"the renewal answered 500 with a page",
         {{"POST", {{"status", 500}, {"body", "<html>down</html>"}}}},
         1,
         "server | server error 500: ",
         {"GET /api/v1/workspaces Bearer A2", R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})"},
         "R2",
         {"GET /api/v1/workspaces Bearer A2"}},
        {"a renewal answer without its user stores nothing",
         {{"POST", {{"status", 200}, {"body", {{"accessToken", "X"}, {"refreshToken", "Y"}}}}}},
         1,
         "decode | unexpected server response: error decoding response body",
         {"GET /api/v1/workspaces Bearer A2", R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})"},
         "R2",
         {"GET /api/v1/workspaces Bearer A2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignedIn f;
        f.cache_a2();
        // Scripted only after cache_a2, whose own listing must succeed. With one refusal the GET
        // with A2 is refused and the resend with A3 is answered; with two the resend is refused as
        // well, and the script is then used up, so the following call succeeds with A3.
        if (c.get_refusals > 0) f.script("GET", "/api/v1/workspaces", refused, c.get_refusals);
        // Each scripted renewal answer replaces the grant the server would otherwise give, so no
        // A3 or R3 appears in those cases.
        for (const auto& [method, answer] : c.scripts)
            f.script(method, "/api/v1/auth/refresh", answer);
        EXPECT_EQ(outcome(f.list()), c.result);
        EXPECT_EQ(lines(f.log()), c.log);
        EXPECT_EQ(f.stores->stored(f.server.url()), c.stored);
        f.clear_log();
        const std::string next = outcome(f.list());
        // An empty list of next requests stands for the signed-out state: the call ends with
        // notLoggedIn before anything is sent. Where the renewal failed for another reason, A2 is
        // still cached and the server accepts it again.
        EXPECT_EQ(next, c.next.empty() ? "notLoggedIn | not signed in" : "ok");
        EXPECT_EQ(lines(f.log()), c.next);
    }
}

// The argument of refresh_session_token is the token that was refused. It is compared with the
// cached one, so that a late refusal of an old token does not spend another refresh token.
TEST_F(AuthorizedCalls, ACallRefusedWithAnOlderTokenTakesTheNewerOneWithoutRenewing) {
    cache_a2();
    // Another task renewed meanwhile: A3 is cached when A2 comes back refused.
    ASSERT_TRUE(run(pool, refresh_session_token(client, std::optional<std::string>("A2"))).ok());
    clear_log();
    // A2 is passed a second time, but A3 is cached by now, so A3 is returned and the log stays
    // empty.
    auto token = run(pool, refresh_session_token(client, std::optional<std::string>("A2")));
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(*token, "A3");
    EXPECT_TRUE(log().empty());
}

// Two calls are refused with the same A2 and compete for the refresh lock. The winner renews with
// R2; the other must see the result of that renewal instead of sending R2 again.
TEST(AuthorizedCallCases, CallsRefusedTogetherMakeOneRenewal) {
    for (bool renewal_refused : {false, true}) {
        SCOPED_TRACE(renewal_refused ? "renewal refused" : "renewal granted");
        SignedIn f;
        f.cache_a2();
        // Held back, so that both calls have sent A2 before either is refused.
        f.script("GET", "/api/v1/workspaces", {{"status", 401}, {"delayMs", 300}}, 2);
        if (renewal_refused) f.script("POST", "/api/v1/auth/refresh", {{"status", 401}});
        // With use_future both calls start on the pool at once; the get calls below then wait for
        // them. Waiting for the first before spawning the second would remove the overlap this
        // test needs.
        auto first = boost::asio::co_spawn(f.pool, list_workspaces_call(f.client), boost::asio::use_future);
        auto second = boost::asio::co_spawn(f.pool, list_workspaces_call(f.client), boost::asio::use_future);
        std::vector<std::string> outcomes = {outcome(first.get()), outcome(second.get())};
        // Which call gets the lock first is not fixed, so the outcomes are sorted before they are
        // compared.
        std::sort(outcomes.begin(), outcomes.end());
        const Lines log = lines(f.log());
        EXPECT_EQ(std::count(log.begin(), log.end(), R"(POST /api/v1/auth/refresh {"refreshToken":"R2"})"),
                  1);
        if (renewal_refused) {
            // The one that waited for the lock finds nothing to renew with.
            EXPECT_EQ(outcomes, (std::vector<std::string>{
                                    "notLoggedIn | not signed in",
                                    "sessionExpired | your session has expired, please sign in again"}));
            // Two refused listings and one refused renewal; neither call is resent.
            EXPECT_EQ(log.size(), 3u);
        } else {
            EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "ok"}));
            // Two listings with A2, one renewal, and two listings with A3.
            ASSERT_EQ(log.size(), 5u);
            EXPECT_EQ(std::count(log.begin(), log.end(), "GET /api/v1/workspaces Bearer A3"), 2);
        }
    }
}

TEST_F(AuthorizedCalls, TheCredentialStoreFailing) {
    stores->fail(MemoryTokenStores::Operation::get, "locked");
    // The stored token is read before anything is sent, so a failing read ends the call with an
    // empty log.
    EXPECT_EQ(outcome(list()), "tokenStore | credential store: locked");
    EXPECT_TRUE(log().empty());
    stores->fail(MemoryTokenStores::Operation::get, std::nullopt);

    // The new refresh token cannot be stored: its access token is not kept
    // either, so the next call renews again (with the spent R0: refused).
    stores->fail(MemoryTokenStores::Operation::set, "read-only");
    // The server did grant new tokens here, which spends R0, but the failed set keeps them from
    // being used.
    EXPECT_EQ(outcome(list()), "tokenStore | credential store: read-only");
    stores->fail(MemoryTokenStores::Operation::set, std::nullopt);
    // The failed set did not disturb the old entry, so the next call has R0 to send.
    EXPECT_EQ(stores->stored(server.url()), "R0");
    clear_log();
    // The renewal with the spent R0 is refused, which leads to deleting the stored token. When
    // that deletion fails, its error is reported in place of the expired session, and no listing
    // is sent.
    stores->fail(MemoryTokenStores::Operation::remove, "no access");
    EXPECT_EQ(outcome(list()), "tokenStore | credential store: no access");
    EXPECT_EQ(lines(log()), (Lines{R"(POST /api/v1/auth/refresh {"refreshToken":"R0"})"}));
}

// The first attempt must not use up the body or the version, because the resend after a renewal
// needs both again. A create and an update are each refused once to show this.
TEST_F(AuthorizedCalls, TheResentCallRepeatsItsBodyAndVersion) {
    cache_a2();
    const Json workspace =
        server.control("POST", "/_control/workspaces",
                       {{"name", "Team"}, {"members", {{{"email", "ada@example.test"}, {"role", "owner"}}}}});
    const std::string id_text = workspace["id"];
    // The id is parsed from upper-case text so that the path check below proves it is written out
    // in lower case, whatever the spelling it was read from.
    std::string upper = id_text;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const text::Uuid workspace_id = text::parse_uuid(upper).value();
    const json::Value doc = {
        {"id", "0190a000-0000-7000-8000-0000000000d1"}, {"name", "P"}, {"items", json::Value::array()}};
    const std::string collection = "/api/v1/workspaces/" + id_text + "/projects";

    // One refusal for the POST: the first attempt gets 401 and the resend reaches the real
    // handler.
    script("POST", collection, {{"status", 401}});
    auto created =
        run(pool, create_document_in_workspace(client, workspace_id, records::DocKind::project, doc));
    ASSERT_EQ(outcome(created), "ok");
    // The refused attempt created nothing, so the document starts at version 1.
    EXPECT_EQ(created->version, 1);

    const std::string document = "/api/v1/projects/0190a000-0000-7000-8000-0000000000d1";
    script("PUT", document, {{"status", 401}});
    // The version passed is the 1 just returned by the creation; the update succeeds against it
    // and moves the document to 2.
    auto updated = run(pool, update_document_call(client, records::DocKind::project, created->id, 1, doc));
    ASSERT_EQ(outcome(updated), "ok");
    EXPECT_EQ(updated->version, 2);

    const Json log = this->log();
    ASSERT_EQ(log.size(), 6u);  // a POST, a renewal, the POST again; the same for the PUT
    // Entries 0 and 2 are the POST and its resend, with the renewal at 1 between them. A creation
    // expects no version, so neither carries If-Match.
    for (int i : {0, 2}) {
        EXPECT_EQ(log[i]["path"], collection);  // the id written in lower case
        EXPECT_EQ(log[i]["body"], json::to_compact_text(doc));
        EXPECT_EQ(log[i]["headers"]["content-type"], "application/json");
        EXPECT_FALSE(log[i]["headers"].contains("if-match"));
    }
    // Entries 3 and 5 are the PUT and its resend, with the second renewal at 4. Both carry the
    // version the caller gave.
    for (int i : {3, 5}) {
        EXPECT_EQ(log[i]["path"], document);
        EXPECT_EQ(log[i]["body"], json::to_compact_text(doc));
        EXPECT_EQ(log[i]["headers"]["if-match"], "1");
    }
    // The token numbers count the grants: A2 from cache_a2, A3 from the renewal during the POST,
    // and A4 from the one during the PUT.
    EXPECT_EQ(log[5]["headers"]["authorization"], "Bearer A4");
}

}  // namespace
}  // namespace quorvane::server::testing
