/*
 * Hands each call to the matching model function and turns a json::Error into a StoreError, so
 * callers deal with one kind of error. Decoding and project encoding can fail and pass through
 * document_result; environments and globals are written into a new string and returned as they
 * are.
 */
#include "apps/desktop/native/store/document_codec.h"

namespace quorvane::store {
namespace {

// Takes the result by value so that the document can be moved out of it. Of the error only its
// text is carried on.
template <class T>
Result<T, StoreError> document_result(Result<T, json::Error> read) {
    if (!read.ok()) return fail(StoreError::from_document(read.error().text()));
    return std::move(read).value();
}

}  // namespace

Result<model::Project, StoreError> decode_project(std::string_view text) {
    return document_result(model::decode_project_doc(text));
}

Result<model::Environment, StoreError> decode_environment(std::string_view text) {
    return document_result(model::decode_environment_doc(text));
}

Result<std::vector<model::Variable>, StoreError> decode_globals(std::string_view text) {
    return document_result(model::decode_globals_doc(text));
}

Result<std::string, StoreError> encode_project(const model::Project& project, std::size_t expected_size) {
    return document_result(model::encode_project_doc(project, expected_size));
}

// The caller gives up `room`: it is moved on, so its buffer is not copied on the way.
Result<std::string, StoreError> encode_project(const model::Project& project, std::string room) {
    return document_result(model::encode_project_doc(project, std::move(room)));
}

std::string encode_environment(const model::Environment& environment) {
    std::string out;
    model::serialize_environment_compact(environment, out);
    return out;
}

std::string encode_globals(const std::vector<model::Variable>& globals) {
    std::string out;
    model::serialize_globals_compact(globals, out);
    return out;
}

}  // namespace quorvane::store
