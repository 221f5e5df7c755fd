// Certificate verification and HTTP/2, against loopback TLS servers with
// certificates made for the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/http/executor.h"
#include "tools/test_server/certificates.h"
#include "tools/test_server/temp_dir.h"
#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

using test_server::ServerOptions;
using test_server::TestCertificates;
using test_server::TestServer;

// The adjacent literals join into one text. The first test expects it as the exact end of the
// error text, so rewording the advice in the executor means changing it here too.
constexpr std::string_view kAdvice =
    ". The server's TLS certificate is not trusted; to skip the check, choose \"Don't verify\" in the "
    "request's "
    "Settings, or turn off \"Verify TLS certificates\" in the environment";

// substr clamps the length, so a text shorter than the prefix compares unequal: "ab" against "abc"
// stays "ab".
bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
// The size test has to come first: the sizes are unsigned, so the subtraction would wrap for a
// shorter text and substr would throw std::out_of_range.
bool ends_with(std::string_view s, std::string_view x) {
    return s.size() >= x.size() && s.substr(s.size() - x.size()) == x;
}

// Fixture whose certificates are shared by the whole suite, while each test starts servers and
// builds executors of its own. serve() and executor() work only between suite setup and teardown,
// when certs_ is set.
class Tls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { certs_ = new TestCertificates(); }
    static void TearDownTestSuite() {
        delete certs_;
        certs_ = nullptr;
    }
    // The caller owns the returned server; the tests put it straight into a unique_ptr. The http2
    // flag decides whether the server offers HTTP/2.
    static TestServer* serve(const test_server::TlsFiles& files, bool http2) {
        auto* server = new TestServer(ServerOptions{files, http2});
        test_server::install_standard_routes(*server);
        return server;
    }
    // Without trust_test_ca no CA file is set, so nothing vouches for the test certificates.
    // verify_tls is fixed for the executor as built, apart from the choice made per request in
    // get().
    static HttpExecutor executor(bool trust_test_ca, bool verify_tls = true) {
        ExecutorOptions options;
        options.verify_tls = verify_tls;
        if (trust_test_ca) options.testing.ca_file = certs_->ca_file();
        return build_http_clients(options).value();
    }
    // verify is the choice for this one request. It cannot tighten an executor built with
    // verify_tls off, as the end of the first test shows.
    static ExecuteResult get(const HttpExecutor& ex, const std::string& url, bool verify) {
        return ex.execute({"GET", url, {}, run::NoneBody{}}, verify).get();
    }
    static TestCertificates* certs_;
};
TestCertificates* Tls::certs_ = nullptr;

// One self-signed server is asked four times, varying the per-request flag and then the executor's
// own setting.
TEST_F(Tls, SelfSignedIsACertificateErrorOnlyWhenVerifying) {
    std::unique_ptr<TestServer> server(serve(certs_->self_signed(), false));
    HttpExecutor ex = executor(false);

    auto refused = get(ex, server->url("/echo"), true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ExecutorErrorKind::Certificate);
    const std::string text = refused.error().text();
    // The text is checked in three pieces, because the url and the verifier's exact reason stand
    // between them and are left open.
    EXPECT_TRUE(starts_with(text, "could not connect: error sending request for url (")) << text;
    EXPECT_NE(text.find(": invalid peer certificate: "), std::string::npos) << text;
    EXPECT_TRUE(ends_with(text, kAdvice)) << text;

    // Server and executor are the same as before and only the flag differs, so the refusal above
    // came from verification and not from the connection.
    auto accepted = get(ex, server->url("/echo"), false);
    ASSERT_TRUE(accepted.ok()) << accepted.error().text();
    EXPECT_EQ(accepted->status, 200);

    // The connection the insecure client left open is not reused by the
    // verifying one.
    auto again = get(ex, server->url("/echo"), true);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().kind, ExecutorErrorKind::Certificate);

    // Built with verification off, the verifying client accepts it too.
    auto lenient = get(executor(false, /*verify_tls=*/false), server->url("/echo"), true);
    EXPECT_TRUE(lenient.ok());
}

