#pragma once
// A CSV reader for run data files: "," between fields, optional double
// quotes around a field ("" inside them is one quote), records ending at
// CR, LF or CR LF, and no record for an empty line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quorvane::runner {

class CsvReader {
  public:
    // The text must outlive the reader; a leading byte order mark is the
    // caller's to remove.
    explicit CsvReader(std::string_view text) : text_(text) {}

    // Reads the next record into `fields` (replacing its contents). Yields
    // false at the end of the text. Every record must have as many fields as
    // the first one; the error is the reader's own text.
    Result<bool, std::string> next(std::vector<std::string>& fields);

  private:
    void count_lines(std::string_view chunk);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;             // physical line of pos_, for messages
    std::size_t expected_fields_ = 0;  // 0 until the first record is read
    std::size_t records_ = 0;
};

}  // namespace quorvane::runner
