/*
 * Checks the way from a stored request to the snippet model and on to the finished text. A
 * Scenario holds the few parts a test varies and builds a full run context from them; prepared()
 * then runs the preparation with fixed dynamic values and returns the model to compare. Most tests
 * are tables whose cases carry a name that is printed when they fail. Two tests go through
 * generate_snippet to cover the written text and the refusals, and the last two cover the URL
 * encoding and the reading of language names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/record.h"
#include "core/snippets/snippet_preparation.h"
#include "request_rows.h"

namespace quorvane::snippets {
namespace {

using testing::file_row;
using testing::kRequest;
using testing::row;

using model::Auth;
using model::KeyValue;
using model::Variable;

// Fixed values for the dynamic placeholders.
class FixedSource final : public variables::DynamicSource {
  public:
    // Dereferenced without a check, so the literal must remain a well-formed UUID.
    text::Uuid new_uuid() override { return *text::parse_uuid("0190a000-0000-7000-8000-00000000beef"); }
    // A fixed count of seconds since the Unix epoch, which "{{$timestamp}}" prints unchanged as
    // 1735787045.
    text::DateTime now() override { return {std::chrono::sys_seconds{std::chrono::seconds{1735787045}}, 0}; }
    std::uint32_t random_int() override { return 7; }
};

// The id given to every folder built here. Nested folders share it, which does no harm as lookups
// go for kRequest, and one test uses it as an id that belongs to no request.
const text::Uuid kOther = *text::parse_uuid("0190a000-0000-7000-8000-000000000002");

// The flags come in the order enabled, secret: var("k", "s", false, true) is a secret that is
// switched off.
Variable var(std::string key, std::string value, bool enabled = true, bool secret = false) {
    return {std::nullopt, std::move(key), std::move(value), enabled, secret};
}
Auth bearer(std::string token) {
    return {Auth::Bearer{std::move(token)}};
}
Auth basic(std::string user, std::string password) {
    return {Auth::Basic{std::move(user), std::move(password)}};
}
Auth api_key(std::string key, std::string value, model::ApiKeyLocation where) {
    return {Auth::ApiKey{std::move(key), std::move(value), where}};
}

// Leaves the method at the model's default, which GeneratedTexts expects to come out as GET. The
// id must be kRequest, as that is what prepared() looks up.
model::RequestItem request(std::string url) {
    model::RequestItem r;
    r.id = kRequest;
    r.name = "r";
    r.url = std::move(url);
    return r;
}

// Takes its items by value, so context() can move one level into the next without copying the
// tree.
model::Folder folder(std::string name, Auth auth, std::vector<model::Item> items) {
    model::Folder f;
    f.id = kOther;
    f.name = std::move(name);
    f.auth = std::move(auth);
    f.items = std::move(items);
    return f;
}

// Each field has a usable default, so a test sets only what it is about. The context is built anew
// on each call, which lets a test change a field and prepare again.
struct Scenario {
    // Qualified because the member has the same name as the helper function and would hide it
    // here.
    model::RequestItem request = snippets::request("https://h/");
    std::vector<Variable> globals;
    std::vector<Variable> project_vars;
    std::optional<std::vector<Variable>> environment;  // none: no environment chosen
    // Read only when an environment is set.
    bool environment_verifies = true;
    // A default Auth inherits, so with none set on request, folders or project the outcome is no
    // auth.
    Auth project_auth;
    std::vector<Auth> folder_auths;  // outermost first

    variables::RunContext context() const {
        variables::RunContext c;
        c.project.name = "p";
        c.project.variables = project_vars;
        c.project.auth = project_auth;
        c.globals = globals;
        if (environment) {
            c.environment.emplace();
            c.environment->variables = *environment;
            c.environment->verify_tls = environment_verifies;
        }
        std::vector<model::Item> items{{request}};
        // Wraps from the inside out, hence the reverse walk. With auths {A, B}, the folder with B
        // takes the request first and the folder with A then takes that folder, which leaves A
        // outermost.
        for (auto it = folder_auths.rbegin(); it != folder_auths.rend(); ++it)
            items = {model::Item{folder("f", *it, std::move(items))}};
        c.project.items = std::move(items);
        return c;
    }

    SnippetRequest prepared() const {
        FixedSource source;
        // A fresh source and context for each call, so results do not depend on earlier ones.
        auto model = prepare_snippet_request(context(), kRequest, source);
        EXPECT_TRUE(model.ok());
        // On failure the expectation above is already recorded, and the empty model lets the test
        // go on to show which fields differ instead of reading a missing value.
        return model.value_or(SnippetRequest{});
    }
};

// The same key is secret in the environment and plain in the globals. It must stay a placeholder
// in URL, header, body and auth, and the plain "global-plain" must not slip in for it.
TEST(SnippetPreparation, SecretKeysStayPlaceholdersEverywhere) {
    Scenario s;
    s.environment = {{var("tok", "env-secret", true, true)}};
    s.globals = {var("tok", "global-plain")};
    s.request = request("https://h/{{tok}}");
    s.request.headers = {row("X-Tok", "{{tok}}")};
    s.request.body.variant = model::Body::Raw{"{\"t\":\"{{tok}}\"}", model::BodyLanguage::json};
    s.request.auth = bearer("{{tok}}");

    const SnippetRequest got = s.prepared();
    EXPECT_EQ(got.url, "https://h/{{tok}}");
    // Also fixes the order: the user's row, the auth header, then the Content-Type derived from
    // the JSON body.
    EXPECT_EQ(got.headers, (std::vector<TextPair>{{"X-Tok", "{{tok}}"},
                                                  {"Authorization", "Bearer {{tok}}"},
                                                  {"Content-Type", "application/json"}}));
    EXPECT_EQ(got.body, SnippetBody{SnippetBody::Raw{"{\"t\":\"{{tok}}\"}"}});

    // Only the auth changes; user name and password are separate fields and each must keep its
    // placeholder.
    s.request.auth = basic("{{tok}}", "{{tok}}");
    EXPECT_EQ(s.prepared().basic, (TextPair{"{{tok}}", "{{tok}}"}));
}

// Uses the URL as a probe, since it shows directly what a placeholder became.
TEST(SnippetPreparation, ScopesWithheldKeysAndLookupOrder) {
    struct Case {
        const char* name;
        std::vector<Variable> globals, project;
        std::optional<std::vector<Variable>> environment;
        std::string url, expected;
    };
    // In the twin case the plain variable comes later and would win by position, so it shows that
    // withholding is by key. In the lookup case a is in all three scopes, b in two and c in one,
    // hence "epg".
    const Case cases[] = {
        {"a disabled secret withholds nothing",
         {var("k", "g")},
         {},
         {{var("k", "s", false, true)}},
         "{{k}}",
         "g"},
        {"the later of two keys in one list wins",
         {},
         {var("k", "1"), var("k", "2")},
         std::nullopt,
         "{{k}}",
         "2"},
        {"environment, then project, then globals",
         {var("a", "g"), var("b", "g"), var("c", "g")},
         {var("a", "p"), var("b", "p")},
         {{var("a", "e")}},
         "{{a}}{{b}}{{c}}",
         "epg"},
        {"a withheld key drops its plain twin in the same list",
         {},
         {var("k", "secret", true, true), var("k", "plain")},
         std::nullopt,
         "{{k}}",
         "{{k}}"},
        {"a disabled plain variable fills nothing",
         {var("k", "g", false)},
         {},
         std::nullopt,
         "{{k}}",
         "{{k}}"},
        {"values are substituted again",
         {var("b", "x")},
         {var("a", "<{{b}}>")},
         std::nullopt,
         "{{a}}",
         "<x>"},
        {"a secret inside a plain value stays a placeholder",
         {var("s", "hidden", true, true)},
         {var("a", "<{{s}}>")},
         std::nullopt,
         "{{a}}",
         "<{{s}}>"},
        {"dynamic values come from the source",
         {},
         {},
         std::nullopt,
         "{{$guid}}/{{$timestamp}}/{{$randomInt}}",
         "0190a000-0000-7000-8000-00000000beef/1735787045/7"},
        {"blanks around the URL go before substitution, a value's own stay",
         {var("u", " x ")},
         {},
         std::nullopt,
         " \t{{u}}\n",
         " x "},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.globals = c.globals;
        s.project_vars = c.project;
        s.environment = c.environment;
        s.request = request(c.url);
        EXPECT_EQ(s.prepared().url, c.expected) << c.name;
    }
}

// Covers the three places an auth can end up in, so each case states headers, credentials and URL,
// including those that must stay untouched.
TEST(SnippetPreparation, AuthAsHeadersCredentialsOrQuery) {
    using enum model::ApiKeyLocation;
    struct Case {
        const char* name;
        std::vector<Auth> folders;
        Auth request_auth;
        std::vector<KeyValue> headers;
        std::string url;
        std::vector<TextPair> expected_headers;
        std::optional<TextPair> expected_basic;
        std::string expected_url;
    };
    // Folders are listed outermost first, so in the first case the inner basic auth beats the
    // outer bearer. The fragment cases matter because a pair placed after "#" would not be sent:
    // "h/p#x?y" has no query, and its "?" belongs to the fragment.
    const Case cases[] = {
        {"the innermost folder that does not inherit",
         {bearer("outer"), basic("u", "p")},
         {},
         {},
         "h/",
         {},
         TextPair{"u", "p"},
         "h/"},
        {"everything inherits: no auth", {Auth{}, Auth{}}, {}, {}, "h/", {}, std::nullopt, "h/"},
        {"an Authorization row of any case wins over bearer",
         {},
         bearer("t"),
         {row("A", "1"), row("AUTHORIZATION", "mine")},
         "h/",
         {{"A", "1"}, {"AUTHORIZATION", "mine"}},
         std::nullopt,
         "h/"},
        {"a disabled Authorization row does not",
         {},
         bearer("t"),
         {row("authorization", "mine", false), row("A", "1")},
         "h/",
         {{"A", "1"}, {"Authorization", "Bearer t"}},
         std::nullopt,
         "h/"},
        {"a padded name is not Authorization",
         {},
         bearer(""),
         {row(" Authorization", "x")},
         "h/",
         {{" Authorization", "x"}, {"Authorization", "Bearer "}},
         std::nullopt,
         "h/"},
        {"an Authorization row wins over basic",
         {},
         basic("", ""),
         {row("Authorization", "mine")},
         "h/",
         {{"Authorization", "mine"}},
         std::nullopt,
         "h/"},
        {"empty basic credentials are still credentials",
         {},
         basic("", ""),
         {},
         "h/",
         {},
         TextPair{"", ""},
         "h/"},
        {"an API key header goes beside Authorization",
         {},
         api_key("X-Key", "v", header),
         {row("Authorization", "mine")},
         "h/",
         {{"Authorization", "mine"}, {"X-Key", "v"}},
         std::nullopt,
         "h/"},
        {"an empty API key adds nothing", {}, api_key("", "v", query), {}, "h/p", {}, std::nullopt, "h/p"},
        {"query and fragment",
         {},
         api_key("k", "a b", query),
         {},
         "h/p?a=1#top",
         {},
         std::nullopt,
         "h/p?a=1&k=a+b#top"},
        {"no query yet", {}, api_key("k", "a b", query), {}, "h/p", {}, std::nullopt, "h/p?k=a+b"},
        {"a bare question mark", {}, api_key("k", "a b", query), {}, "h/p?", {}, std::nullopt, "h/p?k=a+b"},
        {"a question mark inside the fragment",
         {},
         api_key("k", "v", query),
         {},
         "h/p#x?y",
         {},
         std::nullopt,
         "h/p?k=v#x?y"},
        {"a withheld value stays unencoded",
         {},
         api_key("k&", "{{s}}", query),
         {},
         "h/p",
         {},
         std::nullopt,
         "h/p?k%26={{s}}"},
    };
    for (const Case& c : cases) {
        Scenario s;
        // Secret in every case, though only the last one uses it: there the key is encoded to
        // "k%26" while "{{s}}" keeps its braces.
        s.project_vars = {var("s", "x", true, true)};
        s.folder_auths = c.folders;
        s.request = request(c.url);
        s.request.auth = c.request_auth;
        s.request.headers = c.headers;
        const SnippetRequest got = s.prepared();
        EXPECT_EQ(got.headers, c.expected_headers) << c.name;
        EXPECT_EQ(got.basic, c.expected_basic) << c.name;
        EXPECT_EQ(got.url, c.expected_url) << c.name;
    }
}

// Each input mixes rows that count with rows that do not, so one comparison shows both what is
// kept and what is dropped.
TEST(SnippetPreparation, RowsBodiesAndTheUnsubstitutedParts) {
    Scenario s;
    // The variable m has a value on purpose: the method must still come out as "{{m}}". The blank
    // one turns a row's key into a space, and that row must then vanish.
    s.globals = {var("v", "V"), var("blank", " "), var("m", "PUT")};
    s.request = request("h/");
    s.request.method = "{{m}}";
    s.request.headers = {row("content-type", "text/csv"), row("Off", "x", false), row("{{blank}}", "dropped"),
                         row("K{{v}}", "{{v}}")};
    // The body is XML while the user's lower-case content-type row says CSV; the row must win and
    // no second header may appear.
    s.request.body.variant = model::Body::Raw{"{{v}}", model::BodyLanguage::xml};
    SnippetRequest got = s.prepared();
    EXPECT_EQ(got.method, "{{m}}");
    EXPECT_EQ(got.headers, (std::vector<TextPair>{{"content-type", "text/csv"}, {"KV", "V"}}));
    EXPECT_EQ(got.body, SnippetBody{SnippetBody::Raw{"V"}});

    // With the row gone, the type follows from the body's language.
    s.request.headers.clear();
    got = s.prepared();
    EXPECT_EQ(got.headers, (std::vector<TextPair>{{"Content-Type", "application/xml"}}));

    // Of three rows one is left: the second has an empty key and the third is disabled.
    s.request.body.variant = model::Body::UrlEncoded{{row("a", "{{v}}"), row("", "x"), row("b", "2", false)}};
    EXPECT_EQ(s.prepared().body, (SnippetBody{SnippetBody::UrlEncoded{{{"a", "V"}}}}));

    // The file row has "{{v}}" in both key and path. Only the key is substituted, because the path
    // names a file on the user's disk.
    s.request.body.variant =
        model::Body::FormData{{row("t", "{{v}}"), file_row("f{{v}}", "/tmp/{{v}}.txt"), row(" ", "x")}};
    EXPECT_EQ(s.prepared().body,
              (SnippetBody{SnippetBody::Multipart{
                  {run::MultipartText{"t", "V"}, run::MultipartFile{"fV", "/tmp/{{v}}.txt"}}}}));
}

// The request's own setting decides when it is on or off; inherit follows the environment, and
// without an environment certificates are checked.
TEST(SnippetPreparation, CertificateCheckFlag) {
    using enum model::TlsVerification;
    struct Case {
        model::TlsVerification setting;
        std::optional<bool> environment_verifies;  // none: no environment
        bool expected;
    };
    // The last two cases set the environment against the request, so a mix-up of which one wins
    // would show.
    const Case cases[] = {
        {inherit, std::nullopt, true},
        {inherit, false, false},
        {inherit, true, true},
        {off, true, false},
        {on, false, true},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.request.tls_verification = c.setting;
        if (c.environment_verifies) {
            // An environment without variables is still an environment, and its TLS setting must
            // count.
            s.environment = std::vector<Variable>{};
            s.environment_verifies = *c.environment_verifies;
        }
        // Cast to a number so that the failing setting can be printed.
        EXPECT_EQ(s.prepared().verify_tls, c.expected) << static_cast<int>(c.setting);
    }
}

// Compares whole texts, so spacing, line ends and the order of options are fixed as well. A
// deliberate change to a writer has to be repeated here.
TEST(SnippetPreparation, GeneratedTexts) {
    FixedSource source;
    Scenario s;
    // One secret and one plain variable: the host is filled in, while the token inherited from the
    // folder stays a placeholder in both languages.
    s.project_vars = {var("tok", "abc", true, true), var("host", "api.test")};
    s.folder_auths = {bearer("{{tok}}")};
    s.request = request("https://{{host}}/me");
    const std::string bearer_php =
        "<?php\n\n$curl = curl_init();\n\ncurl_setopt_array($curl, [\n"
        "    CURLOPT_URL => 'https://api.test/me',\n"
        "    CURLOPT_RETURNTRANSFER => true,\n"
        "    CURLOPT_CUSTOMREQUEST => 'GET',\n"
        "    CURLOPT_HTTPHEADER => [\n"
        "        'Authorization: Bearer {{tok}}',\n"
        "    ],\n"
        "]);\n\n$response = curl_exec($curl);\n\necho $response === false ? curl_error($curl) : $response;";
    EXPECT_EQ(generate_snippet(s.context(), kRequest, SnippetLanguage::curl, source).value(),
              "curl -X GET 'https://api.test/me' \\\n  -H 'Authorization: Bearer {{tok}}'");
    EXPECT_EQ(generate_snippet(s.context(), kRequest, SnippetLanguage::php, source).value(), bearer_php);

    // The value "a b&c" tells the writers apart. curl encodes what follows "=" itself and so gets
    // it raw, while the PHP string must already hold "a+b%26c".
    Scenario form;
    form.request = request("http://h/f");
    form.request.method = "POST";
    form.request.body.variant = model::Body::UrlEncoded{{row("q", "a b&c")}};
    form.request.tls_verification = model::TlsVerification::off;
    EXPECT_EQ(generate_snippet(form.context(), kRequest, SnippetLanguage::curl, source).value(),
              "curl -X POST 'http://h/f' \\\n  --insecure \\\n  --data-urlencode 'q=a b&c'");
    EXPECT_EQ(
        generate_snippet(form.context(), kRequest, SnippetLanguage::php, source).value(),
        "<?php\n\n$curl = curl_init();\n\ncurl_setopt_array($curl, [\n"
        "    CURLOPT_URL => 'http://h/f',\n"
        "    CURLOPT_RETURNTRANSFER => true,\n"
        "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
        "    CURLOPT_SSL_VERIFYPEER => false,\n"
        "    CURLOPT_SSL_VERIFYHOST => 0,\n"
        "    CURLOPT_POSTFIELDS => 'q=a+b%26c',\n"
        "]);\n\n$response = curl_exec($curl);\n\necho $response === false ? curl_error($curl) : $response;");

    // A folder with the id is no request.
    const auto missing = generate_snippet(s.context(), kOther, SnippetLanguage::curl, source);
    // Stops the test here if a snippet was written after all, since reading the error would then
    // make no sense.
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), SnippetError::request_not_found(kOther));
}

// What would end a line on the wire is refused wherever the method or a
// header gets it from: typed, imported, a variable or the auth.
TEST(SnippetPreparation, LineBreaksInTheMethodOrAHeaderAreRefusedInTheExecutorsWords) {
    // Ends the header, adds the blank line that closes the request, and goes on with the lines of
    // a second one.
    const std::string smuggled = "v\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: h";
    struct Case {
        const char* name;
        std::string method;
        std::vector<KeyValue> headers;
        Auth auth;
        std::vector<Variable> environment;
        std::optional<std::string> reason;  // none: the snippet is written
    };
    // The NUL case passes a length, as the literal alone would end at the NUL and test just "a".
    // The case with both a bad method and bad headers fixes which is reported first. Cases without
    // a reason mark the other side of the rule: tabs, blanks, an empty method and shell syntax are
    // quoted and not refused.
    const Case cases[] = {
        {"a second request in a header value",
         "GET",
         {row("X", smuggled)},
         {},
         {},
         "invalid HTTP header value for `X`"},
        {"a line feed alone", "GET", {row("X", "a\nb")}, {}, {}, "invalid HTTP header value for `X`"},
        {"a NUL", "GET", {row("X", std::string("a\0b", 3))}, {}, {}, "invalid HTTP header value for `X`"},
        {"another control character",
         "GET",
         {row("X", "a\x01")},
         {},
         {},
         "invalid HTTP header value for `X`"},
        {"DEL", "GET", {row("X", "a\x7f")}, {}, {}, "invalid HTTP header value for `X`"},
        {"a line break in a header name", "GET", {row("X\r\nY", "v")}, {}, {}, "invalid HTTP header name"},
        {"in the method, named as written", "get\r\nx", {}, {}, {}, "invalid HTTP method `GET\r\nX`"},
        {"a line break ending the method", "GET\n", {}, {}, {}, "invalid HTTP method `GET\n`"},
        {"a bearer token",
         "GET",
         {},
         bearer("t\r\nX-Evil: 1"),
         {},
         "invalid HTTP header value for `Authorization`"},
        {"an API key's header",
         "GET",
         {},
         api_key("K", "{{v}}", model::ApiKeyLocation::header),
         {var("v", "a\r\nb")},
         "invalid HTTP header value for `K`"},
        {"a value from the environment",
         "GET",
         {row("X-{{n}}", "{{v}}")},
         {},
         {var("n", "N"), var("v", smuggled)},
         "invalid HTTP header value for `X-N`"},
        {"the first of several: the method before the headers",
         "G\rT",
         {row("X\n", "\n")},
         {},
         {},
         "invalid HTTP method `G\rT`"},
        // Tabs are fine, as for the executor; what the executor refuses only
        // for not being a token still stands as typed, quoted.
        {"a tab", "GET", {row("X", "a\tb")}, {}, {}, std::nullopt},
        {"a blank before the method", " head", {row(" Authorization", "x")}, {}, {}, std::nullopt},
        {"an empty method", "", {}, {}, {}, std::nullopt},
        {"non-ASCII letters and shell syntax",
         "p\u00f6st$(x)",
         {row("X", "\u00e9 $(y)")},
         {},
         {},
         std::nullopt},
        // A secret's placeholder is not substituted, so its value never reaches the check.
        {"a withheld secret", "GET", {row("X", "{{s}}")}, {}, {var("s", "a\r\nb", true, true)}, std::nullopt},
    };
    FixedSource source;
    for (const Case& c : cases) {
        Scenario s;
        s.request.method = c.method;
        s.request.headers = c.headers;
        s.request.auth = c.auth;
        // Assigning the list always sets the environment, so even a case with no variables runs
        // with an empty one.
        s.environment = c.environment;
        // Both languages must agree, since the refusal comes before a writer is chosen.
        for (SnippetLanguage language : {SnippetLanguage::curl, SnippetLanguage::php}) {
            const auto got = generate_snippet(s.context(), kRequest, language, source);
            if (c.reason) {
                // The streamed value is read only when the assertion fails, which is when a
                // snippet exists to print.
                ASSERT_FALSE(got.ok()) << c.name << "\n" << got.value();
                // Compares the whole error, so the kind and the empty request id are checked along
                // with the words.
                EXPECT_EQ(got.error(), SnippetError::unsendable(*c.reason)) << c.name;
            } else {
                EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().reason;
            }
        }
    }
}

// Calls the encoder directly with text that is partly kept, which the URL cases above touch only
// briefly.
TEST(SnippetPreparation, EncodingKeepsPlaceholdersAndTheMask) {
    // Six bullets of three UTF-8 bytes each, so substr(0, 3) further down is a single bullet: too
    // short to be the mask and therefore percent-encoded.
    const std::string mask = "\u2022\u2022\u2022\u2022\u2022\u2022";
    // Beside plain form encoding, the cases cover braces that never close, a "}}" before the first
    // "{{", two placeholders side by side, and a mask both next to a placeholder and inside one.
    const struct {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"a b&c=d", "a+b%26c%3Dd"},
        {"*-._~!", "*-._%7E%21"},
        {"\u00e9", "%C3%A9"},
        {"x {{a b}} y", "x+{{a b}}+y"},
        {"{{a}}{{b}}", "{{a}}{{b}}"},
        {"{{ open", "%7B%7B+open"},
        {"}} {{x}}", "%7D%7D+{{x}}"},
        {"a " + mask + " {{s}}", "a+" + mask + "+{{s}}"},
        {"{{" + mask + "}}", "{{" + mask + "}}"},
        {mask.substr(0, 3) + " x", "%E2%80%A2+x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlencode_keep_placeholders(c.input), c.expected) << c.input;
}

// Names match byte for byte: other case, an unknown name and an empty string all fail.
TEST(SnippetLanguage, ReadExactlyByName) {
    EXPECT_EQ(json::decode<SnippetLanguage>("\"curl\"").value(), SnippetLanguage::curl);
    EXPECT_EQ(json::decode<SnippetLanguage>("\"php\"").value(), SnippetLanguage::php);
    for (const char* bad : {"\"CURL\"", "\"ruby\"", "\"\""}) {
        auto got = json::decode<SnippetLanguage>(bad);
        // Must hold before the message is read. The checks below look for two fragments only, so
        // the wording around them may change.
        ASSERT_FALSE(got.ok()) << bad;
        EXPECT_NE(got.error().message.find("unknown variant"), std::string::npos) << got.error().message;
        EXPECT_NE(got.error().message.find("expected `curl` or `php`"), std::string::npos)
            << got.error().message;
    }
}

}  // namespace
}  // namespace quorvane::snippets
