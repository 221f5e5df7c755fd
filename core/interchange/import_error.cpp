/*
 * Words an import failure for the user from its kind and optional detail, and wraps a JSON
 * reader's error as such a failure.
 */
#include "core/interchange/import_error.h"

namespace quorvane::interchange {

std::string ImportError::message() const {
    switch (kind) {
        case Kind::InvalidJson:
            return "the file is not valid JSON: " + detail.value_or("");
        case Kind::UnsupportedSchema:
            // No detail means the info was absent; this must precede the dereference below.
            if (!detail) return "missing `info.schema` (not a Postman v2.1 collection)";
            return "unsupported Postman schema `" + *detail + "` (only v2.1 is supported)";
        case Kind::NotNativeExport:
            break;
    }
    return "not a Quorvane project export (format `" + detail.value_or("missing") + "`)";
}

ImportError json_error_text(const json::Error& error) {
    return {ImportError::Kind::InvalidJson, error.text()};
}

}  // namespace quorvane::interchange
