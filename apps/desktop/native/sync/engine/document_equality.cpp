/*
 * Compares two JSON values recursively, down through arrays and objects. Numbers are settled
 * first, because the same integer may be held signed in one value and unsigned in the other; the
 * type check that follows then only has to deal with the remaining kinds.
 */
#include "apps/desktop/native/sync/engine/document_equality.h"

#include <cstdint>

namespace quorvane::sync::engine {
namespace {

bool is_integer(const json::Value& v) {
    return v.is_number_integer();  // signed or unsigned
}

bool integers_equal(const json::Value& a, const json::Value& b) {
    const bool a_unsigned = a.is_number_unsigned();
    const bool b_unsigned = b.is_number_unsigned();
    if (a_unsigned == b_unsigned) return a == b;
    // One is held unsigned, the other signed: equal only when the signed one
    // is not negative and the values match.
    const std::int64_t s = a_unsigned ? b.get<std::int64_t>() : a.get<std::int64_t>();
    const std::uint64_t u = a_unsigned ? a.get<std::uint64_t>() : b.get<std::uint64_t>();
    // The sign test has to come before the cast: -1 cast to unsigned is 18446744073709551615 and
    // would equal that number held unsigned.
    return s >= 0 && static_cast<std::uint64_t>(s) == u;
}

}  // namespace

bool documents_equal(const json::Value& a, const json::Value& b) {
    // One integer is enough to decide here, so 1 against 1.0 or against "1" ends as false without
    // reaching the later branches.
    if (is_integer(a) || is_integer(b)) return is_integer(a) && is_integer(b) && integers_equal(a, b);
    if (a.is_number_float() || b.is_number_float())
        return a.is_number_float() && b.is_number_float() && a.get<double>() == b.get<double>();
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        // Position counts in arrays: [1,2] and [2,1] differ.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!documents_equal(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // With equal sizes, finding each key of a in b also shows that b has no key of its own, so
        // one direction of lookup is enough.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !documents_equal(*it, *other)) return false;
        }
        return true;
    }
    return a == b;  // null, boolean, string
}

}  // namespace quorvane::sync::engine
