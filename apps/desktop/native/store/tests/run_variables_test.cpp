// Local values laid over documents, the run context, and the write-back of
// the values that scripts set.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/globals.h"
#include "apps/desktop/native/store/project_cache.h"
#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/store/run_variables.h"
#include "apps/desktop/native/store/schema.h"
#include "apps/desktop/native/store/tests/store_fixture.h"
#include "apps/desktop/native/store/variable_overlay.h"

namespace quorvane::store {
namespace {

using model::Variable;
using testing::exec;
using testing::query;
using Rows = std::vector<std::vector<std::string>>;

using testing::id;
using testing::ids;

// Keeps the order of the variables, so one comparison checks both the values and their positions.
std::vector<std::string> values_of(const std::vector<Variable>& variables) {
    std::vector<std::string> out;
    for (const Variable& v : variables)
        out.push_back(v.value);
    return out;
}

// A local value can be filed under a variable's id or under its key. The id is tried first, so
// with both present "host" becomes "b" and not "c"; without either the stored value stays. Being
// disabled does not keep a variable from getting its local value.
TEST(LocalOverlay, IdThenKeyThenStoredValue) {
    // The fields are id, key, value, enabled and secret. The second variable has no id, so only
    // its key can match.
    const std::vector<Variable> variables = {{id(1), "host", "a", true, false},
                                             {std::nullopt, "path", "p", false, true}};
    struct Case {
        const char* name;
        LocalValues local;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"none", {}, {"a", "p"}},
        {"by id", {{ids(1), "b"}}, {"b", "p"}},
        {"by key", {{"host", "c"}}, {"c", "p"}},
        {"id wins over key", {{ids(1), "b"}, {"host", "c"}}, {"b", "p"}},
        {"disabled too", {{"path", "q"}}, {"a", "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Variable> out = overlay_local_values(variables, c.local);
        EXPECT_EQ(values_of(out), c.expected);
        for (std::size_t i = 0; i < out.size(); ++i) {
            Variable unchanged = out[i];
            // Puts the original value back into the copy, so that one comparison covers all the
            // other fields.
            unchanged.value = variables[i].value;
            EXPECT_EQ(unchanged, variables[i]);  // id, key, enabled and secret are kept
        }
    }
}

// After the overlay, local keys that matched no variable are added at the end as enabled,
// non-secret variables without an id. They come in key order, not in the order written here. A
// leftover id matches nothing either and so turns up with the id text as its name.
TEST(LocalOverlay, MergeAppendsValuesThatNameNoVariable) {
    const std::vector<Variable> variables = {{id(1), "host", "a", true, true},
                                             {std::nullopt, "path", "p", false, false}};
    const LocalValues local = {
        {ids(1), "b"}, {"path", "q"}, {"zeta", "z"}, {"alpha", "x"}, {ids(2), "stale"}};
    EXPECT_EQ(merge_local_values(variables, local),
              (std::vector<Variable>{{id(1), "host", "b", true, true},
                                     {std::nullopt, "path", "q", false, false},
                                     {std::nullopt, ids(2), "stale", true, false},
                                     {std::nullopt, "alpha", "x", true, false},
                                     {std::nullopt, "zeta", "z", true, false}}));
}

// Picks the key under which a value set by name is filed. The last enabled variable of that name
// decides: for "a" that is id 2, as id 3 is disabled. For "d" the last one has no id, so the name
// is used even though an earlier "d" has one. A name that is only disabled, or unknown, is used as
// it is.
TEST(LocalOverlay, KeyOfTheLastEnabledVariableOfThatName) {
    const std::vector<Variable> variables = {
        {id(1), "a", "", true, false},        {id(2), "a", "", true, false},  {id(3), "a", "", false, false},
        {std::nullopt, "b", "", true, false}, {id(4), "c", "", false, false}, {id(5), "d", "", true, false},
        {std::nullopt, "d", "", true, false}};
    const std::pair<const char*, std::string> cases[] = {
        {"a", ids(2)}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"unknown", "unknown"}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(local_value_key(variables, name), expected);
    }
}

// Stores one project, one environment and the globals, each with a local value on top. The three
// local values cover the three ways to match: "host" by its id, "g" by its key, and "extra" by
// nothing, so that it is appended.
class RunContextStore : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = open_store(dir_.file("quorvane.db"));
        ASSERT_TRUE(opened.ok()) << opened.error().message();
        db_ = std::move(opened).value();

