/*
 * Checks how a finished run becomes a saved example and how an example is added to a request
 * inside a project. stored_request and run_with build the two halves, a request and its response,
 * under the same request id, and the tests then vary the name, status, body or headers. The
 * request side is expected back with its secrets in clear and the response side masked, so both
 * carry an Authorization header to show the difference. Failures are compared as ExampleError
 * values as well as by message text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/examples/build_example.h"
#include "core/examples/masking.h"

namespace quorvane::examples {
namespace {

const std::string kMasked(MASKED_VALUE);

// The text must be a well-formed UUID, since the parse result is dereferenced without a check.
text::Uuid id(const char* text) {
    return *text::parse_uuid(text);
}

// Mixes enabled and disabled rows on purpose: a disabled header is dropped from the example, while
// a disabled form row survives because the body is copied whole.
model::RequestItem stored_request() {
    model::RequestItem request;
    request.id = id("00000000-0000-7000-8000-000000000001");
    request.name = "Login";
    request.method = "POST";
    request.url = "{{base}}/login?key={{apiKey}}";
    model::KeyValue kept;
    kept.key = "Authorization";
    kept.value = "Bearer literal-secret";
    model::KeyValue disabled;
    disabled.key = "X-Off";
    disabled.enabled = false;
    request.headers = {kept, disabled};
    model::KeyValue off_field;
    off_field.key = "f";
    off_field.enabled = false;
    request.body.variant = model::Body::UrlEncoded{{off_field}};
    return request;
}

// The headers are fixed, so a test that needs another Content-Type replaces response->headers
// afterwards.
run::RequestRun run_with(std::uint16_t status, std::string status_text, std::string body) {
    run::RequestRun run;
    run.request_id = id("00000000-0000-7000-8000-000000000001");
    run::HttpResponse response;
    response.status = status;
    response.status_text = std::move(status_text);
    response.headers = {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}};
    response.body = std::move(body);
    run.response = response;
    return run;
}

TEST(BuildExample, CopiesTheStoredRequestAndMasksTheResponse) {
    const auto saved_at = text::from_unix_ms(1700000000000);
    // The spaces around the name test trimming. The body keys are already in sorted order, so the
    // compact rewrite changes nothing but the token value.
    auto example = build_example_from_run("  Saved  ", stored_request(),
                                          run_with(200, "OK", R"({"b":1,"token":"t"})"), saved_at);
    ASSERT_TRUE(example.ok());
    EXPECT_EQ(example->name, "Saved");
    EXPECT_EQ(example->request.method, "POST");
    EXPECT_EQ(example->request.url, "{{base}}/login?key={{apiKey}}");
    ASSERT_EQ(example->request.headers.size(), 1u) << "disabled request headers are left out";
    EXPECT_EQ(example->request.headers[0].value, "Bearer literal-secret") << "the request part is not masked";
    EXPECT_EQ(example->request.body, stored_request().body) << "form rows are kept, enabled or not";
    EXPECT_EQ(example->status, 200);
    ASSERT_EQ(example->headers.size(), 2u);
    EXPECT_EQ(example->headers[0].value, "Bearer " + kMasked);
    EXPECT_EQ(example->headers[1].value, "application/json");
    EXPECT_EQ(example->body, R"({"b":1,"token":")" + kMasked + R"("})");
    EXPECT_EQ(example->saved_at, saved_at);
    // The version of a UUID is held in the high four bits of byte 6, hence the shift.
    EXPECT_EQ(example->id.bytes[6] >> 4, 7) << "a version 7 id";
}

TEST(BuildExample, AFormBodyIsMaskedByTheResponsesContentType) {
    run::RequestRun run = run_with(200, "OK", "access_token=abc&expires_in=60");
    // The lower-case name must still be found. Without the form type this text, which is not JSON,
    // would come back unmasked.
    run.response->headers = {{"content-type", "application/x-www-form-urlencoded"}};
    std::vector<std::string> paths;
    auto example = build_example_from_run("x", stored_request(), run, text::now_utc(), &paths);
    ASSERT_TRUE(example.ok());
    EXPECT_EQ(example->body, "access_token=" + kMasked + "&expires_in=60");
    EXPECT_EQ(paths, std::vector<std::string>{"access_token"});
}

TEST(BuildExample, ABlankNameFallsBackToTheStatus) {
    const auto now = text::now_utc();
    struct Case {
        const char* status_text;
        const char* name;
    };
    // An empty status text must leave no trailing space: 404 alone, not 404 followed by a blank.
    for (const Case& c : {Case{"Not Found", "404 Not Found"}, Case{"", "404"}}) {
        SCOPED_TRACE(c.status_text);
        auto example =
            build_example_from_run(" \t ", stored_request(), run_with(404, c.status_text, ""), now);
        ASSERT_TRUE(example.ok());
        EXPECT_EQ(example->name, c.name);
    }
}

TEST(BuildExample, LongBodiesAreCutAtTheLimit) {
    const std::string cut_char = "\u20ac";  // three bytes
    struct Case {
        std::string body;
        std::string stored;
    };
    // The limit counts bytes, and a body of exactly that size is not cut. In the last case the
    // three-byte character starts at limit - 2, so only two of its bytes fit; that broken sequence
    // becomes one U+FFFD, itself three bytes, and the stored text before the suffix is limit + 1
    // bytes long.
    const Case cases[] = {
        {std::string(EXAMPLE_BODY_LIMIT, 'a'), std::string(EXAMPLE_BODY_LIMIT, 'a')},
        {std::string(EXAMPLE_BODY_LIMIT + 1, 'a'),
         std::string(EXAMPLE_BODY_LIMIT, 'a') + "\n\u2026 (truncated by Quorvane)"},
        {std::string(EXAMPLE_BODY_LIMIT - 2, 'a') + cut_char + "tail",
         std::string(EXAMPLE_BODY_LIMIT - 2, 'a') + "\ufffd" + "\n\u2026 (truncated by Quorvane)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.size());
        auto example =
            build_example_from_run("x", stored_request(), run_with(200, "OK", c.body), text::now_utc());
        ASSERT_TRUE(example.ok());
        EXPECT_EQ(example->body, c.stored);
    }
    // Counted in bytes: 1 for the newline, 3 for the ellipsis and 24 for the rest.
    EXPECT_EQ(kTruncationSuffix.size(), 28u);
}

TEST(BuildExample, ARunWithoutResponseIsNoResponse) {
    run::RequestRun run;
    auto example = build_example_from_run("x", stored_request(), run, text::now_utc());
    ASSERT_FALSE(example.ok());
    EXPECT_EQ(example.error(), ExampleError::no_response());
    EXPECT_EQ(example.error().message(), "the run has no response to save");
}

TEST(AddExampleToRequest, AppendsToTheRequestAndRefusesFoldersAndMissingIds) {
    model::Project project;
    model::Folder folder;
    folder.id = id("00000000-0000-7000-8000-0000000000f0");
    // The request sits one level down, so the search has to descend into folders to find it.
    folder.items.push_back(model::Item{stored_request()});
    project.items.push_back(model::Item{folder});
    const model::Project before = project;

    model::Example example;
    example.name = "first";
    ASSERT_TRUE(add_example_to_request(project, stored_request().id, example).ok());
    const auto& request =
        std::get<model::RequestItem>(std::get<model::Folder>(project.items[0].variant).items[0].variant);
    ASSERT_EQ(request.examples.size(), 1u);
    EXPECT_EQ(request.examples[0].name, "first");

    // Restores the project without the added example, so that the comparison below proves a
    // refused call changes nothing.
    project = before;
    // The first id exists but belongs to the folder, which cannot hold examples; the second
    // belongs to nothing. Both give the same error.
    for (const char* missing :
         {"00000000-0000-7000-8000-0000000000f0", "00000000-0000-7000-8000-0000000000ff"}) {
        SCOPED_TRACE(missing);
        auto refused = add_example_to_request(project, id(missing), example);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), ExampleError::request_not_found(id(missing)));
        EXPECT_EQ(project, before);
    }
    // The id is given with upper-case hex digits and printed in lower case.
    EXPECT_EQ(ExampleError::request_not_found(id("00000000-0000-7000-8000-0000000000FF")).message(),
              "request 00000000-0000-7000-8000-0000000000ff was not found in the project");
}

}  // namespace
}  // namespace quorvane::examples
