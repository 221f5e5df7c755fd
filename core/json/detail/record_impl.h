/*
 * Reads and writes C++ values as JSON from compile-time descriptions of records, enums and
 * variants. A reader passes callbacks for the object and array forms to the source's read_struct;
 * inside them a key becomes an index into the field table, and a fold over the table runs the
 * typed read for that index. Members whose meaning is not known yet are buffered and read later
 * through src.over, for flattened groups, tagged variants and untagged trials alike. On writing,
 * write_fields emits members into an object already open, so a group or tagged record shares its
 * owner's braces.
 */
#pragma once
// The generic readers and writers behind record.h. Not included directly.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvane::json::detail {

template <class T>
struct is_variant : std::false_type {};
template <class... A>
struct is_variant<std::variant<A...>> : std::true_type {};

// A tag or an enum name; from a buffered value also the variant's position.
template <std::size_t N, class Src>
Result<std::size_t, Error> read_identifier(Src src, const std::array<std::string_view, N>& names) {
    // Sources without index_tags skip this branch at compile time, so for them a number goes to
    // visit_str like other non-text.
    if constexpr (Src::index_tags) {
        if (src.peek() == Kind::number) {
            return src.visit_number("variant identifier", [](Number n) -> Result<std::size_t, Error> {
                // A negative or fractional number is the wrong type; an unsigned one that is too
                // large is a wrong value. With three names, 2 is accepted and 3 is refused.
                if (n.kind != Number::Kind::u64)
                    return fail(invalid_type(found_number(n), "variant identifier"));
                if (n.u < N) return static_cast<std::size_t>(n.u);
                return fail(invalid_value(found_number(n), "variant index 0 <= i < " + std::to_string(N)));
            });
        }
    }
    return src.visit_str("variant identifier", [&](std::string_view s) -> Result<std::size_t, Error> {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == s) return i;
        return fail(unknown_variant(s, names));
    });
}