        model::Project p;
        p.id = id(1);
        p.name = "P";
        p.variables = {{id(11), "host", "stored", true, false}, {std::nullopt, "path", "/v1", true, false}};
        ASSERT_TRUE(put_project_doc(db_, p).ok());
        model::Environment e;  // belongs to another project: still used
        e.id = id(2);
        e.name = "E";
        e.project_id = id(3);
        e.variables = {{id(21), "token", "t0", true, true}, {id(22), "off", "x", false, false}};
        ASSERT_TRUE(put_environment_doc(db_, e).ok());
        ASSERT_TRUE(put_globals_doc(db_, {{std::nullopt, "g", "g0", true, false}}).ok());
        // Filed under the variable's id, so the project's "host" reads "local host" after a load
        // while the stored document keeps "stored".
        ASSERT_TRUE(replace_local_values(db_, LocalScope::Project, ids(1), {{ids(11), "local host"}}).ok());
        ASSERT_TRUE(replace_local_values(db_, LocalScope::Environment, ids(2), {{"extra", "1"}}).ok());
        ASSERT_TRUE(replace_local_values(db_, LocalScope::Globals, "", {{"g", "g1"}}).ok());
    }

    // ASSERT macros need a function returning void, so a failed load is recorded with EXPECT and
    // an empty context is handed back, which keeps the caller from touching a missing value.
    RunContext load(std::optional<text::Uuid> environment = id(2)) {
        auto context = load_run_context(db_, id(1), environment);
        EXPECT_TRUE(context.ok());
        return context.ok() ? std::move(context).value() : RunContext{};
    }

    // Sorting by scope, owner and key makes the row order fixed, so tests can compare the whole
    // table and notice rows that should not be there.
    Rows local_rows() {
        return query(db_, "SELECT scope, owner_id, key, value FROM local_values ORDER BY 1, 2, 3");
    }

    testing::TempDir dir_;
    sqlite::Connection db_;
};

// Each level gets only the local values of its own scope and owner. The environment belongs to
// project 3 and is still used with project 1, because the load goes by the environment id alone.
// Without an environment id, that part of the context stays empty.
TEST_F(RunContextStore, LoadLaysLocalValuesOverEachLevel) {
    RunContext context = load();
    EXPECT_EQ(context.project.variables, (std::vector<Variable>{{id(11), "host", "local host", true, false},
                                                                {std::nullopt, "path", "/v1", true, false}}));
    ASSERT_TRUE(context.environment.has_value());
    EXPECT_EQ(context.environment->project_id, id(3));
    EXPECT_EQ(context.environment->variables,
              (std::vector<Variable>{{id(21), "token", "t0", true, true},
                                     {id(22), "off", "x", false, false},
                                     {std::nullopt, "extra", "1", true, false}}));
    EXPECT_EQ(context.globals, (std::vector<Variable>{{std::nullopt, "g", "g1", true, false}}));
    EXPECT_FALSE(load(std::nullopt).environment.has_value());

    // Without a globals row only the local-only global values remain.
    exec(db_, "DELETE FROM globals");
    // Replaces the local "g" too. With the globals row gone, the result can only come from this
    // one local value.
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Globals, "", {{"only", "here"}}).ok());
    EXPECT_EQ(load().globals, (std::vector<Variable>{{std::nullopt, "only", "here", true, false}}));
}

// A missing row has an error of its own that names what was looked for, apart from errors of the
// store. Asking for an unknown environment is a failure, unlike asking for none.
TEST_F(RunContextStore, LoadFailures) {
    auto missing_project = load_run_context(db_, id(9), id(2));
    ASSERT_FALSE(missing_project.ok());
    EXPECT_EQ(missing_project.error(), RunContextError::missing("project", id(9)));
    auto missing_environment = load_run_context(db_, id(1), id(8));
    ASSERT_FALSE(missing_environment.ok());
    EXPECT_EQ(missing_environment.error(), RunContextError::missing("environment", id(8)));
    EXPECT_EQ(missing_environment.error().message(), "environment " + ids(8) + " not found");

    // This is valid JSON of the wrong shape, an object where a list is expected, so it must come
    // back as a document error and not as a database error.
    exec(db_, "UPDATE globals SET doc = '{\"not\":\"a list\"}'");
    auto bad_globals = load_run_context(db_, id(1), std::nullopt);
    ASSERT_FALSE(bad_globals.ok());
    EXPECT_EQ(bad_globals.error().kind, RunContextError::Kind::Store);
    EXPECT_EQ(bad_globals.error().store.kind, StoreError::Kind::Document);
}

