#pragma once
// Which rows of a request count, and the plain row conversions around the
// pre-request scripts. None of these substitutes variables.

#include <string>
#include <vector>

#include "core/model/key_value.h"
#include "core/run/prepared_request.h"

namespace quorvane::runner {

// Enabled, with a key that is not blank (Unicode White_Space). The key of a
// counted row is still used exactly as written, spaces included.
bool is_counted_row(const model::KeyValue& row);

// The counted rows of a header list or URL-encoded body as (key, value).
run::HeaderList counted_pairs(const std::vector<model::KeyValue>& rows);

// The counted rows of a form-data body: file rows as File {key, src}, every
// other row as Text (key, value).
std::vector<run::MultipartField> form_data_fields(const std::vector<model::KeyValue>& rows);

// The src paths of the counted file rows, in row order: the files a script
// may send, against which the fields it hands back are checked.
std::vector<std::string> form_data_file_paths(const std::vector<model::KeyValue>& rows);

// Form-data fields as a pre-request script left them, back into enabled rows
// with empty descriptions (a file field with an empty value).
std::vector<model::KeyValue> rows_from_script_fields(const std::vector<run::MultipartField>& fields);

}  // namespace quorvane::runner
