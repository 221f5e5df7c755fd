// Generated snippets run by the real curl and php against the loopback test
// server, next to the executor sending the same request: the server must see
// the same request from all three.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/http/executor.h"
#include "core/model/item_tree.h"
#include "core/runner/pipeline.h"
#include "core/runner/prepare_request.h"
#include "core/snippets/snippet_preparation.h"
#include "core/text/form_urlencoded.h"
#include "core/variables/build_scopes.h"
#include "request_rows.h"
#include "tools/test_server/certificates.h"
#include "tools/test_server/test_server.h"

namespace quorvane::snippets {
namespace {

using testing::file_row;
using testing::kRequest;
using testing::row;

namespace fs = std::filesystem;
using test_server::TestRequest;

// The tests look at what the server received, so the reply only needs a fixed body.
test_server::TestResponse ok_response() {
    test_server::TestResponse response;
    response.body = "ok";
    return response;
}

// Owns a directory for the object's lifetime: the constructor creates it, and the destructor
// deletes it with whatever was put inside. Paths returned by write are valid only until then.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        // The random suffix makes it unlikely that two runs share a directory and delete each
        // other's files.
        path_ = fs::temp_directory_path() / ("quorvane-snippets-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // With an error_code, remove_all reports a file system error through ec instead of
        // throwing, and a throw leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the semicolon, before a caller
        // hands the path to another process. Binary mode keeps line breaks as given. A
        // subdirectory in `name` must already exist, since ofstream creates none.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }

  private:
    fs::path path_;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a command line in `dir` with `dir/bin` first on the PATH; the exit status.
int run_in(const fs::path& dir, const std::string& command) {
    // The new PATH applies to this one command, and the inner shell expands "$PATH" to the old
    // value after `dir/bin`. Each run overwrites out.txt and err.txt, so they have to be read
    // before the next one.
    const std::string line = "cd '" + dir.string() + "' && PATH='" + (dir / "bin").string() + "':\"$PATH\" " +
                             command + " >'" + (dir / "out.txt").string() + "' 2>'" +
                             (dir / "err.txt").string() + "'";
    // On POSIX, system returns a wait status: exit code 1 arrives as 256. Compare it only with 0.
    return std::system(line.c_str());
}

struct Part {
    std::string name;
    bool is_file = false;
    std::string data;
    // Lets EXPECT_EQ compare whole vectors of parts, so the order of the parts counts too.
    friend bool operator==(const Part&, const Part&) = default;
};

// The marker includes the "; " in front, so a search for name does not match inside filename. For
// `form-data; name="doc"; filename="hello.txt"` it returns doc for name and hello.txt for
// filename; a parameter that is absent gives nullopt.
std::optional<std::string> quoted_parameter(std::string_view head, std::string_view name) {
    const std::string marker = "; " + std::string(name) + "=\"";
    const std::size_t at = head.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + marker.size();
    return std::string(head.substr(start, head.find('"', start) - start));
}

// Names, kinds and contents of the parts; boundaries, part headers and file
// names are the sender's own choice.
std::vector<Part> multipart_parts(const TestRequest& r) {
    const std::string type = r.header("content-type").value_or("");
    const std::size_t at = type.find("boundary=");
    if (at == std::string::npos) return {};
    // The 9 is the length of "boundary=". Everything after it is taken as the boundary, so it has
    // to be the last parameter of the header and unquoted. In the body each boundary is preceded
    // by two dashes.
    const std::string delimiter = "--" + type.substr(at + 9);
    std::vector<Part> parts;
    std::size_t pos = r.body.find(delimiter);
    while (pos != std::string::npos) {
        const std::size_t start = pos + delimiter.size() + 2;  // past the line break
        // A part ends where the next delimiter begins. The closing delimiter also matches, but
        // none follows it, so the loop stops there without adding a part.
        const std::size_t next = r.body.find(delimiter, start);
        if (next == std::string::npos) break;
        // The line break before a delimiter belongs to the delimiter, hence the 2. With delimiter
        // "--B" and body "--B\r\nH\r\n\r\nhi\r\n--B--", start is 5 and next is 14, so the segment
        // is the 7 characters "H\r\n\r\nhi", giving head "H" and data "hi".
        const std::string segment = r.body.substr(start, next - start - 2);
        const std::size_t split = segment.find("\r\n\r\n");
        const std::string head = segment.substr(0, split);
        // A file name, even an empty one, is what marks a part as a file. A part without a name
        // shows up as "?" in a failure message.
        parts.push_back({quoted_parameter(head, "name").value_or("?"),
                         quoted_parameter(head, "filename").has_value(), segment.substr(split + 4)});
        pos = next;
    }
    return parts;
}

// Parameters are cut off because a multipart boundary differs from sender to sender, and case is
// folded because media types ignore it. A request without the header gives an empty string.
std::string media_type(const TestRequest& r) {
    std::string type = r.header("content-type").value_or("");
    type = type.substr(0, type.find(';'));
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// What must agree between the executor and a snippet.
void expect_same_request(const TestRequest& sent, const TestRequest& got, const std::string& what) {
    EXPECT_EQ(got.method, sent.method) << what;
    EXPECT_EQ(got.target, sent.target) << what;
    // Only these headers are compared, because each client adds some of its own, such as curl's
    // User-Agent.
    for (const char* name : {"x-trace", "authorization", "x-key"})
        EXPECT_EQ(got.header_values(name), sent.header_values(name)) << what << ": " << name;
    EXPECT_EQ(media_type(got), media_type(sent)) << what;
    // The executor's media type picks how bodies are compared. Multipart bodies differ in their
    // boundaries, so their parts are compared; the raw bytes count only in the last branch.
    if (media_type(sent) == "multipart/form-data") {
        EXPECT_EQ(multipart_parts(got), multipart_parts(sent)) << what;
    } else if (media_type(sent) == "application/x-www-form-urlencoded") {
        // Two encodings of the same form can differ in bytes, a space being "+" or "%20", so the
        // parsed fields are compared.
        EXPECT_EQ(text::form_parse(got.body), text::form_parse(sent.body)) << what;
    } else {
        EXPECT_EQ(got.body, sent.body) << what;
    }
}

// Sends one request through the executor and through generated curl and php scripts, and reads
// from the server what arrived. GoogleTest builds a new fixture for each test, so the server, its
// request list and the directory are not shared between tests.
class RunSnippets : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.route("*", [](const TestRequest&) { return ok_response(); });
        auto built = http::build_http_clients({});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // executor that was not built.
        ASSERT_TRUE(built.ok());
        executor_ = std::move(*built);
        // Has to exist before a test writes a command into it.
        fs::create_directories(dir_.path() / "bin");
        text_file_ = dir_.write("hello.txt", "hello, file\n").string();
        std::string bytes;
        // All 256 byte values, written twice as 512 bytes, include NUL, CR and LF, so an upload
        // that treats the file as text is noticed.
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<char>(i));
        binary_file_ = dir_.write("blob.bin", bytes + bytes).string();
    }

