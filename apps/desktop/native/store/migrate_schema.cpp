// Schema step 2: collections become projects, and environments get an owner.

#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/store/schema.h"
#include "core/json/text_reader.h"
#include "core/json/writer.h"
#include "core/text/uuid.h"

namespace quorvane::store {
namespace {

using sqlite::Connection;

constexpr const char* kRenameAndOwn = R"sql(
ALTER TABLE collections RENAME TO projects;
UPDATE local_values SET scope = 'project' WHERE scope = 'collection';
ALTER TABLE environments ADD COLUMN project_id TEXT NULL;
CREATE INDEX environments_project_id ON environments (project_id);
)sql";

// Name of the project made for environments that had no project to go to.
constexpr const char* kAdoptingProjectName = "Environments";

struct StoredEnvironment {
    std::string id;
    std::string doc;
};

Result<std::vector<std::string>, StoreError> read_project_ids(Connection& db) {
    sqlite::Statement statement = QV_TRY(db.prepare("SELECT id FROM projects ORDER BY id"));
    std::vector<std::string> ids;
    while (QV_TRY(statement.step()))
        ids.push_back(QV_TRY(statement.read_text(0)));
    return ids;
}

Result<std::vector<StoredEnvironment>, StoreError> read_environments(Connection& db) {
    sqlite::Statement statement = QV_TRY(db.prepare("SELECT id, doc FROM environments ORDER BY id"));
    std::vector<StoredEnvironment> environments;
    while (QV_TRY(statement.step())) {
        StoredEnvironment environment;
        environment.id = QV_TRY(statement.read_text(0));
        environment.doc = QV_TRY(statement.read_text(1));
        environments.push_back(std::move(environment));
    }
    return environments;
}

// A file of the first layout may hold environments and no collection at all.
// Left without a project they would be listed nowhere, so they are given a
// new, empty project of their own. The text is fixed here rather than written
// by the model so that this step stays what it was when files were migrated.
Result<std::string, StoreError> insert_adopting_project(Connection& db) {
    std::string id = text::to_string(text::new_uuid_v7());
    std::string doc = "{\"id\":\"" + id + "\",\"name\":\"" + kAdoptingProjectName +
                      "\",\"description\":\"\",\"variables\":[],\"auth\":{\"type\":\"inherit\"},"
                      "\"scripts\":{\"preRequest\":\"\",\"test\":\"\"},\"items\":[]}";
    QV_TRY(db.execute("INSERT INTO projects (id, doc, dirty) VALUES (?1, ?2, 1)", id, doc));
    return id;
}

Result<json::Value, StoreError> parse_document(const std::string& text) {
    auto value = json::parse_value(text);
    if (!value.ok()) return fail(StoreError::from_document(value.error().text()));
    return std::move(value).value();
}

}  // namespace

Result<std::string, StoreError> retarget_environment_doc(const nlohmann::json& document,
                                                         std::string_view environment_id,
                                                         std::string_view new_id,
                                                         std::string_view project_id) {
    if (!document.is_object()) {
        return fail(StoreError::from_document("environment " + std::string(environment_id) +
                                              " is not a JSON object"));
    }
    json::Value rewritten = document;
    rewritten["id"] = std::string(new_id);
    rewritten["projectId"] = std::string(project_id);
    return json::to_compact_text(rewritten);
}

Status<StoreError> migrate_schema(Connection& db) {
    QV_TRY(db.execute_batch(kRenameAndOwn));
    std::vector<std::string> projects = QV_TRY(read_project_ids(db));
    std::vector<StoredEnvironment> environments = QV_TRY(read_environments(db));
    if (environments.empty()) return {};
    if (projects.empty()) projects.push_back(QV_TRY(insert_adopting_project(db)));

    for (const StoredEnvironment& environment : environments) {
        json::Value document = QV_TRY(parse_document(environment.doc));

        // The first project takes the row itself, keeping its workspace and
        // server version; the local values stay with the unchanged id.
        std::string own =
            QV_TRY(retarget_environment_doc(document, environment.id, environment.id, projects[0]));
        QV_TRY(db.execute("UPDATE environments SET doc = ?1, project_id = ?2, dirty = 1 WHERE id = ?3", own,
                          projects[0], environment.id));

        for (std::size_t i = 1; i < projects.size(); ++i) {
            std::string copy_id = text::to_string(text::new_uuid_v7());
            std::string copy =
                QV_TRY(retarget_environment_doc(document, environment.id, copy_id, projects[i]));
            QV_TRY(db.execute("INSERT INTO environments (id, doc, project_id, dirty) VALUES (?1, ?2, ?3, 1)",
                              copy_id, copy, projects[i]));
            QV_TRY(
                db.execute("INSERT INTO local_values (scope, owner_id, key, value) "
                           "SELECT scope, ?1, key, value FROM local_values "
                           "WHERE scope = 'environment' AND owner_id = ?2",
                           copy_id, environment.id));
        }
    }
    return {};
}

}  // namespace quorvane::store
