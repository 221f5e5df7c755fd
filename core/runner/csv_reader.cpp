/*
 * Reads records out of a borrowed text, one per call of next(), by moving one position forward and
 * keeping a physical line count beside it for the error texts. The first record fixes the field
 * count, and later ones are held against it. Quoted fields are taken in chunks between quotes, and
 * count_lines catches up on the line ends inside each chunk. Nothing is rewound after an error:
 * position and line stay where the scan stood.
 */
#include "core/runner/csv_reader.h"

namespace quorvane::runner {
namespace {

// 1 and "field" give "1 field"; 0 and 2 give "0 fields" and "2 fields".
std::string plural(std::size_t n, std::string_view word) {
    std::string out = std::to_string(n);
    out += ' ';
    out += word;
    if (n != 1) out += 's';
    return out;
}

}  // namespace

// Line ends inside a quoted field, for the line numbers of later messages.
void CsvReader::count_lines(std::string_view chunk) {
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // CR LF counts once, at its LF, so "a\r\nb\rc" adds 2. A CR that ends the chunk counts by
        // itself: chunks stop at a quote or at the end of the text, so no LF can follow it unseen.
        if (chunk[i] == '\n' || (chunk[i] == '\r' && (i + 1 >= chunk.size() || chunk[i + 1] != '\n')))
            ++line_;
    }
}

Result<bool, std::string> CsvReader::next(std::vector<std::string>& fields) {
    fields.clear();
    // Empty lines give no record, whatever their line-end style.
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }
    // Line ends were skipped first, so a text that ends in one, or in several, gives no extra
    // record.
    if (pos_ >= text_.size()) return false;

    // Kept apart because a quoted field can move line_ on; messages name the line the record began
    // on.
    const std::size_t record_line = line_;
    // Fields past this count are only counted.
    const std::size_t kept = records_ == 0 ? max_fields_ : expected_fields_;
    std::size_t count = 1;
    fields.emplace_back();
    std::string* field = &fields.back();
    bool at_field_start = true;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ',') {
            ++count;
            if (count <= kept) {
                // Growing the vector may move its strings, so the pointer is taken anew with each
                // kept field.
                field = &fields.emplace_back();
            } else if (records_ == 0) {
                too_many_fields_ = true;
                return fail("record 1 (line " + std::to_string(record_line) + ") has more than " +
                            plural(max_fields_, "field"));
            } else {
                // After a header of 3 fields, "a,b,c,d,e" keeps three strings and counts 5; d and
                // e pass through this one buffer, emptied at each comma.
                dropped_.clear();
                field = &dropped_;
            }
            at_field_start = true;
            ++pos_;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
            ++line_;
            break;
        }
        if (c == '"' && at_field_start) {
            const std::size_t quote_line = line_;
            ++pos_;
            while (true) {
                if (pos_ >= text_.size()) {
                    // Taking the rest of the file as one value would silently
                    // fold every later row into this field.
                    return fail("unterminated quoted field starting on line " + std::to_string(quote_line));
                }
                const std::size_t quote = text_.find('"', pos_);
                const std::size_t stop = quote == std::string_view::npos ? text_.size() : quote;
                const std::string_view chunk = text_.substr(pos_, stop - pos_);
                count_lines(chunk);
                field->append(chunk);
                pos_ = stop;
                // No closing quote was found; the check at the top of the loop turns this into the
                // error.
                if (pos_ >= text_.size()) continue;
                // A doubled quote is one literal quote and the field goes on: "a""b" in quotes is
                // read as chunk a, a quote, then chunk b.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    *field += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            at_field_start = false;
            continue;
        }
        // Outside a leading quote every character is literal, a quote included
        // (5" screws), as is text after a closing quote.
        const std::size_t end = text_.find_first_of(",\r\n", pos_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        field->append(text_.substr(pos_, stop - pos_));
        pos_ = stop;
        at_field_start = false;
    }

    // Counted before the comparison, so messages number records from 1, the header being record 1.
    ++records_;
    if (records_ == 1) {
        expected_fields_ = count;
    } else if (count != expected_fields_) {
        return fail("record " + std::to_string(records_) + " (line " + std::to_string(record_line) +
                    ") has " + plural(count, "field") + ", but the header has " +
                    plural(expected_fields_, "field"));
    }
    return true;
}

}  // namespace quorvane::runner
