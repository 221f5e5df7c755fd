/*
 * Turns a value's type, and for scalars the value itself, into the wording used in failure texts;
 * arrays and objects are named by kind alone, so their contents do not appear.
 */
#include "core/json/value.h"

#include "core/json/error.h"
#include "core/json/number.h"

namespace quorvane::json {

std::string describe(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
            return std::string(found_null);
        case Value::value_t::boolean:
            return found_bool(v.get<bool>());
        case Value::value_t::number_unsigned:
            return found_unsigned(v.get<std::uint64_t>());
        case Value::value_t::number_integer:
            return found_signed(v.get<std::int64_t>());
        case Value::value_t::number_float:
            return found_float(v.get<double>());
        case Value::value_t::string:
            return found_string(v.get_ref<const std::string&>());
        case Value::value_t::array:
            return std::string(found_sequence);
        // Objects arrive here, and so would the library's binary and discarded types, which have
        // no case above.
        default:
            return std::string(found_map);
    }
}

}  // namespace quorvane::json
