#pragma once
// export_native, import_native and import_postman: a project across the
// system's edge. Each body holds the database lock for its whole work,
// reading and conversion included, and an import stores all of its
// documents or none.

#include <string>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/text/uuid.h"

namespace quorvane::commands {

// The export document's text: the project and its environments (by name,
// then id), secret variable values empty.
Result<std::string, CommandError> export_native_body(AppState& state, const text::Uuid& project_id);
// The project as stored, with whatever ids it was given to land beside
// what the store holds.
Result<model::Project, CommandError> import_native_body(AppState& state, std::string json);
// The new project's stored text, which is also its JSON, written into the
// storage of the file's text once that has been read; the project is let go
// once written: a collection may be tens of megabytes.
Result<std::string, CommandError> import_postman_body(AppState& state, std::string json);

}  // namespace quorvane::commands