template <class T>
struct RecordCodec {
    using R = Record<T>;
    static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(R::fields)>>;
    static constexpr bool has_flatten = requires { R::flatten; };
    static constexpr bool has_rest = requires { R::rest; };
    static_assert(!(has_flatten && has_rest), "a record keeps its other keys one way");
    // A flattened group or a rest member has no position in an array, so such a record defaults to
    // the object form. A forms member in the description overrides either default.
    static constexpr Forms forms = [] {
        if constexpr (requires { R::forms; })
            return R::forms;
        else if constexpr (has_flatten || has_rest)
            return Forms::object_only;
        else
            return Forms::object_and_array;
    }();
    // Runs parallel to R::fields, as presence does: one index means the same field in keys,
    // presence, seen and read_field.
    static constexpr std::array<std::string_view, N> keys = [] {
        std::array<std::string_view, N> k{};
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((k[I] = std::get<I>(R::fields).key), ...);
        }
        (std::make_index_sequence<N>{});
        return k;
    }();
    static constexpr std::array<Presence, N> presence = [] {
        std::array<Presence, N> p{};
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((p[I] = std::get<I>(R::fields).presence), ...);
        }
        (std::make_index_sequence<N>{});
        return p;
    }();

    // Returns N for an unknown key, and callers compare with N before they use the result as an
    // index.
    static std::size_t find(std::string_view key) {
        for (std::size_t i = 0; i < N; ++i)
            if (keys[i] == key) return i;
        return N;
    }

    template <class Src>
    static Result<T, Error> read(Src src) {
        // Holds src by reference because read_object needs it again after the last member, to read
        // the flattened group.
        auto on_object = [&src](auto& obj) { return read_object(obj, src); };
        auto on_array = [](auto& arr) { return read_array(arr); };
        if constexpr (forms == Forms::object_only)
            return src.template read_struct<T>(R::expecting, on_object, reject);
        else if constexpr (forms == Forms::array_only)
            return src.template read_struct<T>(R::expecting, reject, on_array);
        else
            return src.template read_struct<T>(R::expecting, on_object, on_array);
    }

    // The member is assigned only once its codec has succeeded, so a failed read leaves the
    // default in place.
    template <std::size_t I, class Src>
    static Status<Error> read_one(T& out, Src src) {
        constexpr auto& f = std::get<I>(R::fields);
        using F = std::remove_cvref_t<decltype(f)>;
        auto v = F::codec::read(src);
        if (!v.ok()) return fail(std::move(v).error());
        out.*(f.member) = std::move(v).value();
        return Unit{};
    }

    // Turns a run-time index into a compile-time one: the fold compares i with each position, and
    // just the matching one reads. An i of N would match nothing and return the initial status, so
    // callers rule it out first.
    template <class Src>
    static Status<Error> read_field(std::size_t i, T& out, Src src) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            Status<Error> st{};
            ((i == I ? (void)(st = read_one<I>(out, src)) : void()), ...);
            return st;
        }
        (std::make_index_sequence<N>{});
    }

    template <class Obj, class Src>
    static Result<T, Error> read_object(Obj& obj, [[maybe_unused]] const Src& whole) {
        // Value-initialised, so a field that may be absent keeps the default its type declares.
        T out{};
        std::array<bool, N> seen{};
        [[maybe_unused]] Buffered::Map rest;
        // Set up front so that the member is an empty object, which write_fields accepts, even
        // when no other key turns up.
        if constexpr (has_rest) out.*(R::rest.member) = Value::object();
        for (;;) {
            auto key = QV_TRY(obj.next_key());
            if (!key) break;
            std::size_t i = find(*key);
            if (i == N) {
                if constexpr (has_rest) {
                    // The name is copied before obj moves on to the value. A repeated unknown key
                    // overwrites the earlier entry, unlike a repeated field, which fails.
                    std::string k(*key);
                    auto src = QV_TRY(obj.value());
                    (out.*(R::rest.member))[std::move(k)] = QV_TRY(src.to_value());
                } else if constexpr (has_flatten) {
                    // Kept as a list rather than merged by name, so a key given twice reaches the
                    // group's own reader twice.
                    std::string k(*key);
                    Buffered b = QV_TRY(obj.buffer_value());
                    rest.emplace_back(std::move(k), std::move(b));
                } else {
                    // The value has to be passed over even though nobody wants it, so that the
                    // next next_key call starts at a member.
                    QV_TRY(obj.skip_value());
                }
                continue;
            }
            // Checked before the value is read, so a repeat is reported as a duplicate whatever
            // its value holds.
            if (seen[i]) return fail(duplicate_field(keys[i]));
            seen[i] = true;
            auto member = QV_TRY(obj.value());
            QV_TRY(read_field(i, out, member));
        }
        // Reports the first gap in declaration order, not input order. A nullable field may be
        // left out here, though not in the array form.
        for (std::size_t i = 0; i < N; ++i)
            if (!seen[i] && presence[i] == Presence::required) return fail(missing_field(keys[i]));
        // Runs after the record's own checks, so a missing field of the record is reported ahead
        // of a failure in the group.
        if constexpr (has_flatten) QV_TRY(read_flattened(out, rest, whole));
        return out;
    }

    // The ended flag is shared by the calls for all fields: once next has reported the end, it is
    // not called again and later fields keep their defaults. The length in the failure is the
    // field's position, not a count of elements. If field 1 has a default and field 2 is required,
    // a one-element array reports length 2.
    template <std::size_t I, class Arr>
    static Status<Error> array_one(Arr& arr, T& out, bool& ended) {
        if (!ended) ended = !QV_TRY(arr.next());
        if (ended) {
            if (presence[I] == Presence::required || presence[I] == Presence::nullable)
                return fail(invalid_length(I, with_elements(R::expecting, N)));
            return Unit{};
        }
        return read_one<I>(out, arr.element());
    }

    // The first field an array form of `length` elements leaves out that it
    // may not leave out, or N.
    static constexpr std::size_t first_missing(std::size_t length) {
        // Uses the same rule as array_one, so both ways of checking report the same position. A
        // length of N or more skips the loop and returns N.
        for (std::size_t i = length; i < N; ++i)
            if (presence[i] == Presence::required || presence[i] == Presence::nullable) return i;
        return N;
    }

    template <class Arr>
    static Result<T, Error> read_array(Arr& arr) {
        // Where the source asks for it, the length is judged before any element is read, so a
        // short array fails on its length even if an early element is also bad.
        if constexpr (requires { arr.length_first(); }) {
            if (arr.length_first()) {
                if (std::size_t i = first_missing(arr.size()); i < N)
                    return fail(invalid_length(i, with_elements(R::expecting, N)));
            }
        }
        T out{};
        bool ended = false;
        Status<Error> st = [&]<std::size_t... I>(std::index_sequence<I...>) {
            // The && fold runs left to right and stops at the first failure, which stays in s.
            // Order matters because the elements are taken from arr one after another.
            Status<Error> s{};
            (void)((s = array_one<I>(arr, out, ended)).ok() && ...);
            return s;
        }
        (std::make_index_sequence<N>{});
        if (!st.ok()) return fail(std::move(st).error());
        return out;
    }

    // Takes what it needs out of rest by moving, so rest must not be used afterwards. Keys the
    // group does not know either are dropped here without a failure.
    template <class Src>
    static Status<Error> read_flattened(T& out, Buffered::Map& rest, const Src& src) {
        constexpr auto& fl = R::flatten;
        using G = typename std::remove_cvref_t<decltype(fl)>::group_type;
        Buffered::Map picked;
        // The lookup comes before the move, since k is empty or unspecified once moved from.
        for (auto& [k, v] : rest)
            if (RecordCodec<G>::find(k) < RecordCodec<G>::N) picked.emplace_back(std::move(k), std::move(v));
        Buffered group = Buffered::map(std::move(picked));
        G g = QV_TRY(RecordCodec<G>::read(src.over(group)));
        // Either the member is the group type itself, or from_group converts it; write_group makes
        // the same choice with to_group.
        if constexpr (fl.holds_group)
            out.*(fl.member) = std::move(g);
        else
            out.*(fl.member) = fl.from_group(std::move(g));
        return Unit{};
    }

    // The array form writes every field and ignores omit, because leaving one out would shift
    // those after it. A record that reads both forms is written as an object.
    static void write(Writer& w, const T& v) {
        if constexpr (forms == Forms::array_only) {
            w.begin_array();
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                ((std::remove_cvref_t<decltype(std::get<I>(R::fields))>::codec::write(
                     w, v.*(std::get<I>(R::fields).member))),
                 ...);
            }
            (std::make_index_sequence<N>{});
            w.end_array();
        } else {
            w.begin_object();
            write_fields(w, v);
            w.end_object();
        }
    }

    template <std::size_t I>
    static void write_one(Writer& w, const T& v) {
        // The group goes in front of the field at its position, and before the omit test, so
        // omitting that field does not lose the group. With position 1, the output is field 0, the
        // group, then field 1.
        if constexpr (has_flatten) {
            if constexpr (R::flatten.position == I) write_group(w, v);
        }
        constexpr auto& f = std::get<I>(R::fields);
        using F = std::remove_cvref_t<decltype(f)>;
        const auto& m = v.*(f.member);
        if (f.omit != nullptr && f.omit(m)) return;
        w.key(f.key);
        F::codec::write(w, m);
    }

    // Calls write_fields rather than write, which would open a nested object.
    static void write_group(Writer& w, const T& v) {
        constexpr auto& fl = R::flatten;
        using G = typename std::remove_cvref_t<decltype(fl)>::group_type;
        if constexpr (fl.holds_group)
            RecordCodec<G>::write_fields(w, v.*(fl.member));
        else
            RecordCodec<G>::write_fields(w, fl.to_group(v.*(fl.member)));
    }

    static void write_fields(Writer& w, const T& v) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (write_one<I>(w, v), ...);
        }
        (std::make_index_sequence<N>{});
        if constexpr (has_flatten) {
            // No field follows a position of N or more, so write_one has not written the group and
            // it is due here.
            if constexpr (R::flatten.position >= N) write_group(w, v);
        }
        if constexpr (has_rest) {
            const Value& kept = v.*(R::rest.member);
            // The kept keys come last. A member that holds something other than an object adds
            // nothing.
            if (kept.is_object()) {
                for (const auto& [k, e] : kept.get_ref<const Value::object_t&>()) {
                    w.key(k);
                    write_value(w, e);
                }
            }
        }
    }
};

