/*
 * Writes JSON text front to back into one string, placing commas, line breaks and indentation
 * itself. before_value() separates array elements, while key() separates object members and sets a
 * flag so that the value after it adds nothing. A stack of open containers carries this state
 * between calls, so begins and ends must pair up. A large base64 text taken from a lent string is
 * left out until finish() joins it in.
 */
#include "core/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/base/large_buffer.h"
#include "core/json/detail/string_bytes.h"
#include "core/text/base64.h"

namespace quorvane::json {

// Plain stretches are copied in one piece, flushed when a byte needs an escape and once more after
// the loop. For a, line feed, b, the feed at i = 1 flushes a and sets run to 2, and the last
// append adds b. Bytes from 0x80 up pass through with no UTF-8 check.
void append_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the stretch that needs no escape
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint64_t seen = 0;
        i += detail::plain_words(bytes, i, s.size(), seen);
        // The skip can reach the end of the text, so this comes before bytes[i] is read.
        if (i == s.size()) break;
        unsigned char c = bytes[i];
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void Writer::newline_indent(std::size_t level) {
    out_.push_back('\n');
    out_.append(level * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty() || !levels_.back().array) return;
    Level& top = levels_.back();
    // The second element of an outermost array in pretty layout gets a comma, a line break and two
    // spaces, as one level is open.
    if (!top.empty) out_.push_back(',');
    top.empty = false;
    if (layout_ == Layout::pretty) newline_indent(levels_.size());
}

void Writer::open(char bracket, bool array) {
    // The bracket is itself a value of the enclosing container, so its separator is written before
    // the new level is pushed.
    before_value();
    out_.push_back(bracket);
    levels_.push_back({array, true});
    max_depth_ = std::max(max_depth_, static_cast<int>(levels_.size()));
}

// Needs an open container. The level is popped before indenting so that the bracket lines up with
// the line of its opener; an empty container stays on one line, as [].
void Writer::close(char bracket) {
    bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty && layout_ == Layout::pretty) newline_indent(levels_.size());
    out_.push_back(bracket);
}

void Writer::begin_object() {
    open('{', false);
}
void Writer::end_object() {
    close('}');
}
void Writer::begin_array() {
    open('[', true);
}
void Writer::end_array() {
    close(']');
}

// Needs an open object, and a value must follow to clear the flag set here.
void Writer::key(std::string_view k) {
    Level& top = levels_.back();
    if (!top.empty) out_.push_back(',');
    top.empty = false;
    if (layout_ == Layout::pretty) newline_indent(levels_.size());
    append_string(out_, k);
    out_.append(layout_ == Layout::pretty ? ": " : ":");
    after_key_ = true;
}

void Writer::null() {
    before_value();
    out_.append("null");
}

void Writer::boolean(bool b) {
    before_value();
    out_.append(b ? "true" : "false");
}

void Writer::u64(std::uint64_t n) {
    before_value();
    // The longest u64 has 20 digits, so the conversion cannot run out of room and its error code
    // is not checked.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void Writer::i64(std::int64_t n) {
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void Writer::f64(double d) {
    if (!std::isfinite(d)) {
        // JSON has no form for infinities or NaN. null() calls before_value() itself, so calling
        // it ahead of this check would put a second comma in an array.
        null();
        return;
    }
    before_value();
    append_double(out_, d);
}

void Writer::number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::u64:
            return u64(n.u);
        case Number::Kind::i64:
            return i64(n.i);
        case Number::Kind::f64:
            break;
    }
    f64(n.d);
}

void Writer::string(std::string_view s) {
    before_value();
    append_string(out_, s);
}

void Writer::base64(std::string_view bytes) {
    before_value();
    const std::size_t encoded = text::base64_encoded_size(bytes.size());
    // The loan is used only when the view is exactly the lent string and its storage can also hold
    // the text so far, the encoded text and two quotes. Just the quotes are then written, with
    // lent_at_ marking the gap between them, so finish() must follow and the lent string must stay
    // unchanged until then.
    if (lent_ != nullptr && !lent_met_ && bytes.data() == lent_->data() && bytes.size() == lent_->size() &&
        bytes.size() >= kLargeBufferBytes && lent_->capacity() >= out_.size() + encoded + 2) {
        // Left out until finish(), which puts the document around it.
        out_.push_back('"');
        lent_at_ = out_.size();
        lent_met_ = true;
        out_.push_back('"');
        return;
    }
    const std::size_t need = out_.size() + encoded + 2;
    // A large text gets room for the rest of the document too, unless that
    // is large itself: growing past it later would copy all of it.
    if (encoded >= (std::size_t{1} << 20) && need > out_.capacity()) {
        out_.reserve(need + need / 8 + 64 * 1024);
        // Must follow the reserve, which can move the storage this address points into.
        advise_large_buffer(out_.data() + out_.size(), encoded + 2);
    }
    out_.push_back('"');
    text::base64_append(out_, bytes);
    out_.push_back('"');
}

