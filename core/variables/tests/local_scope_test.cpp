/*
 * Checks which JSON values read as a LocalScope and the exact message for those that do not. Each
 * case is parsed to a JSON value first and then converted.
 */
#include "core/variables/local_scope.h"

#include <gtest/gtest.h>

#include "core/json/text_reader.h"

namespace quorvane::variables {
namespace {

TEST(LocalScope, ReadsTheScopeArgument) {
    struct Case {
        std::string_view argument;
        std::string_view expected;  // the scope's name, or the reader's text
    };
    const Case cases[] = {
        {R"("environment")", "environment"},
        {R"("project")", "project"},
        {R"({"globals":null})", "globals"},
        {R"("Globals")", "unknown variant `Globals`, expected one of `environment`, `project`, `globals`"},
        {R"({"local":null})", "unknown variant `local`, expected one of `environment`, `project`, `globals`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"project":"x"})", "invalid type: string \"x\", expected unit"},
        {R"(null)", "invalid type: null, expected string or map"},
        {R"(["project"])", "invalid type: sequence, expected string or map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argument));
        auto value = json::parse_value(c.argument);
        // Stops here on malformed JSON, so the messages compared below come from the conversion
        // alone.
        ASSERT_TRUE(value.ok());
        auto scope = json::from_value<LocalScope>(*value);
        // Name and error message share one expected column, so a wrongly accepted or refused
        // argument shows up as a text mismatch.
        EXPECT_EQ(scope.ok() ? local_scope_name(*scope) : std::string_view(scope.error().message),
                  c.expected);
    }
}

}  // namespace
}  // namespace quorvane::variables