template <class T>
struct TaggedCodec {
    using TG = Tagged<T>;
    // Lets the codec treat a bare variant and a struct with a variant member alike.
    static auto& alternatives(T& t) {
        if constexpr (is_variant<T>::value)
            return t;
        else
            return t.variant;
    }
    static const auto& alternatives(const T& t) {
        if constexpr (is_variant<T>::value)
            return t;
        else
            return t.variant;
    }
    using V = std::remove_cvref_t<decltype(alternatives(std::declval<T&>()))>;
    static constexpr std::size_t N = std::variant_size_v<V>;
    static_assert(N == TG::names.size(), "one name per alternative");

    // The chosen alternative and the input left once the tag is taken out, still in the form it
    // arrived in.
    struct Split {
        std::size_t index = 0;
        Buffered rest;
    };

    template <class Src>
    static Result<T, Error> read(Src src) {
        auto on_object = [](auto& obj) -> Result<Split, Error> {
            // The tag may stand anywhere in the object, so members are buffered until the end. An
            // empty optional means no tag so far, which also exposes a second one.
            std::optional<std::size_t> index;
            Buffered::Map rest;
            for (;;) {
                auto key = QV_TRY(obj.next_key());
                if (!key) break;
                if (*key == TG::tag) {
                    if (index) return fail(duplicate_field(TG::tag));
                    auto v = QV_TRY(obj.value());
                    index = QV_TRY(read_identifier(v, TG::names));
                } else {
                    std::string k(*key);
                    Buffered b = QV_TRY(obj.buffer_value());
                    rest.emplace_back(std::move(k), std::move(b));
                }
            }
            if (!index) return fail(missing_field(TG::tag));
            return Split{*index, Buffered::map(std::move(rest))};
        };
        // In the array form the tag must come first. From ["a", 1, 2] the alternative gets [1, 2],
        // so its fields count from 0.
        auto on_array = [](auto& arr) -> Result<Split, Error> {
            if (!QV_TRY(arr.next())) return fail(missing_field(TG::tag));
            std::size_t index = QV_TRY(read_identifier(arr.element(), TG::names));
            Buffered::Array rest;
            while (QV_TRY(arr.next()))
                rest.push_back(QV_TRY(arr.element().buffer()));
            return Split{index, Buffered::array(std::move(rest))};
        };
        Split split = QV_TRY(src.template read_struct<Split>(TG::expecting, on_object, on_array));
        return read_variant(split.index, split.rest, src);
    }