    // The last request the server received, after `before` others.
    std::optional<TestRequest> received_after(std::size_t before) const {
        if (!server_.wait_for_requests(before + 1, std::chrono::seconds(60))) return std::nullopt;
        return server_.requests().back();
    }

    // Follows the runner's own steps: find the request with its folders, settle the auth, fill in
    // the variables, then execute. What the server received becomes the reference for the
    // snippets.
    std::optional<TestRequest> send_with_executor(const variables::RunContext& context,
                                                  test_server::TestServer& server) const {
        // Counted before sending, so that waiting for one more cannot be satisfied by an earlier
        // request. Reading the last entry afterwards relies on nothing else sending to this server
        // meanwhile.
        const std::size_t before = server.requests().size();
        const auto found = model::find_request_with_folders(context.project, kRequest);
        const model::Auth auth =
            runner::inherited_setting(context.project, found->folders, *found->request).auth;
        auto prepared =
            runner::prepare_request(*found->request, auth, variables::build_variable_scopes(context));
        // GoogleTest's ASSERT macros need a function returning void, so the check is an EXPECT
        // followed by a return of its own.
        EXPECT_TRUE(prepared.ok());
        if (!prepared.ok()) return std::nullopt;
        auto result =
            executor_
                .execute(std::move(*prepared),
                         runner::verify_certificates(found->request->tls_verification, context.environment))
                .get();
        EXPECT_TRUE(result.ok());
        if (!server.wait_for_requests(before + 1, std::chrono::seconds(60))) return std::nullopt;
        return server.requests().back();
    }

