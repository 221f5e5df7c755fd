#pragma once
// The three sources a record is read from, behind one interface, so that a
// record's reader is written once. They differ only in their policy:
//
//   TextSrc   stored text: members in text order, repeated keys seen, every
//             failure positioned, an over-long array fails "trailing characters";
//   ValueSrc  a JSON value tree (command arguments, shared and imported
//             projects): members in key byte order, no repeated keys, an
//             over-long array fails "... fewer elements in array";
//   BufSrc    a buffered value: members in the order held, repeated keys
//             kept, tags may be variant positions, unit enums accept {} for
//             null, an over-long array fails "... N elements in sequence";
//             a buffered part of stored text keeps the text's
//             buffered_length_first option.
//
// Interface of a source `S` (each is a cheap handle, passed by value):
//   Kind peek();                                  what the next value is
//   Result<bool> take_null();                     consumes a null if one is next
//   Result<std::string> take_string(expecting);   a string, else invalid type
//   Result<bool> take_bool(expecting);
//   visit_str(expecting, f(string_view) -> Result<R>)   post-process a string
//   visit_number(expecting, f(Number) -> Result<R>)     post-process a number
//   read_struct<R>(expecting, on_object, on_array)      either may be `reject`
//   Result<size_t> unit_enum(names);
//   Result<Buffered> buffer(); Status skip(); Result<Value> to_value();
//   Error invalid_type(expecting);
//   BufSrc over(Buffered&);                       a buffered part of this value,
//                                                 read with this source's options
// An object cursor has next_key() -> Result<optional<string_view>> and then
// exactly one of value() -> Result<S>, skip_value(), buffer_value(); an array
// cursor has next() -> Result<bool> and then element() -> S.
//
// Failures raised while a value is read from text (in visit_* or inside
// read_struct) get the position the scanner stood at when they came back,
// after the enclosing container consumed what it checks at its end.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/base/result.h"
#include "core/json/buffered.h"
#include "core/json/error.h"
#include "core/json/number.h"
#include "core/json/text_reader.h"
#include "core/json/value.h"

namespace quorvane::json {

enum class Kind { null, boolean, number, string, array, object, other };

// Passed as on_object or on_array to read_struct: that form is refused with
// the wrong-type text.
struct Reject {};
inline constexpr Reject reject{};

Buffered to_buffered(const Value& v);
Value to_value(const Buffered& b);

class BufSrc;

// ---------------------------------------------------------------- text
class TextSrc {
  public:
    static constexpr bool index_tags = false;
    explicit TextSrc(TextReader& r) : r_(&r) {}

    class Object {
      public:
        explicit Object(TextReader* r) : r_(r) {}
        Result<std::optional<std::string_view>, Error> next_key() { return r_->object_next_key(first_); }
        Result<TextSrc, Error> value() {
            QV_TRY(r_->colon());
            return TextSrc(*r_);
        }
        Status<Error> skip_value() {
            QV_TRY(r_->colon());
            return r_->skip_value();
        }
        Result<Buffered, Error> buffer_value() {
            QV_TRY(r_->colon());
            return r_->buffer_value();
        }

      private:
        TextReader* r_;
        bool first_ = true;
    };

    class Array {
      public:
        explicit Array(TextReader* r) : r_(r) {}
        Result<bool, Error> next() { return r_->array_next(first_); }
        TextSrc element() { return TextSrc(*r_); }

      private:
        TextReader* r_;
        bool first_ = true;
    };

    Kind peek() {
        int c = r_->skip_ws();
        switch (c) {
            case 'n':
                return Kind::null;
            case 't':
            case 'f':
                return Kind::boolean;
            case '"':
                return Kind::string;
            case '[':
                return Kind::array;
            case '{':
                return Kind::object;
            default:
                return c == '-' || (c >= '0' && c <= '9') ? Kind::number : Kind::other;
        }
    }