// Through the cache the answer is the one without it after any write to the
// row, whoever made it: a text decoded before answers from the cache, any
// other is read as stored, a refused one refused.
TEST_F(RunContextStore, ACachedLoadAnswersAsTheStoredTextDoes) {
    // One cache lives through all steps, so that a decoded project left over from an earlier step
    // could show up in a later one if a lookup did not compare the stored text.
    ProjectCache cache;
    model::Project renamed = load().project;
    renamed.name = "renamed";
    renamed.variables = {};  // as stored, before the local values
    // Taken before any step runs, so later steps can restore exactly the text that was decoded
    // first.
    const std::string stored = query(db_, "SELECT doc FROM projects")[0][0];
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    // The order matters, as each step starts from the row the last one left. The original text
    // returns once after a different project and once after two refused texts. The deleted step
    // checks that a row that is gone reads as missing although its project was decoded before.
    const Step steps[] = {
        {"loaded before", [] {}},
        {"saved", [&] { ASSERT_TRUE(put_project_doc(db_, renamed).ok()); }},
        {"written as before", [&] { ASSERT_TRUE(db_.execute("UPDATE projects SET doc = ?1", stored).ok()); }},
        {"not JSON", [&] { exec(db_, "UPDATE projects SET doc = '{\"id\":'"); }},
        {"not a project", [&] { exec(db_, "UPDATE projects SET doc = '{\"name\":7}'"); }},
        {"written as before again",
         [&] { ASSERT_TRUE(db_.execute("UPDATE projects SET doc = ?1", stored).ok()); }},
        {"deleted", [&] { ASSERT_TRUE(delete_project_rows(db_, id(1)).ok()); }},
        {"saved again", [&] { ASSERT_TRUE(put_project_doc(db_, renamed).ok()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        // The first round may have to decode the text and the second can find it in the cache;
        // both must agree with a load that has no cache.
        for (int again = 0; again < 2; ++again) {
            auto cached = load_run_context(db_, id(1), id(2), &cache);
            auto fresh = load_run_context(db_, id(1), id(2));
            // Stops here when the two disagree, since the lines below take a value or an error
            // from both.
            ASSERT_EQ(cached.ok(), fresh.ok());
            if (fresh.ok()) {
                EXPECT_EQ(*cached, *fresh);
            } else {
                EXPECT_EQ(cached.error(), fresh.error());
            }
        }
    }
}

// The write-back compares each scope as loaded with what the scripts left and stores the
// difference only. A name that is gone from the final values is removed from the local values, as
// happens to "extra" here.
TEST_F(RunContextStore, WriteBackStoresOnlyWhatScriptsChanged) {
    RunContext context = load();
    // As the scripts left the scopes: project host unchanged, path set;
    // environment token set, extra unset, a new name; globals unchanged.
    ScopeValues project = {{"host", "local host"}, {"path", "/v2"}};
    ScopeValues environment = {{"token", "t1"}, {"fresh", "new"}};
    ScopeValues globals = {{"g", "g1"}};
    // The environment comes before the project in this argument list, and all three maps have the
    // same type, so the compiler would not notice a swap.
    EXPECT_TRUE(has_script_variable_changes(context, environment, project, globals));
    ASSERT_TRUE(store_script_variable_changes(db_, context, environment, project, globals).ok());
    // "token" is filed under id 21 because an enabled variable with an id has that name, while
    // "fresh" and "path" go under their names. The rows of "host" and "g" are as they were before.
    EXPECT_EQ(local_rows(), (Rows{{"environment", ids(2), ids(21), "t1"},
                                  {"environment", ids(2), "fresh", "new"},
                                  {"globals", "", "g", "g1"},
                                  {"project", ids(1), ids(11), "local host"},
                                  {"project", ids(1), "path", "/v2"}}));

    // Values equal to those loaded write nothing at all.
    context = load();
    EXPECT_FALSE(has_script_variable_changes(context, {{"token", "t1"}, {"fresh", "new"}}, project, globals));
    // SQLite counts the rows changed since the connection was opened. An equal count afterwards
    // shows that no row was rewritten, not even with the same value, which comparing the table
    // could not show.
    const auto changes_before = sqlite3_total_changes64(db_.handle());
    ASSERT_TRUE(
        store_script_variable_changes(db_, context, {{"token", "t1"}, {"fresh", "new"}}, project, globals)
            .ok());
    EXPECT_EQ(sqlite3_total_changes64(db_.handle()), changes_before);

    // A disabled variable is not in the start map: setting its name adds a
    // value under the name, not under its id.
    ASSERT_TRUE(apply_local_value_changes(db_, LocalScope::Environment, ids(2),
                                          context.environment->variables,
                                          {{"off", "on now"}, {"token", "t1"}, {"fresh", "new"}})
                    .ok());
    EXPECT_EQ(query(db_, "SELECT value FROM local_values WHERE key = 'off'"), (Rows{{"on now"}}));
}

// An earlier build stored the values scripts set as the engine gave them,
// a lone surrogate as three bytes that are no UTF-8 (here "caf\u00e9 " and
// the first half of an emoji), in every scope. Each reads with U+FFFD in
// their place, and the rest of its scope with it.
TEST_F(RunContextStore, LocalValuesThatAreNotUtf8ReadWithReplacements) {
    // Casting a blob to TEXT relabels its bytes without checking them, which lets plain SQL store
    // text that is not valid UTF-8.
    const std::string bad = "CAST(x'636166C3A920EDA0BD' AS TEXT)";
    // The three bytes together give one U+FFFD, not one for each byte.
    const std::string repaired = "caf\xC3\xA9 \xEF\xBF\xBD";
    // Each entry lists scope, owner, key and value. The bad text is a value in the first two and a
    // key in the third. In the last two, the keys differ as stored but become equal once repaired,
    // so one of them has to give way.
    const std::string rows[] = {
        "'globals', '', 'preview', " + bad,
        "'project', '" + ids(1) + "', 'path', " + bad,
        "'environment', '" + ids(2) + "', " + bad + ", 'named so'",
        // The same key once more, stored as UTF-8 by a later write: it wins.
        "'globals', '', " + bad + ", 'old'",
        "'globals', '', '" + repaired + "', 'new'",
    };
    for (const std::string& row : rows)
        exec(db_, "INSERT INTO local_values VALUES (" + row + ")");
    EXPECT_EQ(load_local_values(db_, LocalScope::Globals, "").value(),
              (LocalValues{{"g", "g1"}, {"preview", repaired}, {repaired, "new"}}));
    RunContext context = load();
    EXPECT_EQ(values_of(context.project.variables), (std::vector<std::string>{"local host", repaired}));
    ASSERT_TRUE(context.environment.has_value());
    EXPECT_EQ(context.environment->variables,
              (std::vector<Variable>{{id(21), "token", "t0", true, true},
                                     {id(22), "off", "x", false, false},
                                     {std::nullopt, repaired, "named so", true, false},
                                     {std::nullopt, "extra", "1", true, false}}));

    // The next write of the scope stores it as it reads.
    ASSERT_TRUE(replace_local_values(db_, LocalScope::Globals, "",
                                     load_local_values(db_, LocalScope::Globals, "").value())
                    .ok());
    // The search runs over the hex form because the bytes looked for are not valid text. The old
    // row with the bad key must be gone as well, which holds because a replace drops all rows of
    // its scope and owner first.
    EXPECT_EQ(query(db_,
                    "SELECT count(*) FROM local_values WHERE scope = 'globals' AND "
                    "(instr(hex(key), 'EDA0BD') OR instr(hex(value), 'EDA0BD'))"),
              (Rows{{"0"}}));
}

// Scopes are stored one after another and not as one unit. The project's new "path" stays, the
// environment fails and keeps "extra", which the scripts had dropped, and the globals are not
// reached, so "g" is still "g1".
TEST_F(RunContextStore, WriteBackKeepsWhatItWroteBeforeAnError) {
    RunContext context = load();
    exec(db_,
         "CREATE TRIGGER refuse BEFORE INSERT ON local_values WHEN NEW.scope = 'environment' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto status = store_script_variable_changes(db_, context, {{"token", "t1"}},
                                                {{"host", "local host"}, {"path", "/v2"}}, {{"g", "g2"}});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "database error: refused");
    EXPECT_EQ(local_rows(), (Rows{{"environment", ids(2), "extra", "1"},
                                  {"globals", "", "g", "g1"},
                                  {"project", ids(1), ids(11), "local host"},
                                  {"project", ids(1), "path", "/v2"}}));
}

}  // namespace
}  // namespace quorvane::store
