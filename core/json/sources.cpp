/*
 * Converts between the JSON value tree and the buffered form, and holds the parts of ValueSrc and
 * BufSrc that are not templates: telling the kind of the next value and reading unit enums. Both
 * conversions recurse through arrays and objects and leave their input unchanged. Both unit_enum
 * readers turn a variant name into its position in names through match_name, and differ in what
 * they accept as the unit's content.
 */
#include "core/json/sources.h"

namespace quorvane::json {

namespace {
// The result is a position, so the order of names must match the enum's values. The comparison is
// exact, and case counts.
Result<std::size_t, Error> match_name(std::string_view name, std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return fail(unknown_variant(name, names));
}
}  // namespace

Buffered to_buffered(const Value& v) {
    switch (v.type()) {
        case Value::value_t::boolean:
            return Buffered::boolean(v.get<bool>());
        // Unsigned and signed integers stay apart, so a value above the signed 64-bit maximum
        // keeps its exact digits.
        case Value::value_t::number_unsigned:
            return Buffered::number(Number::from_u64(v.get<std::uint64_t>()));
        case Value::value_t::number_integer:
            return Buffered::number(Number::from_i64(v.get<std::int64_t>()));
        case Value::value_t::number_float:
            return Buffered::number(Number::from_f64(v.get<double>()));
        case Value::value_t::string:
            return Buffered::string(v.get_ref<const std::string&>());
        case Value::value_t::array: {
            Buffered::Array items;
            items.reserve(v.size());
            for (const auto& e : v.get_ref<const Value::array_t&>())
                items.push_back(to_buffered(e));
            return Buffered::array(std::move(items));
        }
        case Value::value_t::object: {
            Buffered::Map members;
            members.reserve(v.size());
            for (const auto& [k, e] : v.get_ref<const Value::object_t&>())
                members.emplace_back(k, to_buffered(e));
            return Buffered::map(std::move(members));
        }
        // Null lands here, and so do the library's binary and discarded types, whose content is
        // dropped.
        default:
            return Buffered();
    }
}

Value to_value(const Buffered& b) {
    switch (b.kind()) {
        case Buffered::Kind::null:
            return Value();
        case Buffered::Kind::boolean:
            return Value(b.as_bool());
        case Buffered::Kind::u64:
            return Value(b.as_number().u);
        case Buffered::Kind::i64:
            return Value(b.as_number().i);
        case Buffered::Kind::f64:
            return Value(b.as_number().d);
        case Buffered::Kind::string:
            return Value(b.as_string());
        case Buffered::Kind::array: {
            // Starting from an explicit array keeps an empty one as []; a default Value would stay
            // null. The object below is started the same way for {}.
            Value items = Value::array();
            for (const auto& e : b.as_array())
                items.push_back(to_value(e));
            return items;
        }
        // Without a default case a compiler can warn about a kind not handled here, which would
        // otherwise reach as_map below.
        case Buffered::Kind::map:
            break;
    }
    Value members = Value::object();
    for (const auto& [k, e] : b.as_map())
        members[k] = to_value(e);  // the later repeated key wins
    return members;
}

Kind ValueSrc::peek() const {
    switch (v_->type()) {
        case Value::value_t::null:
            return Kind::null;
        case Value::value_t::boolean:
            return Kind::boolean;
        case Value::value_t::number_unsigned:
        case Value::value_t::number_integer:
        case Value::value_t::number_float:
            return Kind::number;
        case Value::value_t::string:
            return Kind::string;
        case Value::value_t::array:
            return Kind::array;
        case Value::value_t::object:
            return Kind::object;
        // Binary and discarded values, which have no JSON text form.
        default:
            return Kind::other;
    }
}

// With names inherit, on, off, both "on" and {"on": null} give 1. The name is checked before the
// content, so an unknown variant is reported first.
Result<std::size_t, Error> ValueSrc::unit_enum(std::span<const std::string_view> names) {
    if (v_->is_string()) return match_name(v_->get_ref<const std::string&>(), names);
    if (!v_->is_object()) return fail(invalid_type("string or map"));
    const auto& members = v_->get_ref<const Value::object_t&>();
    // This also keeps begin() below from being dereferenced on an empty object.
    if (members.size() != 1) return fail(invalid_value(found_map, "map with a single key"));
    std::size_t index = QV_TRY(match_name(members.begin()->first, names));
    const Value& unit = members.begin()->second;
    // The json:: prefix is needed: the member invalid_type hides the free function, and it would
    // describe the whole object instead of the content.
    if (!unit.is_null()) return fail(json::invalid_type(describe(unit), "unit"));
    return index;
}

Kind BufSrc::peek() const {
    switch (b_->kind()) {
        case Buffered::Kind::null:
            return Kind::null;
        case Buffered::Kind::boolean:
            return Kind::boolean;
        case Buffered::Kind::u64:
        case Buffered::Kind::i64:
        case Buffered::Kind::f64:
            return Kind::number;
        case Buffered::Kind::string:
            return Kind::string;
        case Buffered::Kind::array:
            return Kind::array;
        case Buffered::Kind::map:
            break;
    }
    return Kind::object;
}

// Unlike the conversions of strings in take_string, this only looks at the buffered value and
// moves nothing out of it.
Result<std::size_t, Error> BufSrc::unit_enum(std::span<const std::string_view> names) {
    if (b_->kind() == Buffered::Kind::string) return match_name(b_->as_string(), names);
    if (b_->kind() != Buffered::Kind::map) return fail(invalid_type("string or map"));
    auto& members = b_->as_map();
    // Members are counted with repeats, so {"on": null, "on": null} fails here, though a value
    // tree would hold that key once.
    if (members.size() != 1) return fail(invalid_value(found_map, "map with a single key"));
    std::size_t index = QV_TRY(match_name(members.front().first, names));
    const Buffered& unit = members.front().second;
    // With names inherit, on, off, {"off": {}} gives 2, while {"off": {"x": 1}} and {"off": []}
    // fail as an invalid type.
    bool empty_map = unit.kind() == Buffered::Kind::map && unit.as_map().empty();
    if (unit.kind() != Buffered::Kind::null && !empty_map)
        return fail(json::invalid_type(describe(unit), "unit"));
    return index;
}

}  // namespace quorvane::json
