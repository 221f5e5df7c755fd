#pragma once
// Reading JSON text into records, one token at a time, with the refusal
// texts and positions that scripts see when the core rejects a request they
// built. Only js_request.cpp uses it.
//
// Two sources share one interface: JsonSource reads the text itself; a
// ContentSource reads a value buffered by JsonSource::tagged (the body,
// whose variant is known only once its "mode" key has been found anywhere
// among its keys). Errors from a buffered value carry no position of their
// own: the enclosing record of the text places them where it stopped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace quorvane::scripting::reader {

struct ReadError {
    std::string message;
    std::size_t line = 0;  // 0 until the error is placed in the text
    std::size_t column = 0;
    // "{message} at line {line} column {column}", or the message alone.
    std::string text() const;
};

template <class T>
using ReadResult = Result<T, ReadError>;
using ReadStatus = ReadResult<Unit>;

// A JSON value as read, numbers in the kind they were read as.
struct Content {
    enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Seq, Map };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
    std::string string;
    std::vector<Content> seq;
    std::vector<std::pair<std::string, Content>> map;  // duplicates kept, in order
};

// How a record is named in refusals and which of its fields it has.
struct RecordShape {
    std::string_view expecting;        // "struct JsKeyValue"
    std::string_view array_expecting;  // "struct JsKeyValue with 2 elements"
    std::initializer_list<std::string_view> keys;
    std::size_t required;  // the leading `required` keys must be present
};

class JsonSource {
  public:
    explicit JsonSource(std::string_view text) : text_(text) {}

    ReadResult<std::string> string();
    ReadResult<std::optional<std::string>> optional_string();  // null is none
    ReadStatus sequence(const std::function<ReadStatus(JsonSource&)>& element);
    ReadStatus record(const RecordShape& shape,
                      const std::function<ReadStatus(std::size_t field, JsonSource&)>& read_field);

    // An internally tagged value: the index of the variant named by `tag`
    // and the remaining entries (a Map) or elements (a Seq), buffered.
    struct Tagged {
        std::size_t variant = 0;
        Content rest;
    };
    ReadResult<Tagged> tagged(std::string_view tag, std::initializer_list<std::string_view> variants,
                              std::string_view expecting);

    // Only whitespace may follow the value.
    ReadStatus end();

    // Places an error raised outside the text (a buffered value's) here.
    ReadError place(ReadError error) const;

  private:
    int parse_whitespace();
    int peek() const;
    void eat() { ++pos_; }
    ReadError error(std::string message) const;
    ReadError peek_error(std::string message) const;
    ReadStatus enter();
    void leave() { --depth_; }
    ReadResult<std::string> parse_string_body();
    ReadStatus parse_escape(std::string& out);
    ReadResult<std::uint32_t> hex_escape();
    ReadStatus parse_ident(std::string_view rest);
    ReadResult<Content> parse_number(bool positive);
    ReadResult<Content> parse_float(std::size_t start);
    ReadError invalid_type(std::string_view expecting);
    ReadResult<Content> any();
    ReadResult<std::optional<std::string>> next_key(bool& first);
    ReadResult<bool> next_element(bool& first);
    ReadStatus object_colon();
    ReadStatus end_map();
    ReadStatus end_seq();
    ReadStatus skip_value();
    ReadResult<std::size_t> variant_tag(std::initializer_list<std::string_view> variants);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

class ContentSource {
  public:
    explicit ContentSource(const Content& content) : content_(content) {}

    ReadResult<std::string> string();
    ReadResult<std::optional<std::string>> optional_string();
    ReadStatus sequence(const std::function<ReadStatus(ContentSource&)>& element);
    ReadStatus record(const RecordShape& shape,
                      const std::function<ReadStatus(std::size_t field, ContentSource&)>& read_field);
    // A variant without fields: map entries are ignored, sequence elements refused.
    ReadStatus unit();

  private:
    const Content& content_;
};

}  // namespace quorvane::scripting::reader
