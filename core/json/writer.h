#pragma once
// The one JSON writer, in two layouts. Compact (stored documents, command
// results): no whitespace at all. Pretty (the export document): members and
// elements one per line, two spaces of indent per level, ": " after keys,
// empty containers as "{}" and "[]", no final line break. A record's pretty
// writer may continue an object its caller opened: the caller writes its own
// members around it through the same Writer.
//
// Writing never fails. Strings must be valid UTF-8; every reader validates
// what it takes in, so text from elsewhere must be made valid where it
// enters the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/buffered.h"
#include "core/json/value.h"

namespace quorvane::json {

enum class Layout { compact, pretty };

class Writer {
  public:
    explicit Writer(std::string& out, Layout layout = Layout::compact) : out_(out), layout_(layout) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The member's key; the value follows with one of the calls below.
    void key(std::string_view k);

    void null();
    void boolean(bool b);
    void u64(std::uint64_t n);
    void i64(std::int64_t n);
    void f64(double d);  // a non-finite double is written null
    void string(std::string_view s);
    // Bytes as a string of their Base64 text, written straight into the
    // output: a large body is encoded once, into room made for it and for
    // what usually follows it.
    void base64(std::string_view bytes);
    void number(const Number& n);

    // Lets base64() encode the large string `bytes` inside its own storage
    // when asked to write that very string, where the storage has room for
    // the whole document: its text and the document then touch no fresh
    // memory beyond the third Base64 adds. The document is put together in
    // finish(), which must follow the last value; until then `bytes` must
    // not change, and after it `bytes` holds unspecified text.
    void lend(std::string& bytes) { lent_ = &bytes; }
    void finish();

    // The deepest nesting of arrays and objects written so far, the
    // outermost counted as 1: a document deeper than the readers accept
    // must not be stored.
    int max_depth() const { return max_depth_; }
    Layout layout() const { return layout_; }
    std::string& out() { return out_; }

  private:
    void before_value();
    void open(char bracket, bool array);
    void close(char bracket);
    void newline_indent(std::size_t level);

    struct Level {
        bool array;
        bool empty;
    };
    std::string& out_;
    Layout layout_;
    std::vector<Level> levels_;
    bool after_key_ = false;
    int max_depth_ = 0;
    std::string* lent_ = nullptr;
    std::size_t lent_at_ = 0;  // where its text goes, once base64() has met it
    bool lent_met_ = false;
};

// A JSON string literal with the writers' escapes (quotes included).
void append_string(std::string& out, std::string_view s);

void write_value(Writer& w, const Value& v);
void write_buffered(Writer& w, const Buffered& b);
std::string to_compact_text(const Value& v);

}  // namespace quorvane::json
