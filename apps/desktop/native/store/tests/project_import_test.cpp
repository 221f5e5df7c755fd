// Storing an imported export document: which ids it keeps, which it renews,
// and that nothing stored before is overwritten.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/project_import.h"
#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/store/schema.h"
#include "apps/desktop/native/store/tests/store_fixture.h"

namespace quorvane::store {
namespace {

using testing::query;
using Rows = std::vector<std::vector<std::string>>;

using testing::id;

model::Environment environment(int n, std::string name, int owner) {
    model::Environment e;
    e.id = id(n);
    e.name = std::move(name);
    e.project_id = id(owner);
    return e;
}

// The request takes the id after the project's: document(1, ...) uses 1 and 2, document(20, ...)
// uses 20 and 21. The environment ids 10 and 30 used below stay clear of both.
interchange::native::ProjectExport document(int project, std::vector<model::Environment> environments) {
    interchange::native::ProjectExport doc;
    doc.project.id = id(project);
    doc.project.name = "imported";
    model::RequestItem request;
    request.id = id(project + 1);
    request.name = "r";
    doc.project.items.push_back(model::Item{request});
    doc.environments = std::move(environments);
    return doc;
}

class ProjectImport : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = open_store(dir_.file("quorvane.db"));
        ASSERT_TRUE(opened.ok()) << opened.error().message();
        db_ = std::move(opened).value();
    }
    std::vector<model::Environment> environments_of(const text::Uuid& project) {
        return list_environment_docs(db_, project).value();
    }
    // Declared before db_, so the connection is destroyed first and the directory object after it.
    testing::TempDir dir_;
    sqlite::Connection db_;
};

TEST_F(ProjectImport, ANewProjectKeepsItsIdsUnlessAnEnvironmentIdIsTaken) {
    // Another project owns environment 30.
    ASSERT_TRUE(
        put_project_with_environments(db_, document(20, {}).project, {environment(30, "theirs", 20)}).ok());

    // Project 1 is new here, and of its two environments only 30 clashes with a stored one, so
    // only that id has to change.
    auto stored = store_project_export(db_, document(1, {environment(10, "a", 1), environment(30, "b", 1)}));
    ASSERT_TRUE(stored.ok()) << stored.error().message();
    EXPECT_EQ(stored->id, id(1));
    // The returned project must be the one stored, ids included, since callers learn the final ids
    // from it.
    EXPECT_EQ(get_project_doc(db_, id(1)).value(), *stored);

    const auto mine = environments_of(id(1));
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].id, id(10));
    EXPECT_NE(mine[1].id, id(30));
    EXPECT_EQ(mine[1].name, "b");
    // The other project's environment 30 keeps its name and owner, so the clash was not settled by
    // overwriting it.
    EXPECT_EQ(environments_of(id(20)), (std::vector<model::Environment>{environment(30, "theirs", 20)}));
}

TEST_F(ProjectImport, TwoEnvironmentsOfTheFileWithOneIdAreBothStored) {
    // Nothing stored holds id 10, so the clash lies within the file alone. The first environment
    // keeps the id; with three of them, the two renewed ids must also differ from each other.
    auto stored = store_project_export(
        db_, document(1, {environment(10, "a", 1), environment(10, "b", 1), environment(10, "c", 1)}));
    ASSERT_TRUE(stored.ok()) << stored.error().message();
    const auto mine = environments_of(id(1));
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].name, "a");
    EXPECT_EQ(mine[0].id, id(10));
    std::set<text::Uuid> distinct;
    for (const auto& e : mine)
        distinct.insert(e.id);
    EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(ProjectImport, AStoredProjectIsNeverOverwrittenTheImportIsACopy) {
    ASSERT_TRUE(store_project_export(db_, document(1, {environment(10, "a", 1)})).ok());
    const model::Project first = get_project_doc(db_, id(1)).value().value();

    // The same document again: its project id is now taken, so the project, the request inside it
    // and the environment must all get new ids, not just the project.
    auto copy = store_project_export(db_, document(1, {environment(10, "a", 1)}));
    ASSERT_TRUE(copy.ok()) << copy.error().message();
    EXPECT_NE(copy->id, id(1));
    EXPECT_NE(std::get<model::RequestItem>(copy->items[0].variant).id, id(2));
    // Compared with the copy read before the second import, so any change to the stored project
    // would show, not only a changed id.
    EXPECT_EQ(get_project_doc(db_, id(1)).value(), first);
    EXPECT_EQ(environments_of(id(1)), (std::vector<model::Environment>{environment(10, "a", 1)}));
    const auto copied = environments_of(copy->id);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0].id, id(10));
    // With flags of 0 or 1, a sum of 2 over two rows means that the first import and the copy are
    // both marked dirty.
    EXPECT_EQ(query(db_, "SELECT count(*), sum(dirty) FROM projects"), (Rows{{"2", "2"}}));
}

}  // namespace
}  // namespace quorvane::store
