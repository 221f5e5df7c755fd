// The REST calls as the server sees them, and how their answers end, against
// the loopback test server: the request's shape, the base URL's forms, the
// typed answers, redirects that must not carry a call to another origin, a
// call that changes something sent once, and answers too large for memory
// or past the JSON answers' limit.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/server/client/authorized_calls.h"
#include "core/server/client/sign_in_calls.h"
#include "core/server/client/typed_calls.h"
#include "core/server/records/answers.h"
#include "core/server/testing/support.h"
#include "tools/test_server/compression.h"
#include "tools/test_server/process_memory.h"
#include "tools/test_server/reserved_port.h"
#include "tools/test_server/test_server.h"

namespace quorvane::server::testing {
namespace {

using namespace client;
using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;

// Both ids are spelled in lower case, the form the test routes are written in and the form
// expected in request paths.
const char* kWorkspaceId = "0190a000-0000-7000-8000-0000000000aa";
const char* kDocId = "0190a000-0000-7000-8000-0000000000d1";


// Builds a plain answer with one content-type header. An empty content_type leaves the header list
// empty, which is how a test answers without naming a type.
TestResponse answer(int status, std::string body, std::string content_type = "application/json") {
    TestResponse r;
    r.status = status;
    r.body = std::move(body);
    if (!content_type.empty()) r.headers = {{"content-type", content_type}};
    return r;
}

// A client of the test server whose access token is cached: no renewal is
// made, so each call is one request.
struct Loopback : ::testing::Test {
    // The standard routes go in before any test body runs, so the routes a test sets are added
    // after them.
    Loopback() { test_server::install_standard_routes(server); }
    // The pool ends once nothing counts as work on it, so an exchange's
    // thread that is still handing its last answer over is done first.
    ~Loopback() override { pool.join(); }
    // Takes the base URL as given, malformed ones included, so a test can see what the client
    // makes of it. run() waits until the token "A1" is cached, so the first call of the returned
    // client already finds it. All clients made here share the fixture's token stores, where
    // credentials are told apart by base URL.
    std::shared_ptr<ServerClient> client_of(const std::string& base_url) {
        auto c = make_client(base_url, stores);
        run(pool, set_access_token(c, std::optional<std::string>("A1")));
        return c;
    }
    std::shared_ptr<ServerClient> client() { return client_of(server.url("")); }

