#pragma once
// What a whole-body reader made of one body, for tables of exact texts.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/result.h"
#include "core/json/error.h"

namespace quorvane::server::records::testing {

// "ok", or the failure's message without its position (which every
// failure read from a body must carry).
template <class T>
std::string outcome(const Result<T, json::Error>& r) {
    if (r.ok()) return "ok";
    EXPECT_TRUE(r.error().has_position()) << r.error().message;
    return r.error().message;
}

inline constexpr std::string_view kA = "0190a000-0000-7000-8000-0000000000a1";
inline constexpr std::string_view kB = "0190a000-0000-7000-8000-0000000000b2";
inline constexpr std::string_view kC = "0190a000-0000-7000-8000-0000000000c3";

// The text with @A, @B and @C replaced by the three ids above, so that
// tables show the shape of a body rather than its identifiers.
inline std::string ids(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@' && i + 1 < text.size() && text[i + 1] >= 'A' && text[i + 1] <= 'C') {
            out += text[i + 1] == 'A' ? kA : text[i + 1] == 'B' ? kB : kC;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Case {
    std::string input;
    std::string expected;
};

using Member = std::pair<std::string_view, std::string_view>;

// The members (key and value text) joined by commas with `front` before
// them, the one keyed `drop` left out, and ids() applied: a record's
// required members with one changed, added or missing.
template <std::size_t N>
std::string members(const Member (&required)[N], std::string_view front = "", std::string_view drop = "") {
    std::string out(front);
    bool first = true;
    for (const auto& [key, value] : required) {
        if (key == drop) continue;
        if (!first) out += ",";
        first = false;
        out += "\"" + std::string(key) + "\":" + std::string(value);
    }
    return ids(out);
}

}  // namespace quorvane::server::records::testing