    template <std::size_t I, class Src>
    static Result<T, Error> read_alternative(Buffered& rest, [[maybe_unused]] const Src& src) {
        using A = std::variant_alternative_t<I, V>;
        // When T is a struct around the variant, its other members keep their defaults.
        T out{};
        if constexpr (IsRecord<A>) {
            A a = QV_TRY(RecordCodec<A>::read(src.over(rest)));
            alternatives(out).template emplace<I>(std::move(a));
        } else {
            // A unit variant ignores the members beside its tag, but an array
            // form must hold the tag alone.
            if (rest.kind() == Buffered::Kind::array && !rest.as_array().empty())
                return fail(invalid_length(rest.as_array().size(), elements_in_sequence(0)));
            alternatives(out).template emplace<I>();
        }
        return out;
    }

    template <class Src>
    static Result<T, Error> read_variant(std::size_t index, Buffered& rest, const Src& src) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            // A starting value that the fold replaces: read_identifier yields indexes below N, so
            // one position matches.
            Result<T, Error> r = fail(custom(""));
            ((index == I ? (void)(r = read_alternative<I>(rest, src)) : void()), ...);
            return r;
        }
        (std::make_index_sequence<N>{});
    }

    // Written as an object with the tag first, even if it was read from an array. An alternative
    // that is not a record writes just its tag.
    static void write(Writer& w, const T& t) {
        const V& v = alternatives(t);
        w.begin_object();
        w.key(TG::tag);
        w.string(TG::names[v.index()]);
        std::visit(
            [&](const auto& a) {
                using A = std::remove_cvref_t<decltype(a)>;
                if constexpr (IsRecord<A>) RecordCodec<A>::write_fields(w, a);
            },
            v);
        w.end_object();
    }
};

// The casts use an enumerator's value as its place in names, so the values must run 0, 1, 2 in the
// order of the names.
template <class E>
struct UnitEnumCodec {
    template <class Src>
    static Result<E, Error> read(Src src) {
        std::size_t i = QV_TRY(src.unit_enum(UnitEnum<E>::names));
        return static_cast<E>(i);
    }
    static void write(Writer& w, E e) { w.string(UnitEnum<E>::names[static_cast<std::size_t>(e)]); }
};

// Tries the alternatives in declaration order and keeps the first that reads. Where two accept the
// same input the earlier wins, so reordering the variant changes results.
template <class T>
struct UntaggedCodec {
    static constexpr std::size_t N = std::variant_size_v<T>;

    template <std::size_t I, class Src>
    static Result<T, Error> attempt(Buffered& b, [[maybe_unused]] const Src& src) {
        // End of the recursion: the failures of the single attempts have been dropped, and one
        // general message stands for them.
        if constexpr (I == N) {
            return fail(
                custom("data did not match any variant of untagged enum " + std::string(Untagged<T>::name)));
        } else {
            using A = std::variant_alternative_t<I, T>;
            // Reading consumes, so each attempt reads its own copy, except the
            // last one and a text, whose reader takes nothing when it fails:
            // a request object is not copied whole just to learn it is no text.
            constexpr bool in_place = I + 1 == N || std::is_same_v<A, std::string>;
            // Stays empty for an attempt in place, so no copy is made.
            std::optional<Buffered> copy;
            if constexpr (!in_place) copy.emplace(b);
            auto r = Codec<A>::read(src.over(in_place ? b : *copy));
            if (r.ok()) return T(std::in_place_index<I>, std::move(r).value());
            return attempt<I + 1>(b, src);
        }
    }

    template <class Src>
    static Result<T, Error> read(Src src) {
        // The source can be consumed once, so the value is buffered before the first attempt.
        Buffered b = QV_TRY(src.buffer());
        return attempt<0>(b, src);
    }
    static void write(Writer& w, const T& v) {
        std::visit([&](const auto& a) { Codec<std::remove_cvref_t<decltype(a)>>::write(w, a); }, v);
    }
};

}  // namespace quorvane::json::detail
