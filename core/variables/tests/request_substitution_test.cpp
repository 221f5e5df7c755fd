/*
 * Checks the substitution that spans the fields of one request: a shared allowance, the stop once
 * it runs out, and the wording that names the field. Calls run in order on one object, since what
 * earlier fields insert decides where a later one stops.
 */
#include "core/variables/request_substitution.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::variables {
namespace {

TEST(RequestSubstitution, AfterTheLimitEveryFieldIsEmptyAndTheFirstToPassItIsNamed) {
    // Values of 8 MiB and some bytes allow 17 MiB: two copies of the big
    // one fit, the third does not.
    VariableScopes scopes;
    // The values hold 8 MiB and 9 bytes; doubled, that is 16 MiB and 18 bytes, which rounds up to
    // 17 MiB.
    scopes.environment = {{"host", "api.test"}, {"big", std::string(kSubstitutionLimit / 2 + 1, 'b')}};
    RequestSubstitution sub(scopes, system_dynamic_source());
    EXPECT_EQ(sub("https://{{host}}/", kUrlField), "https://api.test/");
    EXPECT_EQ(sub("{{big}}", header_field("X-One")).size(), kSubstitutionLimit / 2 + 1);
    // Here the initial 16 MiB falls short and the limit is raised: 8 bytes for the host and two
    // big values come to 16 MiB and 10 bytes.
    EXPECT_EQ(sub("{{big}}", header_field("X-Two")).size(), kSubstitutionLimit / 2 + 1);
    EXPECT_FALSE(sub.stopped());
    // The key holds a placeholder itself, to show that the message quotes it unresolved.
    EXPECT_EQ(sub("{{big}}", header_field("X-{{three}}")), "");
    EXPECT_TRUE(sub.stopped());
    // Nothing is substituted any more, not even text without placeholders.
    EXPECT_EQ(sub("plain", kBodyField), "");
    EXPECT_EQ(sub.limit_text(),
              "variables insert more than the limit of 17 MiB into the request (stopped at the header "
              "`X-{{three}}`)");
}

TEST(RequestSubstitution, FieldsAreNamedByKindAndKeyAsWritten) {
    struct Case {
        RequestField field;
        std::string_view text;
    };
    const Case cases[] = {
        {kUrlField, "the URL"},
        {kBodyField, "the body"},
        {form_field(" a b "), "the form field ` a b `"},
        {header_field(""), "the header ``"},
        {kBearerTokenField, "the bearer token"},
        {kBasicUsernameField, "the basic auth username"},
        {kBasicPasswordField, "the basic auth password"},
        {kApiKeyField, "the API key"},
        {kApiKeyValueField, "the API key value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field.text(), c.text);
}

}  // namespace
}  // namespace quorvane::variables