    // Members are destroyed in reverse order: the pool, then the stores, then the server. Keep the
    // server first, so that it outlives the threads that may still be talking to it.
    TestServer server;
    std::shared_ptr<MemoryTokenStores> stores = std::make_shared<MemoryTokenStores>();
    boost::asio::thread_pool pool{2};
};

// Lists the headers that vary between calls, lower-cased and in order of arrival. Repeats are
// kept: an authorization header sent twice gives two entries and fails the comparison with the
// expected list. Other headers are dropped here and checked one by one where they matter.
std::vector<std::string> names(const TestRequest& r) {
    std::vector<std::string> out;
    for (const auto& [name, value] : r.headers) {
        std::string lower = name;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char may hold.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "authorization" || lower == "if-match" || lower == "content-type") out.push_back(lower);
    }
    return out;
}

// Sends each case through send_authorized and compares what the server recorded. The versions
// include -1 and the largest 64-bit integer, which must arrive digit for digit. The body made with
// keys b, a is expected as a, b with é as raw UTF-8. A POST without a body carries no
// content-type, while an empty object is a body: it is sent as "{}" with the header.
TEST_F(Loopback, RequestsAsSent) {
    server.route("*", [](const TestRequest&) { return answer(200, "{}"); });
    const struct {
        Method method;
        std::string path;
        // Expected to arrive as the If-Match header; nullopt means the header must be absent.
        std::optional<std::int64_t> version;
        std::optional<json::Value> body;
        std::string target;
        std::vector<std::string> headers;  // in order
        // An empty text stands for a missing header, matching value_or("") below; the headers list
        // tells a missing header from an empty one.
        std::string if_match;
        std::string body_text;
    } cases[] = {
        {Method::get, "/me", std::nullopt, std::nullopt, "/api/v1/me", {"authorization"}, "", ""},
        {Method::get,
         "/suites/x/runs?before=0190a000-0000-7000-8000-00000000ffff",
         std::nullopt,
         std::nullopt,
         "/api/v1/suites/x/runs?before=0190a000-0000-7000-8000-00000000ffff",
         {"authorization"},
         "",
         ""},
        {Method::put,
         "/suites/s",
         -1,
         json::Value{{"b", 1}, {"a", "\u00e9"}},
         "/api/v1/suites/s",
         {"authorization", "if-match", "content-type"},
         "-1",
         R"({"a":"é","b":1})"},
        {Method::post,
         "/suites/s/runs",
         std::nullopt,
         std::nullopt,
         "/api/v1/suites/s/runs",
         {"authorization"},
         "",
         ""},
        {Method::del,
         "/projects/p",
         9223372036854775807,
         std::nullopt,
         "/api/v1/projects/p",
         {"authorization", "if-match"},
         "9223372036854775807",
         ""},
        {Method::post,
         "/workspaces",
         std::nullopt,
         json::Value::object(),
         "/api/v1/workspaces",
         {"authorization", "content-type"},
         "",
         "{}"},
    };
    auto c = client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.target);
        auto sent = run(pool, send_authorized(c, k.method, k.path, k.body, k.version));
        // Stops the test on failure: if the call never reached the server, back() would show the
        // previous case's request, or be undefined in the first case, where there is none.
        ASSERT_EQ(outcome(sent), "ok");
        const TestRequest seen = server.requests().back();
        EXPECT_EQ(seen.method, method_text(k.method));
        EXPECT_EQ(seen.target, k.target);
        EXPECT_EQ(names(seen), k.headers);
        EXPECT_EQ(seen.header("authorization"), "Bearer A1");
        EXPECT_EQ(seen.header("if-match").value_or(""), k.if_match);
        // Only the value is checked here; that a call without a body has no content-type follows
        // from the comparison of names above.
        if (!k.body_text.empty()) {
            EXPECT_EQ(seen.header("content-type"), "application/json");
        }
        EXPECT_EQ(seen.body, k.body_text);
        // Compares all accept values, so a second accept header would fail as well as a wrong one.
        EXPECT_EQ(seen.header_values("accept"), std::vector<std::string>{"*/*"});
        EXPECT_FALSE(seen.header("user-agent"));
        EXPECT_FALSE(seen.header("expect"));
        EXPECT_FALSE(seen.header("cookie"));
    }
}

// Covers how a base URL is normalised and what becomes of one that can't be called. Such a URL
// still gives a client; the failure appears only when a call is made, as an offline outcome.
TEST_F(Loopback, BaseUrlsThatCannotBeCalledAreOffline) {
    server.route("*", [](const TestRequest&) { return answer(200, "[]"); });
    const std::string base = server.url("");
    // All trailing slashes are cut: the base with "///" becomes the base alone, and the path that
    // follows is joined with a single slash.
    auto slashes = client_of(base + "///");
    EXPECT_EQ(slashes->base_url(), base);
    EXPECT_EQ(outcome(run(pool, list_workspaces_call(slashes))), "ok");
    EXPECT_EQ(server.requests().back().target, "/api/v1/workspaces");

    const std::string port = std::to_string(server.port());
    // The made field is what base_url() must return. "///" loses every slash and ends empty, while
    // the others have no trailing slash and stay as written.
    const struct {
        std::string base_url;
        std::string made;
    } cases[] = {
        {"///", ""},
        {"127.0.0.1:" + port, "127.0.0.1:" + port},  // no scheme: never guessed
        {"localhost:" + port + "/x", "localhost:" + port + "/x"},
        {"http://[::1", "http://[::1"},
    };
    // Two of the cases name the real port of the running server, so an unchanged count proves that
    // no scheme was filled in and no request was sent.
    const std::size_t before = server.requests().size();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.base_url);
        auto c = client_of(k.base_url);
        EXPECT_EQ(c->base_url(), k.made);
        EXPECT_EQ(outcome(run(pool, list_workspaces_call(c))), "offline | server unreachable: builder error");
    }
    EXPECT_EQ(server.requests().size(), before);

    // The texts of failures name no address.
    const test_server::ReservedPort closed;
    const std::string refused = outcome(run(
        pool, list_workspaces_call(client_of("http://127.0.0.1:" + std::to_string(closed.port())))));
    // The whole text is compared, so an address or port slipping into the message would fail the
    // test.
    EXPECT_EQ(refused, "offline | server unreachable: error sending request");
}

