/*
 * Maps C++ types to JSON through specializations of Codec, each pairing a read, which asks a
 * source for one value, with a write, which sends one to a Writer. Containers and optionals
 * delegate to the codecs of their elements, so support for nested types follows from the parts.
 * Failures travel back as Result, and an element that fails ends the read of everything around it.
 * Codec, Result and Writer are used here without being declared, so they have to be known before
 * this point.
 */
#pragma once
// The built-in codecs: how each value type is read from any source and
// written. Included by record.h; records use them through their fields.
//
//   std::string "a string"   bool "a boolean"   u16/u32/u64/i64 "u16".. "i64"
//   double "f64"   text::Uuid "a formatted UUID string"
//   text::DateTime "an RFC 3339 formatted date and time string"
//   std::vector<T> "a sequence"   std::optional<T> null as none
//   std::pair<A, B> "a tuple of size 2"   std::map<std::string, V> "a map"
//   Value and Buffered: any JSON value
//   Base64 (via .with<json::Base64>()): bytes in a std::string, as Base64 text
//   PresentOf<C> (via .with<>() on a defaulted std::optional): null fails

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text/base64.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::json {

// This and the next three specializations pick the implementation by concept. A type should
// satisfy just one of them, as two matches with neither more constrained are ambiguous.
template <class T>
requires IsRecord<T>
struct Codec<T> : detail::RecordCodec<T> {
};
template <class T>
requires IsTagged<T>
struct Codec<T> : detail::TaggedCodec<T> {
};
template <class T>
requires IsUnitEnum<T>
struct Codec<T> : detail::UnitEnumCodec<T> {
};
template <class T>
requires IsUntagged<T>
struct Codec<T> : detail::UntaggedCodec<T> {
};

template <>
struct Codec<std::string> {
    template <class Src>
    static Result<std::string, Error> read(Src src) {
        // The text says what was expected and is meant for the failure message, as in the other
        // codecs.
        return src.take_string("a string");
    }
    static void write(Writer& w, const std::string& s) { w.string(s); }
};

template <>
struct Codec<bool> {
    template <class Src>
    static Result<bool, Error> read(Src src) {
        return src.take_bool("a boolean");
    }
    static void write(Writer& w, bool b) { w.boolean(b); }
};

namespace detail {
// Shared by the integer types specialized below. The number arrives in whichever of three kinds
// the source chose, so the range check has to start from each kind and not from the target type.
template <class I>
struct IntegerCodec {
    // Doubles as the expected type in failure texts; size and signedness select it, so
    // std::int32_t gives "i32".
    static constexpr std::string_view name = std::is_signed_v<I> ? (sizeof(I) == 8 ? "i64" : "i32")
                                             : sizeof(I) == 2    ? "u16"
                                             : sizeof(I) == 4    ? "u32"
                                                                 : "u64";
    template <class Src>
    static Result<I, Error> read(Src src) {
        return src.visit_number(name, [](Number n) -> Result<I, Error> {
            using L = std::numeric_limits<I>;
            switch (n.kind) {
                case Number::Kind::u64:
                    // The comparison is made in 64 bits before narrowing. For u16, 65535 passes
                    // and 70000 fails as an invalid value instead of wrapping to 4464.
                    if (n.u <= static_cast<std::uint64_t>(L::max())) return static_cast<I>(n.u);
                    return fail(invalid_value(found_unsigned(n.u), name));
                case Number::Kind::i64:
                    // The lower bound is tested first: -1 for u16 fails against 0. The upper bound
                    // is compared as unsigned, since the maximum of u64 does not fit into a signed
                    // 64-bit number, and negative values skip that test because the cast would
                    // turn them into huge ones.
                    if (n.i >= static_cast<std::int64_t>(L::min()) &&
                        (n.i < 0 || static_cast<std::uint64_t>(n.i) <= static_cast<std::uint64_t>(L::max())))
                        return static_cast<I>(n.i);
                    return fail(invalid_value(found_signed(n.i), name));
                case Number::Kind::f64:
                    break;
            }
            // A number held as a double is refused even when it is whole, such as 3.0, and counts
            // as a wrong type, not as a value out of range.
            return fail(invalid_type(found_float(n.d), name));
        });
    }
    static void write(Writer& w, I n) {
        if constexpr (std::is_signed_v<I>)
            w.i64(n);
        else
            w.u64(n);
    }
};
}  // namespace detail

template <>
struct Codec<std::uint16_t> : detail::IntegerCodec<std::uint16_t> {};
template <>
struct Codec<std::uint32_t> : detail::IntegerCodec<std::uint32_t> {};
template <>
struct Codec<std::uint64_t> : detail::IntegerCodec<std::uint64_t> {};
template <>
struct Codec<std::int32_t> : detail::IntegerCodec<std::int32_t> {};
template <>
struct Codec<std::int64_t> : detail::IntegerCodec<std::int64_t> {};

template <>
struct Codec<double> {
    template <class Src>
    static Result<double, Error> read(Src src) {
        // Integers are accepted as well, but above 2^53 the conversion may round: 9007199254740993
        // becomes 9007199254740992.
        return src.visit_number("f64", [](Number n) -> Result<double, Error> {
            switch (n.kind) {
                case Number::Kind::u64:
                    return static_cast<double>(n.u);
                case Number::Kind::i64:
                    return static_cast<double>(n.i);
                case Number::Kind::f64:
                    break;
            }
            return n.d;
        });
    }
    static void write(Writer& w, double d) { w.f64(d); }
};

template <>
struct Codec<text::Uuid> {
    template <class Src>
    static Result<text::Uuid, Error> read(Src src) {
        // The text must be a string and must also parse; a parse failure becomes a custom error
        // carrying the parser's own message.
        return src.visit_str("a formatted UUID string", [](std::string_view s) -> Result<text::Uuid, Error> {
            auto id = text::parse_uuid(s);
            if (!id.ok()) return fail(custom(std::move(id).error()));
            return *id;
        });
    }
    static void write(Writer& w, const text::Uuid& id) { w.string(text::to_string(id)); }
};

template <>
struct Codec<text::DateTime> {
    template <class Src>
    static Result<text::DateTime, Error> read(Src src) {
        return src.visit_str("an RFC 3339 formatted date and time string",
                             [](std::string_view s) -> Result<text::DateTime, Error> {
                                 // Handled like the UUID above: the parser's message is passed on
                                 // and no default time is put in its place.
                                 auto t = text::parse_rfc3339(s);
                                 if (!t.ok()) return fail(custom(std::move(t).error()));
                                 return *t;
                             });
    }
    static void write(Writer& w, const text::DateTime& t) { w.string(text::format_rfc3339(t)); }
};

// Bytes held in a std::string, as canonical Base64 text; a decoding fault is
// the decoder's text alone.
struct Base64 {
    static constexpr std::string_view typescript = "string";
    template <class Src>
    static Result<std::string, Error> read(Src src) {
        // The string asked for is the encoded text, while the result holds the decoded bytes,
        // which may include zeros and need not be UTF-8.
        return src.visit_str("a string", [](std::string_view s) -> Result<std::string, Error> {
            auto bytes = text::base64_decode(s);
            if (!bytes.ok()) return fail(custom(std::move(bytes).error()));
            return std::move(bytes).value();
        });
    }
    static void write(Writer& w, const std::string& bytes) { w.base64(bytes); }
};

// Adds null to whatever C accepts. The element type is deduced from the result of C::read, so a
// codec such as Base64, whose name is not its value type, works here too.
template <class C>
struct OptionalOf {
    template <class Src>
    static auto read(Src src) -> Result<std::optional<typename decltype(C::read(src))::value_type>, Error> {
        using X = typename decltype(C::read(src))::value_type;
        // The null test comes first and the same source then goes on to C, so take_null must leave
        // a value that is not null unread.
        if (QV_TRY(src.take_null())) return std::optional<X>{};
        return std::optional<X>(QV_TRY(C::read(src)));
    }
    template <class X>
    static void write(Writer& w, const std::optional<X>& v) {
        if (v)
            C::write(w, *v);
        else
            w.null();
    }
};

template <class X>
struct Codec<std::optional<X>> : OptionalOf<Codec<X>> {};

// A std::optional member that only an absent key leaves empty (with
// json::defaulted): a key that is there, an empty text too, is told from a
// missing one, and a null in it fails as C fails.
template <class C>
struct PresentOf {
    template <class Src>
    static auto read(Src src) -> Result<std::optional<typename decltype(C::read(src))::value_type>, Error> {
        // There is no null test here, so a null reaches C, which decides on it like on any other
        // value.
        return std::optional(QV_TRY(C::read(src)));
    }
    template <class X>
    static void write(Writer& w, const std::optional<X>& v) {
        // An empty optional that gets this far is written as null.
        OptionalOf<C>::write(w, v);
    }
};

// A list whose elements C reads and writes.
template <class C>
struct ListOf {
    template <class Src>
    static auto read(Src src) -> Result<std::vector<typename decltype(C::read(src))::value_type>, Error> {
        using X = typename decltype(C::read(src))::value_type;
        // The first callback handles an object and the second an array, so with reject in first
        // place an object fails against "a sequence".
        return src.template read_struct<std::vector<X>>(
            "a sequence", reject, [](auto& arr) -> Result<std::vector<X>, Error> {
                std::vector<X> out;
                // Each call to next moves to one element, which is read before the next call. A
                // failure leaves the callback at once and discards the elements gathered so far;
                // an empty array gives an empty vector.
                while (QV_TRY(arr.next()))
                    out.push_back(QV_TRY(C::read(arr.element())));
                return out;
            });
    }
    template <class X>
    static void write(Writer& w, const std::vector<X>& v) {
        w.begin_array();
        for (const auto& e : v)
            C::write(w, e);
        w.end_array();
    }
};

template <class X>
struct Codec<std::vector<X>> : ListOf<Codec<X>> {};

template <class A, class B>
struct Codec<std::pair<A, B>> {
    template <class Src>
    static Result<std::pair<A, B>, Error> read(Src src) {
        static constexpr std::string_view expecting = "a tuple of size 2";
        return src.template read_struct<std::pair<A, B>>(
            expecting, reject, [](auto& arr) -> Result<std::pair<A, B>, Error> {
                // The length reported is the number of elements found: [] fails with 0 and [1]
                // with 1.
                if (!QV_TRY(arr.next())) return fail(invalid_length(0, expecting));
                A a = QV_TRY(Codec<A>::read(arr.element()));
                if (!QV_TRY(arr.next())) return fail(invalid_length(1, expecting));
                B b = QV_TRY(Codec<B>::read(arr.element()));
                // Returns after two elements without asking for a third, so how a longer array is
                // treated is up to read_struct.
                return std::pair<A, B>(std::move(a), std::move(b));
            });
    }
    static void write(Writer& w, const std::pair<A, B>& p) {
        w.begin_array();
        Codec<A>::write(w, p.first);
        Codec<B>::write(w, p.second);
        w.end_array();
    }
};

template <class V>
struct Codec<std::map<std::string, V>> {
    using M = std::map<std::string, V>;
    template <class Src>
    static Result<M, Error> read(Src src) {
        // The callbacks are the other way round from the list codec: the object is read and an
        // array is rejected.
        return src.template read_struct<M>(
            "a map",
            [](auto& obj) -> Result<M, Error> {
                M out;
                for (;;) {
                    auto key = QV_TRY(obj.next_key());
                    if (!key) break;
                    // Copied before the value is requested, so the entry does not depend on the
                    // key staying valid while the source moves on.
                    std::string k(*key);
                    auto v = QV_TRY(obj.value());
                    // A repeated key replaces the earlier value: {"a":1,"a":2} yields 2 for a.
                    // Records differ here, as they can report a duplicate field.
                    out.insert_or_assign(std::move(k), QV_TRY(Codec<V>::read(v)));
                }
                return out;
            },
            reject);
    }
    static void write(Writer& w, const M& m) {
        w.begin_object();
        // Members come out sorted by key, because std::map does not remember the order in which
        // they were read.
        for (const auto& [k, v] : m) {
            w.key(k);
            Codec<V>::write(w, v);
        }
        w.end_object();
    }
};

template <>
struct Codec<Value> {
    template <class Src>
    static Result<Value, Error> read(Src src) {
        // No expected type is named, since every kind of JSON value is acceptable here.
        return src.to_value();
    }
    static void write(Writer& w, const Value& v) { write_value(w, v); }
};

template <>
struct Codec<Buffered> {
    template <class Src>
    static Result<Buffered, Error> read(Src src) {
        // Unlike a read into Value, this keeps the order of members and repeated keys, so a record
        // read from it later can still detect them.
        return src.buffer();
    }
    static void write(Writer& w, const Buffered& b) { write_buffered(w, b); }
};

}  // namespace quorvane::json