    // The executor's error for a request it refuses to send.
    std::string executor_refusal(const variables::RunContext& context) const {
        const auto found = model::find_request_with_folders(context.project, kRequest);
        const model::Auth auth =
            runner::inherited_setting(context.project, found->folders, *found->request).auth;
        auto prepared =
            runner::prepare_request(*found->request, auth, variables::build_variable_scopes(context));
        // A request can be refused while it is prepared or later when it is executed; either way
        // its error text is returned.
        if (!prepared.ok()) return prepared.error().text();
        auto result = executor_.execute(std::move(*prepared), true).get();
        EXPECT_FALSE(result.ok());
        // If the request was sent after all, the expectation above has failed and the text is
        // empty.
        return result.ok() ? std::string() : result.error().text();
    }

    // Runs the snippet; the request the server got from it, if any.
    std::optional<TestRequest> run_snippet(const variables::RunContext& context, SnippetLanguage language,
                                           test_server::TestServer& server) const {
        const std::size_t before = server.requests().size();
        // Calling value() requires that a snippet can be generated, so requests that are expected
        // to be refused must not come through here.
        const std::string text = generate_snippet(context, kRequest, language).value();
        if (language == SnippetLanguage::curl) {
            dir_.write("snippet.sh", text);
            EXPECT_EQ(run_in(dir_.path(), "bash snippet.sh"), 0)
                << text << read_file(dir_.path() / "err.txt");
        } else {
            dir_.write("snippet.php", text);
            // php -l only parses the script and sends nothing, so the request count stays as it
            // was. Its output is shown on failure from out.txt, while the real runs show err.txt.
            EXPECT_EQ(run_in(dir_.path(), "php -l snippet.php"), 0)
                << text << read_file(dir_.path() / "out.txt");
            EXPECT_EQ(run_in(dir_.path(), "php snippet.php"), 0)
                << text << read_file(dir_.path() / "err.txt");
        }
        if (!server.wait_for_requests(before + 1, std::chrono::seconds(60))) return std::nullopt;
        return server.requests().back();
    }

    // The executor goes first to provide the reference. A failed ASSERT leaves only this function,
    // so a caller's loop carries on with its next combination.
    void expect_snippets_send_the_same(const variables::RunContext& context, test_server::TestServer& server,
                                       const std::string& what) {
        const auto sent = send_with_executor(context, server);
        ASSERT_TRUE(sent) << what;
        for (SnippetLanguage language : {SnippetLanguage::curl, SnippetLanguage::php}) {
            const std::string label = what + (language == SnippetLanguage::curl ? " (curl)" : " (php)");
            const auto got = run_snippet(context, language, server);
            ASSERT_TRUE(got) << label;
            expect_same_request(*sent, *got, label);
        }
    }