// Walks one document call, one listing and one removal through good and bad answers. The routes
// are replaced in each round, so a single client sees them all in turn.
TEST_F(Loopback, TypedAnswers) {
    const std::string doc = std::string(R"({"id":")") + kDocId + R"(","workspaceId":")" + kWorkspaceId +
                            R"(","version":3,"doc":{"name":"P"}})";
    const std::string summary =
        std::string(R"([{"id":")") + kDocId + R"(","workspaceId":")" + kWorkspaceId +
        R"(","name":"P","version":3,"updatedAt":"2025-01-02T03:04:05Z","projectId":null}])";
    const std::string decode = "decode | unexpected server response: error decoding response body";
    // Status comes first: a valid document under 404 is still notFound. For a success, blanks
    // around the JSON are accepted and the content type is ignored, but text or a second document
    // after it fails, as does a document without workspaceId. In the 409 case the body's code
    // selects the kind "alreadyExists" and its message ends the text.
    const struct {
        std::string body;
        std::string content_type;
        int status;
        std::string outcome;
    } cases[] = {
        {doc, "application/json", 200, "ok"},
        {" \r\n\t" + doc + "\n\n ", "application/json", 201, "ok"},
        {doc, "text/plain", 200, "ok"},
        {doc, "", 200, "ok"},
        {"", "application/json", 200, decode},
        {doc + " x", "application/json", 200, decode},
        {doc + doc, "application/json", 200, decode},
        {R"({"id":")" + std::string(kDocId) + R"(","version":3,"doc":{}})", "application/json", 200, decode},
        {doc, "application/json", 404, "notFound | not found on the server"},
        {R"({"code":"alreadyExists","message":"taken"})", "application/json", 409,
         "alreadyExists | server error 409: taken"},
    };
    auto c = client();
    const text::Uuid id = text::parse_uuid(kDocId).value();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.body + " / " + std::to_string(k.status));
        // The handler holds its own copy of the case, because the fixture's server keeps the route
        // after this test's local arrays are gone.
        server.route("/api/v1/projects/" + std::string(kDocId),
                     [k](const TestRequest&) { return answer(k.status, k.body, k.content_type); });
        auto got = run(pool, get_document_call(c, records::DocKind::project, id));
        EXPECT_EQ(outcome(got), k.outcome);
        // The value may be read only after success; for the failing cases there is no document to
        // look into.
        if (got.ok()) {
            EXPECT_EQ(got->version, 3);
        }
    }

    // The listing of a workspace's documents, asked for with an upper-case id.
    const text::Uuid workspace = text::parse_uuid("0190A000-0000-7000-8000-0000000000AA").value();
    // An empty array is a valid listing with zero entries, but an empty body or an object is not.
    // One entry that can't be decoded fails the whole listing instead of being left out.
    const struct {
        std::string body;
        std::string outcome;
        std::size_t entries;
    } listings[] = {
        {"[]", "ok", 0}, {"[]\n", "ok", 0}, {summary, "ok", 1},
        {"", decode, 0}, {"{}", decode, 0}, {R"([{"id":"x"}])", decode, 0},
    };
    for (const auto& k : listings) {
        SCOPED_TRACE(k.body);
        // The route is spelled with the lower-case id, so an "ok" shows that the path is written
        // from the parsed id and not from the upper-case text it came from.
        server.route("/api/v1/workspaces/" + std::string(kWorkspaceId) + "/environments",
                     [k](const TestRequest&) { return answer(200, k.body); });
        auto got = run(pool, fetch_workspace_documents(c, workspace, records::DocKind::environment));
        EXPECT_EQ(outcome(got), k.outcome);
        if (got.ok()) {
            EXPECT_EQ(got->size(), k.entries);
        }
    }

    // A removal reads no body, whatever the 2xx status says.
    for (int status : {200, 204}) {
        server.route("/api/v1/environments/" + std::string(kDocId), [status](const TestRequest&) {
            // Under 200 the body is deliberately not JSON: the removal would fail here if it tried
            // to decode it.
            return answer(status, status == 204 ? "" : "not json");
        });
        EXPECT_EQ(outcome(run(pool, delete_remote_document(c, records::DocKind::environment, id))), "ok");
    }
    EXPECT_EQ(server.requests().back().method, "DELETE");
}

TEST_F(Loopback, ABodyThatBreaksOffIsUnreadable) {
    server.route("/api/v1/workspaces", [](const TestRequest&) {
        // The full body has 102 bytes: the two of "[]" and 100 blanks.
        TestResponse r = answer(200, "[]" + std::string(100, ' '));
        // The two bytes that do arrive are already a valid empty list. The call can fail only by
        // noticing that the transfer broke off, so accepting whatever arrived would turn this
        // outcome into "ok".
        r.truncate_after = 2;
        return r;
    });
    EXPECT_EQ(outcome(run(pool, list_workspaces_call(client()))),
              "decode | unexpected server response: error decoding response body");
}

