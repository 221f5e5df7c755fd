#include "core/runner/secret_masking.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::runner {
namespace {

const std::string M(MASKED_VALUE);

TEST(SecretList, SortsLongestFirstAndDropsNeighbouringCopies) {
    EXPECT_EQ(make_secret_list({"abc", "xy", "", "abc", "abcdef"}), (SecretList{"abcdef", "abc", "xy"}));
    // Copies that sorting does not bring together both stay; masking is the same.
    EXPECT_EQ(make_secret_list({"abc", "xyz", "abc"}), (SecretList{"abc", "xyz", "abc"}));
    EXPECT_EQ(make_secret_list({""}), SecretList{});
}

TEST(SecretList, CollectsEnabledNonEmptySecretsOfTheContext) {
    auto var = [](std::string value, bool enabled, bool secret) {
        model::Variable v;
        v.key = "k";
        v.value = std::move(value);
        v.enabled = enabled;
        v.secret = secret;
        return v;
    };
    variables::RunContext context;
    EXPECT_TRUE(collect_secret_values(context).empty());
    context.globals = {var("g-secret", true, true), var("plain", true, false), var("off", false, true),
                       var("", true, true)};
    context.project.variables = {var("pp", true, true)};
    EXPECT_EQ(collect_secret_values(context), (SecretList{"g-secret", "pp"}));
    context.environment.emplace();
    context.environment->variables = {var("g-secret", true, true), var("env-long-secret", true, true)};
    EXPECT_EQ(collect_secret_values(context), (SecretList{"env-long-secret", "g-secret", "pp"}));
}

TEST(SecretList, HoldsTheEncodedFormsOfEachSecret) {
    EXPECT_EQ(make_secret_list({"a b"}), (SecretList{"a%20b", "a b", "a+b"}));
    EXPECT_EQ(make_secret_list({"\u00e9"}), (SecretList{"%C3%A9", "%c3%a9", "\u00e9"}));
    EXPECT_EQ(make_secret_list({"plain-token_1.2"}), SecretList{"plain-token_1.2"});
}

TEST(MaskReplaceAll, ReplacesLongerSecretsWhole) {
    struct Case {
        std::string_view input;
        std::string expected;
    };
    const SecretList secrets = make_secret_list({"tok", "token123", "aa"});
    const Case cases[] = {
        {"", ""},
        {"nothing here", "nothing here"},
        {"token123 and tok", M + " and " + M},
        {"aaa|aaaa", M + "a|" + M + M},
        {"TOK", "TOK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        std::string text(c.input);
        mask_replace_all(text, secrets);
        EXPECT_EQ(text, c.expected);
    }
}

run::RequestRun run_with(std::string url, run::HeaderList headers = {}, run::PreparedBody body = {}) {
    run::RequestRun run;
    run.request_name = "abc request";
    run.prepared = {"GET", std::move(url), std::move(headers), std::move(body)};
    return run;
}

TEST(MaskSecrets, MasksTheEncodedFormsOfASecret) {
    struct Case {
        std::string url;
        std::string expected;
    };
    const SecretList secrets = make_secret_list({"s3cr3t value", "s\u00e9cret-\u00fcn\u00ef", "a&b=c d", "a/b c"});
    const Case cases[] = {
        {"http://h/p?k=s3cr3t%20value", "http://h/p?k=" + M},
        {"http://h/p?k=s3cr3t+value#s3cr3t%20value", "http://h/p?k=" + M + "#" + M},
        {"http://h/s%C3%A9cret-%C3%BCn%C3%AF", "http://h/" + M},
        {"http://h/s%c3%a9cret-%c3%bcn%c3%af", "http://h/" + M},
        {"http://h/?k=a%26b%3Dc+d", "http://h/?k=" + M},
        {"http://h/?k=a%26b%3dc%20d", "http://h/?k=" + M},
        {"http://h/a/b%20c", "http://h/" + M},
        {"http://h/a%2Fb%20c", "http://h/" + M},
        {"http://u:s3cr3t%20value@h/", "http://u:" + M + "@h/"},
        // Other encodings of other texts stay.
        {"http://h/?k=a%26b", "http://h/?k=a%26b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        run::RequestRun run = run_with(c.url, {{"X-Key", "s3cr3t%20value"}},
                                       run::BytesBody{"k=a%26b%3Dc+d&v=s3cr3t+value", std::nullopt});
        mask_secrets(run, secrets);
        EXPECT_EQ(run.prepared.url, c.expected);
        EXPECT_EQ(run.prepared.headers[0].second, M);
        EXPECT_EQ(std::get<run::BytesBody>(run.prepared.body).content, "k=" + M + "&v=" + M);
    }
}

TEST(MaskSecrets, MasksTheUrlButNotItsHost) {
    struct Case {
        std::string_view url;
        std::string expected;
    };
    const SecretList secrets = make_secret_list({"abc", "abcdef", "8443"});
    const Case cases[] = {
        {"https://u:abcdef@abc.example/abc?x=abcdef", "https://u:" + M + "@abc.example/" + M + "?x=" + M},
        {"http://abc:8443/8443#abc", "http://abc:8443/" + M + "#" + M},
        {"http://a@b@abc.test?abc", "http://a@b@abc.test?" + M},
        {"http://abc.test", "http://abc.test"},
        // Without "://" nothing tells the host apart.
        {"abc.example/abc", M + ".example/" + M},
        {"mailto:abc@x", "mailto:" + M + "@x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url));
        run::RequestRun run = run_with(std::string(c.url));
        mask_secrets(run, secrets);
        EXPECT_EQ(run.prepared.url, c.expected);
    }
}

TEST(MaskSecrets, MasksHeaderValuesAndBasicCredentials) {
    struct Case {
        std::string_view name;
        std::string_view value;
        std::string expected;
    };
    // "dTphYmNkZWY=" is "u:abcdef"; "dTpvdGhlcg==" is "u:other".
    const Case cases[] = {
        {"Authorization", "basic dTphYmNkZWY=", "Basic " + M},
        {"AUTHORIZATION", "BASIC dTphYmNkZWY=", "Basic " + M},
        {"authorization", "Basic dTpvdGhlcg==", "Basic dTpvdGhlcg=="},
        {"authorization", "Basic  dTphYmNkZWY=", "Basic  dTphYmNkZWY="},
        {"authorization", "Basic dTphYmNkZWY", "Basic dTphYmNkZWY"},
        {"authorization", "Bearer abcdef", "Bearer " + M},
        {"authorization", "Basicx abcdef", "Basicx " + M},
        // Only the authorization header decodes credentials.
        {"X-Authorization", "Basic dTphYmNkZWY=", "Basic dTphYmNkZWY="},
        {"abcdef", "abcdef", M},
    };
    const SecretList secrets = make_secret_list({"abcdef"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + std::string(c.value));
        run::RequestRun run = run_with("http://h/", {{std::string(c.name), std::string(c.value)}});
        mask_secrets(run, secrets);
        ASSERT_EQ(run.prepared.headers.size(), 1u);
        EXPECT_EQ(run.prepared.headers[0].first, c.name);
        EXPECT_EQ(run.prepared.headers[0].second, c.expected);
    }
}

TEST(MaskSecrets, MasksBodyTextsButNotKeysOrBinaryContent) {
    const SecretList secrets = make_secret_list({"s3cret"});

    run::RequestRun bytes = run_with("http://h/", {}, run::BytesBody{"{\"p\":\"s3cret\"}", "s3cret/json"});
    mask_secrets(bytes, secrets);
    EXPECT_EQ(bytes.prepared.body, run::PreparedBody(run::BytesBody{"{\"p\":\"" + M + "\"}", "s3cret/json"}));

    const std::string binary = std::string("\xFF\xD8s3cret", 8);
    run::RequestRun image = run_with("http://h/", {}, run::BytesBody{binary, "image/jpeg"});
    mask_secrets(image, secrets);
    EXPECT_EQ(std::get<run::BytesBody>(image.prepared.body).content, binary);

    run::RequestRun form = run_with("http://h/", {}, run::FormBody{{{"s3cret", "s3cret"}}});
    mask_secrets(form, secrets);
    EXPECT_EQ(form.prepared.body, run::PreparedBody(run::FormBody{{{"s3cret", M}}}));

    run::RequestRun multipart =
        run_with("http://h/", {},
                 run::MultipartBody{{run::MultipartText{"s3cret", "x s3cret"},
                                     run::MultipartFile{"s3cret", "/tmp/s3cret.png"}}});
    mask_secrets(multipart, secrets);
    EXPECT_EQ(multipart.prepared.body,
              run::PreparedBody(run::MultipartBody{{run::MultipartText{"s3cret", "x " + M},
                                                    run::MultipartFile{"s3cret", "/tmp/" + M + ".png"}}}));
}

TEST(MaskSecrets, MasksFailureTextsAndLeavesTheRestOfTheRun) {
    const SecretList secrets = make_secret_list({"abc", "abcdef"});
    run::RequestRun run = run_with("http://abc.example/");
    run.prepared.method = "abc";
    run.error = "invalid URL `https://u:abcdef@abc.example:99999/abc`: invalid port number";
    run.pre_script_error = "Error: rejected abcdef";
    run.test_script_error = "fetch (http://abc/abc) failed for abc";
    run.response = run::HttpResponse{200, "OK", {{"x", "abc"}}, "abc", 1, 3};
    run.tests = {{"abc", false, "expected 'abc'"}};
    run.console = {{"log", "abc"}};
    const run::RequestRun before = run;

    mask_secrets(run, secrets);
    EXPECT_EQ(*run.error,
              "invalid URL `https://u:" + M + "@abc.example:99999/" + M + "`: invalid port number");
    EXPECT_EQ(*run.pre_script_error, "Error: rejected " + M);
    EXPECT_EQ(*run.test_script_error, "fetch (http://abc/" + M + ") failed for " + M);
    EXPECT_EQ(run.prepared.method, before.prepared.method);
    EXPECT_EQ(run.prepared.url, before.prepared.url);
    EXPECT_EQ(run.request_name, before.request_name);
    EXPECT_EQ(run.response, before.response);
    EXPECT_EQ(run.tests, before.tests);
    EXPECT_EQ(run.console, before.console);

    run::RequestRun untouched = before;
    mask_secrets(untouched, {});
    EXPECT_EQ(untouched, before);
}

}  // namespace
}  // namespace quorvane::runner