    Result<bool, Error> take_null() {
        if (r_->skip_ws() != 'n') return false;
        QV_TRY(r_->literal("null"));
        return true;
    }

    template <class F>
    auto visit_str(std::string_view expecting, F&& f) -> decltype(f(std::string_view{})) {
        int c = r_->skip_ws();
        if (c < 0) return fail(r_->peek_error("EOF while parsing a value"));
        if (c != '"') return fail(r_->invalid_type(expecting));
        r_->eat();
        std::string_view s = QV_TRY(r_->string());
        auto res = f(s);
        if (!res.ok()) return fail(r_->fix(std::move(res).error()));
        return res;
    }

    Result<std::string, Error> take_string(std::string_view expecting) {
        return visit_str(expecting,
                         [](std::string_view s) -> Result<std::string, Error> { return std::string(s); });
    }

    Result<bool, Error> take_bool(std::string_view expecting) {
        int c = r_->skip_ws();
        if (c < 0) return fail(r_->peek_error("EOF while parsing a value"));
        if (c == 't') {
            QV_TRY(r_->literal("true"));
            return true;
        }
        if (c == 'f') {
            QV_TRY(r_->literal("false"));
            return false;
        }
        return fail(r_->invalid_type(expecting));
    }

    template <class F>
    auto visit_number(std::string_view expecting, F&& f) -> decltype(f(Number{})) {
        int c = r_->skip_ws();
        if (c < 0) return fail(r_->peek_error("EOF while parsing a value"));
        if (c != '-' && (c < '0' || c > '9')) return fail(r_->invalid_type(expecting));
        Number n = QV_TRY(r_->number());
        auto res = f(n);
        if (!res.ok()) return fail(r_->fix(std::move(res).error()));
        return res;
    }

    template <class R, class OnObject, class OnArray>
    Result<R, Error> read_struct(std::string_view expecting, OnObject&& on_object, OnArray&& on_array) {
        int c = r_->skip_ws();
        if (c < 0) return fail(r_->peek_error("EOF while parsing a value"));
        if constexpr (!std::is_same_v<std::decay_t<OnObject>, Reject>) {
            if (c == '{') {
                QV_TRY(r_->enter());
                Object obj(r_);
                Result<R, Error> res = on_object(obj);
                r_->leave();
                if (!res.ok()) {
                    r_->abort_object();
                    return fail(r_->fix(std::move(res).error()));
                }
                QV_TRY(r_->end_object());
                return res;
            }
        }
        if constexpr (!std::is_same_v<std::decay_t<OnArray>, Reject>) {
            if (c == '[') {
                QV_TRY(r_->enter());
                Array arr(r_);
                Result<R, Error> res = on_array(arr);
                r_->leave();
                if (!res.ok()) {
                    r_->abort_array();
                    return fail(r_->fix(std::move(res).error()));
                }
                QV_TRY(r_->end_array());
                return res;
            }
        }
        return fail(r_->invalid_type(expecting));
    }

    Result<std::size_t, Error> unit_enum(std::span<const std::string_view> names) {
        return r_->unit_enum(names);
    }
    Result<Buffered, Error> buffer() { return r_->buffer_value(); }
    Status<Error> skip() { return r_->skip_value(); }
    Result<Value, Error> to_value() { return r_->parse_value(); }
    Error invalid_type(std::string_view expecting) {
        if (r_->skip_ws() < 0) return r_->peek_error("EOF while parsing a value");
        return r_->invalid_type(expecting);
    }
    TextReader& reader() { return *r_; }
    BufSrc over(Buffered& b) const;

  private:
    TextReader* r_;
};

// ---------------------------------------------------------------- JSON value
class ValueSrc {
  public:
    static constexpr bool index_tags = false;
    explicit ValueSrc(const Value& v) : v_(&v) {}

