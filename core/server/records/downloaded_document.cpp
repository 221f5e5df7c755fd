#include "core/server/records/downloaded_document.h"

#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/variable.h"

namespace quorvane::server::records {
namespace {

constexpr std::string_view kInvalid = "invalid server document: ";

std::string other_id(const text::Uuid& named) {
    return std::string(kInvalid) + "it names the id " + text::to_string(named);
}

// The id inside the document as the store will read it back, or why it
// does not read.
Result<text::Uuid, std::string> inner_id(DocKind kind, const std::string& stored) {
    if (kind == DocKind::project) {
        auto project = model::decode_project_doc(stored);
        if (!project) return fail(std::string(kInvalid) + project.error().text());
        return project->id;
    }
    auto environment = model::decode_environment_doc(stored);
    if (!environment) return fail(std::string(kInvalid) + environment.error().text());
    return environment->id;
}

}  // namespace

std::optional<std::string> downloaded_document_fault(DocKind kind, const text::Uuid& id,
                                                     const RemoteDoc& remote) {
    if (remote.id != id) return other_id(remote.id);
    // The very text the store writes, so that what passes here reads there.
    auto inner = inner_id(kind, json::to_compact_text(remote.doc));
    if (!inner) return std::move(inner).error();
    if (*inner != id) return other_id(*inner);
    return std::nullopt;
}

}  // namespace quorvane::server::records