    test_server::TestServer server_;
    http::HttpExecutor executor_;
    TempDir dir_;
    std::string text_file_;
    std::string binary_file_;
};

// The id is overwritten with kRequest because the lookups go by it; the name is replaced too. The
// request is the project's only item and lies in no folder.
variables::RunContext context_with(model::RequestItem request) {
    variables::RunContext context;
    context.project.name = "p";
    // "{{id}}" becomes 42. The space and apostrophe in `who` would break a shell word or a
    // single-quoted string that was not escaped.
    context.project.variables = {{std::nullopt, "id", "42", true, false},
                                 {std::nullopt, "who", "ann o'neil", true, false}};
    request.id = kRequest;
    request.name = "r";
    context.project.items = {model::Item{std::move(request)}};
    return context;
}

// Five kinds of auth times five bodies make 25 combinations, each sent three times: by the
// executor, by curl and by php.
TEST_F(RunSnippets, EveryBodyModeAndAuthKindReachesTheServerAsTheExecutorSendsIt) {
    using model::Auth;
    // The values carry characters that need care in a shell, a PHP string or a query: spaces, an
    // apostrophe, "&". Basic credentials split at the first colon, so the one in the password must
    // stay part of it.
    const struct {
        const char* name;
        Auth auth;
    } auths[] = {
        {"no auth", {Auth::NoAuth{}}},
        {"bearer", {Auth::Bearer{"tok-{{id}}"}}},
        {"basic", {Auth::Basic{"{{who}}", "p@ss:w'rd"}}},
        {"API key header", {Auth::ApiKey{"X-Key", "k {{id}}", model::ApiKeyLocation::header}}},
        {"API key query", {Auth::ApiKey{"key", "a b&c", model::ApiKeyLocation::query}}},
    };
    // The raw body holds text a shell would expand inside double quotes: "$HOME", backslashes and
    // backticks. In the url-encoded body the key "a&b=c+d%41" has to be escaped, or it would be
    // read as two fields with "%41" turned into "A"; the disabled row must be left out.
    const struct {
        const char* name;
        const char* method;
        model::Body body;
    } bodies[] = {
        {"none", "GET", {}},
        {"raw",
         "PUT",
         {model::Body::Raw{"{\"who\": \"{{who}}\", \"q\": \"$HOME \\\\ `x`\"}\n",
                           model::BodyLanguage::json}}},
        {"url-encoded",
         "POST",
         {model::Body::UrlEncoded{{row("q", "a b&c"), row("who", "{{who}}"), row("off", "x", false),
                                   row("a&b=c+d%41", "v"), row("k\u00e9y {{id}}", "w")}}}},
        {"form data with a file",
         "POST",
         {model::Body::FormData{{row("note", "hi {{who}}"), file_row("doc", text_file_)}}}},
        {"form data with a binary file", "PATCH", {model::Body::FormData{{file_row("blob", binary_file_)}}}},
    };
    for (const auto& auth : auths) {
        for (const auto& body : bodies) {
            model::RequestItem request;
            request.method = body.method;
            // Targets are compared as text, so a sender that rewrote "%20" as "+" would fail.
            request.url = server_.url("/items/{{id}}?x=1&y=a%20b");
            request.headers = {row("X-Trace", "t-{{id}} 'q'"), row("X-Off", "no", false)};
            request.body = body.body;
            request.auth = auth.auth;
            expect_snippets_send_the_same(context_with(request), server_,
                                          std::string(auth.name) + ", " + body.name);
        }
    }
}

TEST_F(RunSnippets, CertificateChecksOffReachASelfSignedServer) {
    test_server::TestCertificates certificates;
    test_server::TestServer tls_server({certificates.self_signed(), false});
    tls_server.route("*", [](const TestRequest&) { return ok_response(); });
    model::RequestItem request;
    request.url = tls_server.url("/secure");
    // The executor gets this through verify_certificates and the snippets from the same request.
    // Without it curl would reject a self-signed certificate by default.
    request.tls_verification = model::TlsVerification::off;
    // Requests are counted on the server passed in, so it has to be the one the URL points to;
    // with server_ the wait would run into its timeout.
    expect_snippets_send_the_same(context_with(request), tls_server, "TLS off");
}

TEST_F(RunSnippets, HostileMethodsAndFileKeysRunNothingAndUploadOnlyTheNamedFile) {
    // Upper-casing turns "touch" into "TOUCH": a command of that name makes
    // any shell expansion of the method visible.
    const fs::path marker = dir_.path() / "ran";
    // The marker path is absolute, so the script leaves its trace wherever it is started from.
    dir_.write("bin/TOUCH", "#!/bin/sh\necho \"$@\" >> '" + marker.string() + "'\n");
    fs::permissions(dir_.path() / "bin/TOUCH", fs::perms::owner_all);
    // Shows first that the command is found and leaves its marker. Otherwise a missing marker
    // below would prove nothing.
    ASSERT_EQ(run_in(dir_.path(), "TOUCH probe"), 0);
    ASSERT_TRUE(fs::exists(marker));
    // Left in place, the probe's marker would fail the first check in the loop.
    fs::remove(marker);

    for (const char* method :
         {"GET$(touch x)", "GET`touch x`", "GET;touch x", "GET|touch x", "GET&&touch x"}) {
        model::RequestItem request;
        request.method = method;
        request.url = server_.url("/m");
        const std::string text =
            generate_snippet(context_with(request), kRequest, SnippetLanguage::curl).value();
        dir_.write("snippet.sh", text);
        // The exit status is ignored because a method like these may well fail; what counts is
        // which commands ran.
        run_in(dir_.path(), "bash snippet.sh");
        EXPECT_FALSE(fs::exists(marker)) << text;
        // Catches the system's own touch as well, which would leave a file and no marker.
        EXPECT_FALSE(fs::exists(dir_.path() / "x") || fs::exists(dir_.path() / "X")) << text;
    }

    // The text differs from hello.txt, so the received body tells which file was read.
    const std::string secret = dir_.write("secret.txt", "do not send").string();
    // In a curl form argument ";type=" and ";filename=" set options, "=@" uploads a file and "=<"
    // reads a value from one. Unescaped, the second key would make curl upload secret.txt instead
    // of the file in the row.
    for (const std::string& key : {std::string("a\";type=x;filename=\"../../etc/passwd"),
                                   "k=@" + secret + ";x", "k=<" + secret, "k=@\"" + secret + "\""}) {
        model::RequestItem request;
        request.method = "POST";
        request.url = server_.url("/upload");
        request.body.variant = model::Body::FormData{{file_row(key, text_file_)}};
        for (SnippetLanguage language : {SnippetLanguage::curl, SnippetLanguage::php}) {
            const auto got = run_snippet(context_with(request), language, server_);
            ASSERT_TRUE(got) << key;
            const std::vector<Part> parts = multipart_parts(*got);
            // A key that broke out of its quoting could add a part or turn the file into plain
            // text, so the count, the kind and the contents are checked.
            ASSERT_EQ(parts.size(), 1u) << key << "\n" << got->body;
            EXPECT_TRUE(parts[0].is_file) << key;
            EXPECT_EQ(parts[0].data, "hello, file\n") << key;
            EXPECT_EQ(got->body.find("do not send"), std::string::npos) << key;
            // "root:" would come from the passwd file that the first key names.
            EXPECT_EQ(got->body.find("root:"), std::string::npos) << key;
        }
    }
}

// A line break in the method or a header would end that line on the wire and
// let the rest be read as a second request. The executor sends nothing of
// such a request, and no snippet is written for it, in the executor's words;
// the same request without the break goes out exactly once from either.
TEST_F(RunSnippets, WhatWouldSmuggleASecondRequestIsRefusedAsTheExecutorRefusesIt) {
    // The rest of the sender's own head completes the second request.
    const std::string smuggled = "\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: h";
    struct Case {
        const char* name;
        std::string method;
        std::string header_name;
        std::string header_value;
        std::string token;  // bearer auth when not empty
    };
    // Each case puts the break in one place and keeps the other values plain, so a failure points
    // to the field that let it through.
    const Case cases[] = {
        {"a header value", "GET", "X-Trace", "v" + smuggled, ""},
        {"a header name", "GET", "X-Trace" + smuggled, "v", ""},
        {"the method", "GET" + smuggled, "X-Trace", "v", ""},
        {"a bearer token", "GET", "X-Trace", "v", "tok" + smuggled},
    };
    const auto build = [&](const Case& c) {
        model::RequestItem request;
        request.method = c.method;
        request.url = server_.url("/one");
        request.headers = {row(c.header_name, c.header_value)};
        // An empty token leaves the auth at its default, so only the last case sends a bearer
        // token.
        if (!c.token.empty()) request.auth.variant = model::Auth::Bearer{c.token};
        return context_with(request);
    };
    for (const Case& c : cases) {
        const std::size_t before = server_.requests().size();
        const variables::RunContext hostile = build(c);
        const std::string refusal = executor_refusal(hostile);
        for (SnippetLanguage language : {SnippetLanguage::curl, SnippetLanguage::php}) {
            const auto got = generate_snippet(hostile, kRequest, language);
            // The streamed value() is evaluated only when the assertion fails, which is when a
            // snippet exists.
            ASSERT_FALSE(got.ok()) << c.name << "\n" << got.value();
            ASSERT_EQ(got.error().kind, SnippetError::Kind::Unsendable) << c.name;
            // Needed for the next check, because any string ends with an empty one.
            EXPECT_FALSE(got.error().reason.empty()) << c.name;
            // The executor's text may have words in front of the reason, so only its end has to
            // match.
            EXPECT_TRUE(refusal.ends_with(got.error().reason)) << c.name << ": " << refusal;
        }
        // Covers the executor's attempt and both refused snippets: none of them may have reached
        // the server.
        EXPECT_EQ(server_.requests().size(), before) << c.name;

        // Works on a copy and cuts each string from the break to its end: "v" plus the smuggled
        // text becomes "v" again. That this version is sent shows the break alone caused the
        // refusal.
        Case safe = c;
        for (std::string* text : {&safe.method, &safe.header_name, &safe.header_value, &safe.token}) {
            if (const std::size_t at = text->find(smuggled); at != std::string::npos) text->erase(at);
        }
        for (SnippetLanguage language : {SnippetLanguage::curl, SnippetLanguage::php}) {
            const std::size_t sent = server_.requests().size();
            const auto got = run_snippet(build(safe), language, server_);
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(got->target, "/one") << c.name;
            EXPECT_EQ(server_.requests().size(), sent + 1) << c.name;
        }
    }
    // Looks through the whole test's requests again at the end, so a smuggled one that arrived
    // after its count was checked is still found by its target.
    for (const TestRequest& r : server_.requests())
        EXPECT_EQ(r.target, "/one");
}

// curl reads "[1-5]" as five URLs and "{a,b,c}" as three, and stops at a
// withheld secret's "{{name}}". Each snippet sends the one request it shows.
TEST_F(RunSnippets, PatternCharactersInTheUrlSendOneRequest) {
    for (const char* path : {"/echo/[1-5]", "/echo/{a,b,c}", "/echo/{{secret}}", "/echo/x?[a]={b}"}) {
        model::RequestItem request;
        request.url = server_.url(path);
        variables::RunContext context = context_with(request);
        // The last flag differs from that of the other variables; the value is expected to stay
        // out of the snippets.
        context.project.variables.push_back({std::nullopt, "secret", "s3cr3t", true, true});
        for (SnippetLanguage language : {SnippetLanguage::curl, SnippetLanguage::php}) {
            const std::string label =
                std::string(path) + (language == SnippetLanguage::curl ? " (curl)" : " (php)");
            const std::size_t before = server_.requests().size();
            const auto got = run_snippet(context, language, server_);
            ASSERT_TRUE(got) << label;
            // If curl expanded "[1-5]" itself, the count would rise by five instead of one.
            EXPECT_EQ(server_.requests().size(), before + 1) << label;
            // Checked for each path, though only "/echo/{{secret}}" refers to the variable.
            EXPECT_EQ(got->target.find("s3cr3t"), std::string::npos) << label;
        }
    }
}

}  // namespace
}  // namespace quorvane::snippets
