#pragma once
// The store's side of the document model: stored text to records and back,
// with every reader or writer failure as StoreError::Document.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/model/variable.h"

namespace quorvane::store {

Result<model::Project, StoreError> decode_project(std::string_view text);
Result<model::Environment, StoreError> decode_environment(std::string_view text);
Result<std::vector<model::Variable>, StoreError> decode_globals(std::string_view text);

// Refused when the text would nest deeper than the readers accept.
Result<std::string, StoreError> encode_project(const model::Project& project, std::size_t expected_size = 0);
// The same written into the storage of `room` (see model::encode_project_doc).
Result<std::string, StoreError> encode_project(const model::Project& project, std::string room);
std::string encode_environment(const model::Environment& environment);
std::string encode_globals(const std::vector<model::Variable>& globals);

}  // namespace quorvane::store
