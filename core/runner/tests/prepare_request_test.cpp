/*
 * Drives prepare_request through tables of small cases: a request, an auth setting and a set of
 * variable scopes go in, and either a prepared request or an error text comes out. The helpers at
 * the top build the inputs, and the tests then take the URL, the API key query, the method, the
 * headers and the body in turn. Each test compares whole values, so an extra header or a changed
 * order fails as surely as a missing one. The last test covers the limit on inserted text, which
 * the fields of one request share.
 */
#include "core/runner/prepare_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/variables/substitute.h"

namespace quorvane::runner {
namespace {

// Sets neither kind nor src, so the row keeps the model's defaults for both.
model::KeyValue plain_row(std::string key, std::string value, bool enabled = true) {
    model::KeyValue r;
    r.key = std::move(key);
    r.value = std::move(value);
    r.enabled = enabled;
    return r;
}

// The text "ignored" is a decoy: no expected multipart part holds it, so a file row that sent its
// value instead of its path would fail the comparison.
model::KeyValue file_row(std::string key, std::string src) {
    model::KeyValue r = plain_row(std::move(key), "ignored");
    r.kind = model::FormFieldKind::file;
    r.src = std::move(src);
    return r;
}

model::RequestItem request_to(std::string url, std::string method = "GET") {
    model::RequestItem r;
    r.url = std::move(url);
    r.method = std::move(method);
    return r;
}

model::Auth api_key(std::string key, std::string value, model::ApiKeyLocation location) {
    return model::Auth{model::Auth::ApiKey{std::move(key), std::move(value), location}};
}

// The name "blank" is defined but empty, while "missing" is left out altogether. The cases rely on
// the difference: {{blank}} turns into nothing, whereas {{missing}} makes the URL fail.
variables::VariableScopes sample_scopes() {
    variables::VariableScopes s;
    s.environment = {{"host", "api.test"}, {"id", "7"}, {"tok", "t0k"}, {"blank", ""}, {"user", "ann"}};
    return s;
}

// Folds success and failure into one string, so a single table can list good URLs beside error
// messages. A request that wrongly succeeds shows up as a URL where an error text was expected,
// and the other way round.
std::string url_or_error(const model::RequestItem& r, const model::Auth& auth = {}) {
    auto prepared = prepare_request(r, auth, sample_scopes());
    return prepared.ok() ? prepared->url : prepared.error().text();
}

TEST(PrepareRequest, BuildsTheUrlOrNamesWhyItCannot) {
    struct Case {
        std::string_view url;
        std::string_view expected;
    };
    // Trimming covers Unicode blanks too: the third case wraps the host in U+3000 and U+00A0. Its
    // literal is split in two because a hex escape takes in every hex digit that follows, and the
    // "e" of "example" would become part of it. Errors quote the URL after trimming and
    // substitution, so " {{host}}/{{ missing }} " is reported as `api.test/{{ missing }}`, with
    // the unresolved name left as written.
    const Case cases[] = {
        {"{{host}}/users/{{ id }}", "http://api.test/users/7"},
        {"  HTTPS://{{host}}:443/a b\t", "https://api.test/a%20b"},
        {"\xE3\x80\x80"
         "example.com\xC2\xA0",
         "http://example.com/"},
        {"{{host}}/x?q={{blank}}", "http://api.test/x?q="},
        // "://" anywhere means the scheme is the user's.
        {"example.com/?next=http://x",
         "invalid URL `example.com/?next=http://x`: relative URL without a base"},
        {"{{missing}}/x", "invalid URL `{{missing}}/x`: unresolved variable"},
        {" {{host}}/{{ missing }} ", "invalid URL `api.test/{{ missing }}`: unresolved variable"},
        {"{{host}}/{{open", "invalid URL `api.test/{{open`: unresolved variable"},
        {"{{host}}/{{$nope}}", "invalid URL `api.test/{{$nope}}`: unresolved variable"},
        {"", "invalid URL ``: empty host"},
        {"   ", "invalid URL ``: empty host"},
        {"{{host}}:99999", "invalid URL `api.test:99999`: invalid port number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url));
        EXPECT_EQ(url_or_error(request_to(std::string(c.url))), c.expected);
    }
}

TEST(PrepareRequest, AppendsApiKeyQueryPairsBeforeTheFragment) {
    struct Case {
        std::string_view url;
        std::string_view key;
        std::string_view value;
        std::string_view expected;
    };
    // Pairs are encoded as HTML form data: a space becomes "+", "~" becomes %7E, and "*-._" stay
    // as they are. The joining character depends on the query already there: "q=1" needs "&", but
    // the bare "?" in "example.com/?" takes the pair directly. A key that is empty after
    // substitution adds nothing, not even a "?".
    const Case cases[] = {
        {" example.com/p?q=1#f ", "my key", "a&b~", "http://example.com/p?q=1&my+key=a%26b%7E#f"},
        {"example.com", "k", "{{tok}}", "http://example.com/?k=t0k"},
        {"example.com/?", "k", "v", "http://example.com/?k=v"},
        {"example.com/#frag", "*-._", "\xC3\xA9 /", "http://example.com/?*-._=%C3%A9+%2F#frag"},
        {"example.com/", "{{blank}}", "v", "http://example.com/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + std::string(c.key));
        const auto auth = api_key(std::string(c.key), std::string(c.value), model::ApiKeyLocation::query);
        EXPECT_EQ(url_or_error(request_to(std::string(c.url)), auth), c.expected);
    }
}

TEST(PrepareRequest, NormalisesTheMethodWithoutSubstitution) {
    struct Case {
        std::string_view method;
        std::string_view expected;
    };
    // The method is trimmed and upper-cased, and GET stands in when nothing is left. Braces pass
    // through as plain text, so {{m}} turns into {{M}} and gives no unresolved-variable error. The
    // last case needs full Unicode upper-casing, in which one sharp s becomes two letters. Its
    // literal is split so that the final "e" is not read as part of the hex escape.
    const Case cases[] = {{" post\t", "POST"},
                          {"", "GET"},
                          {"  ", "GET"},
                          {"{{m}}", "{{M}}"},
                          {"stra\xC3\x9F"
                           "e",
                           "STRASSE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method));
        auto prepared = prepare_request(request_to("h", std::string(c.method)), {}, sample_scopes());
        ASSERT_TRUE(prepared.ok());
        EXPECT_EQ(prepared->method, c.expected);
    }
}

TEST(PrepareRequest, KeepsCountedHeaderRowsAndAddsAuthOnce) {
    struct Case {
        std::string_view label;
        std::vector<model::KeyValue> headers;
        model::Auth auth;
        run::HeaderList expected;
    };
    // Of these five rows two count. A row drops out when it is disabled or when its name is empty
    // or only whitespace. The blank test does not trim what is sent: " Sp " keeps its spaces in
    // the expected pairs.
    const std::vector<model::KeyValue> base = {plain_row("X-Id", "{{id}}"), plain_row("Off", "x", false),
                                               plain_row("", "empty"), plain_row(" \t", "blank"), plain_row(" Sp ", "kept")};
    const run::HeaderList base_pairs = {{"X-Id", "7"}, {" Sp ", "kept"}};
    // Works on a copy, so base stays the same for the cases that follow. The extra rows go last,
    // matching the order that plus expects.
    auto with = [&](std::vector<model::KeyValue> extra) {
        auto rows = base;
        rows.insert(rows.end(), extra.begin(), extra.end());
        return rows;
    };
    auto plus = [&](run::HeaderList extra) {
        auto pairs = base_pairs;
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        return pairs;
    };
    const Case cases[] = {
        {"inherit", base, model::Auth{}, base_pairs},
        {"noAuth", base, model::Auth{model::Auth::NoAuth{}}, base_pairs},
        {"bearer", base, model::Auth{model::Auth::Bearer{"{{tok}}"}},
         plus({{"Authorization", "Bearer t0k"}})},
        {"bearer beside a row", with({plain_row("AUTHORIZATION", "mine")}), model::Auth{model::Auth::Bearer{"t"}},
         plus({{"AUTHORIZATION", "mine"}})},
        {"bearer, row disabled", with({plain_row("authorization", "mine", false)}),
         model::Auth{model::Auth::Bearer{"t"}}, plus({{"Authorization", "Bearer t"}})},
        {"bearer, row spaced", with({plain_row(" Authorization", "mine")}), model::Auth{model::Auth::Bearer{"t"}},
         plus({{" Authorization", "mine"}, {"Authorization", "Bearer t"}})},
        {"basic", base, model::Auth{model::Auth::Basic{"{{user}}", "p\xC3\xA9"}},
         plus({{"Authorization", "Basic YW5uOnDDqQ=="}})},
        {"basic empty", {}, model::Auth{model::Auth::Basic{"", ""}}, {{"Authorization", "Basic Og=="}}},
        {"basic beside a row",
         {plain_row("authorization", "x")},
         model::Auth{model::Auth::Basic{"", ""}},
         {{"authorization", "x"}}},
        {"api key header beside a row",
         {plain_row("Authorization", "x")},
         api_key("X-Key", "{{tok}}", model::ApiKeyLocation::header),
         {{"Authorization", "x"}, {"X-Key", "t0k"}}},
        {"api key empty", {}, api_key("{{blank}}", "v", model::ApiKeyLocation::header), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        model::RequestItem r = request_to("h");
        r.headers = c.headers;
        auto prepared = prepare_request(r, c.auth, sample_scopes());
        ASSERT_TRUE(prepared.ok());
        EXPECT_EQ(prepared->headers, c.expected);
    }
}

TEST(PrepareRequest, BuildsEachBodyKind) {
    struct Case {
        std::string_view label;
        model::Body body;
        run::PreparedBody expected;
    };
    // An empty raw body is still a body with a content type, and a form without counted rows stays
    // an empty form; neither turns into NoneBody. In the JSON case the first two of the three
    // closing braces end the variable and the third is kept, giving {"id":7}. Form names and text
    // values are substituted, but a file path keeps its {{id}} literally. The file row called
    // "off" is enabled, so it is expected in the result.
    const Case cases[] = {
        {"none", model::Body{}, run::NoneBody{}},
        {"raw json", model::Body{model::Body::Raw{"{\"id\":{{id}}}", model::BodyLanguage::json}},
         run::BytesBody{"{\"id\":7}", "application/json"}},
        {"raw text, empty", model::Body{model::Body::Raw{"", model::BodyLanguage::text}},
         run::BytesBody{"", "text/plain"}},
        {"raw xml", model::Body{model::Body::Raw{"<a/>", model::BodyLanguage::xml}},
         run::BytesBody{"<a/>", "application/xml"}},
        {"raw html", model::Body{model::Body::Raw{"", model::BodyLanguage::html}},
         run::BytesBody{"", "text/html"}},
        {"raw javascript", model::Body{model::Body::Raw{"", model::BodyLanguage::javascript}},
         run::BytesBody{"", "application/javascript"}},
        {"url-encoded",
         model::Body{
             model::Body::UrlEncoded{{plain_row("{{user}}", "{{id}}"), plain_row("off", "", false), plain_row(" ", "x")}}},
         run::FormBody{{{"ann", "7"}}}},
        {"url-encoded, no counted rows", model::Body{model::Body::UrlEncoded{{plain_row("", "x")}}},
         run::FormBody{}},
        {"form data",
         model::Body{model::Body::FormData{
             {plain_row("t{{id}}", "{{tok}}"), file_row("f{{id}}", "/data/{{id}}.png"), file_row("off", "/x")}}},
         run::MultipartBody{{run::MultipartText{"t7", "t0k"}, run::MultipartFile{"f7", "/data/{{id}}.png"},
                             run::MultipartFile{"off", "/x"}}}},
        {"form data, no counted rows", model::Body{model::Body::FormData{{plain_row("k", "v", false)}}},
         run::MultipartBody{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        model::RequestItem r = request_to("h");
        r.body = c.body;
        auto prepared = prepare_request(r, {}, sample_scopes());
        ASSERT_TRUE(prepared.ok());
        EXPECT_EQ(prepared->body, c.expected);
    }
}

// Each field that takes variables is bounded, and the error names it; rows
// that do not count and a file row's path are not substituted at all.
TEST(PrepareRequest, FailsWhereVariablesPassTheLimitNamingTheField) {
    // Three copies of a value just over a third of the limit: two fit.
    variables::VariableScopes scopes = sample_scopes();
    // With the 16 MiB that the error text names, this is 16777216 / 3 + 1 = 5592406. Two copies
    // make 11184812 bytes and three make 16777218, just 2 over. Without the + 1, the rounded-down
    // third would let three copies fit.
    const std::size_t third = variables::kSubstitutionLimit / 3 + 1;
    scopes.environment["third"] = std::string(third, 't');
    // Fits when it is the only large insertion. The case "across two fields" puts one copy in the
    // URL and these two in a header, which passes the limit only because both fields draw on the
    // same count.
    const std::string twice = "{{third}}{{third}}";
    const std::string thrice = twice + "{{third}}";
    auto raw = [](std::string content) {
        return model::Body{model::Body::Raw{std::move(content), model::BodyLanguage::text}};
    };
    auto form = [](std::vector<model::KeyValue> rows) {
        return model::Body{model::Body::UrlEncoded{std::move(rows)}};
    };
    auto multipart = [](std::vector<model::KeyValue> rows) {
        return model::Body{model::Body::FormData{std::move(rows)}};
    };
    auto bearer = [](std::string token) { return model::Auth{model::Auth::Bearer{std::move(token)}}; };
    auto basic = [](std::string user, std::string password) {
        return model::Auth{model::Auth::Basic{std::move(user), std::move(password)}};
    };
    struct Case {
        std::string name;
        std::string url = "{{host}}/";
        std::vector<model::KeyValue> headers;
        model::Body body;
        model::Auth auth;
        std::optional<std::string> stopped_at;  // none: prepared
    };
    std::vector<Case> cases;
    cases.push_back({"the URL", "{{host}}/" + thrice, {}, {}, {}, "the URL"});
    cases.push_back({"a header value", "{{host}}/", {plain_row("X-A", thrice)}, {}, {}, "the header `X-A`"});
    // The message quotes the header name as written, placeholders included, since the expanded
    // name is the very text that could not be built.
    cases.push_back(
        {"a header name", "{{host}}/", {plain_row(thrice, "v")}, {}, {}, "the header `" + thrice + "`"});
    // One allowance for the request: the second field takes it over.
    cases.push_back(
        {"across two fields", "{{host}}/{{third}}", {plain_row("X-B", twice)}, {}, {}, "the header `X-B`"});
    cases.push_back({"the raw body", "{{host}}/", {}, raw(thrice), {}, "the body"});
    cases.push_back(
        {"a form row", "{{host}}/", {}, form({plain_row("f", thrice)}), {}, "the form field `f`"});
    cases.push_back(
        {"a multipart row", "{{host}}/", {}, multipart({plain_row("m", thrice)}), {}, "the form field `m`"});
    cases.push_back({"a bearer token", "{{host}}/", {}, {}, bearer(thrice), "the bearer token"});
    // The user name is substituted as well, but it inserts just "ann", so the error has to name
    // the password.
    cases.push_back(
        {"a basic password", "{{host}}/", {}, {}, basic("{{user}}", thrice), "the basic auth password"});
    cases.push_back({"an API key value",
                     "{{host}}/",
                     {},
                     {},
                     api_key("k", thrice, model::ApiKeyLocation::query),
                     "the API key value"});
    // Each of these three rows would pass the limit if it were substituted: one is disabled, one
    // has a blank name and one is a file path. Success therefore shows that they are skipped
    // before substitution, not merely dropped from the result afterwards.
    cases.push_back({"what does not count",
                     "{{host}}/",
                     {plain_row("X-Off", thrice, false), plain_row(" ", thrice)},
                     multipart({file_row("file", thrice)}),
                     {},
                     std::nullopt});
    // The 8 bytes of "api.test" come on top of the two copies, 11184820 in total, still below the
    // limit.
    cases.push_back({"just within", "{{host}}/", {plain_row("X-C", twice)}, {}, {}, std::nullopt});
    // Text written out in the request is no substitution.
    cases.push_back({"a long body as written",
                     "{{host}}/",
                     {},
                     raw(std::string(variables::kSubstitutionLimit + 1, 'w') + "{{id}}"),
                     {},
                     std::nullopt});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::RequestItem r = request_to(c.url);
        r.headers = c.headers;
        r.body = c.body;
        auto prepared = prepare_request(r, c.auth, scopes);
        if (!c.stopped_at) {
            // The streamed part is evaluated only when the check fails, so error() is not called
            // on a prepared request. The cut to 200 characters keeps a failure readable when the
            // error quotes a long field.
            EXPECT_TRUE(prepared.ok()) << prepared.error().text().substr(0, 200);
            continue;
        }
        // Has to stop the test here, as the next check reads error().
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().text(),
                  "variables insert more than the limit of 16 MiB into the request (stopped at " +
                      *c.stopped_at + ")");
    }
}

}  // namespace
}  // namespace quorvane::runner
