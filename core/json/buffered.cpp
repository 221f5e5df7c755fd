/*
 * Converts between Number and the three numeric alternatives of a buffered value, and names a
 * buffered value for failure texts. The variant indexes used here must match the order of Kind,
 * because kind() is a plain cast of the index.
 */
#include "core/json/buffered.h"

#include "core/json/error.h"

namespace quorvane::json {

Buffered Buffered::number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::u64:
            return Buffered(std::in_place_index<2>, n.u);
        case Number::Kind::i64:
            return Buffered(std::in_place_index<3>, n.i);
        case Number::Kind::f64:
            break;
    }
    // Index 4 holds the double; the switch leaves here for f64.
    return Buffered(std::in_place_index<4>, n.d);
}

Number Buffered::as_number() const {
    switch (kind()) {
        case Kind::u64:
            return Number::from_u64(std::get<2>(node_));
        case Kind::i64:
            return Number::from_i64(std::get<3>(node_));
        // Takes f64, but also kinds that are no number, for which std::get throws.
        default:
            return Number::from_f64(std::get<4>(node_));
    }
}

std::string describe(const Buffered& b) {
    switch (b.kind()) {
        case Buffered::Kind::null:
            return std::string(found_null);
        case Buffered::Kind::boolean:
            return found_bool(b.as_bool());
        case Buffered::Kind::u64:
        case Buffered::Kind::i64:
        case Buffered::Kind::f64:
            return found_number(b.as_number());
        case Buffered::Kind::string:
            return found_string(b.as_string());
        case Buffered::Kind::array:
            return std::string(found_sequence);
        case Buffered::Kind::map:
            break;
    }
    // Maps leave the switch to end here, so every path returns a value.
    return std::string(found_map);
}

}  // namespace quorvane::json
