#pragma once
// Records are declarations. A record is a plain struct plus one table beside
// it; the generic reader and writer here walk the table, on every source
// (stored text, JSON value tree, buffered value; see sources.h), so adding a
// record never means writing another parser.
//
// A plain record:
//
//     struct Point { text::Uuid id; std::string label; std::uint32_t x = 7;
//                    std::optional<std::string> note; };
//     template <> struct json::Record<Point> {
//         static constexpr std::string_view expecting = "struct Point";
//         static constexpr auto fields = std::tuple{
//             json::required("id", &Point::id),
//             json::required("label", &Point::label),
//             json::defaulted("x", &Point::x),         // absent: the member's initialiser
//             json::optional("note", &Point::note),    // absent or null: nullopt
//         };
//     };
//
// Declare it in namespace quorvane (or globally), not inside the record's own
// namespace. Field order is declaration order: the key order written, the
// element order of the array form. Presence classes:
//   required   absent key, or array ending before it: "missing field" / length text
//   defaulted  absent: the member keeps its initialiser; null fails like any wrong type
//   optional   std::optional member; absent (also past the end of an array) or null: nullopt
//   nullable   std::optional member; absent or null: nullopt, but the array form needs its element
// Field modifiers: .omit_if(pred) leaves the key out when pred(member) holds;
// .with<C>() reads and writes the member with codec C instead of Codec<M>
// (e.g. json::Base64 for bytes held in a std::string).
// Record options: `static constexpr Forms forms = Forms::object_only;` (no
// array form: an array fails "invalid type: sequence, expected ...") or
// Forms::array_only (a tuple: read and written as an array only);
// `static constexpr auto flatten = json::flatten<Group>(&T::member, from, to);`
// puts the keys of record Group among T's own keys: while T's object is read,
// keys T does not have are buffered, and after T's fields are settled Group
// is read from those of them that are Group's keys (T then has no array form).
// `from(Group&&)` gives the member, `to(const Member&)` the group to write;
// `json::flatten(&T::group)` holds the group itself as the member. Group's
// keys are written after T's own, or with `.written_before(n)` before T's
// field n (0: first).
// `static constexpr auto rest = json::rest(&T::member);` keeps every key T
// does not have, with its value, in a json::Value object member (a later
// repeated key replaces the earlier); they are written after T's own keys
// (T then has no array form).
//
// An internally tagged record (a struct holding `std::variant<...> variant`,
// or a std::variant itself), alternatives in declaration order:
//
//     template <> struct json::Tagged<Body> {
//         static constexpr std::string_view tag = "mode";
//         static constexpr std::string_view expecting = "internally tagged enum Body";
//         static constexpr std::array<std::string_view, 4> names{"none", "raw", "urlEncoded", "formData"};
//     };
//
// An alternative with a Record (or a Codec) is a struct variant, read from the
// buffered rest of the object; one without is a unit variant. The tag may
// stand anywhere; it is written first. From a buffered value a tag may also be
// the variant's position.
//
// A unit enum (an enum class with values 0..N-1 in declaration order):
//
//     template <> struct json::UnitEnum<TlsVerification> {
//         static constexpr std::array<std::string_view, 3> names{"inherit", "on", "off"};
//     };
//
// An untagged choice (a std::variant whose alternatives are tried in order):
//
//     template <> struct json::Untagged<MultipartField> {
//         static constexpr std::string_view name = "MultipartField";
//     };
//
// Reading and writing (entry points at the end of this file):
//     json::decode<T>(text)          stored text: whole text, positions, no trailing text
//     json::from_value<T>(value)     a JSON value tree
//     json::from_buffered<T>(b)      a buffered value (consumed)
//     json::read<T>(src)             any source, inside a custom codec
//     json::argument<T>(args, command, key)   a command's argument, wrapped as
//                                    "invalid args `key` for command `command`: ..."
//     json::arguments<T>(args, command)       a command's whole argument object
//                                    (given as an rvalue: its strings moved out)
//     json::to_compact(v), json::to_pretty(v), json::write(w, v), json::write_fields(w, v),
//     json::to_value_tree(v)
// A type with its own rules specializes json::Codec<T> with
// `template <class Src> static Result<T, Error> read(Src)` and
// `static void write(Writer&, const T&)`; see codecs.h for the built-ins.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/base/result.h"
#include "core/json/buffered.h"
#include "core/json/error.h"
#include "core/json/sources.h"
#include "core/json/value.h"
#include "core/json/writer.h"

