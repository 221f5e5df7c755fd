#pragma once
// The native export document: one JSON object holding "format", the seven
// members of a project and "environments". It carries a project from one
// installation to another, or into the same one again.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/interchange/import_error.h"
#include "core/model/project.h"
#include "core/model/variable.h"

namespace quorvane::interchange::native {

// The tag every written document carries.
inline constexpr std::string_view kExportFormat = "quorvane.project.v1";
// The tag of older documents, read the same way.
inline constexpr std::string_view kOlderExportFormat = "quorvane.collection.v1";

struct ProjectExport {
    model::Project project;
    std::vector<model::Environment> environments;  // in document order
    friend bool operator==(const ProjectExport&, const ProjectExport&) = default;
};

// The pretty text (two spaces, no final line break). Secret variables of the
// project and of every environment are written with an empty value; auth and
// everything else as stored. Writing cannot fail.
std::string write_native_export(const model::Project& project,
                                const std::vector<model::Environment>& environments);

// Parses the whole text, checks "format", then reads the environments and
// the project from the parsed value; every environment is pointed at the
// document's project, whatever it named.
Result<ProjectExport, ImportError> read_native_export(std::string_view text);

}  // namespace quorvane::interchange::native