// The bearer token and a body never reach another origin: a 307 or 308
// there fails, other redirects go on without the token.
TEST_F(Loopback, RedirectsToAnotherOrigin) {
    // A second server on the same host listens on its own port, and a different port is enough to
    // make a different origin.
    TestServer other;
    // Answers a valid list, so a redirect that is followed ends as "ok" and not as a decoding
    // failure.
    other.route("*", [](const TestRequest&) { return answer(200, "[]"); });
    const struct {
        Method method;
        int status;
        std::string outcome;
        bool reaches_other;
    } cases[] = {
        {Method::get, 307, "offline | server unreachable: error following redirect", false},
        {Method::post, 308, "offline | server unreachable: error following redirect", false},
        {Method::get, 302, "ok", true},
        {Method::post, 303, "ok", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.status) + " " + std::string(method_text(k.method)));
        server.route("/api/v1/workspaces", [&](const TestRequest&) {
            TestResponse r = answer(k.status, "");
            // Replaces the content-type header set by answer(); only the location matters to the
            // client here.
            r.headers = {{"location", other.url("/elsewhere")}};
            return r;
        });
        // The other server keeps its requests across cases, so each case is judged by the increase
        // and not by the total.
        const std::size_t before = other.requests().size();
        std::optional<json::Value> body;
        // The POST cases carry a refresh token in the body, the kind of content that must not
        // arrive at the other server.
        if (k.method == Method::post) body = json::Value{{"refreshToken", "R1"}};
        auto got = run(pool, request_json(client(), k.method, "/workspaces", std::nullopt, body,
                                          records::decode_workspaces));
        EXPECT_EQ(outcome(got), k.outcome);
        // Must stop the test when the count is wrong, since back() below needs a request that
        // belongs to this case.
        ASSERT_EQ(other.requests().size(), before + (k.reaches_other ? 1 : 0));
        if (k.reaches_other) {
            const TestRequest seen = other.requests().back();
            // The POST answered with 303 is repeated as a GET, and so must arrive without its body
            // as well as without the token.
            EXPECT_EQ(seen.method, "GET");
            EXPECT_FALSE(seen.header("authorization"));
            EXPECT_EQ(seen.body, "");
        }
    }
}

// The engine resends a request whose reused connection closes before any
// answer. A call that changes something must reach the server once: after a
// read has left a connection open, the server reads the call and closes
// without answering, and the call is offline, sent once.
TEST_F(Loopback, ACallThatChangesSomethingIsSentOnceWhenItsConnectionClosesUnanswered) {
    // Reads are answered normally so that their connection can be kept and reused; any other
    // method is read and then cut off, which is the situation in which a resend could happen.
    server.route("*", [](const TestRequest& r) {
        if (r.method == "GET") return answer(200, "[]");
        TestResponse closed;
        closed.close_unanswered = true;
        return closed;
    });
    // The refresh call needs a stored refresh token, kept under the same URL text the client is
    // made with.
    stores->put(server.url(""), "R1");
    auto c = client();
    json::Value suite{{"name", "Nightly"}};
    // The method and target repeat what the call should send, because requests are counted by what
    // the server saw and not by what the test asked for.
    const struct {
        const char* method;
        std::string target;
        std::function<std::string()> call;
    } cases[] = {
        {"POST", "/api/v1/suites/s/runs",
         [&] { return outcome(run(pool, send_authorized(c, Method::post, "/suites/s/runs"))); }},
        {"PUT", "/api/v1/suites/s",
         [&] { return outcome(run(pool, send_authorized(c, Method::put, "/suites/s", suite, 3))); }},
        {"DELETE", "/api/v1/projects/p",
         [&] { return outcome(run(pool, send_authorized(c, Method::del, "/projects/p"))); }},
        // A second send would spend the refresh token the first one rotated.
        {"POST", "/api/v1/auth/refresh",
         [&] { return outcome(run(pool, refresh_session_token(c, std::optional<std::string>("A1")))); }},
        {"POST", "/api/v1/auth/exchange", [&] { return outcome(run(pool, exchange_code_call(c, "C1"))); }},
    };
    // Counts by method and target, because the reads between the cases land in the same record.
    // The first case, for example, counts only POSTs to its runs path.
    auto sent = [&](const std::string& method, const std::string& target) {
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(),
                             [&](const TestRequest& r) { return r.method == method && r.target == target; });
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.method) + " " + k.target);
        // Needed before each case: the previous one ended with its connection closed, and without
        // a reusable connection the resend would not be put to the test.
        ASSERT_EQ(outcome(run(pool, list_workspaces_call(c))), "ok");  // a connection left open
        const auto before = sent(k.method, k.target);
        EXPECT_EQ(k.call(), "offline | server unreachable: error sending request");
        // Exactly one more: fewer would mean that the call never arrived, more that it was sent
        // again.
        EXPECT_EQ(sent(k.method, k.target), before + 1);
    }
    // A refresh that ends offline must leave the stored token alone, or the user would be signed
    // out by a lost connection.
    EXPECT_EQ(stores->stored(server.url("")), "R1");
    // Reads still share the pooled connection.
    ASSERT_EQ(outcome(run(pool, list_workspaces_call(c))), "ok");
    // Taken after a read, so a connection is already open; the two reads that follow must not add
    // to the count.
    const std::size_t connections = server.connections();
    ASSERT_EQ(outcome(run(pool, list_workspaces_call(c))), "ok");
    ASSERT_EQ(outcome(run(pool, list_workspaces_call(c))), "ok");
    EXPECT_EQ(server.connections(), connections);
}