TEST_F(Tls, TrustedCertificateNegotiatesHttp2ThroughAlpn) {
    std::unique_ptr<TestServer> server(serve(certs_->trusted(), true));
    HttpExecutor ex = executor(true);
    auto r = get(ex, server->url("/echo"), true);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->status_text, "OK");
    // The protocol comes from the server's own record of its latest request, so it shows what was
    // really negotiated.
    EXPECT_EQ(server->requests().back().protocol, "HTTP/2");

    auto post =
        ex.execute({"POST", server->url("/echo"), {{"X-Row", "1"}}, run::BytesBody{"h2 body", "text/plain"}},
                   true)
            .get();
    ASSERT_TRUE(post.ok()) << post.error().text();
    const auto seen = server->requests().back();
    EXPECT_EQ(seen.body, "h2 body");
    // HTTP/2 carries field names in lower case, hence the lookup of X-Row as x-row.
    EXPECT_EQ(seen.header("x-row"), "1");
    EXPECT_EQ(seen.header("content-type"), "text/plain");
    auto gz = get(ex, server->url("/gzip"), true);
    ASSERT_TRUE(gz.ok());
    EXPECT_EQ(gz->body, "compressed body text");

    // A form-data file goes out a piece at a time, the stream waiting while
    // its file thread reads the next.
    const std::string content(300000, 'u');
    const test_server::TempDir dir;
    const auto src = dir.path() / "upload";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the upload opens it.
    std::ofstream(src, std::ios::binary) << content;
    // The 300000 bytes exceed HTTP/2's default initial flow-control window of 65535 bytes.
    auto upload =
        ex.execute(
              {"POST", server->url("/echo"), {}, run::MultipartBody{{run::MultipartFile{"f", src.string()}}}},
              true)
            .get();
    ASSERT_TRUE(upload.ok()) << upload.error().text();
    EXPECT_EQ(server->requests().back().protocol, "HTTP/2");
    // The blank line ends the part's headers and the line break with two dashes begins the closing
    // boundary. Matching both around the content shows that no byte was lost, added or reordered.
    EXPECT_NE(server->requests().back().body.find("\r\n\r\n" + content + "\r\n--"), std::string::npos);
}

// The certificate is the one from the HTTP/2 test, so the server's offer alone changes the
// protocol, and the request still succeeds.
TEST_F(Tls, Http11WhenTheServerOffersNoHttp2) {
    std::unique_ptr<TestServer> server(serve(certs_->trusted(), false));
    auto r = get(executor(true), server->url("/echo"), true);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(server->requests().back().protocol, "HTTP/1.1");
}

// The vendor server's client follows a move from http to https of the same
// host for a request that has nothing to repeat, and no other cross-origin
// 307: a body would otherwise go to the other origin again.
TEST_F(Tls, TheServerClientFollowsAnHttpsUpgradeOnlyWithoutABody) {
    std::unique_ptr<TestServer> secure(serve(certs_->trusted(), false));
    TestServer plain;
    test_server::install_standard_routes(plain);
    ExecutorOptions options;
    options.testing.ca_file = certs_->ca_file();
    options.repeat_requests_across_origins = false;
    HttpExecutor ex = build_http_clients(options).value();
    // Status 307 keeps the method and body, so following it with the POST below would mean sending
    // the body a second time.
    const std::string upgrade =
        plain.url("/redirect-to?status=307&url=" + test_server::percent_decode(secure->url("/echo")));

    auto got = ex.execute({"GET", upgrade, {}, run::NoneBody{}}, true).get();
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(got->status, 200);
    // Exactly one request here proves that the GET reached the https server, and it sets the count
    // the POST must leave unchanged.
    ASSERT_EQ(secure->requests().size(), 1u);

    auto posted = ex.execute({"POST", upgrade, {}, run::BytesBody{"{}", "application/json"}}, true).get();
    ASSERT_FALSE(posted.ok());
    EXPECT_TRUE(starts_with(posted.error().text(), "request failed: error following redirect"))
        << posted.error().text();
    // Still one: the POST was stopped before its body reached the second origin, not refused after
    // arriving.
    EXPECT_EQ(secure->requests().size(), 1u);
}

}  // namespace
}  // namespace quorvane::http
