#pragma once
// Run data files: each CSV record after the header, or each object of a JSON
// array, becomes the iteration data of one iteration of a project run.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/runner/data_format.h"

namespace quorvane::runner {

// The most values (rows × columns) a data file may give. The page holds
// every value as a string and hands all of them back with the run, where
// each becomes an entry of a row's map (about 100 bytes): a million is
// 100,000 iterations of ten variables, more than any run is waited for,
// and about 100 MB at most on the way back.
inline constexpr std::size_t kMaxDataValues = 1'000'000;
// The most bytes the rows may take as the command answers them. Every row
// repeats every column's name, so a few long names over many short rows
// make an answer many times the file; this keeps it within what the
// channel and the page take at once.
inline constexpr std::size_t kMaxDataAnswerBytes = std::size_t{64} << 20;

struct DataLimits {
    std::size_t max_values = kMaxDataValues;
    std::size_t max_answer_bytes = kMaxDataAnswerBytes;
};

struct DataFileError {
    enum class Kind { Csv, Json, NotArrayOfObjects, TooManyValues, TooLarge };
    Kind kind = Kind::Csv;
    std::string detail;  // the CSV or JSON reader's own text; the limit for the last two

    // "invalid CSV: {}", "invalid JSON: {}",
    // "a JSON data file must be an array of objects",
    // "a data file can hold at most {} values (rows times columns)" or
    // "the rows of a data file can take at most {} MiB".
    std::string message() const;
    friend bool operator==(const DataFileError&, const DataFileError&) = default;
};

// The rows in file order as the command answers them: a JSON array of
// objects whose members (in key byte order) are strings. The rows are
// written as they are read, never held: memory is the answer and one row.
// A failure yields no rows at all. CSV: a leading byte order mark is
// dropped and the first record gives the keys (the later of two equal
// columns wins). JSON: null gives "", strings their text, booleans
// "true"/"false", numbers their JSON text (a whole double without ".0":
// 3.0 gives "3"), arrays and objects their compact JSON text.
//
// Past either limit the reading stops where it passes it, with
// TooManyValues or TooLarge: a file is refused after at most the limit's
// worth of work, whatever follows. A CSV header of more columns than
// `max_values` is refused too, rows or not.
Result<std::string, DataFileError> parse_run_data(std::string_view content, DataFormat format,
                                                  const DataLimits& limits = {});

}  // namespace quorvane::runner
