/*
 * Runs requests through execute_request_pipeline against loopback servers and compares the
 * returned RequestRun with what the servers received. The order under test is: pre-request scripts
 * from the project inwards, then the variables filled in and the request sent, then test scripts
 * from the request outwards. Most tests go through the Pipeline fixture, whose send builds fresh
 * variable scopes and keeps them so that a test can read what scripts wrote. The tests of single
 * steps call build_effective_request and build_script_request directly, without a server. Where
 * the sandbox itself is not the subject, a ScriptRunner passed as the last argument takes its
 * place or shortens its limits.
 */
#include "core/runner/pipeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/model/item_tree.h"
#include "core/runner/tests/pipeline_fixture.h"
#include "core/variables/build_scopes.h"
#include "tools/test_server/certificates.h"
#include "tools/test_server/reserved_port.h"
#include "tools/test_server/temp_dir.h"

namespace quorvane::runner {
namespace {

using namespace testing;
using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;

// Joins the messages of a run with line feeds, leaving out their levels, so that one string
// comparison checks both which steps wrote and in what order.
std::string console_text(const run::RequestRun& run) {
    std::string text;
    for (const run::ConsoleLine& line : run.console) {
        if (!text.empty()) text += '\n';
        text += line.message;
    }
    return text;
}

// Adds the sending of one request to the loopback server and executor of LoopbackTest. GoogleTest
// builds a new fixture for each test, so servers, recorded requests and scopes are not shared
// between tests, though they are between the cases looped over inside one.
class Pipeline : public LoopbackTest {
  protected:
    // Sends the request of that id as send_request does: scopes from the
    // context, folders from the tree.
    run::RequestRun send(const variables::RunContext& context, const text::Uuid& id) {
        // The search yields the request together with the folders around it; the pipeline needs
        // both, since folders contribute scripts and auth.
        auto found = model::find_request_with_folders(context.project, id);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns a RequestRun. The check below then ends the call with
        // an empty run.
        EXPECT_TRUE(found.has_value());
        if (!found) return {};
        // Rebuilt from the context at every call, so a value that a script set in one send does
        // not reach the next one.
        scopes_ = variables::build_variable_scopes(context);
        return run_task(
            execute_request_pipeline(context, found->folders, *found->request, scopes_, executor_));
    }
    run::RequestRun send(const variables::RunContext& context) {
        // For projects whose first item is a request: std::get throws if it is a folder, and an
        // empty list has no front. A request inside a folder is sent by its id through the
        // overload above.
        return send(context, std::get<model::RequestItem>(context.project.items.front().variant).id);
    }

