// The executor against a real loopback server.

#include "core/http/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/http/cookie_jar.h"
#include "core/text/unicode.h"
#include "tools/test_server/compression.h"
#include "tools/test_server/reserved_port.h"
#include "tools/test_server/temp_dir.h"
#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;
using Strings = std::vector<std::string>;

run::PreparedRequest request(std::string method, std::string url, run::HeaderList headers = {},
                             run::PreparedBody body = run::NoneBody{}) {
    return {std::move(method), std::move(url), std::move(headers), std::move(body)};
}
run::PreparedRequest get(std::string url, run::HeaderList headers = {}) {
    return request("GET", std::move(url), std::move(headers));
}

HttpExecutor make_executor(ExecutorOptions options = {}) {
    auto built = build_http_clients(std::move(options));
    EXPECT_TRUE(built.ok());
    return std::move(built).value();
}

ExecuteResult send(const HttpExecutor& ex, run::PreparedRequest r, bool verify = true) {
    return ex.execute(std::move(r), verify).get();
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

class Loopback : public ::testing::Test {
  protected:
    Loopback() { test_server::install_standard_routes(server); }
    TestRequest last() {
        auto all = server.requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? TestRequest{} : all.back();
    }
    TestServer server;
    HttpExecutor ex = make_executor();
};

TEST_F(Loopback, RequestLineAndDefaultHeaders) {
    auto r = send(ex, get(server.url("/echo?q=a b")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    TestRequest seen = last();
    EXPECT_EQ(seen.target, "/echo?q=a%20b");
    EXPECT_EQ(seen.header_values("user-agent"), Strings{"Quorvane/" + std::string(kVersion)});
    EXPECT_EQ(seen.header_values("accept"), Strings{"*/*"});
    EXPECT_EQ(seen.header_values("accept-encoding"), Strings{"gzip,deflate,br"});
    EXPECT_FALSE(seen.header("content-type"));
    EXPECT_FALSE(seen.header("expect"));
    EXPECT_FALSE(seen.header("cookie"));

    // Own rows replace the defaults; repeats go out once per row, in order;
    // the method is sent exactly as given.
    r = send(ex, request("get", server.url("/echo"),
                         {{"User-Agent", "mine/1"},
                          {"X-Twice", "1"},
                          {"Accept", "text/plain"},
                          {"x-twice", "2"},
                          {"X-Empty", ""},
                          {"X-Tab", "a\tb"}}));
    ASSERT_TRUE(r.ok()) << r.error().text();
    seen = last();
    EXPECT_EQ(seen.method, "get");
    EXPECT_EQ(seen.header_values("user-agent"), Strings{"mine/1"});
    EXPECT_EQ(seen.header_values("accept"), Strings{"text/plain"});
    EXPECT_EQ(seen.header_values("x-twice"), (Strings{"1", "2"}));
    EXPECT_EQ(seen.header_values("x-empty"), Strings{""});
    EXPECT_EQ(seen.header_values("x-tab"), Strings{"a\tb"});
    for (const auto& [name, value] : seen.headers) {
        if (name != "Host") {
            EXPECT_EQ(name, text::to_lower_ascii(name));
        }
    }
}

TEST_F(Loopback, ContentTypeOfEachBody) {
    const test_server::TempDir dir;
    const std::string file = (dir.path() / "qv-ct-part.txt").string();
    std::ofstream(file) << "part";
    const struct {
        const char* name;
        run::HeaderList rows;
        run::PreparedBody body;
        Strings content_types;
        std::string sent_body;  // empty: not compared
    } cases[] = {
        {"bytes with a type", {}, run::BytesBody{"{}", "application/json"}, {"application/json"}, "{}"},
        {"bytes with a type and a row",
         {{"content-TYPE", "text/x"}},
         run::BytesBody{"{}", "application/json"},
         {"text/x"},
         "{}"},
        {"bytes without a type", {}, run::BytesBody{"raw", std::nullopt}, {}, "raw"},
        {"empty bytes", {}, run::BytesBody{"", std::nullopt}, {}, ""},
        // Past the engine's own threshold for Expect: 100-continue.
        {"large bytes", {}, run::BytesBody{std::string(2 << 20, 'b'), std::nullopt}, {}, std::string(2 << 20, 'b')},
        {"form",
         {},
         run::FormBody{{{"a", "1"}, {"b", "x y&z"}}},
         {"application/x-www-form-urlencoded"},
         "a=1&b=x+y%26z"},
        {"form with a row",
         {{"Content-Type", "text/custom"}},
         run::FormBody{{{"a", "1"}}},
         {"text/custom"},
         "a=1"},
        {"multipart drops the row",
         {{"Content-Type", "text/wrong"}},
         run::MultipartBody{{run::MultipartText{"t", "v"}, run::MultipartFile{"f", file}}},
         {"multipart/form-data"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = send(ex, request("POST", server.url("/echo"), c.rows, c.body));
        ASSERT_TRUE(r.ok()) << r.error().text();
        TestRequest seen = last();
        Strings types = seen.header_values("content-type");
        if (!types.empty() && starts_with(types[0], "multipart/form-data; boundary="))
            types[0] = "multipart/form-data";
        EXPECT_EQ(types, c.content_types);
        EXPECT_EQ(seen.header_values("content-length"), Strings{std::to_string(seen.body.size())});
        if (!c.sent_body.empty()) {
            EXPECT_EQ(seen.body, c.sent_body);
        }
        EXPECT_FALSE(seen.header("expect"));
    }
}

TEST_F(Loopback, MultipartStreamsFilesWithNameAndType) {
    const test_server::TempDir dir;
    const std::string file = (dir.path() / "qv-upload.json").string();
    const std::string content(50000, 'j');
    std::ofstream(file) << content;
    auto r = send(
        ex, request("POST", server.url("/echo"), {},
                    run::MultipartBody{{run::MultipartText{"note", "hi"}, run::MultipartFile{"doc", file}}}));
    ASSERT_TRUE(r.ok()) << r.error().text();
    TestRequest seen = last();
    const std::string type = seen.header("content-type").value_or("");
    ASSERT_TRUE(starts_with(type, "multipart/form-data; boundary="));
    const std::string boundary = type.substr(std::string("multipart/form-data; boundary=").size());
    EXPECT_EQ(seen.body,
              "--" + boundary + "\r\ncontent-disposition: form-data; name=\"note\"\r\n\r\nhi\r\n--" +
                  boundary +
                  "\r\ncontent-disposition: form-data; name=\"doc\"; filename=\"qv-upload.json\"\r\n"
                  "content-type: application/json\r\n\r\n" +
                  content + "\r\n--" + boundary + "--\r\n");
}

// Stands for files that do not answer: of the calls made on each of the
// files named, the first `skip` (the opening is the first, then one call
// per piece read) pass and the next waits until the gate is released.
// Calls on other files pass.
class FileGate {
  public:
    FileGate(std::set<std::string> files, int skip) : state_(std::make_shared<State>()) {
        state_->files = std::move(files);
        state_->skip = skip;
    }
    ~FileGate() {
        release();
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->left == state_->held; });
    }
    std::function<void(const std::string&)> hook() const {
        return [state = state_](const std::string& src) { state->pass(src); };
    }
    // Whether `n` calls are held, within a minute.
    bool wait_held(int n) {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->held >= n; });
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> files;
        int skip = 0;
        std::map<std::string, int> calls;
        int held = 0;
        int left = 0;
        bool released = false;
        void pass(const std::string& src) {
            std::unique_lock lock(mutex);
            if (!files.contains(src) || calls[src]++ != skip || released) return;
            ++held;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            ++left;
            changed.notify_all();
        }
    };
    std::shared_ptr<State> state_;
};

std::string write_file(const test_server::TempDir& dir, const std::string& name, const std::string& content) {
    const auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

run::PreparedRequest upload(const std::string& url, const std::string& src) {
    return request("POST", url, {}, run::MultipartBody{{run::MultipartFile{"f", src}}});
}

// Two uploads whose files do not answer, to the opening or to a read, hold
// up no other exchange: not another upload, nor a name looked up on the
// blocking pool, nor the I/O thread. Released, they go out whole.
TEST_F(Loopback, FilesThatDoNotAnswerHoldUpNoOtherExchange) {
    const test_server::TempDir dir;
    const std::string content(200000, 'q');
    const std::string first = write_file(dir, "held-1", content);
    const std::string second = write_file(dir, "held-2", content);
    const std::string small = write_file(dir, "small", "hello");
    const std::string port = std::to_string(server.port());
    for (int skip : {0, 1, 2}) {
        SCOPED_TRACE(skip == 0 ? "opening" : "reading piece " + std::to_string(skip));
        FileGate gate({first, second}, skip);
        ExecutorOptions options;
        options.testing.before_file_call = gate.hook();
        options.testing.resolver = [](const std::string&) -> Result<std::vector<IpAddress>, std::string> {
            return std::vector{IpAddress::v4(127, 0, 0, 1)};
        };
        const HttpExecutor named = make_executor(options);
        auto held_first = named.execute(upload("http://127.0.0.1:" + port + "/echo", first), true);
        auto held_second = named.execute(upload("http://127.0.0.1:" + port + "/echo", second), true);
        ASSERT_TRUE(gate.wait_held(2));
        const ExecuteResult others[] = {send(named, upload("http://127.0.0.1:" + port + "/echo", small)),
                                        send(named, get("http://server.test:" + port + "/echo"))};
        for (const ExecuteResult& r : others)
            ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(held_first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        gate.release();
        for (auto* held : {&held_first, &held_second}) {
            auto r = held->get();
            ASSERT_TRUE(r.ok()) << r.error().text();
            EXPECT_NE(r->body.find("\r\n\r\n" + content + "\r\n--"), std::string::npos);
        }
    }
}

// The time limit covers opening the files and reading them, and cancelling
// the exchange's group ends it while they do not answer.
TEST_F(Loopback, FilesThatDoNotAnswerEndAtTheTimeLimitOrTheCancel) {
    const test_server::TempDir dir;
    const std::string src = write_file(dir, "stuck", std::string(200000, 's'));
    const struct {
        const char* name;
        int skip;
        bool cancel;
    } cases[] = {
        {"opening", 0, false}, {"reading", 1, false}, {"reading on", 2, false}, {"cancelled", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileGate gate({src}, c.skip);
        ExecutorOptions options;
        options.timeout_ms = c.cancel ? 600000 : 500;
        options.testing.before_file_call = gate.hook();
        const HttpExecutor quick = make_executor(options);
        ExchangeGroup group;
        auto answer = std::make_shared<std::promise<ExecuteResult>>();
        auto result = answer->get_future();
        quick.execute(
            upload(server.url("/echo"), src), true,
            [answer](ExecuteResult r) { answer->set_value(std::move(r)); }, &group);
        ASSERT_TRUE(gate.wait_held(1));
        if (c.cancel) quick.cancel(group);
        ASSERT_EQ(result.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        auto r = result.get();
        ASSERT_FALSE(r.ok());
        if (c.cancel) {
            EXPECT_TRUE(ends_with(r.error().text(), ": " + std::string(kCancelledCauseText)))
                << r.error().text();
        } else {
            EXPECT_EQ(r.error().text(), "request timed out");
        }
    }
}

TEST_F(Loopback, RefusedBeforeAnyConnection) {
    const std::string missing = (std::filesystem::temp_directory_path() / "qv-no-such-file").string();
    const struct {
        const char* name;
        run::PreparedRequest request;
        std::string text;  // exact, or the prefix when it ends in "..."
    } cases[] = {
        {"empty method", request("", server.url("/")), "invalid HTTP method ``"},
        {"method with a blank", request("GE T", server.url("/")), "invalid HTTP method `GE T`"},
        {"no scheme", get("example.com/x"), "invalid URL: example.com/x: relative URL without a base"},
        {"scheme alone", get("http://"), "invalid URL: http://: empty host"},
        {"password never shown", get("http://user:secret@exa mple.com/"),
         "invalid URL: http://exa mple.com/: invalid domain character"},
        {"CR LF in a value", get(server.url("/"), {{"X-A", "1\r\nX-Injected: 2"}}), "request failed: ..."},
        {"LF in a value", get(server.url("/"), {{"X-A", "1\n2"}}), "request failed: ..."},
        {"DEL in a value", get(server.url("/"), {{"X-A", "1\x7f"}}), "request failed: ..."},
        {"NUL in a value", get(server.url("/"), {{"X-A", std::string("1\0", 2)}}), "request failed: ..."},
        {"blank in a name", get(server.url("/"), {{"X A", "1"}}), "request failed: ..."},
        {"empty name", get(server.url("/"), {{"", "1"}}), "request failed: ..."},
        {"CR LF in a content type", request("POST", server.url("/"), {}, run::BytesBody{"x", "a\r\nb: c"}),
         "request failed: ..."},
        {"ftp", get("ftp://127.0.0.1:" + std::to_string(server.port()) + "/"), "request failed: ..."},
        {"local file", get("file:///etc/hostname"), "request failed: ..."},
        {"missing form-data file",
         request("POST", server.url("/"), {}, run::MultipartBody{{run::MultipartFile{"up", missing}}}),
         "could not read `" + missing + "` for form-data field `up`: No such file or directory"},
        {"blank form-data file",
         request("POST", server.url("/"), {}, run::MultipartBody{{run::MultipartFile{"up", " "}}}),
         "could not read ` ` for form-data field `up`: no file chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = send(ex, c.request);
        ASSERT_FALSE(r.ok());
        if (ends_with(c.text, "...")) {
            EXPECT_TRUE(starts_with(r.error().text(), c.text.substr(0, c.text.size() - 3)))
                << r.error().text();
        } else {
            EXPECT_EQ(r.error().text(), c.text);
        }
    }
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(Loopback, ResponseCaptureUsesTheFixedPhrasesAndLossyValues) {
    server.route("/odd", [](const TestRequest&) {
        TestResponse r;
        r.raw_head =
            "HTTP/1.1 299 Custom Phrase\r\nX-A: 1\r\nX-B:  \xff"
            "b \r\nx-a: 3\r\nX-\xffName: v\r\nx-\xfename: w\r\ncontent-length: 2\r\n\r\n";
        r.body = "ok";
        return r;
    });
    auto r = send(ex, get(server.url("/odd")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->status, 299);
    EXPECT_EQ(r->status_text, "");
    EXPECT_EQ(r->headers, (run::HeaderList{{"x-a", "1"},
                                           {"x-a", "3"},
                                           {"x-b",
                                            "\xEF\xBF\xBD"
                                            "b"},
                                           // Names get the replacement too; two that
                                           // differ only in bad bytes then read alike.
                                           {"x-\xEF\xBF\xBDname", "v"},
                                           {"x-\xEF\xBF\xBDname", "w"},
                                           {"content-length", "2"}}));
    EXPECT_EQ(r->body, "ok");
    EXPECT_EQ(r->size_bytes, 2u);

    const struct {
        int status;
        std::string_view text;
    } statuses[] = {
        {203, "Non Authoritative Information"}, {404, "Not Found"}, {500, "Internal Server Error"}};
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.status);
        auto got = send(ex, get(server.url("/status/" + std::to_string(s.status))));
        ASSERT_TRUE(got.ok()) << got.error().text();
        EXPECT_EQ(got->status, s.status);
        EXPECT_EQ(got->status_text, s.text);
    }
}

TEST_F(Loopback, ContentCodingsAreDecoded) {
    for (const char* path : {"/gzip", "/deflate", "/br"}) {
        SCOPED_TRACE(path);
        auto r = send(ex, get(server.url(path)));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->body, "compressed body text");
        EXPECT_EQ(r->size_bytes, 20u);
    }
    auto bad = send(ex, get(server.url("/bad-gzip")));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(starts_with(bad.error().text(), "request failed: ")) << bad.error().text();
}

// A large declared body is received into room made for it ahead, faulted in
// beside the transfer: every byte arrives as sent, whether the body is
// declared or sent in chunks.
TEST_F(Loopback, LargeBodiesArriveWhole) {
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    server.route("/large", [&](const TestRequest&) {
        TestResponse r;
        r.repeated = block;
        r.repeats = 12;
        return r;
    });
    server.route("/large-chunked", [&](const TestRequest&) {
        TestResponse r;
        for (int i = 0; i < 12; ++i)
            r.body += block;
        r.headers = {{"Transfer-Encoding", "chunked"}};
        r.chunk_size = 1 << 20;
        return r;
    });
    for (const char* path : {"/large", "/large-chunked"}) {
        SCOPED_TRACE(path);
        auto r = send(ex, get(server.url(path)));
        ASSERT_TRUE(r.ok()) << r.error().text();
        ASSERT_EQ(r->body.size(), 12u << 20);
        for (std::size_t at = 0; at < r->body.size(); at += block.size())
            ASSERT_EQ(r->body.compare(at, block.size(), block), 0) << "at " << at;
    }
}

TEST_F(Loopback, HeadAnswersWithoutWaitingForABody) {
    ExecutorOptions options;
    // Long enough for a busy machine; an engine waiting for a body waits it out.
    options.timeout_ms = 10000;
    const HttpExecutor quick = make_executor(options);
    // A body left on a HEAD request (an emptied raw body, say) must not make
    // the engine wait for the response body that HEAD never gets.
    const run::PreparedBody bodies[] = {run::NoneBody{}, run::BytesBody{"", std::nullopt},
                                        run::BytesBody{"x", "text/plain"}, run::FormBody{{{"a", "1"}}}};
    for (const run::PreparedBody& body : bodies) {
        SCOPED_TRACE(body.index());
        auto r = send(quick, request("HEAD", server.url("/bytes/25"), {}, body));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "");
        EXPECT_EQ(last().method, "HEAD");
    }
}

TEST_F(Loopback, BodyLimitCutsWithoutAnError) {
    const struct {
        std::uint64_t limit;
        std::size_t kept;
    } cases[] = {{10, 10}, {0, 0}, {25, 25}, {1000, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        ExecutorOptions options;
        options.max_body_bytes = c.limit;
        auto limited = make_executor(options);
        auto r = send(limited, get(server.url("/bytes/25")));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->body, std::string(c.kept, 'x'));
        EXPECT_EQ(r->size_bytes, c.kept);
    }
}

TEST_F(Loopback, OneTotalTimeOutCoversTheBody) {
    ExecutorOptions options;
    options.timeout_ms = 500;
    auto quick = make_executor(options);
    for (const char* path : {"/hang", "/slow-body?ms=200"}) {
        SCOPED_TRACE(path);
        auto r = send(quick, get(server.url(path)));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ExecutorErrorKind::Timeout);
        EXPECT_EQ(r.error().text(), "request timed out");
    }
}

// Ending a group closes its exchanges' connections at once, starts none
// for it later, and leaves every other exchange alone.
TEST_F(Loopback, CancellingAGroupEndsItsExchangesAndNoOther) {
    ExchangeGroup group;
    auto send_in_group = [&] {
        auto answer = std::make_shared<std::promise<ExecuteResult>>();
        auto result = answer->get_future();
        ex.execute(
            get(server.url("/hang")), true, [answer](ExecuteResult r) { answer->set_value(std::move(r)); },
            &group);
        return result;
    };
    std::vector<std::future<ExecuteResult>> grouped;
    for (int i = 0; i < 3; ++i)
        grouped.push_back(send_in_group());
    auto other = ex.execute(get(server.url("/hang")), true);
    ASSERT_TRUE(server.wait_for_requests(4, std::chrono::seconds(20)));

    ex.cancel(group);
    grouped.push_back(send_in_group());
    for (auto& f : grouped) {
        auto r = f.get();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ExecutorErrorKind::Request);
        EXPECT_TRUE(ends_with(r.error().text(), ": " + std::string(kCancelledCauseText))) << r.error().text();
    }
    EXPECT_TRUE(server.wait_for_open_connections(1, std::chrono::seconds(20))) << server.open_connections();
    EXPECT_EQ(server.connections(), 4u);
    EXPECT_EQ(other.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}

TEST_F(Loopback, TimeCoversTheWholeBody) {
    auto r = send(ex, get(server.url("/slow-body?ms=50")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->body, "0123456789");
    EXPECT_GE(r->time_ms, 450u);
}

TEST_F(Loopback, BrokenExchangesAreRequestOrConnectErrors) {
    auto truncated = send(ex, get(server.url("/truncated")));
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.error().kind, ExecutorErrorKind::Request);
    EXPECT_TRUE(starts_with(truncated.error().text(), "request failed: ")) << truncated.error().text();

    const test_server::ReservedPort closed;
    auto refused = send(ex, get("http://127.0.0.1:" + std::to_string(closed.port()) + "/"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ExecutorErrorKind::Connect);
    EXPECT_TRUE(starts_with(refused.error().text(), "could not connect: ")) << refused.error().text();
}

TEST_F(Loopback, UrlCredentialsBecomeBasicAuthAndNeverShow) {
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    auto r = send(ex, get("http://us%20er:p%40ss@" + authority + "/echo"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(last().header_values("authorization"), Strings{"Basic dXMgZXI6cEBzcw=="});  // "us er:p@ss"
    EXPECT_EQ(last().target, "/echo");

    auto own = send(ex, get("http://user:pass@" + authority + "/echo", {{"Authorization", "Bearer t"}}));
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(last().header_values("authorization"), Strings{"Bearer t"});

    // The header goes with the credentials' own origin only, also when the
    // Location names that origin without them.
    auto redirected = send(ex, get("http://user:pass@" + authority +
                                   "/redirect-to?url=" + test_server::percent_decode(server.url("/echo"))));
    ASSERT_TRUE(redirected.ok()) << redirected.error().text();
    EXPECT_EQ(last().path(), "/echo");
    EXPECT_EQ(last().header_values("authorization"), Strings{"Basic dXNlcjpwYXNz"});
    TestServer other;
    test_server::install_standard_routes(other);
    auto cross = send(ex, get("http://user:pass@" + authority +
                              "/redirect-to?url=" + test_server::percent_decode(other.url("/echo"))));
    ASSERT_TRUE(cross.ok()) << cross.error().text();
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].header("authorization"));

    const test_server::ReservedPort closed;
    for (const std::string& url : {"http://user:secret@127.0.0.1:" + std::to_string(closed.port()) + "/",
                                   "http://user:secret@" + authority + "/truncated",
                                   "http://user:secret@" + authority + "/redirect/11"}) {
        SCOPED_TRACE(url);
        auto failed = send(ex, get(url));
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().text().find("secret"), std::string::npos) << failed.error().text();
    }
}

TEST_F(Loopback, TenRedirectsAreFollowedAndTheEleventhFails) {
    auto ten = send(ex, get(server.url("/redirect/10")));
    ASSERT_TRUE(ten.ok()) << ten.error().text();
    EXPECT_EQ(ten->status, 200);
    EXPECT_EQ(ten->body, "done");
    EXPECT_EQ(server.requests().size(), 11u);

    auto eleven = send(ex, get(server.url("/redirect/11")));
    ASSERT_FALSE(eleven.ok());
    EXPECT_EQ(eleven.error().kind, ExecutorErrorKind::Request);
    EXPECT_TRUE(starts_with(eleven.error().text(), "request failed: error following redirect"))
        << eleven.error().text();
    EXPECT_TRUE(ends_with(eleven.error().text(), "too many redirects")) << eleven.error().text();
}

TEST_F(Loopback, RedirectsNotFollowedWhenOff) {
    ExecutorOptions options;
    options.follow_redirects = false;
    auto r = send(make_executor(options), get(server.url("/redirect/3")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->status_text, "Found");
    EXPECT_NE(std::find(r->headers.begin(), r->headers.end(), run::HeaderPair{"location", "/redirect/2"}),
              r->headers.end());
}

TEST_F(Loopback, RedirectMethodAndBodyRules) {
    const struct {
        int status;
        const char* method;
        const char* then_method;
        bool body_kept;
    } cases[] = {
        {301, "POST", "GET", false},  {302, "POST", "GET", false},   {303, "PUT", "GET", false},
        {303, "HEAD", "HEAD", false}, {302, "DELETE", "GET", false}, {307, "POST", "POST", true},
        {308, "PUT", "PUT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
        auto r = send(
            ex, request(c.method, server.url("/redirect-to?url=/echo&status=" + std::to_string(c.status)),
                        {{"X-Keep", "1"}}, run::BytesBody{"payload", "text/plain"}));
        ASSERT_TRUE(r.ok()) << r.error().text();
        TestRequest seen = last();
        EXPECT_EQ(seen.path(), "/echo");
        EXPECT_EQ(seen.method, c.then_method);
        EXPECT_EQ(seen.body, c.body_kept ? "payload" : "");
        EXPECT_EQ(seen.header("content-type").has_value(), c.body_kept);
        EXPECT_EQ(seen.header_values("x-keep"), Strings{"1"});
    }

    // A multipart body is streamed again after a 307.
    const test_server::TempDir dir;
    const std::string file = (dir.path() / "qv-307.txt").string();
    std::ofstream(file) << "again";
    auto r = send(ex, request("POST", server.url("/redirect-to?url=/echo&status=307"), {},
                              run::MultipartBody{{run::MultipartFile{"f", file}}}));
    ASSERT_TRUE(r.ok()) << r.error().text();
    auto all = server.requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 1].body, all[all.size() - 2].body);
    EXPECT_NE(all.back().body.find("again"), std::string::npos);
}

TEST_F(Loopback, RedirectTargetsThatAreNotFollowed) {
    auto unparsable = send(ex, get(server.url("/redirect-to?url=http%3A%2F%2F%5Bbad")));
    ASSERT_TRUE(unparsable.ok()) << unparsable.error().text();
    EXPECT_EQ(unparsable->status, 302);

    for (const char* target : {"ftp%3A%2F%2F127.0.0.1%2F", "file%3A%2F%2F%2Fetc%2Fhostname"}) {
        SCOPED_TRACE(target);
        auto r = send(ex, get(server.url(std::string("/redirect-to?url=") + target)));
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(starts_with(r.error().text(), "request failed: ")) << r.error().text();
    }
}

TEST_F(Loopback, CredentialsStayWithTheirOrigin) {
    TestServer other;
    test_server::install_standard_routes(other);
    const run::HeaderList secrets = {{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"X-Plain", "p"}};

    auto same = send(ex, get(server.url("/redirect-to?url=/echo"), secrets));
    ASSERT_TRUE(same.ok()) << same.error().text();
    EXPECT_EQ(last().header_values("authorization"), Strings{"Bearer t"});
    EXPECT_EQ(last().header_values("cookie"), Strings{"c=1"});

    // Another port is another origin.
    auto cross = send(
        ex, get(server.url("/redirect-to?url=" + test_server::percent_decode(other.url("/echo"))), secrets));
    ASSERT_TRUE(cross.ok()) << cross.error().text();
    auto seen = other.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].header("authorization"));
    EXPECT_FALSE(seen[0].header("cookie"));
    EXPECT_EQ(seen[0].header_values("x-plain"), Strings{"p"});

    // The row the request's own authentication made (an API key header) is
    // a credential whatever its name; a row of that name the user typed is
    // not, and goes on like X-Plain.
    auto keyed = [&](const std::string& url) {
        run::PreparedRequest r = get(url, {{"X-Api-Key", "typed"}, {"X-Api-Key", "k3y"}, {"X-Plain", "p"}});
        r.auth_header = 1;
        return r;
    };
    ASSERT_TRUE(send(ex, keyed(server.url("/redirect-to?url=/echo"))).ok());
    EXPECT_EQ(last().header_values("x-api-key"), (Strings{"typed", "k3y"}));
    ASSERT_TRUE(
        send(ex, keyed(server.url("/redirect-to?url=" + test_server::percent_decode(other.url("/echo")))))
            .ok());
    seen = other.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].header_values("x-api-key"), Strings{"typed"});
    EXPECT_EQ(seen[1].header_values("x-plain"), Strings{"p"});
    // After a 303 drops the body rows before it, the mark still finds its row.
    run::PreparedRequest posted =
        keyed(server.url("/redirect-to?status=303&url=" + test_server::percent_decode(other.url("/echo"))));
    posted.method = "POST";
    posted.headers.insert(posted.headers.begin(), {"Content-Type", "text/plain"});
    posted.auth_header = 2;
    posted.body = run::BytesBody{"b", std::nullopt};
    ASSERT_TRUE(send(ex, std::move(posted)).ok());
    seen = other.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].header_values("x-api-key"), Strings{"typed"});
}

