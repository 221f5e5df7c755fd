#pragma once
// Storing an imported export document. An import never overwrites: a
// document whose project is already stored lands beside it as a copy with
// all-new ids, and an environment whose id is taken gets a new one.

#include <cstddef>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/interchange/native/export_document.h"
#include "core/model/project.h"

namespace quorvane::store {

// Looks for the ids among the stored rows, renews what collides, then
// writes the project and its environments in one transaction: all of it or,
// on any failure, nothing. Two environments of the document with one id are
// both kept: the later gets a new id. Answers the project as stored.
// `expected_size`: the document text's size, as for put_project_doc.
Result<model::Project, StoreError> store_project_export(sqlite::Connection& db,
                                                        interchange::native::ProjectExport document,
                                                        std::size_t expected_size = 0);

}  // namespace quorvane::store
