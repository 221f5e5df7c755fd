/*
 * Checks how the variable lists of a run context become scope maps, and that substitution then
 * reads those maps as expected. One context is built twice, first without an environment and then
 * with one.
 */
#include "core/variables/build_scopes.h"

#include <gtest/gtest.h>

#include "core/variables/substitute.h"

namespace quorvane::variables {
namespace {

model::Variable var(std::string key, std::string value, bool enabled = true, bool secret = false) {
    model::Variable v;
    v.key = std::move(key);
    v.value = std::move(value);
    v.enabled = enabled;
    v.secret = secret;
    return v;
}

TEST(BuildVariableScopes, TakesEnabledVariablesLaterKeyWinning) {
    RunContext context;
    context.globals = {var("a", "2"),
                       var("dup", "first"),
                       var("off", "x", false),
                       var("dup", "second"),
                       var("s", "secret", true, true),
                       var(" a", "spaced")};
    context.project.variables = {var("p", "project"), var("a", "3")};

    VariableScopes scopes = build_variable_scopes(context);
    // The key " a" keeps its space and stands apart from "a".
    EXPECT_EQ(scopes.globals,
              (VariableMap{{"a", "2"}, {"dup", "second"}, {"s", "secret"}, {" a", "spaced"}}));
    EXPECT_EQ(scopes.project, (VariableMap{{"p", "project"}, {"a", "3"}}));
    EXPECT_TRUE(scopes.environment.empty());
    EXPECT_TRUE(scopes.iteration_data.empty());
    EXPECT_TRUE(scopes.local.empty());

    // A disabled later copy does not hide the enabled earlier one.
    context.environment.emplace();
    context.environment->variables = {var("a", "1"), var("a", "hidden", false), var("e", "")};
    scopes = build_variable_scopes(context);
    EXPECT_EQ(scopes.environment, (VariableMap{{"a", "1"}, {"e", ""}}));
    // "{{ a }}" is trimmed to "a" and takes the environment's 1 before the project's 3 and the
    // globals' 2. The empty e still counts as found, so its brackets close up, while the disabled
    // off stays as written.
    EXPECT_EQ(substitute_variables("x{{ a }}y{{b}}{{$nope}}{{ m }}[{{e}}]{{off}}", scopes).value_or(""),
              "x1y{{b}}{{$nope}}{{ m }}[]{{off}}");
}

}  // namespace
}  // namespace quorvane::variables