TEST_F(Loopback, OwnCookieRowIsTheOnlyCookieHeader) {
    ASSERT_TRUE(send(ex, get(server.url("/set-cookie?c=sid%3Dabc"))).ok());
    auto own = send(ex, get(server.url("/cookies"), {{"Cookie", "mine=1"}}));
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(last().header_values("cookie"), Strings{"mine=1"});

    auto stored = send(ex, get(server.url("/cookies")));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(last().header_values("cookie"), Strings{"sid=abc"});
}

TEST_F(Loopback, CookiesAreSharedByBothClientsAndKeptFromRedirects) {
    server.route("/login", [](const TestRequest&) {
        TestResponse r;
        r.status = 302;
        r.headers = {{"set-cookie", "session=1; Path=/"}, {"location", "/cookies"}};
        return r;
    });
    auto r = send(ex, get(server.url("/login")), /*verify=*/false);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->body, "session=1\n");

    r = send(ex, get(server.url("/cookies")), /*verify=*/true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->body, "session=1\n");

    // A copy of the executor shares the store too.
    HttpExecutor copy = ex;
    r = send(copy, get(server.url("/cookies")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->body, "session=1\n");
}

// A Domain of a public suffix written with the trailing dot, by a host
// named with one, is refused: the cookie reaches no host at all.
TEST_F(Loopback, ADottedSuffixDomainIsNotHandedToOtherSites) {
    server.route("/set", [](const TestRequest&) {
        TestResponse r;
        r.headers = {{"set-cookie", "sid=abc; Domain=co.uk."}};
        return r;
    });
    ExecutorOptions options;
    options.testing.resolver = [](const std::string&) -> Result<std::vector<IpAddress>, std::string> {
        return std::vector{IpAddress::v4(127, 0, 0, 1)};
    };
    const HttpExecutor named = make_executor(options);
    const auto at = [&](std::string host, const char* path) {
        return "http://" + host + ":" + std::to_string(server.port()) + path;
    };
    ASSERT_TRUE(send(named, get(at("a.co.uk.", "/set"))).ok());
    const struct {
        const char* host;
        const char* sent;
    } cases[] = {{"b.co.uk.", ""}, {"a.co.uk.", ""}, {"a.co.uk", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        auto r = send(named, get(at(c.host, "/cookies")));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->body, c.sent);
    }
}

