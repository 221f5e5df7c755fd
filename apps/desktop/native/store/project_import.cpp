#include "apps/desktop/native/store/project_import.h"

#include <set>
#include <utility>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/projects.h"
#include "core/interchange/native/id_renewal.h"

namespace quorvane::store {

Result<model::Project, StoreError> store_project_export(sqlite::Connection& db,
                                                        interchange::native::ProjectExport document,
                                                        std::size_t expected_size) {
    if (QV_TRY(get_project_doc(db, document.project.id))) {
        interchange::native::renew_project_ids(document);
    } else {
        // Upserted one after the other, two environments with one id would
        // leave only the later: a file's environments are all kept.
        std::set<text::Uuid> taken;
        for (model::Environment& environment : document.environments) {
            if (taken.contains(environment.id) || QV_TRY(get_environment_doc(db, environment.id)))
                environment.id = text::new_uuid_v7();
            taken.insert(environment.id);
        }
    }
    QV_TRY(put_project_with_environments(db, document.project, document.environments, expected_size));
    return std::move(document.project);
}

}  // namespace quorvane::store
