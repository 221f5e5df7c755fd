#pragma once
// The pull scanner over stored JSON text. Records are read while the text is
// scanned, so the first fault in text order is the one reported, with the
// line and column at which the scanner stood. The methods mirror the steps a
// record reader takes (peek, read a scalar, enter and leave a container,
// check its end); the positions they report are part of the failure texts
// users see, which is why each method says where it leaves the position.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/json/buffered.h"
#include "core/json/error.h"
#include "core/json/number.h"
#include "core/json/value.h"

namespace quorvane::json {

struct ReadOptions {
    // Whether the value of a key that a record does not have counts against
    // the nesting limit while it is skipped. Document texts count it; the
    // server's answers and imported collections skip such values to any depth.
    bool limit_skipped_depth = true;
    // Arrays and objects that may stand inside one another, the outermost
    // included. The readers recurse once a level, so there is always a limit.
    int max_depth = 127;

    // The request texts that scripts hand back are refused with the texts
    // scripts have always been shown; they differ from the stored-text rules
    // in these four ways only.
    // A string may hold bytes that are not UTF-8: it reads as those bytes
    // (failure texts quote them with U+FFFD) instead of failing
    // "invalid unicode code point".
    bool accept_invalid_utf8 = false;
    // A bad digit of a \u escape fails just past that digit, not past all four.
    bool hex_fault_at_digit = false;
    // A skipped value is scanned the way a value is read: its numbers must be
    // in range, a value must follow "[" and "," ("expected value" where the
    // stored-text rules say "trailing comma"), and a key must follow "," in
    // an object ("key must be a string", or at the end "EOF while parsing an
    // object").
    bool skip_like_values = false;
    // A buffered record in array form that is too short for a required
    // field fails its length before any of its elements is read.
    bool buffered_length_first = false;

    // A \u escape of a surrogate that is not half of a pair reads as U+FFFD
    // instead of failing: in the texts scripts hand back, whose strings may
    // hold any UTF-16, and, together with accept_invalid_utf8, in a scan for
    // a text's structure alone (which value stands where), leaving what its
    // strings hold for a stricter reader to refuse.
    bool accept_lone_surrogates = false;
};

class TextReader {
  public:
    explicit TextReader(std::string_view text, ReadOptions options = {});

    // Skips whitespace (space, tab, line feed, carriage return) and returns
    // the next byte, or -1 at the end of the text.
    int skip_ws();
    void eat() { ++pos_; }
    const ReadOptions& options() const { return options_; }
    std::size_t offset() const { return pos_; }

    // A failure at the next unread byte (its column counted from 1).
    Error peek_error(std::string_view message) const;
    // A failure just past the last byte read.
    Error error(std::string_view message) const;
    // Gives an unpositioned failure the position just past the last byte read.
    Error fix(Error e) const;

    // Scalars; the opening byte has been peeked, not eaten.
    Status<Error> literal(std::string_view word);  // "null", "true", "false"
    // After the opening quote has been eaten. The view lasts until the next string.
    Result<std::string_view, Error> string();
    // The same string as a text of its own (an unescaped one is handed over,
    // not copied).
    Result<std::string, Error> owned_string();
    // The same checks and failures as string(), nothing unescaped: for a
    // value only passed over.
    Status<Error> skip_string();
    Result<Number, Error> number();

    // Containers. enter() checks the nesting limit at the bracket and eats it.
    Status<Error> enter();
    void leave() { ++depth_; }
    Result<bool, Error> array_next(bool& first);
    Result<std::optional<std::string_view>, Error> object_next_key(bool& first);
    Status<Error> colon();
    // The closing checks after a container's reader is done, and what they
    // consume when the reader failed instead (whitespace, the closing
    // bracket, or for arrays a following comma).
    Status<Error> end_array();
    Status<Error> end_object();
    void abort_array();
    void abort_object();

    // The failure for a value of the wrong type: scalars are read first (a
    // malformed one fails with its syntax text), containers are not entered.
    Error invalid_type(std::string_view expecting);
    // A unit enum: its name as a string, or {"name":null}.
    Result<std::size_t, Error> unit_enum(std::span<const std::string_view> names);

    // Whole values.
    Status<Error> skip_value();
    Result<Buffered, Error> buffer_value();
    Result<Value, Error> parse_value();

    // Only whitespace may follow the top-level value.
    Status<Error> end();

  private:
    template <bool Keep>
    Result<std::string_view, Error> scan_string();
    Status<Error> skip_number();
    // With skip_like_values: after a skipped member, whether another follows
    // (its key read, for an object); false before the closing bracket.
    Result<bool, Error> skipped_next(char container);
    void position_of(std::size_t index, std::size_t& line, std::size_t& column) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_;  // units left; an opening bracket that would take the last one fails
    ReadOptions options_;
    std::string scratch_;
};

// Parses a whole text into a JSON value tree (the later of two repeated keys
// wins), with the stored-text rules: positions, nesting limit, no trailing text.
Result<Value, Error> parse_value(std::string_view text, ReadOptions options = {});

// The string value of a text that is one object of one member, `key`
// (whitespace allowed between its tokens), as a command's argument carries a
// whole file: unescaped where it stands, in the text's own storage, which it
// takes over (the text is left empty). It reads exactly as parse_value would
// read it. Any other text, or a fault, leaves the text as it was and gives
// nullopt, for a general reader to read and word.
std::optional<std::string> take_lone_string_member(std::string& text, std::string_view key);

}  // namespace quorvane::json