// A bare CR inside a Set-Cookie line must not go out again in the Cookie
// line of later requests, where a peer that ends lines at a CR would read
// a header of the site's choosing.
TEST_F(Loopback, ACookieWithAControlCharacterNeverReachesTheWire) {
    server.route("/set", [](const TestRequest&) {
        TestResponse r;
        r.raw_head =
            "HTTP/1.1 200 OK\r\n"
            "Set-Cookie: a=x\rInjected: yes\r\n"
            "Set-Cookie: b\x01=1\r\n"
            "Set-Cookie: tab=x\ty\r\n"
            "Set-Cookie: plain=1\r\n"
            "Content-Length: 2\r\n\r\n";
        r.body = "ok";
        return r;
    });
    auto r = send(ex, get(server.url("/set")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The response still shows what the server sent.
    ASSERT_FALSE(r->headers.empty());
    EXPECT_EQ(r->headers[0], (run::HeaderPair{"set-cookie", "a=x\rInjected: yes"}));
    ASSERT_TRUE(send(ex, get(server.url("/echo"))).ok());
    const TestRequest seen = last();
    EXPECT_EQ(seen.header_values("cookie"), Strings{"tab=x\ty; plain=1"});
    EXPECT_FALSE(seen.header("injected"));
    EXPECT_EQ(seen.raw.find("Injected"), std::string::npos) << seen.raw;
    EXPECT_EQ(seen.raw.find('\x01'), std::string::npos) << seen.raw;
}

// Large cookies kept without bound would fill the Cookie header of every
// later request past what the engine sends, and each of those requests
// would fail.
TEST_F(Loopback, CookiesPastTheStoresLimitsNeverStopLaterRequests) {
    // `count` cookies named n{first}... of `bytes` bytes (name and value).
    server.route("/set-many", [](const TestRequest& r) {
        const std::size_t first = std::stoul(r.query("first").value_or("0"));
        const std::size_t count = std::stoul(r.query("count").value_or("0"));
        const std::size_t bytes = std::stoul(r.query("bytes").value_or("0"));
        TestResponse out;
        for (std::size_t i = first; i < first + count; ++i) {
            std::string name = "n" + std::to_string(i);
            out.headers.emplace_back("set-cookie", name + "=" + std::string(bytes - name.size(), 'v'));
        }
        return out;
    });
    auto set = [&](std::size_t first, std::size_t count, std::size_t bytes) {
        const std::string path = "/set-many?first=" + std::to_string(first) +
                                 "&count=" + std::to_string(count) + "&bytes=" + std::to_string(bytes);
        auto r = send(ex, get(server.url(path)));
        ASSERT_TRUE(r.ok()) << r.error().text();
    };
    // Forty cookies of 90 KB each: every one is ignored.
    for (std::size_t i = 0; i < 40; ++i)
        set(i, 1, 90 * 1024);
    auto r = send(ex, get(server.url("/echo")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(last().header_values("cookie").empty());

    // 300 cookies of the largest size kept: the site keeps its newest 180.
    for (std::size_t i = 0; i < 300; i += 60)
        set(i, 60, kMaxCookieBytes);
    r = send(ex, get(server.url("/echo")));
    ASSERT_TRUE(r.ok()) << r.error().text();
    const Strings sent = last().header_values("cookie");
    ASSERT_EQ(sent.size(), 1u);
    // Each "name=value", and "; " between them.
    EXPECT_EQ(sent[0].size(), kMaxCookiesPerSite * (kMaxCookieBytes + 3) - 2);
    EXPECT_EQ(sent[0].substr(0, 5), "n120=");
}

TEST_F(Loopback, ConcurrentCallsFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::future<ExecuteResult>> pending;
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "k" + std::to_string(t * kEach + i);
                pending.push_back(ex.execute(get(server.url("/set-cookie?c=" + name + "%3Dv")), true));
            }
            for (auto& f : pending)
                succeeded += f.get().ok() ? 1 : 0;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(succeeded, kThreads * kEach);
    // Every response stored its cookie, even those that finished together.
    auto r = send(ex, get(server.url("/cookies")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::count(r->body.begin(), r->body.end(), '='), kThreads * kEach);
}

TEST_F(Loopback, LastCopyDroppedInsideItsCallback) {
    const test_server::TempDir dir;
    const std::string file = (dir.path() / "qv-last-copy.txt").string();
    std::ofstream(file) << "x";
    const std::string port = std::to_string(server.port());
    const struct {
        const char* name;
        run::PreparedRequest request;
    } cases[] = {
        {"plain", get(server.url("/echo"))},
        // These pass through the blocking pool, whose thread must not end up
        // holding the engine's last reference.
        {"resolved name", get("http://server.test:" + port + "/echo")},
        {"form-data file",
         request("POST", server.url("/echo"), {}, run::MultipartBody{{run::MultipartFile{"f", file}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutorOptions options;
        options.testing.resolver = [](const std::string&) -> Result<std::vector<IpAddress>, std::string> {
            return std::vector{IpAddress::v4(127, 0, 0, 1)};
        };
        auto owned = std::make_shared<HttpExecutor>(make_executor(options));
        auto finished = std::make_shared<std::promise<bool>>();
        HttpExecutor* raw = owned.get();
        raw->execute(c.request, true, [owned = std::move(owned), finished](ExecuteResult r) mutable {
            owned.reset();  // the engine's last owner goes away on its own I/O thread
            finished->set_value(r.ok());
        });
        auto done = finished->get_future();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_TRUE(done.get());
    }
}

}  // namespace
}  // namespace quorvane::http

namespace quorvane::http {
namespace {

// The address space this process holds now, from /proc.
std::uint64_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Bodies are kept whole, so an answer that does not fit in memory must end
// its own exchange, never the process. Runs in a child whose address space
// is capped, so that the allocations really fail; exits 0 when all holds.
[[noreturn]] void exhaust_memory_and_go_on() {
    auto failed = [](const std::string& why) {
        std::cerr << why << std::endl;
        std::_Exit(1);
    };
    TestServer server;
    const test_server::ZerosStream zeros = test_server::gzip_zeros();
    server.route("/plain", [](const TestRequest&) {
        TestResponse r;
        r.repeated = std::string(1 << 20, 'x');
        r.repeats = 4096;  // 4 GiB declared
        return r;
    });
    server.route("/gzip", [&](const TestRequest&) {
        TestResponse r;
        r.headers = {{"Content-Encoding", "gzip"}};
        r.body = zeros.head;
        r.repeated = zeros.block;
        r.repeats = 4095;  // 4 MiB sent, 4 GiB decoded
        return r;
    });
    server.route("/small", [](const TestRequest&) {
        TestResponse r;
        r.body = "ok";
        return r;
    });
    auto built = build_http_clients(ExecutorOptions{});
    if (!built.ok()) failed(built.error().text());
    const HttpExecutor ex = std::move(built).value();

    const rlim_t cap = address_space_bytes() + (256u << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) failed("setrlimit failed");
    for (const char* path : {"/plain", "/gzip"}) {
        auto r = ex.execute(get(server.url(path)), true).get();
        if (r.ok())
            failed(std::string(path) + ": a body of " + std::to_string(r->body.size()) + " bytes fit");
        const std::string expected = "request failed: error reading response body for url (" +
                                     server.url(path) + "): out of memory while receiving the response";
        if (r.error().text() != expected) failed(std::string(path) + ": " + r.error().text());
    }
    auto small = ex.execute(get(server.url("/small")), true).get();
    if (!small.ok() || small->body != "ok") failed("the executor did not go on");
    std::_Exit(0);
}

TEST(ExecutorMemory, ABodyThatDoesNotFitEndsItsExchangeAndNotTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exhaust_memory_and_go_on(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::http
