#pragma once
// A Postman v2.1 collection turned into a new project: every project,
// folder and request gets a fresh version 7 id, each record is mapped onto
// the document model, and what cannot be carried over is told in an import
// note appended to the description of the project, folder or request it
// belongs to. Only reading and the version check fail; the rest always
// converts, leaving out what it cannot carry.

#include <string_view>

#include "core/base/result.h"
#include "core/interchange/import_error.h"
#include "core/interchange/postman/collection.h"
#include "core/model/project.h"

namespace quorvane::interchange::postman {

// Reads the text (a failure is InvalidJson with the reader's message and
// position), checks that the info names version 2.1 (or no schema at all),
// and converts.
Result<model::Project, ImportError> convert_postman_collection(std::string_view text);

// The same in its two steps, for a caller that lets the text go in between:
// reading with the version check (every id is made and the items inside
// folders are converted on the way), then the conversion of the rest, which uses the collection up
// (each item is let go once converted).
Result<PmCollection, ImportError> read_postman_collection(std::string_view text);
model::Project convert_postman_records(PmCollection collection);

}  // namespace quorvane::interchange::postman