namespace quorvane::json {

template <class T>
struct Record {};
template <class T>
struct Tagged {};
template <class T>
struct UnitEnum {};
template <class T>
struct Untagged {};
template <class T>
struct Codec;

enum class Presence { required, defaulted, optional, nullable };
enum class Forms { object_and_array, object_only, array_only };

template <class Owner, class M, class C = Codec<M>>
struct Field {
    using owner_type = Owner;
    using member_type = M;
    using codec = C;
    std::string_view key;
    M Owner::*member;
    Presence presence;
    bool (*omit)(const M&) = nullptr;

    constexpr Field omit_if(bool (*pred)(const M&)) const { return {key, member, presence, pred}; }
    template <class C2>
    constexpr Field<Owner, M, C2> with() const {
        return {key, member, presence, omit};
    }
};

template <class Owner, class M>
constexpr Field<Owner, M> required(std::string_view key, M Owner::*m) {
    return {key, m, Presence::required};
}
template <class Owner, class M>
constexpr Field<Owner, M> defaulted(std::string_view key, M Owner::*m) {
    return {key, m, Presence::defaulted};
}
template <class Owner, class M>
constexpr Field<Owner, std::optional<M>> optional(std::string_view key, std::optional<M> Owner::*m) {
    return {key, m, Presence::optional};
}
template <class Owner, class M>
constexpr Field<Owner, std::optional<M>> nullable(std::string_view key, std::optional<M> Owner::*m) {
    return {key, m, Presence::nullable};
}

template <class Group, class Owner, class M>
struct Flatten {
    using group_type = Group;
    static constexpr std::size_t after_own_fields = static_cast<std::size_t>(-1);
    M Owner::*member;
    M (*from_group)(Group&&) = nullptr;
    Group (*to_group)(const M&) = nullptr;
    // The member is the group itself; the two conversions are unused. (A
    // flag, not null pointers: sanitizer builds cannot compare function
    // addresses in a constant expression.)
    bool holds_group = false;
    // The own field before which the group's keys are written.
    std::size_t position = after_own_fields;

    constexpr Flatten written_before(std::size_t field) const {
        return {member, from_group, to_group, holds_group, field};
    }
};
template <class Group, class Owner, class M>
constexpr Flatten<Group, Owner, M> flatten(M Owner::*m, M (*from)(Group&&), Group (*to)(const M&)) {
    return {m, from, to};
}
template <class Owner, class Group>
constexpr Flatten<Group, Owner, Group> flatten(Group Owner::*m) {
    return {m, nullptr, nullptr, true};
}

template <class Owner>
struct Rest {
    Value Owner::*member;
};
template <class Owner>
constexpr Rest<Owner> rest(Value Owner::*m) {
    return {m};
}

template <class T>
concept IsRecord = requires {
    Record<T>::fields;
};
template <class T>
concept IsTagged = requires {
    Tagged<T>::tag;
};
template <class T>
concept IsUnitEnum = requires {
    UnitEnum<T>::names;
};
template <class T>
concept IsUntagged = requires {
    Untagged<T>::name;
};

}  // namespace quorvane::json

// The generic codecs first: the built-in ones build on them.
#include "core/json/detail/record_impl.h"

#include "core/json/codecs.h"

