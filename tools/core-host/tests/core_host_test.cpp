/*
 * Drives the host as a separate process, one JSON request line at a time, and checks the lines it
 * writes back. The fixture gives each test a new data directory, a host running on it and a local
 * HTTP server. Tests save projects and environments through commands, then send or run them and
 * compare the answer, the events and what the server received. An answer carries the request's id
 * with either ok or err, while an event line carries an event name instead. Tests that care about
 * order read raw lines rather than waiting for one id. The store starts empty, so a project has to
 * be saved before a command can use it.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host_process.h"
#include "tools/test_server/test_server.h"

namespace quorvane::core_host {
namespace {

using nlohmann::json;
using testing::HostProcess;

using testing::kP;
constexpr const char* kE = "0190a000-0000-7000-8000-0000000000e1";
using testing::kA;
// Mostly the id of a second request. It also serves as an environment id that was never saved and
// as the id of a second project, so a test that gives it one more role must check these uses.
constexpr const char* kB = "0190a000-0000-7000-8000-0000000000c2";
// Six bullets stand in for a secret whatever its length, so expected URLs can be built by putting
// this where the value would be.
const std::string M = "\u2022\u2022\u2022\u2022\u2022\u2022";

// Leaves out the method on purpose: a request without one is treated as GET, which the snippet
// test relies on. Tests that need a method, a body, auth or a test script add them to the returned
// object.
json request_item(const char* id, const std::string& name, const std::string& url,
                  const std::string& pre = "") {
    return {
        {"type", "request"}, {"id", id}, {"name", name}, {"url", url}, {"scripts", {{"preRequest", pre}}}};
}

// The err of an answer has two shapes. Failures inside a command give this object, while unknown
// commands and bad arguments give a plain string, so the two are compared differently.
json error(const std::string& code, const std::string& message) {
    return {{"code", code}, {"message", message}};
}

// Each test gets its own host and directory, so nothing saved by one test can be seen by another,
// and tests can run side by side.
class CoreHost : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("quorvane-core-host-" + std::to_string(rd()));
        host_ = std::make_unique<HostProcess>(dir_.string());
        // The catch-all route lets a test use whatever path it likes. Tests that need special
        // behaviour add a route for their own path later, before the request goes out.
        server_.route("*", [](const test_server::TestRequest& r) {
            test_server::TestResponse response;
            response.headers = {{"Content-Type", "application/json"}};
            response.body = R"({"path":")" + r.path() + R"(","token":"t"})";
            return response;
        });
    }
    void TearDown() override {
        // Some tests have already called finish() themselves, so it has to give the same status
        // when called again. A test that kills its host must put a new one in host_, or this check
        // fails.
        EXPECT_EQ(host_->finish(), 0);
        // The host goes before its directory does, so that no running process still holds files
        // there. The error_code overload keeps a failed removal from throwing out of the teardown.
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    json ok(const std::string& cmd, const json& args = json::object()) { return host_->ok(cmd, args); }
    json err(const std::string& cmd, const json& args = json::object()) { return host_->err(cmd, args); }
    // A save replaces the whole item list of the project: saving an empty array later removes the
    // requests saved before, and the snippet test uses this to make a request go missing.
    void save_project(const json& items, const json& variables = json::array()) {
        ok("save_project",
           {{"project", {{"id", kP}, {"name", "p"}, {"variables", variables}, {"items", items}}}});
    }
    // Lets a test open the host's own store from outside and change it behind the host's back.
    std::string database() const { return (dir_ / "quorvane.db").string(); }

    std::filesystem::path dir_;
    std::unique_ptr<HostProcess> host_;
    test_server::TestServer server_;
};

TEST_F(CoreHost, TheChannelsTextsAndTheCommandError) {
    // The missing key is named twice, once as the argument at fault and once in the reason, and
    // the answer is a plain string because the command never ran.
    EXPECT_EQ(err("get_project"),
              "invalid args `id` for command `get_project`: command get_project missing required key id");
    EXPECT_EQ(err("Get_Project"), "Command Get_Project not found");
    // The id is sent with capital letters and comes back in small ones, which shows that it was
    // parsed as an id and written out again rather than echoed.
    EXPECT_EQ(err("get_project", {{"id", "0190A000-0000-7000-8000-0000000000FF"}}),
              error("notFound", "project 0190a000-0000-7000-8000-0000000000ff not found"));
    // Written as a raw line because the bytes flag stands beside cmd, where the ok and err
    // helpers, which take only a command and its arguments, have no place for it.
    host_->send(R"({"id":7,"cmd":"get_project","bytes":true})");
    EXPECT_EQ(host_->answer(7)["err"],
              "invalid args `id` for command `get_project`: command get_project expected a value for key id "
              "but the "
              "IPC call used a bytes payload");
    host_->send("not json");
    // A line that cannot be parsed has no id to answer under, so the answer carries null.
    EXPECT_EQ(host_->next(), (json{{"id", nullptr}, {"err", "a request line must be one JSON object"}}));
}

TEST_F(CoreHost, DeepAndMalformedLinesAreEachAnsweredOnceAndTheHostGoesOn) {
    const std::size_t depth = 1000000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    // Kept as text to serve twice: as the expected answer of a case below, and at the end to show
    // that the bad lines changed nothing.
    const std::string info = ok("app_info").dump();
    struct Case {
        std::string line;
        json answer;
    };
    // Columns count from the start of the args value, not of the line. Nesting is refused at the
    // 128th level: in the first case that is the 128th bracket, column 128. In the second, {"id":
    // takes six characters and its brace one level, so the 127th bracket is refused, at 6 + 127 =
    // 133. An unusable id becomes null while the command still runs, but a line that is not
    // complete JSON loses its id too, as the case with id 3 shows.
    const Case cases[] = {
        {R"({"id":1,"cmd":"list_projects","args":)" + deep + "}",
         {{"id", 1},
          {"err", "invalid args `args` for command `list_projects`: recursion limit exceeded at line 1 column 128"}}},
        {R"({"id":2,"cmd":"get_project","args":{"id":)" + deep + "}}",
         {{"id", 2},
          {"err", "invalid args `id` for command `get_project`: recursion limit exceeded at line 1 column 133"}}},
        {R"({"cmd":"app_info","id":)" + deep + "}", {{"id", nullptr}, {"ok", json::parse(info)}}},
        {std::string(50'000'000, '['), {{"id", nullptr}, {"err", "a request line must be one JSON object"}}},
        {R"({"id":3,"cmd":"app_info","args":)" + std::string(depth, '['),
         {{"id", nullptr}, {"err", "a request line must be one JSON object"}}},
        {R"({"id":4,"cmd":"list_projects","args":"hello"})",
         {{"id", 4},
          {"err", "invalid args `args` for command `list_projects`: invalid type: string \"hello\", expected a map"}}},
        {R"({"id":5,"cmd":["app_info"]})", {{"id", 5}, {"err", "a request line needs a string \"cmd\""}}},
        {R"({"id":6,"cmd":"app_info"} trailing)", {{"id", nullptr}, {"err", "a request line must be one JSON object"}}},
        // Arguments that are no text are the call's to refuse, under its id
        // (before or after them), with the reader's own words.
        {"{\"id\":7,\"cmd\":\"list_projects\",\"args\":{\"x\":\"a\xff\"}}",
         {{"id", 7},
          {"err", "invalid args `args` for command `list_projects`: invalid unicode code point at line 1 column 9"}}},
        {R"({"cmd":"get_project","args":{"id":"\ud800"},"id":8})",
         {{"id", 8},
          {"err", "invalid args `id` for command `get_project`: unexpected end of hex escape at line 1 column 14"}}},
        {"{\"id\":9,\"cmd\":\"app_\xff\"}", {{"id", 9}, {"err", "Command app_\xEF\xBF\xBD not found"}}},
    };
    // Each answer is read before the next line is sent, so a missing or doubled answer shows up at
    // the case that caused it or the one right after.
    for (const Case& c : cases) {
        // The lines run to 50 million characters, so only the start goes into the trace.
        SCOPED_TRACE(c.line.substr(0, 60));
        host_->send(c.line);
        // Interface-thread commands answer in input order: the next line is this one's answer.
        EXPECT_EQ(host_->next(), c.answer);
    }
    EXPECT_EQ(ok("app_info").dump(), info);
    // Ending the host first means that whatever it still had to write is out, so an empty read
    // afterwards proves that no line was answered twice.
    EXPECT_EQ(host_->finish(), 0);
    EXPECT_FALSE(host_->next(std::chrono::milliseconds(100))) << "one answer a line";
}

TEST_F(CoreHost, ProjectsEnvironmentsGlobalsAndLocalValues) {
    ok("create_project", {{"name", "b"}});
    ok("create_project", {{"name", "  A "}});
    // The two projects share a name and are saved with the higher id first, so the list can only
    // come out right if equal names are ordered by id.
    ok("save_projects",
       {{"projects", json::array({{{"id", "0190a000-0000-7000-8000-000000000002"}, {"name", "same"}},
                                  {{"id", "0190a000-0000-7000-8000-000000000001"}, {"name", "same"}}})}});
    std::vector<std::string> listed;
    // An id has 36 characters, so substr(30) keeps the last six: ...000000000002 becomes 000002.
    // The ids of the two created projects are chosen by the host, which is why only the start of
    // their rows is compared.
    for (const auto& row : ok("list_projects"))
        listed.push_back(row["name"].get<std::string>() + " " + row["id"].get<std::string>().substr(30));
    ASSERT_EQ(listed.size(), 4u);
    // The leading blanks of the name are gone, and A comes first although b was created before it.
    EXPECT_EQ(listed[0].substr(0, 2), "A ");
    EXPECT_EQ(listed[1].substr(0, 2), "b ");
    EXPECT_EQ(listed[2], "same 000001");
    EXPECT_EQ(listed[3], "same 000002");

    save_project(json::array());
    // Every field is spelled out, so the answer can be compared whole with what was sent.
    const json env{
        {"id", kE}, {"name", "dev"}, {"projectId", kP}, {"variables", json::array()}, {"verifyTls", true}};
    EXPECT_EQ(ok("save_environment", {{"environment", env}}), env);
    EXPECT_EQ(ok("list_environments", {{"projectId", kP}}), json::array({env}));
    EXPECT_TRUE(ok("delete_environment", {{"id", kE}}).is_null());
    EXPECT_EQ(ok("list_environments", {{"projectId", kP}}), json::array());
    EXPECT_TRUE(ok("delete_project", {{"id", kP}}).is_null());
    EXPECT_EQ(err("get_project", {{"id", kP}})["code"], "notFound");

    const json globals =
        json::array({{{"key", "host"}, {"value", "h"}, {"enabled", true}, {"secret", false}}});
    EXPECT_EQ(ok("save_globals", {{"variables", globals}}), globals);
    EXPECT_EQ(ok("get_globals"), globals);
    ok("save_local_values", {{"scope", "globals"}, {"ownerId", ""}, {"values", {{"host", "local"}}}});
    EXPECT_EQ(ok("get_local_values", {{"scope", "globals"}, {"ownerId", ""}}), (json{{"host", "local"}}));
}

// The stored request and the draft have different URLs, so each check below can tell which of the
// two was used.
TEST_F(CoreHost, SendRequestWithADraftMaskingAndWriteBack) {
    const json env{{"id", kE},
                   {"name", "dev"},
                   {"projectId", kP},
                   {"variables", json::array({{{"key", "key"}, {"value", "k3y-value"}, {"secret", true}}})}};
    save_project(json::array({request_item(kA, "A", server_.url("/stored"))}));
    ok("save_environment", {{"environment", env}});
    const json draft =
        request_item(kA, "A", server_.url("/edited?key={{key}}"), "qor.environment.set('seen', 'yes');");
    const json run =
        ok("send_request", {{"projectId", kP}, {"requestId", kA}, {"environmentId", kE}, {"draft", draft}});
    // Masking touches only what is reported. The server must still receive the real value, which
    // the target check below confirms.
    EXPECT_EQ(run["prepared"]["url"], server_.url("/edited?key=" + M));
    EXPECT_EQ(run["response"]["status"], 200);
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/edited?key=k3y-value");
    // The comparison is exact: only the variable the script set is written back, and the secret
    // the request merely read is not copied into the local values.
    EXPECT_EQ(ok("get_local_values", {{"scope", "environment"}, {"ownerId", kE}}), (json{{"seen", "yes"}}));
    // A draft is used for one send and is not saved, so the project still holds the old URL.
    EXPECT_EQ(ok("get_project", {{"id", kP}})["items"][0]["url"], server_.url("/stored"));
}

// A FIFO that nobody writes once held its send for ever, and two of them
// every later upload: a file that is not a regular one is refused at once,
// and a file upload after them is answered.
TEST_F(CoreHost, UploadsOfFifosAreRefusedAndHoldUpNoLaterUpload) {
    // The host has only just been started and has answered nothing yet, so its directory may or
    // may not exist. This call accepts both.
    std::filesystem::create_directories(dir_);
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = (dir_ / "five.txt").string();
    std::ofstream(file) << "12345";
    const auto upload = [&](const char* id, const std::string& src) {
        json item = request_item(id, "upload", server_.url("/upload"));
        item["method"] = "POST";
        item["body"] = {
            {"mode", "formData"},
            {"fields", json::array({{{"key", "f"}, {"enabled", true}, {"type", "file"}, {"src", src}}})}};
        return item;
    };
    constexpr const char* kC = "0190a000-0000-7000-8000-0000000000c3";
    save_project(json::array({upload(kA, fifo), upload(kB, fifo), upload(kC, file)}));
    const std::string refused = "could not read `" + fifo + "` for form-data field `f`: not a regular file";
    // A refused file is a failed request, not a failed command: the call answers ok, and the
    // reason stands in the error field of the run.
    for (const char* id : {kA, kB})
        EXPECT_EQ(ok("send_request", {{"projectId", kP}, {"requestId", id}})["error"], refused);
    const json sent = ok("send_request", {{"projectId", kP}, {"requestId", kC}});
    EXPECT_TRUE(sent["error"].is_null()) << sent["error"].dump();
    EXPECT_EQ(sent["response"]["status"], 200);
    // Only the plain file got as far as the server, so the two refusals happened before anything
    // was sent.
    ASSERT_EQ(server_.requests().size(), 1u);
    // A blank line ends the headers of a form part and a line break precedes the next boundary, so
    // this finds the five bytes as a complete part.
    EXPECT_NE(server_.requests()[0].body.find("\r\n\r\n12345\r\n"), std::string::npos);

    host_->call(1, "run_project", {{"runId", "uploads"}, {"projectId", kP}, {"options", json::object()}});
    const json answer = host_->answer(1);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    // The run goes on past both refused uploads and counts them, so three requests are reported
    // and two of them as failed.
    EXPECT_EQ(answer["ok"]["totalRequests"], 3);
    EXPECT_EQ(answer["ok"]["failedRequests"], 2);
}

// A snippet fills in ordinary variables but leaves secret ones as placeholders, since the text is
// meant to be copied elsewhere: {{host}} becomes api.test while {{key}} stays.
TEST_F(CoreHost, RequestSnippetOfTheEditedRequest) {
    const json env{{"id", kE},
                   {"name", "dev"},
                   {"projectId", kP},
                   {"verifyTls", false},
                   {"variables", json::array({{{"key", "key"}, {"value", "k3y"}, {"secret", true}},
                                              {{"key", "host"}, {"value", "api.test"}}})}};
    save_project(json::array({request_item(kA, "A", "https://{{host}}/stored")}));
    ok("save_environment", {{"environment", env}});
    json draft = request_item(kA, "A", "https://{{host}}/edited?key={{key}}");
    draft["method"] = "post";
    draft["headers"] = json::array({{{"key", "X-Q"}, {"value", "it's"}}});
    const json args{{"projectId", kP}, {"requestId", kA}, {"environmentId", kE}, {"draft", draft}};

    json curl_args = args;
    curl_args["language"] = "curl";
    // The method is given as post and comes out in capitals. curl reads braces in a URL as a
    // pattern, so --globoff is needed for {{key}} to stay as written, and --insecure follows from
    // verifyTls being false. A quote cannot be escaped inside a single-quoted shell string, so
    // it's becomes 'it'\''s': close, escaped quote, reopen.
    EXPECT_EQ(ok("request_snippet", curl_args),
              "curl -X POST 'https://api.test/edited?key={{key}}' \\\n  --globoff \\\n"
              "  --insecure \\\n  -H 'X-Q: it'\\''s'");
    json php_args = args;
    php_args["language"] = "php";
    const std::string php = ok("request_snippet", php_args).get<std::string>();
    EXPECT_NE(php.find("    CURLOPT_URL => 'https://api.test/edited?key={{key}}',\n"), std::string::npos)
        << php;
    // PHP does allow an escaped quote inside single quotes, so the same header needs only a
    // backslash here.
    EXPECT_NE(php.find("        'X-Q: it\\'s',\n"), std::string::npos) << php;

    json stored = {{"projectId", kP}, {"requestId", kA}, {"language", "curl"}};
    // With no environment named, {{host}} has no value and stays in the URL, and there is no TLS
    // setting to add --insecure.
    EXPECT_EQ(ok("request_snippet", stored), "curl -X GET 'https://{{host}}/stored' \\\n  --globoff");

    json ruby = curl_args;
    ruby["language"] = "ruby";
    EXPECT_EQ(
        err("request_snippet", ruby),
        "invalid args `language` for command `request_snippet`: unknown variant `ruby`, expected `curl` or "
        "`php`");

    save_project(json::array());
    const std::string missing = std::string("request ") + kA + " not found";
    EXPECT_EQ(err("request_snippet", stored), error("notFound", missing));
    // A draft does not stand in for a missing request: the stored one has to exist even when its
    // content would not be used.
    EXPECT_EQ(err("request_snippet", curl_args), error("notFound", missing));
    // Now both the environment and the request are missing, and the answer names the environment,
    // so that one is looked up first.
    stored["environmentId"] = kB;
    EXPECT_EQ(err("request_snippet", stored),
              error("notFound", std::string("environment ") + kB + " not found"));
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(CoreHost, RenderMarkdownKeepsNoRawHtml) {
    // Raw tags come out as escaped text, and a link with a script address keeps its label but
    // points to # instead.
    EXPECT_EQ(ok("render_markdown", {{"source", "# T\n<b>x</b> [a](javascript:alert(1))"}}),
              "<h1>T</h1>\n<p>&lt;b&gt;x&lt;/b&gt; <a href=\"#\">a</a></p>\n");
    EXPECT_EQ(ok("render_markdown", {{"source", ""}}), "");
}

// A secret rarely appears in a URL as it was typed, so the mask has to find its encoded forms as
// well. The three values are chosen to be encoded in three ways: in the path, in the written query
// and in the query parameter added by the auth.
TEST_F(CoreHost, EncodedFormsOfSecretsAreMaskedInAnswersAndRunEvents) {
    auto secret = [](const char* key, const char* value) {
        return json{{"key", key}, {"value", value}, {"secret", true}};
    };
    const json env{{"id", kE},
                   {"name", "dev"},
                   {"projectId", kP},
                   {"variables", json::array({secret("spaced", "s3cr3t value"),
                                              secret("accented", "s\u00e9cret-\u00fcn\u00ef"),
                                              secret("api", "a&b=c d")})}};
    json item = request_item(kA, "A", server_.url("/p/{{accented}}?k={{spaced}}"));
    item["auth"] = {{"type", "apiKey"}, {"key", "key"}, {"value", "{{api}}"}, {"location", "query"}};
    save_project(json::array({item}));
    ok("save_environment", {{"environment", env}});
    const std::string masked = server_.url("/p/" + M + "?k=" + M + "&key=" + M);

    const json run = ok("send_request", {{"projectId", kP}, {"requestId", kA}, {"environmentId", kE}});
    EXPECT_EQ(run["prepared"]["url"], masked);
    ASSERT_EQ(server_.requests().size(), 1u);
    // The same blank is encoded differently by place: %20 in the query written in the URL, + in
    // the parameter added by the API key. The & and = of that key become %26 and %3D, and each
    // accented letter becomes two escaped UTF-8 bytes, such as %C3%A9.
    EXPECT_EQ(server_.requests()[0].target, "/p/s%C3%A9cret-%C3%BCn%C3%AF?k=s3cr3t%20value&key=a%26b%3Dc+d");

    host_->call(1, "run_project", {{"runId", "r"}, {"projectId", kP}, {"environmentId", kE}, {"options", json::object()}});
    ASSERT_TRUE(host_->answer(1).contains("ok"));
    std::size_t finished = 0;
    // Events read while waiting for the answer are collected by the helper, so they can be checked
    // after the run has ended.
    for (const json& line : host_->events) {
        const json& event = line["payload"]["event"];
        if (event["type"] != "requestFinished") continue;
        ++finished;
        EXPECT_EQ(event["data"]["run"]["prepared"]["url"], masked);
    }
    // Without this count the loop would also pass if no finished request had been reported at all.
    EXPECT_EQ(finished, 1u);
}

// The last console line of a request whose scripts handed back too much.
constexpr const char* kConsoleCut =
    "Further console output was dropped: a script hands back at most 67108864 bytes of console lines, test "
    "results and variables";

// The script writes 1024 lines of 1 MiB each, sixteen times the 64 MiB that may be kept. The
// request itself must still succeed.
TEST_F(CoreHost, AStepWritingAGibibyteOfConsoleOutputIsCutAndAnswered) {
    save_project(json::array({request_item(
        kA, "A", server_.url("/a"),
        "const s = 'x'.repeat(1 << 20); for (let i = 0; i < 1024; i++) console.log(s);")}));
    const json run = ok("send_request", {{"projectId", kP}, {"requestId", kA}});
    EXPECT_EQ(run["response"]["status"], 200);
    // These are 63 lines of script output and the notice. A 64th line would fill all 67108864
    // bytes with its text alone.
    ASSERT_EQ(run["console"].size(), 64u);
    EXPECT_EQ(run["console"].back()["message"], kConsoleCut);
    // 64 MiB kept, held a few times over on its way to the answer, and the
    // engine's own 64 MiB: far below what a gibibyte held would take.
    EXPECT_LT(host_->peak_resident_bytes(), 600u << 20);
    // The host must still be answering after the flood, not just have got this one answer out.
    EXPECT_EQ(ok("app_info")["platform"], "linux");
}

TEST_F(CoreHost, StepsOfOneRequestEachWritingAGibibyteShareOneCut) {
    // Thirteen folders around the request, each with a pre-request script
    // writing a gibibyte, then the request's own two scripts doing the
    // same: fifteen steps that hand back what one step may.
    const std::string flood = "const s = 'x'.repeat(1 << 20); for (let i = 0; i < 1024; i++) console.log(s);";
    json item = request_item(kA, "A", server_.url("/a"), flood);
    item["scripts"]["test"] = flood;
    // Each pass wraps what the last one built, so the request ends up innermost and F12 outermost.
    // Its scripts all run for the one request.
    for (int level = 0; level < 13; ++level) {
        // An id takes 36 characters and a closing zero, so 40 is enough. The number is padded to
        // twelve digits, 5000 giving 000000005000, to keep the id well formed.
        char id[40];
        std::snprintf(id, sizeof id, "0190a000-0000-7000-8000-%012d", 5000 + level);
        item = json{{"type", "folder"},
                    {"id", id},
                    {"name", "F" + std::to_string(level)},
                    {"scripts", {{"preRequest", flood}}},
                    {"items", json::array({item})}};
    }
    save_project(json::array({item}));
    const json run = ok("send_request", {{"projectId", kP}, {"requestId", kA}});
    EXPECT_EQ(run["response"]["status"], 200);
    // The same 64 lines as for a single step: the limit belongs to the request, not to each
    // script.
    ASSERT_EQ(run["console"].size(), 64u);
    EXPECT_EQ(run["console"].back()["message"], kConsoleCut);
    // As for one step: 64 MiB kept in all, never fifteen times that.
    EXPECT_LT(host_->peak_resident_bytes(), 600u << 20);
}

TEST_F(CoreHost, AWideDataFileIsRefusedWithinASmallMultipleOfItsSize) {
    // 20,000 rows of 1,000 empty cells (19 MiB): its answer would repeat
    // every column name in every row, hundreds of megabytes.
    std::string csv;
    for (int c = 0; c < 1000; ++c) csv += (c ? ",c" : "c") + std::to_string(c);
    // 999 commas separate 1000 empty cells, so with its line break a row has exactly 1000 bytes,
    // and 20,000 rows make 20 million.
    const std::string row = std::string(999, ',') + "\n";
    csv += '\n';
    csv.reserve(csv.size() + 20000 * row.size());
    for (int r = 0; r < 20000; ++r) csv += row;
    EXPECT_EQ(err("parse_run_data", {{"content", csv}, {"format", "csv"}})["code"], "data");
    // The input is about 20 million bytes, so the bound is near 400 million. The refusal has to
    // come before the full answer is built, not after.
    EXPECT_LT(host_->peak_resident_bytes(), 20 * csv.size());
}

TEST_F(CoreHost, AFailedWriteBackIsAConsoleLine) {
    // The table goes away while the request is out, so the write-back after
    // it fails in the store.
    server_.route("/drop", [this](const test_server::TestRequest&) {
        sqlite3* db = nullptr;
        sqlite3_open(database().c_str(), &db);
        // The host has the same database open, so the drop may meet a lock. Waiting up to five
        // seconds for it avoids a failure that depends on timing.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "DROP TABLE local_values", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return test_server::TestResponse{};
    });
    save_project(
        json::array({request_item(kA, "A", server_.url("/drop"), "qor.projectVariables.set('n', '1');")}));
    const json run = ok("send_request", {{"projectId", kP}, {"requestId", kA}});
    // The response arrived before the store failed, so the send still counts as a success and the
    // lost write is told only in the console.
    EXPECT_EQ(run["response"]["status"], 200);
    ASSERT_FALSE(run["console"].empty());
    EXPECT_EQ(run["console"].back()["level"], "error");
    EXPECT_EQ(run["console"].back()["message"],
              "Could not save current values: database error: no such table: local_values");
}

TEST_F(CoreHost, RunProjectEventsInOrderWithDelays) {
    save_project(
        json::array({request_item(kA, "A", server_.url("/a")), request_item(kB, "B", server_.url("/b"))}));
    host_->call(1, "run_project",
                {{"runId", "run-1"}, {"projectId", kP}, {"options", {{"iterations", 2}, {"delayMs", 500}}}});
    std::vector<std::string> order;
    json summary;
    // Reads raw lines up to the first one with an id, which is the answer. An event written after
    // it would be missing from the order, so this also proves that finished comes before the
    // answer.
    for (;;) {
        auto line = host_->next();
        ASSERT_TRUE(line);
        if (line->contains("id")) {
            ASSERT_TRUE(line->contains("ok")) << line->dump();
            summary = (*line)["ok"];
            break;
        }
        ASSERT_EQ((*line)["event"], "run://event");
        ASSERT_EQ((*line)["payload"]["runId"], "run-1");
        const json& event = (*line)["payload"]["event"];
        std::string entry = event["type"];
        if (entry == "iterationStarted") entry += " " + event["data"].dump();
        if (entry == "requestFinished")
            entry += " " + event["data"]["iteration"].dump() + " " +
                     event["data"]["run"]["requestName"].get<std::string>();
        order.push_back(entry);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"iterationStarted 0", "requestFinished 0 A",
                                               "requestFinished 0 B", "iterationStarted 1",
                                               "requestFinished 1 A", "requestFinished 1 B", "finished"}));
    EXPECT_EQ(summary["totalRequests"], 4);
    // Two iterations of two requests leave three gaps of 500 ms, so the delay also applies between
    // the last request of one iteration and the first of the next.
    EXPECT_GE(summary["durationMs"].get<std::uint64_t>(), 1500u);
}

// The road users take most: every request with a pre-request and a test
// script, so each request hands two steps to script threads and back to
// the runtime's threads.
TEST_F(CoreHost, ARunOfRequestsWithBothScriptsEndsWithEveryRequestAndTest) {
    // Enough requests to repeat the hand-over between threads hundreds of times, so that a wake-up
    // lost now and then has a chance to show as a run that never ends.
    constexpr int kRequests = 300;
    json items = json::array();
    for (int i = 0; i < kRequests; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "0190a000-0000-7000-8000-%012d", 1000 + i);
        json item = request_item(id, "R" + std::to_string(i), server_.url("/r/" + std::to_string(i)),
                                 "qor.variables.set('a','1');");
        item["scripts"]["test"] = "qor.test('t', () => qor.expect(1).to.eql(1));";
        items.push_back(item);
    }
    save_project(items);
    host_->call(1, "run_project", {{"runId", "both"}, {"projectId", kP}, {"options", json::object()}});
    const json answer = host_->answer(1);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"]["totalRequests"], kRequests);
    EXPECT_EQ(answer["ok"]["failedRequests"], 0);
    EXPECT_EQ(answer["ok"]["totalTests"], kRequests);
    EXPECT_EQ(answer["ok"]["failedTests"], 0);
    std::size_t finished = 0;
    for (const json& line : host_->events) {
        const json& event = line["payload"]["event"];
        if (event["type"] != "requestFinished") continue;
        ++finished;
        const json& run = event["data"]["run"];
        // A script that failed to run need not show in the counts above, so the errors of both
        // scripts are checked for each request.
        EXPECT_TRUE(run["preScriptError"].is_null() && run["testScriptError"].is_null()) << event.dump();
    }
    EXPECT_EQ(finished, static_cast<std::size_t>(kRequests));
}

// Sends and runs take turns over eight rounds, four of each, and five saves follow each one: 48
// commands in all, written without waiting for an answer.
TEST_F(CoreHost, ConcurrentSendsAndRunsAreEachAnsweredOnce) {
    save_project(
        json::array({request_item(kA, "A", server_.url("/a")), request_item(kB, "B", server_.url("/b"))}));
    std::map<int, std::string> expected;  // id to command
    int id = 1;
    for (int i = 0; i < 8; ++i) {
        if (i % 2 == 0) {
            host_->call(id, "send_request", {{"projectId", kP}, {"requestId", kA}});
            expected[id++] = "send_request";
        } else {
            host_->call(
                id, "run_project",
                {{"runId", "r" + std::to_string(i)}, {"projectId", kP}, {"options", {{"iterations", 3}}}});
            expected[id++] = "run_project";
        }
        for (int j = 0; j < 5; ++j) {
            host_->call(id, "save_project",
                        {{"project",
                          {{"id", "0190a000-0000-7000-8000-00000000f00" + std::to_string(j)},
                           {"name", "saved " + std::to_string(i)}}}});
            expected[id++] = "save_project";
        }
    }
    std::map<int, int> answers;
    std::size_t events = 0;
    // Ends once every id has been seen. A second answer to the same id does not end it sooner; it
    // raises that id's count, which is checked below.
    while (answers.size() < expected.size()) {
        auto line = host_->next();
        ASSERT_TRUE(line) << answers.size() << " of " << expected.size() << " answered";
        if (line->contains("event")) {
            ++events;
            continue;
        }
        const int answered = (*line)["id"];
        EXPECT_TRUE(line->contains("ok")) << line->dump();
        ++answers[answered];
    }
    EXPECT_EQ(host_->finish(), 0);
    // Catches a doubled answer that came too late for the counting loop.
    EXPECT_FALSE(host_->next(std::chrono::milliseconds(100))) << "nothing after the last answer";
    for (const auto& [call, command] : expected) {
        SCOPED_TRACE(command + " " + std::to_string(call));
        EXPECT_EQ(answers[call], 1);
    }
    EXPECT_EQ(events, 4u * (3 + 3 * 2 + 1)) << "three iterations of two requests and a finish per run";
    // Four single sends, and four runs of three iterations over two requests: 4 + 24 = 28.
    EXPECT_EQ(server_.requests().size(), 4u + 4u * 6u);
}

// A task waiting on the network holds up no line after it, and the
// interface-thread commands after it are answered one by one, in input order.
TEST_F(CoreHost, LinesAfterAWaitingTaskAreAnsweredInOrderMeanwhile) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    server_.route("/held", [&](const test_server::TestRequest&) {
        // Bounded only so that a failing test still ends.
        std::unique_lock lock(mutex);
        // Waiting gives up the mutex, so the test thread can set the flag, and the condition
        // guards against waking without cause.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
        test_server::TestResponse response;
        response.body = "released";
        return response;
    });
    save_project(json::array({request_item(kA, "A", server_.url("/held"))}));
    host_->call(1, "send_request", {{"projectId", kP}, {"requestId", kA}});
    // Even ids list the projects and odd ids save one, so a list can show whether the save sent
    // before it has taken effect.
    for (int id = 2; id <= 5; ++id) {
        if (id % 2 == 0)
            host_->call(id, "list_projects");
        else
            host_->call(id, "save_project",
                        {{"project", {{"id", kB}, {"name", "saved " + std::to_string(id)}}}});
    }
    for (int id = 2; id <= 5; ++id) {
        auto line = host_->next();
        ASSERT_TRUE(line);
        EXPECT_EQ((*line)["id"], id) << line->dump();
        // By now the save with id 3 has added a second project beside the one the fixture saved.
        // The list with id 2 was asked for before that.
        if (id == 4) {
            EXPECT_EQ((*line)["ok"].size(), 2u) << "the save before it done";
        }
    }
    {
        // The flag is set under the lock so that the handler cannot check it, find it false and
        // then miss the notification before it starts to wait.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    auto sent = host_->next();
    ASSERT_TRUE(sent);
    // The send was asked for first and is answered last, which proves that the lines in between
    // did not wait for it.
    EXPECT_EQ((*sent)["id"], 1);
    EXPECT_EQ((*sent)["ok"]["response"]["status"], 200) << sent->dump();
}

// One program per data directory: a second host there ends at once, before
// it answers anything, and the first goes on with every save it made; a
// host killed leaves the directory to the next.
TEST_F(CoreHost, ASecondHostOnTheSameDirectoryEndsAndTheFirstKeepsItsSaves) {
    save_project(json::array({request_item(kA, "a", server_.url("/a"))}));
    {
        HostProcess second(dir_.string());
        EXPECT_EQ(second.finish(), 1);
        EXPECT_FALSE(second.next()) << "the second host wrote a line";
    }
    // This save comes after the second host has come and gone, so it shows that the first one can
    // still write to its store.
    save_project(
        json::array({request_item(kA, "a", server_.url("/a")), request_item(kB, "b", server_.url("/b"))}));
    // The kill has to come first: the new host is started before the assignment destroys the old
    // object, and it would find the directory taken. Killing also leaves no time to write on exit,
    // so the saves must already be on disk.
    host_->kill_now();
    host_ = std::make_unique<HostProcess>(dir_.string());
    EXPECT_EQ(ok("get_project", {{"id", kP}})["items"].size(), 2u);
}

// The server options stand for settings and a signed-in start; a server
// address that could never be called stops the host before it starts.
TEST(CoreHostOptions, ServerOptions) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("quorvane-core-host-" + std::to_string(std::random_device{}())))
            .string();
    // Status 0 means the host ran until its input ended, and 2 that it refused its options: a
    // scheme other than http, an address with a question mark, a missing value or an unknown
    // option.
    const struct {
        std::vector<std::string> options;
        int exit_status;
    } cases[] = {
        {{"--server", "http://127.0.0.1:9/base/", "--refresh-token", "R0", "--update-feed",
          "http://127.0.0.1:9/downloads/"},
         0},
        {{"--refresh-token", "R0"}, 0},
        {{"--server", "ftp://127.0.0.1:9"}, 2},
        {{"--server", "http://h?"}, 2},
        {{"--server"}, 2},
        {{"--port", "1"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        HostProcess host(dir, c.options);
        // A host that refused its options answers nothing, so only the accepted cases are asked
        // something.
        if (c.exit_status == 0) {
            EXPECT_EQ(host.err("Get_Project"), "Command Get_Project not found");
        }
        EXPECT_EQ(host.finish(), c.exit_status);
    }
    // The settings file is the user's: the options never write it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "server.json"));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace quorvane::core_host
