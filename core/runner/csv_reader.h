#pragma once
// A CSV reader for run data files: "," between fields, optional double
// quotes around a field ("" inside them is one quote), records ending at
// CR, LF or CR LF, and no record for an empty line.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quorvane::runner {

class CsvReader {
  public:
    // The text must outlive the reader; a leading byte order mark is the
    // caller's to remove. A first record of more than `max_fields` fields
    // fails as soon as it passes that count (too_many_fields() then says
    // so), and a later record's fields past the first one's count are
    // counted, not kept: a line of commas costs no more than that many
    // strings, and each kept field costs a 32-byte string for its one comma.
    explicit CsvReader(std::string_view text, std::size_t max_fields = std::numeric_limits<std::size_t>::max())
        : text_(text), max_fields_(max_fields) {}

    // Reads the next record into `fields` (replacing its contents). Yields
    // false at the end of the text. Every record must have as many fields as
    // the first one; the error is the reader's own text.
    Result<bool, std::string> next(std::vector<std::string>& fields);
    bool too_many_fields() const { return too_many_fields_; }

  private:
    void count_lines(std::string_view chunk);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;             // physical line of pos_, for messages
    std::size_t max_fields_;
    std::size_t expected_fields_ = 0;  // 0 until the first record is read
    std::size_t records_ = 0;
    bool too_many_fields_ = false;
    std::string dropped_;  // a field past the first record's count
};

}  // namespace quorvane::runner
