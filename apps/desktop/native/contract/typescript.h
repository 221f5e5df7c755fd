#pragma once
// The TypeScript form of the JSON types of core/json: walks a type's record
// table, tags, enum names or untagged alternatives and declares each named
// type once, in the order first met. A field's form follows its presence:
// required and defaulted fields are always written (`key: T`), optional and
// nullable ones as the value or null (`key: T | null`), and a field that
// may be left out is marked `key?:` (written without `| null` when it is
// left out exactly when it holds none). A type with a codec of its own
// declares its form in the codec: `typescript` (the type), and for a named
// one `typescript_name` and `typescript_uses` (a std::tuple of the types the
// form names). A unit enum is named by its `typescript_name` (else written
// as the union of its words); a group flattened into a record whose
// conversion writes more than its table says declares `typescript_members`
// and `typescript_uses` in its record.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/json/record.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::contract {

namespace detail {
template <class T>
struct optional_of {
    using type = void;
};
template <class X>
struct optional_of<std::optional<X>> {
    using type = X;
};
template <class T>
struct vector_of {
    using type = void;
};
template <class X>
struct vector_of<std::vector<X>> {
    using type = X;
};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T>
struct map_of {
    using type = void;
};
template <class V>
struct map_of<std::map<std::string, V>> {
    using type = V;
};
template <class T>
struct is_variant : std::false_type {};
template <class... A>
struct is_variant<std::variant<A...>> : std::true_type {};

template <class T>
auto alternatives_of() {
    if constexpr (is_variant<T>::value)
        return std::type_identity<T>{};
    else
        return std::type_identity<decltype(T::variant)>{};
}
template <class T>
using variant_of = typename decltype(alternatives_of<T>())::type;

// `prefix` taken off the front of `text`, when it is there.
constexpr std::string_view without(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}
}  // namespace detail

// A TypeScript string literal of an ASCII key or name.
std::string quoted(std::string_view text);
// `T[]`, with parentheses around a union.
std::string array_of(const std::string& element);

// The declarations written so far, each name once.
class Declarations {
  public:
    // The type expression for T, declaring every named type it refers to.
    template <class T>
    std::string type();

    // The declarations, in the order their names were first met.
    const std::string& text() const { return text_; }

    // Names an interface or type alias; false when it is already known (or
    // being written). A name taken by another C++ type is a fault of the
    // declarations, reported in `faults()`.
    bool claim(std::string_view name, std::type_index of);
    void declare(std::string text) { text_ += text; }
    const std::vector<std::string>& faults() const { return faults_; }

    // The members of record T, one `key: T;` line each under `indent`.
    template <class T>
    std::string members(std::string_view indent = "  ");

  private:
    template <class T>
    std::string record();
    template <class T>
    std::string tagged();
    template <class T>
    std::string unit_enum();
    template <class T>
    std::string untagged();
    template <class T>
    std::string codec();
    template <class F>
    std::string field(const F& f, std::string_view indent);
    template <class G>
    std::string group(std::string_view indent);

    std::map<std::string, std::type_index, std::less<>> names_;
    std::vector<std::string> faults_;
    std::string text_;
};

template <class T>
std::string Declarations::type() {
    using X = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<X, Unit>) {
        return "null";
    } else if constexpr (std::is_same_v<X, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<X, bool>) {
        return "boolean";
    } else if constexpr (std::is_arithmetic_v<X>) {
        return "number";
    } else if constexpr (std::is_same_v<X, text::Uuid>) {
        return "Uuid";
    } else if constexpr (std::is_same_v<X, text::DateTime>) {
        return "string";
    } else if constexpr (std::is_same_v<X, json::Value> || std::is_same_v<X, json::Buffered>) {
        return "unknown";
    } else if constexpr (!std::is_void_v<typename detail::optional_of<X>::type>) {
        return type<typename detail::optional_of<X>::type>() + " | null";
    } else if constexpr (!std::is_void_v<typename detail::vector_of<X>::type>) {
        return array_of(type<typename detail::vector_of<X>::type>());
    } else if constexpr (detail::is_pair<X>::value) {
        return "[" + type<typename X::first_type>() + ", " + type<typename X::second_type>() + "]";
    } else if constexpr (!std::is_void_v<typename detail::map_of<X>::type>) {
        return "Record<string, " + type<typename detail::map_of<X>::type>() + ">";
    } else if constexpr (requires { json::Codec<X>::typescript; }) {
        return codec<X>();
    } else if constexpr (json::IsRecord<X>) {
        return record<X>();
    } else if constexpr (json::IsTagged<X>) {
        return tagged<X>();
    } else if constexpr (json::IsUnitEnum<X>) {
        return unit_enum<X>();
    } else if constexpr (json::IsUntagged<X>) {
        return untagged<X>();
    } else {
        static_assert(sizeof(X) == 0, "a type crossing to the page needs a record, or its codec's typescript form");
    }
}

template <class F>
std::string Declarations::field(const F& f, std::string_view indent) {
    using M = typename F::member_type;
    using C = typename F::codec;
    std::string value;
    if constexpr (std::is_same_v<C, json::Codec<M>>)
        value = type<M>();
    else
        value = std::string(C::typescript);
    const bool may_be_left_out = f.omit != nullptr;
    if constexpr (!std::is_void_v<typename detail::optional_of<M>::type>) {
        // Left out exactly when none: never null on the wire.
        if (may_be_left_out && f.omit(M{})) value = type<typename detail::optional_of<M>::type>();
    }
    return std::string(indent) + std::string(f.key) + (may_be_left_out ? "?: " : ": ") + value + ";\n";
}