// Reads the process's virtual size from a line such as "VmSize:  204800 kB". Seven characters are
// skipped for the label, stoull passes over the blanks and stops before the unit, and 204800 *
// 1024 gives 209715200 bytes. Returns 0 if no such line is found.
std::uint64_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Runs in a child whose address space is capped, so that receiving a huge
// answer really fails; exits 0 when the call ended as Decode and the next
// call still works.
[[noreturn]] void receive_more_than_fits() {
    // Ends the child at once without running destructors, as server and pool threads may still be
    // running; std::endl flushes the reason first.
    auto failed = [](const std::string& why) {
        std::cerr << why << std::endl;
        std::_Exit(1);
    };
    TestServer server;
    server.route("/api/v1/workspaces", [](const TestRequest&) {
        TestResponse r;
        // The server lives in the same capped process, so the answer is described as one block of
        // 1 MiB and a repeat count, not built in full: 4096 blocks of 1048576 bytes make
        // 4294967296.
        r.repeated = std::string(1 << 20, ' ');
        r.repeats = 4096;  // 4 GiB of blanks declared
        return r;
    });
    server.route("/api/v1/me", [](const TestRequest&) {
        return answer(200, R"({"id":"0190a000-0000-7000-8000-000000000001","email":"a@x","name":"A",)"
                           R"("avatarUrl":"","isAdmin":false})");
    });
    boost::asio::thread_pool pool{2};
    auto stores = std::make_shared<MemoryTokenStores>();
    auto made = ServerClient::make(server.url(""), stores->token_store_for_server(server.url("")));
    if (!made.ok()) failed("no client");
    auto c = std::move(made).value();
    run(pool, set_access_token(c, std::optional<std::string>("A1")));

    // Measured after the server, pool and client exist, so the 256 MiB on top is what remains for
    // the calls themselves. The cap binds the whole process from here on, which is why this needs
    // a child.
    const rlim_t cap = address_space_bytes() + (256u << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) failed("setrlimit failed");
    const auto answered = run(pool, list_workspaces_call(c));
    const std::string huge = outcome(answered);
    if (huge != "decode | unexpected server response: response body larger than the limit of 64 MiB")
        failed(huge);
    // The shift is done in 64 bits because 4 << 30 does not fit a 32-bit int.
    if (!answered.error().too_large || answered.error().declared_length != std::uint64_t{4} << 30)
        failed("not told as too large, with the size it declared");
    // Made with the cap still in force, so it also shows that the refused answer did not use up
    // the memory left.
    const std::string small = outcome(run(pool, get_json(c, "/me", records::decode_user_info)));
    if (small != "ok") failed(small);
    std::_Exit(0);
}

// The "threadsafe" style starts the test program afresh for the child instead of continuing from a
// bare fork, which matters in a process with threads. The empty pattern accepts any error output;
// only the exit code decides.
TEST(ServerClientMemory, AnAnswerThatDoesNotFitIsUnreadableNotACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(receive_more_than_fits(), ::testing::ExitedWithCode(0), "");
}

