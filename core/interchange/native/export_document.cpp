/*
 * Writes a project with its environments as one JSON object and reads such an object back. Writing
 * empties secret variables on copies and streams the result through a single writer. Reading goes
 * from JSON syntax to the format tag, then the environments, then the project, and the first
 * failure ends it with an ImportError.
 */
#include "core/interchange/native/export_document.h"

#include <utility>

#include "core/json/text_reader.h"
#include "core/json/writer.h"

namespace quorvane::interchange::native {
namespace {

void empty_secret_values(std::vector<model::Variable>& variables) {
    for (model::Variable& variable : variables)
        if (variable.secret) variable.value.clear();
}

}  // namespace

std::string write_native_export(const model::Project& project,
                                const std::vector<model::Environment>& environments) {
    // The stored documents stay as they are; only the copies lose their secrets.
    model::Project written = project;
    empty_secret_values(written.variables);
    std::string out;
    json::Writer w(out, json::Layout::pretty);
    w.begin_object();
    w.key("format");
    w.string(kExportFormat);
    // Writes the project's members into the object already open, so they sit beside "format"
    // rather than under a key of their own.
    model::serialize_project_pretty(written, w);
    w.key("environments");
    w.begin_array();
    for (const model::Environment& environment : environments) {
        model::Environment copy = environment;
        empty_secret_values(copy.variables);
        model::serialize_environment_pretty(copy, w);
    }
    w.end_array();
    w.end_object();
    return out;
}

Result<ProjectExport, ImportError> read_native_export(std::string_view text) {
    auto parsed = json::parse_value(text);
    if (!parsed) return fail(json_error_text(parsed.error()));
    json::Value& document = *parsed;

    if (!document.is_object()) return fail(ImportError::not_native_export("missing"));
    auto format = document.find("format");
    if (format == document.end() || !format->is_string())
        return fail(ImportError::not_native_export("missing"));
    const std::string& tag = format->get_ref<const std::string&>();
    if (tag != kExportFormat && tag != kOlderExportFormat) return fail(ImportError::not_native_export(tag));

    ProjectExport out;
    // A document without "environments" is accepted and yields an empty list; one that is present
    // must read as a list.
    if (auto environments = document.find("environments"); environments != document.end()) {
        auto read = model::environment_list_from_core_value(*environments);
        if (!read) return fail(json_error_text(read.error()));
        out.environments = std::move(read).value();
        document.erase(environments);
    }
    auto project = model::project_from_value(document);
    if (!project) return fail(json_error_text(project.error()));
    out.project = std::move(project).value();
    // Has to wait until the project is read, since its id is not known before.
    for (model::Environment& environment : out.environments)
        environment.project_id = out.project.id;
    return out;
}

}  // namespace quorvane::interchange::native