    class Object {
      public:
        explicit Object(const Value::object_t& o) : it_(o.begin()), end_(o.end()) {}
        Result<std::optional<std::string_view>, Error> next_key() {
            if (started_) ++it_;
            started_ = true;
            if (it_ == end_) return std::optional<std::string_view>{};
            return std::optional<std::string_view>(it_->first);
        }
        Result<ValueSrc, Error> value() { return ValueSrc(it_->second); }
        Status<Error> skip_value() { return Unit{}; }
        Result<Buffered, Error> buffer_value() { return to_buffered(it_->second); }

      private:
        Value::object_t::const_iterator it_, end_;
        bool started_ = false;
    };

    class Array {
      public:
        explicit Array(const Value::array_t& a) : a_(&a) {}
        Result<bool, Error> next() {
            if (i_ >= a_->size()) return false;
            ++i_;
            return true;
        }
        ValueSrc element() { return ValueSrc((*a_)[i_ - 1]); }
        std::size_t taken() const { return i_; }
        std::size_t size() const { return a_->size(); }

      private:
        const Value::array_t* a_;
        std::size_t i_ = 0;
    };

    Kind peek() const;
    Result<bool, Error> take_null() { return v_->is_null(); }
    template <class F>
    auto visit_str(std::string_view expecting, F&& f) -> decltype(f(std::string_view{})) {
        if (!v_->is_string()) return fail(invalid_type(expecting));
        return f(std::string_view(v_->get_ref<const std::string&>()));
    }
    Result<std::string, Error> take_string(std::string_view expecting) {
        if (!v_->is_string()) return fail(invalid_type(expecting));
        return v_->get_ref<const std::string&>();
    }
    Result<bool, Error> take_bool(std::string_view expecting) {
        if (!v_->is_boolean()) return fail(invalid_type(expecting));
        return v_->get<bool>();
    }
    template <class F>
    auto visit_number(std::string_view expecting, F&& f) -> decltype(f(Number{})) {
        if (v_->is_number_unsigned()) return f(Number::from_u64(v_->get<std::uint64_t>()));
        if (v_->is_number_integer()) return f(Number::from_i64(v_->get<std::int64_t>()));
        if (v_->is_number_float()) return f(Number::from_f64(v_->get<double>()));
        return fail(invalid_type(expecting));
    }
    template <class R, class OnObject, class OnArray>
    Result<R, Error> read_struct(std::string_view expecting, OnObject&& on_object, OnArray&& on_array) {
        if constexpr (!std::is_same_v<std::decay_t<OnObject>, Reject>) {
            if (v_->is_object()) {
                Object obj(v_->get_ref<const Value::object_t&>());
                return on_object(obj);
            }
        }
        if constexpr (!std::is_same_v<std::decay_t<OnArray>, Reject>) {
            if (v_->is_array()) {
                Array arr(v_->get_ref<const Value::array_t&>());
                Result<R, Error> res = on_array(arr);
                if (res.ok() && arr.taken() < arr.size())
                    return fail(invalid_length(arr.size(), "fewer elements in array"));
                return res;
            }
        }
        return fail(invalid_type(expecting));
    }
    Result<std::size_t, Error> unit_enum(std::span<const std::string_view> names);
    Result<Buffered, Error> buffer() { return to_buffered(*v_); }
    Status<Error> skip() { return Unit{}; }
    Result<Value, Error> to_value() { return *v_; }
    Error invalid_type(std::string_view expecting) const {
        return json::invalid_type(describe(*v_), expecting);
    }
    BufSrc over(Buffered& b) const;

  private:
    const Value* v_;
};

// ---------------------------------------------------------------- buffered
class BufSrc {
  public:
    static constexpr bool index_tags = true;
    // Reading consumes: texts are moved out of the buffered value.
    explicit BufSrc(Buffered& b, bool length_first = false) : b_(&b), length_first_(length_first) {}

