#pragma once
// Why no snippet was written for a request.

#include <string>

#include "core/text/uuid.h"

namespace quorvane::snippets {

//   RequestNotFound  the project holds no request with that id
//   Unsendable       the request holds what no sender puts on the wire as it
//                    stands (a line break in a header, say), in the
//                    executor's own words; or its variables insert more than
//                    substitution's limit, in the send's words
struct SnippetError {
    enum class Kind { RequestNotFound, Unsendable };
    Kind kind = Kind::RequestNotFound;
    text::Uuid request_id;  // RequestNotFound
    std::string reason;     // Unsendable

    static SnippetError request_not_found(const text::Uuid& id) { return {Kind::RequestNotFound, id, {}}; }
    static SnippetError unsendable(std::string reason) { return {Kind::Unsendable, {}, std::move(reason)}; }

    friend bool operator==(const SnippetError&, const SnippetError&) = default;
};

}  // namespace quorvane::snippets
