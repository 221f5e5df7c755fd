#pragma once
// Why a response could not be saved as an example.

#include <string>

#include "core/text/uuid.h"

namespace quorvane::examples {

struct ExampleError {
    enum class Kind { NoResponse, RequestNotFound };
    Kind kind = Kind::NoResponse;
    text::Uuid request_id;  // RequestNotFound

    static ExampleError no_response() { return {Kind::NoResponse, {}}; }
    static ExampleError request_not_found(const text::Uuid& id) { return {Kind::RequestNotFound, id}; }

    // "the run has no response to save" or "request {} was not found in the project".
    std::string message() const;
    friend bool operator==(const ExampleError&, const ExampleError&) = default;
};

}  // namespace quorvane::examples
