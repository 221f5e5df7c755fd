#pragma once
// Run data files: each CSV record after the header, or each object of a JSON
// array, becomes the iteration data of one iteration of a project run.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/run/run_options.h"
#include "core/runner/data_format.h"

namespace quorvane::runner {

struct DataFileError {
    enum class Kind { Csv, Json, NotArrayOfObjects };
    Kind kind = Kind::Csv;
    std::string detail;  // the CSV or JSON reader's own text

    // "invalid CSV: {}", "invalid JSON: {}" or
    // "a JSON data file must be an array of objects".
    std::string message() const;
    friend bool operator==(const DataFileError&, const DataFileError&) = default;
};

// The rows in file order; a failure yields no rows at all. CSV: a leading
// byte order mark is dropped and the first record gives the keys (the later
// of two equal columns wins). JSON: null gives "", strings their text,
// booleans "true"/"false", numbers their JSON text (a whole double without
// ".0": 3.0 gives "3"), arrays and objects their compact JSON text.
Result<std::vector<run::DataRow>, DataFileError> parse_run_data(std::string_view content, DataFormat format);

}  // namespace quorvane::runner