// Runs in a child, so that its peak resident set counts its own pages only:
// answers that declare 4 GiB and hold after ten bytes, and a gzip answer that
// inflates to 4 GiB, each past the JSON answers' limit. A success answer past
// it is unreadable, an error answer is mapped by its status with an empty
// error body; none of them is held. Exits 0 when all holds.
[[noreturn]] void receive_answers_past_the_limit() {
    auto failed = [](const std::string& why) {
        std::cerr << why << std::endl;
        std::_Exit(1);
    };
    TestServer server;
    const test_server::ZerosStream zeros = test_server::gzip_zeros();
    // Declares 4 GiB but supplies just the start of an object. The declared length is the sign
    // that the answer is too large, long before that many bytes arrive.
    auto held = [](int status) {
        TestResponse r;
        r.status = status;
        r.headers = {{"content-length", std::to_string(std::uint64_t{4} << 30)}};
        r.body = R"({"code":)";
        return r;
    };
    // Its header says nothing about the inflated size, so here the limit has to be noticed while
    // the content is being unpacked.
    auto bomb = [&] {
        TestResponse r;
        r.headers = {{"Content-Encoding", "gzip"}};
        r.body = zeros.head;
        r.repeated = zeros.block;
        r.repeats = 4095;
        return r;
    };
    // One server plays several by path prefix: each prefix is part of a client's base URL and
    // selects how its calls are answered. The refresh route serves the case that starts without an
    // access token.
    server.route("/held/api/v1/auth/refresh", [&](const TestRequest&) { return held(200); });
    server.route("/held/api/v1/workspaces", [&](const TestRequest&) { return held(200); });
    server.route("/bomb/api/v1/workspaces", [&](const TestRequest&) { return bomb(); });
    server.route("/held-error/api/v1/workspaces", [&](const TestRequest&) { return held(409); });
    boost::asio::thread_pool pool{2};
    auto stores = std::make_shared<MemoryTokenStores>();
    // Stores a refresh token for every client; without a cached access token the list call first
    // uses it to renew, and so meets the refresh answer.
    auto client_at = [&](const std::string& prefix, bool signed_in) {
        const std::string base = server.url(prefix);
        auto made = ServerClient::make(base, stores->token_store_for_server(base));
        if (!made.ok()) failed("no client");
        stores->put(base, "R1");
        if (signed_in) run(pool, set_access_token(*made, std::optional<std::string>("A1")));
        return std::move(made).value();
    };
    const std::string too_large =
        "decode | unexpected server response: response body larger than the limit of 64 MiB";
    // In the first case the oversized answer is the renewal's, and its error becomes the outcome
    // of the list call. The 409 case ends with an empty message and the general "server" kind, as
    // nothing of its body is used.
    const struct {
        std::string prefix;
        bool signed_in;  // false: the list renews the token first
        std::string outcome;
    } cases[] = {
        {"/held", false, too_large},
        {"/held", true, too_large},
        {"/bomb", true, too_large},
        {"/held-error", true, "server | server error 409: "},
    };
    // The clients are made before the baseline is taken, so their own memory doesn't count as
    // growth; they keep the order of the cases, which the index below relies on.
    std::vector<std::shared_ptr<ServerClient>> clients;
    for (const auto& k : cases)
        clients.push_back(client_at(k.prefix, k.signed_in));
    // A peak never falls, so the later difference shows the highest use reached during the calls
    // even if the memory was given back in between.
    const std::uint64_t before = test_server::peak_resident_bytes();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::string got = outcome(run(pool, list_workspaces_call(clients[i])));
        if (got != cases[i].outcome) failed(cases[i].prefix + ": " + got);
    }
    const std::uint64_t grown = test_server::peak_resident_bytes() - before;
    // The bound leaves room for buffers and for content read up to the limit. With the 64 MiB
    // named in the error text it is 192 MiB, far below the 4 GiB of a single answer.
    if (grown >= 3 * records::kJsonAnswerLimitBytes)
        failed("resident grew by " + std::to_string(grown >> 20) + " MiB");
    // Lets the pool finish what it still has to do, since _Exit won't run its destructor.
    pool.join();
    std::_Exit(0);
}

// The style is set again because GoogleTest restores its flags after each test.
TEST(ServerClientMemory, AnswersPastTheLimitAreNeverHeld) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(receive_answers_past_the_limit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::server::testing