namespace quorvane::json {

template <class T, class Src>
Result<T, Error> read(Src src) {
    return Codec<T>::read(src);
}

template <class T>
void write(Writer& w, const T& v) {
    Codec<T>::write(w, v);
}

// The members of a record into an object the caller has open.
template <class T>
void write_fields(Writer& w, const T& v) {
    detail::RecordCodec<T>::write_fields(w, v);
}

template <class T>
void write_compact(const T& v, std::string& out) {
    Writer w(out);
    Codec<T>::write(w, v);
}

template <class T>
std::string to_compact(const T& v) {
    std::string out;
    write_compact(v, out);
    return out;
}

template <class T>
std::string to_pretty(const T& v) {
    std::string out;
    Writer w(out, Layout::pretty);
    Codec<T>::write(w, v);
    return out;
}

// A record as a JSON value tree (a request body for the server): its objects
// then hold their keys in byte order, not in declaration order.
template <class T>
Value to_value_tree(const T& v) {
    std::string text;
    Writer w(text);
    Codec<T>::write(w, v);
    // Our own text, read back under the depth it was written with: no
    // reader runs without a nesting limit.
    return parse_value(text, ReadOptions{.max_depth = std::max(1, w.max_depth())}).value();
}

// A whole stored text: leading and trailing whitespace only.
template <class T>
Result<T, Error> decode(std::string_view text, ReadOptions options = {}) {
    TextReader reader(text, options);
    auto v = Codec<T>::read(TextSrc(reader));
    if (!v.ok()) return fail(reader.fix(std::move(v).error()));
    QV_TRY(reader.end());
    return v;
}

template <class T>
Result<T, Error> from_value(const Value& v) {
    return Codec<T>::read(ValueSrc(v));
}

template <class T>
Result<T, Error> from_buffered(Buffered b) {
    return Codec<T>::read(BufSrc(b));
}

// The message of a command argument that is missing or fails to read, as the
// command channel words it.
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);
// "command {command} missing required key {key}", wrapped for the key.
Error missing_argument(std::string_view command, std::string_view key);
// The member `key` of an argument object, or null when it has none.
const Value* argument_member(const Value& args, std::string_view key);

// Reads the member `key` of a command's argument object.
template <class T, class C = Codec<T>>
Result<T, Error> argument(const Value& args, std::string_view command, std::string_view key) {
    const Value* member = argument_member(args, key);
    if (!member) return fail(missing_argument(command, key));
    auto v = C::read(ValueSrc(*member));
    if (!v.ok()) return fail(custom(argument_error(command, key, v.error().message)));
    return v;
}

namespace detail {
// With `args` given up by the caller, a string member is moved out of it,
// not copied: it may be a whole file's text.
template <class F, class T, class Args>
Status<Error> argument_field(Args& args, std::string_view command, const F& field, T& out) {
    using M = typename F::member_type;
    const Value* member = argument_member(args, field.key);
    if (field.presence != Presence::required && !member) return Unit{};
    if constexpr (!std::is_const_v<Args> && std::is_same_v<M, std::string> &&
                  std::is_same_v<typename F::codec, Codec<std::string>>) {
        if (member && member->is_string()) {
            out.*(field.member) = std::move(args.find(field.key)->template get_ref<std::string&>());
            return Unit{};
        }
    }
    out.*(field.member) = QV_TRY((argument<M, typename F::codec>(args, command, field.key)));
    return Unit{};
}

template <class T, class Args>
Result<T, Error> arguments(Args& args, std::string_view command) {
    constexpr auto& fields = Record<T>::fields;
    constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    T out{};
    Status<Error> read{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((read = argument_field(args, command, std::get<I>(fields), out)).ok() && ...);
    }
    (std::make_index_sequence<n>{});
    if (!read.ok()) return fail(std::move(read).error());
    return out;
}
}  // namespace detail

// A command's argument object as record T, field by field in declaration
// order: a required field must be there, a defaulted one that is absent
// keeps its initialiser, an optional or nullable one may be absent or null.
// The first field that fails words the failure, as `argument` does; members
// T does not have are ignored.
template <class T>
Result<T, Error> arguments(const Value& args, std::string_view command) {
    return detail::arguments<T>(args, command);
}
// The same, taking string members out of an object the caller is done with.
template <class T>
Result<T, Error> arguments(Value&& args, std::string_view command) {
    return detail::arguments<T>(args, command);
}

}  // namespace quorvane::json