// The keys of a group flattened into a record: those of its table, or the
// form its record declares (`typescript_members`, one member a line, and
// `typescript_uses`, the types they name) where the conversion that writes
// the group decides more than its table says.
template <class G>
std::string Declarations::group(std::string_view indent) {
    using R = json::Record<G>;
    if constexpr (requires { R::typescript_members; }) {
        std::apply([&](auto... used) { ((void)type<typename decltype(used)::type>(), ...); },
                   typename R::typescript_uses{});
        std::string out;
        for (std::string_view line : R::typescript_members)
            out += std::string(indent) + std::string(line) + "\n";
        return out;
    } else {
        return members<G>(indent);
    }
}

template <class T>
std::string Declarations::members(std::string_view indent) {
    using R = json::Record<T>;
    std::string out;
    std::apply([&](const auto&... f) { ((out += field(f, indent)), ...); }, R::fields);
    if constexpr (requires { R::flatten; }) out += group<typename decltype(R::flatten)::group_type>(indent);
    if constexpr (requires { R::rest; }) out += std::string(indent) + "[key: string]: unknown;\n";
    return out;
}

template <class T>
std::string Declarations::record() {
    using R = json::Record<T>;
    std::string name;
    if constexpr (requires { R::typescript_name; }) {
        name = R::typescript_name;
    } else {
        // "struct variant Body::Raw" and "tuple variant MultipartField::Text"
        // stand alone as BodyRaw and MultipartFieldText.
        std::string_view e = detail::without(R::expecting, "struct ");
        e = detail::without(detail::without(e, "variant "), "tuple variant ");
        for (char c : e)
            if (c != ':') name += c;
    }
    if (!claim(name, typeid(T))) return name;
    constexpr bool tuple_form = [] {
        if constexpr (requires { R::forms; })
            return R::forms == json::Forms::array_only;
        else
            return false;
    }();
    if constexpr (tuple_form) {
        std::string elements;
        std::apply(
            [&](const auto&... f) {
                ((elements += (elements.empty() ? "" : ", ") + std::string(f.key) + ": " +
                              type<typename std::remove_cvref_t<decltype(f)>::member_type>()),
                 ...);
            },
            R::fields);
        declare("export type " + name + " = [" + elements + "];\n\n");
    } else {
        std::string body = members<T>();
        declare("export interface " + name + " {\n" + body + "}\n\n");
    }
    return name;
}

template <class T>
std::string Declarations::tagged() {
    using TG = json::Tagged<T>;
    using V = detail::variant_of<T>;
    std::string name;
    if constexpr (requires { TG::typescript_name; })
        name = TG::typescript_name;
    else
        name = detail::without(TG::expecting, "internally tagged enum ");
    if (!claim(name, typeid(T))) return name;
    std::string body;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using A = std::variant_alternative_t<I, V>;
                const std::string tag = std::string(TG::tag) + ": " + quoted(TG::names[I]);
                std::string alternative;
                if constexpr (json::IsRecord<A>) {
                    if (json::Record<A>::expecting.starts_with("struct variant "))
                        alternative = "{\n      " + tag + ";\n" + members<A>("      ") + "    }";
                    else
                        alternative = "({ " + tag + " } & " + type<A>() + ")";
                } else {
                    alternative = "{ " + tag + " }";
                }
                body += "\n  | " + alternative;
            }(),
            ...);
    }(std::make_index_sequence<std::variant_size_v<V>>{});
    declare("export type " + name + " =" + body + ";\n\n");
    return name;
}

template <class T>
std::string Declarations::unit_enum() {
    using U = json::UnitEnum<T>;
    std::string words;
    for (std::string_view n : U::names)
        words += (words.empty() ? "" : " | ") + quoted(n);
    if constexpr (requires { U::typescript_name; }) {
        const std::string name(U::typescript_name);
        if (claim(name, typeid(T))) declare("export type " + name + " = " + words + ";\n\n");
        return name;
    } else {
        return words;
    }
}

template <class T>
std::string Declarations::untagged() {
    using V = detail::variant_of<T>;
    const std::string name(json::Untagged<T>::name);
    if (!claim(name, typeid(T))) return name;
    std::string body;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((body += "\n  | " + type<std::variant_alternative_t<I, V>>()), ...);
    }(std::make_index_sequence<std::variant_size_v<V>>{});
    declare("export type " + name + " =" + body + ";\n\n");
    return name;
}

template <class T>
std::string Declarations::codec() {
    using C = json::Codec<T>;
    if constexpr (requires { C::typescript_name; }) {
        const std::string name(C::typescript_name);
        if (!claim(name, typeid(T))) return name;
        std::apply([&](auto... used) { ((void)type<typename decltype(used)::type>(), ...); },
                   typename C::typescript_uses{});
        declare("export type " + name + " =" + std::string(C::typescript) + ";\n\n");
        return name;
    } else {
        return std::string(C::typescript);
    }
}

}  // namespace quorvane::contract