    class Object {
      public:
        Object(Buffered::Map& m, bool length_first) : m_(&m), length_first_(length_first) {}
        Result<std::optional<std::string_view>, Error> next_key() {
            if (i_ >= m_->size()) return std::optional<std::string_view>{};
            return std::optional<std::string_view>((*m_)[i_++].first);
        }
        Result<BufSrc, Error> value() { return BufSrc((*m_)[i_ - 1].second, length_first_); }
        Status<Error> skip_value() { return Unit{}; }
        Result<Buffered, Error> buffer_value() { return std::move((*m_)[i_ - 1].second); }

      private:
        Buffered::Map* m_;
        std::size_t i_ = 0;
        bool length_first_;
    };

    class Array {
      public:
        Array(Buffered::Array& a, bool length_first) : a_(&a), length_first_(length_first) {}
        Result<bool, Error> next() {
            if (i_ >= a_->size()) return false;
            ++i_;
            return true;
        }
        BufSrc element() { return BufSrc((*a_)[i_ - 1], length_first_); }
        std::size_t taken() const { return i_; }
        std::size_t size() const { return a_->size(); }
        // Whether a record checks its length before its elements.
        bool length_first() const { return length_first_; }

      private:
        Buffered::Array* a_;
        std::size_t i_ = 0;
        bool length_first_;
    };

    Kind peek() const;
    Result<bool, Error> take_null() { return b_->kind() == Buffered::Kind::null; }
    template <class F>
    auto visit_str(std::string_view expecting, F&& f) -> decltype(f(std::string_view{})) {
        if (b_->kind() != Buffered::Kind::string) return fail(invalid_type(expecting));
        return f(std::string_view(b_->as_string()));
    }
    Result<std::string, Error> take_string(std::string_view expecting) {
        if (b_->kind() != Buffered::Kind::string) return fail(invalid_type(expecting));
        return std::move(b_->as_string());
    }
    Result<bool, Error> take_bool(std::string_view expecting) {
        if (b_->kind() != Buffered::Kind::boolean) return fail(invalid_type(expecting));
        return b_->as_bool();
    }
    template <class F>
    auto visit_number(std::string_view expecting, F&& f) -> decltype(f(Number{})) {
        auto k = b_->kind();
        if (k != Buffered::Kind::u64 && k != Buffered::Kind::i64 && k != Buffered::Kind::f64)
            return fail(invalid_type(expecting));
        return f(b_->as_number());
    }
    template <class R, class OnObject, class OnArray>
    Result<R, Error> read_struct(std::string_view expecting, OnObject&& on_object, OnArray&& on_array) {
        if constexpr (!std::is_same_v<std::decay_t<OnObject>, Reject>) {
            if (b_->kind() == Buffered::Kind::map) {
                Object obj(b_->as_map(), length_first_);
                return on_object(obj);
            }
        }
        if constexpr (!std::is_same_v<std::decay_t<OnArray>, Reject>) {
            if (b_->kind() == Buffered::Kind::array) {
                Array arr(b_->as_array(), length_first_);
                Result<R, Error> res = on_array(arr);
                if (res.ok() && arr.taken() < arr.size())
                    return fail(invalid_length(arr.size(), elements_in_sequence(arr.taken())));
                return res;
            }
        }
        return fail(invalid_type(expecting));
    }
    Result<std::size_t, Error> unit_enum(std::span<const std::string_view> names);
    Result<Buffered, Error> buffer() { return std::move(*b_); }
    Status<Error> skip() { return Unit{}; }
    Result<Value, Error> to_value() { return json::to_value(*b_); }
    Error invalid_type(std::string_view expecting) const {
        return json::invalid_type(describe(*b_), expecting);
    }
    BufSrc over(Buffered& b) const { return BufSrc(b, length_first_); }

  private:
    Buffered* b_;
    bool length_first_;
};

inline BufSrc TextSrc::over(Buffered& b) const {
    return BufSrc(b, r_->options().buffered_length_first);
}
inline BufSrc ValueSrc::over(Buffered& b) const {
    return BufSrc(b);
}

}  // namespace quorvane::json
