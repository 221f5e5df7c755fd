// The private-address guard at its three places: the request's literal
// host, every name resolved, every redirect target. Only loopback is ever
// contacted: other addresses are refused before a socket is opened.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/http/executor.h"
#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;

// Runs requests through an HttpExecutor against a local test server and checks whether each ends
// in the guard's refusal, an ordinary connection error or a response. The Guard fixture swaps in a
// fake resolver and a connect hook, whose calls are recorded in shared Lookups and SocketLog
// objects. Tests build an executor, send requests with get(), then compare the error with this
// exact text and read the records to see how far the request got.
constexpr std::string_view kBlocked = "Quorvane's server does not call private or local network addresses.";

// Records every address a socket was about to be opened to; refuses all but
// loopback 127.0.0.1 so that nothing else is ever contacted.
struct SocketLog {
    std::mutex mutex;
    std::vector<std::string> addresses;
    // Records before deciding, so a refused address appears in the log too. An empty log therefore
    // means that no connection was even attempted.
    bool allow(const IpAddress& a) {
        std::lock_guard lock(mutex);
        addresses.push_back(a.text());
        return a.text() == "127.0.0.1";
    }
    // Returns a copy made under the lock, so a caller can loop over it while allow() is still
    // appending.
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return addresses;
    }
};

// Counts calls to the fake resolver, whether or not the name was found.
struct Lookups {
    std::atomic<int> count{0};
};

class Guard : public ::testing::Test {
  protected:
    Guard() { test_server::install_standard_routes(server); }

    HttpExecutor guarded(bool exempt_loopback_server = false) {
        ExecutorOptions options;
        options.block_private_addresses = true;
        // Captures a copy of the shared pointer instead of the fixture, so the hook keeps the log
        // alive for as long as the executor holds it.
        options.testing.on_connect = [log = log](const IpAddress& a) { return log->allow(a); };
        options.testing.resolver =
            [lookups = lookups](const std::string& host) -> Result<std::vector<IpAddress>, std::string> {
            ++lookups->count;
            // Dereferences the parse result unchecked, so pass it only valid address literals.
            auto ip = [](const char* t) { return *IpAddress::parse(t); };
            if (host == "public.test") return std::vector{ip("198.51.100.7")};
            if (host == "mixed.test") return std::vector{ip("198.51.100.7"), ip("192.168.1.20")};
            if (host == "inside.test") return std::vector{ip("10.0.0.1")};
            if (host == "server.test") return std::vector{ip("127.0.0.1")};
            // Any name not listed above, such as unknown.test, fails here as a resolver error.
            return fail(std::string("Name or service not known"));
        };
        if (exempt_loopback_server) {
            options.testing.guard_exempt = [](const IpAddress& a) { return a.text() == "127.0.0.1"; };
        }
        return build_http_clients(options).value();
    }
    std::string at(const std::string& host, std::string_view path = "/echo") {
        return "http://" + host + ":" + std::to_string(server.port()) + std::string(path);
    }
    // Blocks until the result is there, so the logs can be checked right after it returns.
    static ExecuteResult get(const HttpExecutor& ex, const std::string& url) {
        return ex.execute({"GET", url, {}, run::NoneBody{}}, true).get();
    }

    TestServer server;
    std::shared_ptr<SocketLog> log = std::make_shared<SocketLog>();
    std::shared_ptr<Lookups> lookups = std::make_shared<Lookups>();
};