void Writer::finish() {
    if (!lent_met_) return;
    lent_met_ = false;
    std::string& bytes = *lent_;
    const std::size_t size = bytes.size();
    const std::size_t total = out_.size() + text::base64_encoded_size(size);
    std::string whole;
    // The check in base64() covered only the text up to that point; what was written after the gap
    // may need more room.
    if (bytes.capacity() >= total) {
        // The room beyond the bytes is fresh: fault it in on several
        // threads before the resize fills it.
        Prefault(bytes.data() + size, total - size).wait();
        bytes.resize(total);
        // The raw bytes sit at the front, so they are encoded before the head is copied over them.
        // In small numbers, a head of 6, 3 raw bytes and a tail of 2 make total 12: the encoded
        // text takes 6 to 9 and the tail starts at 12 - 2 = 10.
        text::base64_encode_within(bytes.data(), size, lent_at_);
        std::memcpy(bytes.data(), out_.data(), lent_at_);
        std::memcpy(bytes.data() + total - (out_.size() - lent_at_), out_.data() + lent_at_,
                    out_.size() - lent_at_);
        // This leaves the lent string empty, its storage passing to out_ in the swap below; in the
        // other branch it keeps its bytes.
        whole.swap(bytes);
    } else {
        // What followed the text did not fit beside it: the document is
        // written out a second time, as without the loan.
        whole.reserve(total);
        whole.append(out_, 0, lent_at_);
        text::base64_append(whole, bytes);
        whole.append(out_, lent_at_);
    }
    out_.swap(whole);
}

void write_value(Writer& w, const Value& v) {
    switch (v.type()) {
        case Value::value_t::object:
            w.begin_object();
            for (const auto& [k, member] : v.get_ref<const Value::object_t&>()) {
                w.key(k);
                write_value(w, member);
            }
            w.end_object();
            break;
        case Value::value_t::array:
            w.begin_array();
            for (const auto& element : v.get_ref<const Value::array_t&>())
                write_value(w, element);
            w.end_array();
            break;
        case Value::value_t::string:
            w.string(v.get_ref<const std::string&>());
            break;
        case Value::value_t::boolean:
            w.boolean(v.get<bool>());
            break;
        case Value::value_t::number_unsigned:
            w.u64(v.get<std::uint64_t>());
            break;
        case Value::value_t::number_integer:
            w.i64(v.get<std::int64_t>());
            break;
        case Value::value_t::number_float:
            w.f64(v.get<double>());
            break;
        // Besides null, the library's binary and discarded types would end here and be written as
        // null.
        default:
            w.null();
            break;
    }
}

// Members keep the order as_map() yields, and repeated keys are not looked for here.
void write_buffered(Writer& w, const Buffered& b) {
    switch (b.kind()) {
        case Buffered::Kind::null:
            w.null();
            break;
        case Buffered::Kind::boolean:
            w.boolean(b.as_bool());
            break;
        case Buffered::Kind::u64:
        case Buffered::Kind::i64:
        case Buffered::Kind::f64:
            w.number(b.as_number());
            break;
        case Buffered::Kind::string:
            w.string(b.as_string());
            break;
        case Buffered::Kind::array:
            w.begin_array();
            for (const auto& e : b.as_array())
                write_buffered(w, e);
            w.end_array();
            break;
        case Buffered::Kind::map:
            w.begin_object();
            for (const auto& [k, member] : b.as_map()) {
                w.key(k);
                write_buffered(w, member);
            }
            w.end_object();
            break;
    }
}

// No finish() is needed, since write_value() does not call base64(), the one method that leaves
// text out.
std::string to_compact_text(const Value& v) {
    std::string out;
    Writer w(out);
    write_value(w, v);
    return out;
}

}  // namespace quorvane::json