    // A member rather than a local of send, as the pipeline writes the changes of scripts into it
    // and tests read them after the run.
    variables::VariableScopes scopes_;
};

// The baseline for the tests below: with no scripts, the console, the test results and both script
// errors stay empty, and the record holds the resolved texts instead of the placeholders.
TEST_F(Pipeline, RequestWithoutScriptsRecordsWhatWasSent) {
    auto r = request("plain", "{{base}}/plain?q=1");
    r.headers = {{"X-One", "{{base}}", true, "", model::FormFieldKind::text, ""}};
    auto context = context_of({item(r)});
    context.project.variables = {variable("base", url(""))};

    run::RequestRun run = send(context);
    EXPECT_EQ(run.request_id, r.id);
    EXPECT_EQ(run.request_name, "plain");
    EXPECT_EQ(run.error, std::nullopt);
    EXPECT_TRUE(run.tests.empty());
    EXPECT_TRUE(run.console.empty());
    EXPECT_EQ(run.pre_script_error, std::nullopt);
    EXPECT_EQ(run.test_script_error, std::nullopt);
    EXPECT_EQ(run.prepared.method, "GET");
    EXPECT_EQ(run.prepared.url, url("/plain?q=1"));
    // The placeholder in the header value was filled in as well, so the record shows what went out
    // and not what the user typed.
    EXPECT_EQ(run.prepared.headers, (run::HeaderList{{"X-One", url("")}}));
    ASSERT_TRUE(run.response.has_value());
    EXPECT_EQ(run.response->status, 200);
    EXPECT_EQ(run.response->body, R"({"items":[1,2,3]})");
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/plain?q=1");
}

// Scripts wrap the request like layers: project, A, B, request before it is sent, then request, B,
// A, project after the answer. A step that throws is recorded and the chain goes on, and a failed
// pre-request script does not keep the request from being sent.
TEST_F(Pipeline, ChainsRunOutsideInThenInsideOutAndFailuresDoNotEndThem) {
    auto logs = [](const std::string& label) {
        return scripts("console.log('pre " + label + "')", "console.log('test " + label + "')");
    };
    // Both scripts log before they throw, which shows that output written ahead of an exception is
    // kept.
    auto r = request("r", url("/chain"),
                     scripts("console.log('pre request'); throw new Error('boom R')",
                             "console.log('test request'); throw new TypeError('boom T')"));
    auto inner = folder(
        "B", {item(r)},
        scripts("console.log('pre folder B'); throw new Error('boom B')", "console.log('test folder B')"));
    auto outer = folder("A", {item(inner)}, logs("folder A"));
    auto context = context_of({item(outer)}, logs("project"));

    run::RequestRun run = send(context, r.id);
    EXPECT_EQ(console_text(run),
              "pre project\npre folder A\npre folder B\npre request\n"
              "test request\ntest folder B\ntest folder A\ntest project");
    // Failures of one phase are joined in the order they ran, one line each, with the name of the
    // step in front: folder B comes before the request because the pre-request chain runs inwards.
    EXPECT_EQ(run.pre_script_error, "folder B: Error: boom B\nrequest: Error: boom R");
    EXPECT_EQ(run.test_script_error, "request: TypeError: boom T");
    EXPECT_EQ(run.error, std::nullopt);
    ASSERT_TRUE(run.response.has_value());
    EXPECT_EQ(server_.requests().size(), 1u);
}

// Traces one value through the whole run. The project's script sets segment to s1, the request's
// script appends ?changed=s1 to the still unresolved URL, and only then are the placeholders
// filled in, which gives /s1?changed=s1.
TEST_F(Pipeline, ScriptValuesReachLaterStepsAndOnlyPreRequestChangesAreSent) {
    // The test script points the URL at another address. By then the request has been sent, so the
    // assignment must change neither the record nor what the project's test script, which runs
    // after it, reads from qor.request.url.
    auto r =
        request("r", "{{base}}/{{segment}}",
                scripts("qor.request.url += '?changed=' + qor.variables.get('segment')",
                        "qor.request.url = 'http://127.0.0.1:9/other';"
                        "qor.environment.set('seen', qor.response.json().items.length);"
                        "qor.test('segment', () => qor.expect(qor.variables.get('segment')).to.eql('s1'));"));
    auto context = context_of({item(r)}, scripts("qor.variables.set('segment', 's1')",
                                                 "qor.test('sent', () => qor.expect(qor.request.url)"
                                                 ".to.eql('" +
                                                     url("/s1?changed=s1") + "'))"));
    context.environment = model::Environment{};
    context.environment->variables = {variable("base", url(""))};

    run::RequestRun run = send(context);
    ASSERT_EQ(run.error, std::nullopt);
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/s1?changed=s1");
    EXPECT_EQ(run.prepared.url, url("/s1?changed=s1"));
    // The request's own result comes first and the project's second, as the test phase runs
    // outwards.
    ASSERT_EQ(run.tests.size(), 2u);
    EXPECT_TRUE(run.tests[0].passed) << run.tests[0].error.value_or("");
    EXPECT_TRUE(run.tests[1].passed) << run.tests[1].error.value_or("");
    // The scopes outlive the scripts: segment stays a local variable, and the number 3, the length
    // of the items array in the server's answer, is stored in the environment as text.
    EXPECT_EQ(scopes_.local, (variables::VariableMap{{"segment", "s1"}}));
    EXPECT_EQ(scopes_.environment.at("seen"), "3");
}

// The search goes from the request through B and A to the project and stops at the first level
// that does not inherit. An explicit NoAuth also stops it, which makes it different from a level
// that sets nothing.
TEST_F(Pipeline, AuthIsInheritedFromTheNearestLevelThatSetsIt) {
    // A default-constructed Auth means inherit.
    const model::Auth inherit{}, no_auth{model::Auth::NoAuth{}};
    const model::Auth basic{model::Auth::Basic{"u", "p"}};
    struct Case {
        const char* name;
        model::Auth request, inner, outer, project;
        std::optional<std::string> header;
        AuthSource source;
    };
    // In the first case the request and B inherit, so A's bearer token is used and the project's
    // basic auth is never reached. When no level sets anything, the source is the project, with no
    // header sent.
    const Case cases[] = {
        {"outer folder",
         inherit,
         inherit,
         bearer("outer"),
         basic,
         "Bearer outer",
         {AuthSource::Kind::Folder, "A"}},
        {"nothing set", inherit, inherit, inherit, inherit, std::nullopt, {AuthSource::Kind::Project, ""}},
        {"noAuth stops",
         inherit,
         no_auth,
         bearer("outer"),
         basic,
         std::nullopt,
         {AuthSource::Kind::Folder, "B"}},
        {"request own",
         bearer("own"),
         bearer("inner"),
         inherit,
         inherit,
         "Bearer own",
         {AuthSource::Kind::Request, ""}},
        {"project", inherit, inherit, inherit, bearer("p"), "Bearer p", {AuthSource::Kind::Project, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = request("r", url("/auth"));
        r.auth = c.request;
        auto inner = folder("B", {item(r)});
        inner.auth = c.inner;
        auto outer = folder("A", {item(inner)});
        outer.auth = c.outer;
        auto context = context_of({item(outer)});
        context.project.auth = c.project;

        // The server keeps the requests of earlier cases, so the count is compared with the one
        // before this send.
        const std::size_t before = server_.requests().size();
        run::RequestRun run = send(context, r.id);
        ASSERT_EQ(run.error, std::nullopt);
        ASSERT_EQ(server_.requests().size(), before + 1);
        EXPECT_EQ(server_.requests().back().header("Authorization"), c.header);

        auto found = model::find_request_with_folders(context.project, r.id);
        // The record does not say where the auth came from, so the lookup is called directly with
        // the same project, folders and request.
        EXPECT_EQ(inherited_setting(context.project, found->folders, r).source, c.source);
    }
}

// A redirect to a server on another port leaves the origin. The header made from the auth must be
// dropped on the way, while a row the user typed goes along, even if both have the same name.
TEST_F(Pipeline, TheAuthsOwnHeaderIsNotSentOnToAnotherOrigin) {
    TestServer other;
    other.route("*", [](const TestRequest&) { return TestResponse{}; });
    // Captures the other server by reference and asks for its address when the request arrives;
    // both servers live until the test ends.
    server_.route("/away", [&](const TestRequest&) {
        TestResponse moved;
        moved.status = 302;
        moved.headers = {{"Location", other.url("/landed")}};
        return moved;
    });
    auto typed = [](std::string key, std::string value) {
        return model::KeyValue{std::move(key), std::move(value), true, "", model::FormFieldKind::text, ""};
    };
    struct Case {
        const char* name;
        model::Auth auth;
        std::vector<model::KeyValue> rows;
        std::string header;  // the one the auth makes
        std::vector<std::string> first, second;
    };
    // With an API key beside a typed row of the same name, the first server receives both values,
    // typed row first, and the second only the typed one. This rules out removing headers by name
    // alone. The bearer case leaves the second server without any value.
    const Case cases[] = {
        {"api key beside a typed row of its name",
         model::Auth{model::Auth::ApiKey{"X-Api-Key", "k3y", model::ApiKeyLocation::header}},
         {typed("X-Api-Key", "typed")},
         "x-api-key",
         {"typed", "k3y"},
         {"typed"}},
        {"bearer", bearer("t0k"), {typed("X-Plain", "p")}, "authorization", {"Bearer t0k"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = request("r", url("/away"));
        r.auth = c.auth;
        r.headers = c.rows;
        const run::RequestRun run = send(context_of({item(r)}), r.id);
        ASSERT_EQ(run.error, std::nullopt);
        ASSERT_TRUE(run.response);
        EXPECT_EQ(server_.requests().back().header_values(c.header), c.first);
        ASSERT_FALSE(other.requests().empty());
        EXPECT_EQ(other.requests().back().header_values(c.header), c.second);
    }
}

// The request's own setting wins over the environment's, and the environment counts only when the
// request inherits. With neither, certificates are verified. The rule is checked twice per case:
// on verify_certificates itself and on a real connection.
TEST(PipelineTls, InheritFollowsTheEnvironmentAndVerifiesWithoutOne) {
    test_server::TestCertificates certificates;
    test_server::ServerOptions options;
    // A self-signed certificate fails verification, so whether the connection succeeds tells which
    // way the setting went.
    options.tls = certificates.self_signed();
    TestServer tls(options);
    tls.route("*", [](const TestRequest&) { return TestResponse{}; });
    // One executor serves all the cases, so verification has to be chosen per request and not when
    // the clients are built.
    auto built = http::build_http_clients(http::ExecutorOptions{});
    ASSERT_TRUE(built.ok());

    using model::TlsVerification;
    struct Case {
        TlsVerification setting;
        std::optional<bool> environment_verifies;  // none: no environment chosen
        bool verified;
    };
    const Case cases[] = {
        {TlsVerification::inherit, std::nullopt, true},
        {TlsVerification::inherit, false, false},
        {TlsVerification::inherit, true, true},
        {TlsVerification::off, true, false},
        {TlsVerification::on, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.setting) << " env "
                     << (c.environment_verifies ? *c.environment_verifies ? "on" : "off" : "none"));
        auto r = request("r", tls.url("/tls"));
        r.tls_verification = c.setting;
        auto context = context_of({item(r)});
        if (c.environment_verifies) {
            context.environment = model::Environment{};
            context.environment->verify_tls = *c.environment_verifies;
        }
        EXPECT_EQ(verify_certificates(c.setting, context.environment), c.verified);
        // Empty scopes and no folders are enough here: the request stands directly in the project
        // and its URL has no placeholder.
        variables::VariableScopes scopes;
        run::RequestRun run = run_task(execute_request_pipeline(context, {}, r, scopes, *built));
        if (c.verified) {
            EXPECT_FALSE(run.response.has_value());
            // rfind with position 0 is a test for a prefix. value_or turns an absent error into an
            // empty text, so the check fails instead of reading an empty optional.
            EXPECT_EQ(run.error.value_or("").rfind("could not connect: ", 0), 0u) << run.error.value_or("");
            EXPECT_NE(run.error.value_or("").find("certificate"), std::string::npos);
        } else {
            EXPECT_EQ(run.error, std::nullopt);
            EXPECT_TRUE(run.response.has_value());
        }
    }
}

// A pre-request script may name a file in the form data only if the request itself sends it, that
// is, if its path stands in an enabled file row with a key that is not blank. Otherwise the run
// ends before anything is sent, with the path in the error.
TEST_F(Pipeline, ScriptAddedFilesAreRefusedUnlessTheRequestHasThem) {
    const test_server::TempDir dir;
    const std::string own = (dir.path() / "pipeline_own_file.txt").string();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the upload reads it.
    std::ofstream(own) << "own file";
    auto file_row = [](std::string key, std::string src, bool enabled) {
        return model::KeyValue{std::move(key), "", enabled, "", model::FormFieldKind::file, std::move(src)};
    };
    // Of the three file rows only the first counts: the second is disabled and the third has a key
    // of spaces. The scripts below that ask for the paths of those two are therefore refused.
    const model::Body form_data{model::Body::FormData{{
        file_row("f", own, true),
        file_row("off", "/tmp/disabled.txt", false),
        file_row("  ", "/tmp/blank-key.txt", true),
        {"t", "v", true, "", model::FormFieldKind::text, ""},
    }}};
    const model::Body raw{model::Body::Raw{"{}", model::BodyLanguage::json}};
    struct Case {
        const char* name;
        model::Body body;
        std::string script;  // the pre-request script
        std::optional<std::string> refused;
    };
    // The argument may hold several fields separated by commas, as push takes any number of them;
    // the last case adds two in this way.
    auto add = [](std::string field) { return "qor.request.body.fields.push(" + field + ")"; };
    const Case cases[] = {
        {"foreign file", form_data, add("{key: 'x', type: 'file', src: '/etc/passwd'}"), "/etc/passwd"},
        {"disabled row's file", form_data, add("{key: 'x', type: 'file', src: '/tmp/disabled.txt'}"),
         "/tmp/disabled.txt"},
        {"blank-keyed row's file", form_data, add("{key: 'x', type: 'file', src: '/tmp/blank-key.txt'}"),
         "/tmp/blank-key.txt"},
        {"not a form-data request", raw,
         "qor.request.body = {mode: 'formdata', fields: [{key: 'x', type: 'file', src: '" + own + "'}]}",
         own},
        {"own file under another key and a text field", form_data,
         add("{key: 'again', type: 'file', src: '" + own + "'}, {key: 'extra', value: 'text'}"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test script does nothing but pass, so the number of results, one or none, tells
        // whether the test phase was reached.
        auto r = request("upload", "{{base}}/upload", scripts(c.script, "qor.test('ran', () => {})"));
        r.method = "POST";
        r.body = c.body;
        auto context = context_of({item(r)});
        context.project.variables = {variable("base", url(""))};

        const std::size_t before = server_.requests().size();
        run::RequestRun run = send(context);
        EXPECT_EQ(run.pre_script_error, std::nullopt);
        if (c.refused) {
            EXPECT_EQ(run.error, "A pre-request script cannot add the file `" + *c.refused +
                                     "` to the form data; choose files in the request's Body tab.");
            EXPECT_FALSE(run.response.has_value());
            EXPECT_TRUE(run.tests.empty());
            EXPECT_EQ(run.prepared.url, "{{base}}/upload");  // as the script left it, unresolved
            EXPECT_EQ(server_.requests().size(), before);
        } else {
            EXPECT_EQ(run.error, std::nullopt);
            ASSERT_EQ(server_.requests().size(), before + 1);
            const std::string body = server_.requests().back().body;
            EXPECT_EQ(body.find("/etc/passwd"), std::string::npos);
            // The key again exists only in the script, so finding it in the body shows that the
            // added file row was sent. What decides is the path, not the key.
            EXPECT_NE(body.find("name=\"again\""), std::string::npos);
            EXPECT_NE(body.find("own file"), std::string::npos);
            EXPECT_NE(body.find("name=\"extra\""), std::string::npos);
            EXPECT_EQ(run.tests.size(), 1u);
        }
    }
    std::remove(own.c_str());
}

// A request that cannot be prepared and one that cannot be delivered end alike: the error is set,
// there is no response and no test script runs, but the console keeps what the pre-request script
// wrote.
TEST_F(Pipeline, PreparationAndSendFailuresEndTheRunWithoutTests) {
    // Declared outside the loop so that the port stays reserved, with nobody answering on it,
    // until the last case has run.
    const test_server::ReservedPort closed;
    const std::string closed_port_url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/x";
    struct Case {
        std::string url;
        std::string error_prefix;
        std::string prepared_url;
    };
    // Only prefixes are compared, since the rest of a connection error depends on the system. In
    // the first case the placeholder stays in the recorded URL, because there was no value to put
    // there.
    const Case cases[] = {
        {"{{nowhere}}/x", "invalid URL `{{nowhere}}/x`: unresolved variable", "{{nowhere}}/x"},
        {closed_port_url, "could not connect: ", closed_port_url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = request("r", c.url, scripts("console.log('pre ran')", "qor.test('never', () => {})"));
        run::RequestRun run = send(context_of({item(r)}));
        EXPECT_EQ(run.error.value_or("").rfind(c.error_prefix, 0), 0u) << run.error.value_or("(none)");
        EXPECT_EQ(run.prepared.url, c.prepared_url);
        EXPECT_FALSE(run.response.has_value());
        EXPECT_TRUE(run.tests.empty());
        EXPECT_EQ(console_text(run), "pre ran");
    }
}

// The limit has to act while the text grows, not on the finished text, which would already have
// used up the memory.
TEST_F(Pipeline, VariablesThatMultiplyEndTheRunWithTheLimitNotTheText) {
    // 30^5 copies of a0's last value: 2.4 GB for the URL, had it been built.
    auto r =
        request("laughs", url("/{{a0}}"), scripts("console.log('pre ran')", "qor.test('never', () => {})"));
    auto context = context_of({item(r)});
    // With 30 copies per level, a4 grows to 3,000 bytes, a3 to 90,000, a2 to 2,700,000 and a1 to
    // 81,000,000. The limit of 16 MiB, 16,777,216 bytes, is thus passed long before a0 is
    // complete.
    context.project.variables = multiplying_variables(30);
    run::RequestRun run = send(context);
    EXPECT_EQ(run.error,
              "variables insert more than the limit of 16 MiB into the request (stopped at the URL)");
    // The record keeps the unresolved URL, so it stays small even though the variables would have
    // made it huge.
    EXPECT_EQ(run.prepared.url, url("/{{a0}}"));
    EXPECT_FALSE(run.response.has_value());
    EXPECT_TRUE(run.tests.empty());
    EXPECT_EQ(console_text(run), "pre ran");
    EXPECT_TRUE(server_.requests().empty());
}

// Merges the stored request with what the scripts made of it. Id, name, auth and TLS setting come
// from the stored request; method, URL, headers and body come from the scripts; description and
// scripts are left empty.
TEST(PipelineSteps, EffectiveRequestTakesWhatTheScriptsLeft) {
    model::RequestItem given;
    given.id = text::new_uuid_v7();
    given.name = "given";
    given.description = "dropped";
    given.auth = bearer("t");
    given.tls_verification = model::TlsVerification::off;
    given.scripts = scripts("x", "y");
    given.body = {model::Body::Raw{"", model::BodyLanguage::html}};

    using Language = model::BodyLanguage;
    struct Case {
        const char* name;
        run::PreparedBody script_body;
        model::Body own_body;
        model::Body expected;
    };
    // Bodies for the fallback of the language: one raw with html, one that is not raw and so has
    // no language to offer.
    const model::Body own_raw = given.body;
    const model::Body own_form{model::Body::UrlEncoded{}};
    auto raw = [](std::string content, Language language) {
        return model::Body{model::Body::Raw{content, language}};
    };
    auto row = [](std::string key, std::string value, model::FormFieldKind kind = model::FormFieldKind::text,
                  std::string src = "") {
        return model::KeyValue{std::move(key), std::move(value), true, "", kind, std::move(src)};
    };
    // The language of a raw body follows the content type if there is one: application/xml gives
    // xml although the stored body says html. Without a content type the stored raw body's
    // language is used, and without a raw body it is text. The byte 0xFF cannot occur in UTF-8 and
    // becomes U+FFFD, the three bytes EF BF BD.
    const Case cases[] = {
        {"content type set", run::BytesBody{"<a/>", "application/xml"}, own_raw, raw("<a/>", Language::xml)},
        {"content type removed", run::BytesBody{"<p>", std::nullopt}, own_raw, raw("<p>", Language::html)},
        {"content type removed, no raw body", run::BytesBody{"x", std::nullopt}, own_form,
         raw("x", Language::text)},
        {"bytes that are not UTF-8", run::BytesBody{"a\xff", "application/json"}, own_raw,
         raw("a\xEF\xBF\xBD", Language::json)},
        {"none", run::NoneBody{}, own_raw, {model::Body::None{}}},
        {"form",
         run::FormBody{{{"k", "v"}, {" ", ""}}},
         own_raw,
         {model::Body::UrlEncoded{{row("k", "v"), row(" ", "")}}}},
        {"multipart",
         run::MultipartBody{{run::MultipartText{"t", "v"}, run::MultipartFile{"f", "/p"}}},
         own_raw,
         {model::Body::FormData{{row("t", "v"), row("f", "", model::FormFieldKind::file, "/p")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, since the stored body decides the language when the script's body has
        // no content type.
        given.body = c.own_body;
        // The spaces around the method and the blank header name are there on purpose: this step
        // must hand them on unchanged, neither trimming nor dropping rows.
        const run::PreparedRequest script_request{
            " post ", "{{u}}", {{"A", "1"}, {"", "blank"}}, c.script_body};
        model::RequestItem effective = build_effective_request(given, script_request);
        EXPECT_EQ(effective.body, c.expected);
        EXPECT_EQ(effective.id, given.id);
        EXPECT_EQ(effective.name, "given");
        EXPECT_EQ(effective.description, "");
        EXPECT_EQ(effective.method, " post ");
        EXPECT_EQ(effective.url, "{{u}}");
        EXPECT_EQ(effective.headers, (std::vector<model::KeyValue>{row("A", "1"), row("", "blank")}));
        EXPECT_EQ(effective.auth, given.auth);
        EXPECT_EQ(effective.scripts, model::Scripts{});
        EXPECT_EQ(effective.tls_verification, model::TlsVerification::off);
    }
}

// The opposite direction: what a script gets to see. Placeholders are not yet filled in and spaces
// are kept, but rows that are disabled or have a blank key are left out.
TEST(PipelineSteps, ScriptRequestKeepsTextsAsStoredAndCountsRows) {
    model::RequestItem r;
    r.method = " get ";
    r.url = " {{base}}/x ";
    // Of the four rows A and C remain. B is disabled and the third has only a space as its key;
    // the spaces around C count as part of the name and stay.
    r.headers = {{"A", "{{v}}", true, "", model::FormFieldKind::text, ""},
                 {"B", "2", false, "", model::FormFieldKind::text, ""},
                 {" ", "3", true, "", model::FormFieldKind::text, ""},
                 {" C ", "4", true, "", model::FormFieldKind::text, ""}};
    struct Case {
        model::Body body;
        run::PreparedBody expected;
    };
    const model::KeyValue file{"f", "", true, "", model::FormFieldKind::file, "/p"};
    const model::KeyValue off{"g", "x", false, "", model::FormFieldKind::text, ""};
    const model::KeyValue text_row{"t", "{{v}}", true, "", model::FormFieldKind::text, ""};
    // An empty raw body is still a body with the content type of its language, not NoneBody. In
    // both form kinds the disabled row g disappears while the others keep their order.
    const Case cases[] = {
        {{model::Body::None{}}, run::NoneBody{}},
        {{model::Body::Raw{"{{v}}", model::BodyLanguage::json}}, run::BytesBody{"{{v}}", "application/json"}},
        {{model::Body::Raw{"", model::BodyLanguage::text}}, run::BytesBody{"", "text/plain"}},
        {{model::Body::Raw{"", model::BodyLanguage::xml}}, run::BytesBody{"", "application/xml"}},
        {{model::Body::Raw{"", model::BodyLanguage::html}}, run::BytesBody{"", "text/html"}},
        {{model::Body::Raw{"", model::BodyLanguage::javascript}},
         run::BytesBody{"", "application/javascript"}},
        {{model::Body::UrlEncoded{{text_row, off}}}, run::FormBody{{{"t", "{{v}}"}}}},
        {{model::Body::FormData{{file, off, text_row}}},
         run::MultipartBody{{run::MultipartFile{"f", "/p"}, run::MultipartText{"t", "{{v}}"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.variant.index());
        r.body = c.body;
        run::PreparedRequest script_request = build_script_request(r);
        EXPECT_EQ(script_request.method, " get ");
        EXPECT_EQ(script_request.url, " {{base}}/x ");
        EXPECT_EQ(script_request.headers, (run::HeaderList{{"A", "{{v}}"}, {" C ", "4"}}));
        EXPECT_EQ(script_request.body, c.expected);
    }
}

// Each step alone stays far below the step memory limit; together they
// would hand back 80 MiB and more into one record.
TEST_F(Pipeline, TheStepsOfOneRequestShareOneAllowanceForWhatTheyHandBack) {
    const std::uint64_t limit = kPipelineScriptLimits.memory_limit_bytes;
    const std::string kept =
        "a script hands back at most 67108864 bytes of console lines, test results and variables";
    // 1 << 20 characters of one byte each, so a console line, a test name or a variable value made
    // of s takes 1 MiB of the allowance.
    const std::string mib = "const s = 'x'.repeat(1 << 20); ";
    const std::string twenty_lines = mib + "for (let i = 0; i < 20; i++) console.log(s);";
    // The project, A and B have used 60 MiB by the time this step starts, so only a few of its 20
    // lines fit into the 64 MiB. Its test script then tries a result whose name alone is 1 MiB.
    auto r = request("r", url("/many"),
                     scripts(twenty_lines + "console.log('dropped');",
                             mib + "console.log('dropped'); qor.test(s, () => {});"));
    auto inner =
        folder("B", {item(r)},
               scripts(twenty_lines + "qor.test('early', () => {});", "qor.test('dropped', () => {});"));
    // Setting a variable beyond the allowance throws inside the script, unlike console lines and
    // test results, which are dropped without an error. A script must not go on believing that the
    // value was stored.
    auto outer = folder("A", {item(inner)}, scripts(twenty_lines, mib + "qor.environment.set('v', s);"));
    auto context = context_of({item(outer)}, scripts(twenty_lines, "console.log('dropped');"));

    run::RequestRun run = send(context, r.id);
    ASSERT_TRUE(run.response.has_value());
    EXPECT_EQ(run.response->status, 200);
    EXPECT_EQ(run.pre_script_error, std::nullopt);
    EXPECT_EQ(run.test_script_error, "folder A: RangeError: variable not set: " + kept);
    EXPECT_FALSE(scopes_.environment.contains("v"));

    // The request's own pre-request step is cut short; one line says so, and
    // it stays the last: what later steps write is dropped after it.
    ASSERT_GT(run.console.size(), 60u);
    // The four pre-request scripts write 80 long lines in total. More than 60 shows that the first
    // three steps lost nothing, fewer than 80 that the fourth was cut.
    ASSERT_LT(run.console.size(), 80u);
    EXPECT_EQ(run.console.back(), (run::ConsoleLine{"warn", "Further console output was dropped: " + kept}));
    std::uint64_t held = 0;
    // Stops before the last line, which is the short warning; the lines before it must be whole,
    // not shortened to fit.
    for (std::size_t i = 0; i + 1 < run.console.size(); ++i) {
        EXPECT_EQ(run.console[i].message.size(), 1u << 20) << i;
        held += run.console[i].message.size();
    }
    // The early result was recorded while there was room. The first result that did not fit is
    // replaced by one failed entry, and the later ones add no further entry.
    ASSERT_EQ(run.tests.size(), 2u);
    EXPECT_EQ(run.tests[0], (run::TestResult{"early", true, std::nullopt}));
    EXPECT_EQ(run.tests[1], (run::TestResult{"Further test results were dropped", false, kept}));
    // Variables draw on the same allowance as lines and results, so they are added before the sum
    // is compared with the limit.
    for (const auto& [key, value] : scopes_.environment)
        held += key.size() + value.size();
    EXPECT_LE(held, limit);
}

// A script whose every promise job queues the next never waits, so only
// its time limit ends it: the request is still sent and answered, with the
// time-out of each phase recorded.
TEST_F(Pipeline, ScriptsThatNeverYieldEndAtTheirTimeLimitInBothPhases) {
    const std::string forever = "function f() { Promise.resolve().then(f); } f();";
    auto r = request("r", url("/forever"), scripts(forever, forever));
    auto context = context_of({item(r)});
    // Wraps the real sandbox and lowers only the time limit, so the test waits 200 ms per phase
    // instead of the 5 seconds of the fixed limits.
    ScriptRunner short_limit = [](ScriptCall call) {
        call.limits.time_limit_ms = 200;
        return sandbox_script_runner()(call);
    };
    variables::VariableScopes scopes;
    run::RequestRun run = run_task(execute_request_pipeline(context, {}, r, scopes, executor_, short_limit));
    EXPECT_EQ(run.pre_script_error, "request: Script timed out after 200 ms");
    EXPECT_EQ(run.test_script_error, "request: Script timed out after 200 ms");
    EXPECT_EQ(run.error, std::nullopt);
    ASSERT_TRUE(run.response.has_value());
    EXPECT_EQ(server_.requests().size(), 1u);
}

// The fake stands where the sandbox would: it sees every step, including
// blank ones, and fails the way a thread that cannot start does.
TEST_F(Pipeline, EveryStepGetsTheFixedLimitsAndItsPhase) {
    // A copy of what each call was given, since the script text is only viewed and the request
    // goes on changing after the step returns.
    struct Seen {
        std::string script;
        scripting::ScriptPhase phase;
        scripting::ScriptLimits limits;
        bool has_response;
        std::string request_url;
    };
    std::vector<Seen> seen;
    ScriptRunner fake = [&seen](ScriptCall call) -> boost::asio::awaitable<scripting::ScriptOutcome> {
        seen.push_back(
            {std::string(call.script), call.phase, call.limits, call.response != nullptr, call.request.url});
        // Returns before the URL is touched, so a failing step leaves the request as it was.
        if (call.script == "fail")
            co_return scripting::new_script_outcome("could not start the script thread: x");
        // Although the call is taken by value, the change reaches the following steps, so the
        // request in it is shared by the chain.
        if (call.phase == scripting::ScriptPhase::PreRequest) call.request.url += "?step";
        co_return scripting::ScriptOutcome{
            {{"t " + std::string(call.script), true, std::nullopt}}, {}, {}, false};
    };
    auto r = request("r", url("/fake"), scripts("req", "fail"));
    auto f = folder("F", {item(r)}, scripts("", "folder"));
    auto context = context_of({item(f)}, scripts("fail", "proj"));
    auto found = model::find_request_with_folders(context.project, r.id);
    variables::VariableScopes scopes;
    run::RequestRun run =
        run_task(execute_request_pipeline(context, found->folders, r, scopes, executor_, fake));

    ASSERT_EQ(seen.size(), 6u);
    // Project, folder and request before the send, then request, folder and project. The folder's
    // blank pre-request script is second and still gets its call.
    const char* scripts_seen[] = {"fail", "", "req", "fail", "folder", "proj"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].script, scripts_seen[i]);
        // The first three calls come before the send and have no response; the last three have
        // one.
        EXPECT_EQ(seen[i].phase, i < 3 ? scripting::ScriptPhase::PreRequest : scripting::ScriptPhase::Test);
        EXPECT_EQ(seen[i].limits.time_limit_ms, 5000u);
        EXPECT_EQ(seen[i].limits.memory_limit_bytes, 67108864u);
        EXPECT_EQ(seen[i].has_response, i >= 3);
    }
    // The project's step failed, and the folder's and the request's each appended ?step, hence two
    // of them.
    EXPECT_EQ(seen[3].request_url, url("/fake?step?step"));  // the test phase sees what was sent
    EXPECT_EQ(run.pre_script_error, "project: could not start the script thread: x");
    EXPECT_EQ(run.test_script_error, "request: could not start the script thread: x");
    // Six steps less the two that failed, each of the others returning one result.
    EXPECT_EQ(run.tests.size(), 4u);
    EXPECT_EQ(run.prepared.url, url("/fake?step?step"));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/fake?step?step");
}

}  // namespace
}  // namespace quorvane::runner