TEST_F(Guard, PrivateLiteralsRefusedBeforeAnySocketLookupOrFile) {
    HttpExecutor ex = guarded();
    // Names a file this test never creates. If the file were opened before the address check, the
    // last case would report a file error instead of BlockedAddress.
    const std::string missing = (std::filesystem::temp_directory_path() / "qv-guard-missing").string();
    const std::string port = std::to_string(server.port());
    const struct {
        const char* name;
        run::PreparedRequest request;
    } cases[] = {
        {"loopback", {"GET", "http://127.0.0.1:" + port + "/", {}, run::NoneBody{}}},
        {"ten", {"GET", "http://10.1.2.3/", {}, run::NoneBody{}}},
        {"hex form", {"GET", "http://0x7f.1:" + port + "/", {}, run::NoneBody{}}},
        {"ipv6 loopback", {"GET", "http://[::1]:" + port + "/", {}, run::NoneBody{}}},
        {"ipv4-mapped", {"GET", "http://[::ffff:192.168.0.1]/", {}, run::NoneBody{}}},
        {"before the form-data file",
         {"POST", "http://192.168.0.1/", {}, run::MultipartBody{{run::MultipartFile{"f", missing}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ex.execute(c.request, true).get();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ExecutorErrorKind::BlockedAddress);
        EXPECT_EQ(r.error().text(), kBlocked);
    }
    EXPECT_TRUE(log->seen().empty());
    EXPECT_EQ(lookups->count, 0);
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(Guard, PublicAddressesPassTheGuard) {
    HttpExecutor ex = guarded();
    // The log refuses the socket, so nothing leaves the machine: the error is
    // then an ordinary connection failure, not the guard's.
    auto literal = get(ex, "http://198.51.100.7:9/");
    ASSERT_FALSE(literal.ok());
    EXPECT_EQ(literal.error().kind, ExecutorErrorKind::Connect);

    // A name is resolved once and the connection pinned to that answer.
    auto named = get(ex, "http://public.test:9/");
    ASSERT_FALSE(named.ok());
    EXPECT_EQ(named.error().kind, ExecutorErrorKind::Connect);
    // The literal needed no lookup, so the single count belongs to public.test.
    EXPECT_EQ(lookups->count, 1);
    // One entry per request: the literal first, then the address public.test resolved to.
    EXPECT_EQ(log->seen(), (std::vector<std::string>{"198.51.100.7", "198.51.100.7"}));
}

TEST_F(Guard, NamesWithAnyPrivateAddressAreRefusedWhole) {
    HttpExecutor ex = guarded();
    // mixed.test lists its public address first, so checking just the first answer would let it
    // through. server.test points at the running server, so a leak would show up in connections().
    for (const char* host : {"mixed.test", "inside.test", "server.test"}) {
        SCOPED_TRACE(host);
        auto r = get(ex, at(host));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), kBlocked);
    }
    auto unknown = get(ex, at("unknown.test"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().kind, ExecutorErrorKind::Connect);
    // 19 is the length of the prefix including its trailing space; the rest of the message is left
    // unchecked.
    EXPECT_EQ(unknown.error().text().substr(0, 19), "could not connect: ");
    EXPECT_TRUE(log->seen().empty());
    EXPECT_EQ(server.connections(), 0u);
}

// Leaves the resolver hook unset, so localhost gets a real lookup and the guard has to judge real
// answers.
TEST_F(Guard, LocalhostThroughTheSystemResolver) {
    ExecutorOptions options;
    options.block_private_addresses = true;
    options.testing.on_connect = [log = log](const IpAddress& a) { return log->allow(a); };
    auto r = get(build_http_clients(options).value(), at("localhost"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ExecutorErrorKind::BlockedAddress);
    EXPECT_TRUE(log->seen().empty());
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(Guard, RedirectTargetsAreChecked) {
    const std::string port = std::to_string(server.port());
    // Counts down through relative redirects to itself, then leaves for 127.0.0.2. With n=10 the
    // requests n=10 to n=0 give ten redirects back here, and the eleventh goes to the private
    // address.
    server.route("/to-private", [port](const TestRequest& r) {
        const int left = std::stoi(r.query("n").value_or("0"));
        TestResponse out;
        out.status = 302;
        out.headers = {{"location", left > 0 ? "/to-private?n=" + std::to_string(left - 1)
                                             : "http://127.0.0.2:" + port + "/echo"}};
        return out;
    });
    // Without the exemption the first hop would be refused and no redirect would ever be followed.
    HttpExecutor ex = guarded(/*exempt_loopback_server=*/true);

    // The exempt server is reachable by literal and by a pinned name.
    auto direct = get(ex, at("127.0.0.1"));
    ASSERT_TRUE(direct.ok()) << direct.error().text();
    auto named = get(ex, at("server.test"));
    ASSERT_TRUE(named.ok()) << named.error().text();
    // Pinning changes only where the socket goes; the Host header keeps the name from the URL.
    EXPECT_EQ(server.requests().back().header("host"), "server.test:" + port);

    // The targets are percent-encoded so that each arrives as a single query value.
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"to a private literal",
         at("127.0.0.1", "/redirect-to?url=http%3A%2F%2F127.0.0.2%3A" + port + "%2Fecho")},
        {"to a name with a private address", at("127.0.0.1", "/redirect-to?url=http%3A%2F%2Finside.test%2F")},
        // Refused as private, not as an 11th redirect.
        {"eleventh to a private literal", at("127.0.0.1", "/to-private?n=10")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = get(ex, c.url);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), kBlocked);
    }
    for (const std::string& a : log->seen())
        EXPECT_EQ(a, "127.0.0.1");
}

TEST_F(Guard, NoProxyWhileGuarded) {
    TestServer proxy;
    proxy.route("*", [](const TestRequest&) {
        TestResponse r;
        r.body = "from proxy";
        return r;
    });
    ::setenv("http_proxy", proxy.url("").c_str(), 1);
    // Both requests must run while http_proxy is set. The assertions wait until it is unset,
    // because a failed ASSERT returns at once and would leave the variable set for later tests.
    auto guarded_answer = get(guarded(/*exempt_loopback_server=*/true), at("server.test"));
    auto open_answer = get(build_http_clients({}).value(), at("server.test"));
    ::unsetenv("http_proxy");
    ASSERT_TRUE(guarded_answer.ok()) << guarded_answer.error().text();
    EXPECT_NE(guarded_answer->body, "from proxy");
    // Without the guard the usual proxy settings apply.
    ASSERT_TRUE(open_answer.ok()) << open_answer.error().text();
    // This executor has no fake resolver, so the answer shows that server.test was handed to the
    // proxy by name.
    EXPECT_EQ(open_answer->body, "from proxy");
}

TEST_F(Guard, OffSendsPrivateAddressesNormally) {
    ExecutorOptions options;
    // The hook still limits sockets to 127.0.0.1. If localhost also yields ::1, that address is
    // refused and the request has to succeed over IPv4.
    options.testing.on_connect = [log = log](const IpAddress& a) { return log->allow(a); };
    HttpExecutor ex = build_http_clients(options).value();
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        auto r = get(ex, at(host));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->status, 200);
    }
}

}  // namespace
}  // namespace quorvane::http
