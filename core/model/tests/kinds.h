#pragma once
// Reads one JSON text as a record through each input kind, for tables that
// check the exact failure texts of every kind side by side.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/json/record.h"

namespace quorvane::model::testing {

enum class Kind {
    text,      // stored text, read directly (the message is compared without its position)
    value,     // a JSON value tree (share_project)
    argument,  // a member of a command's arguments
    buffered,  // a buffered value made from stored text (inside items; repeated keys kept)
    imported,  // a buffered value made from a JSON value (the native import)
};
inline constexpr Kind kAllKinds[] = {Kind::text, Kind::value, Kind::argument, Kind::buffered, Kind::imported};

inline const char* kind_name(Kind k) {
    switch (k) {
        case Kind::text:
            return "stored text";
        case Kind::value:
            return "JSON value";
        case Kind::argument:
            return "command argument";
        case Kind::buffered:
            return "buffered from text";
        case Kind::imported:
            return "buffered from a value";
    }
    return "";
}

inline constexpr std::string_view kArgPrefix = "invalid args `arg` for command `cmd`: ";

// "ok", or the failure's message (for stored text without " at line..").
template <class T>
std::string read_as(Kind kind, std::string_view text, T* out = nullptr) {
    Result<T, json::Error> r = fail(json::custom("unreached"));
    if (kind == Kind::text) {
        r = json::decode<T>(text);
        if (!r.ok()) {
            // Every stored-text failure carries its position.
            EXPECT_TRUE(r.error().has_position()) << r.error().message;
            return r.error().message;
        }
    } else if (kind == Kind::buffered) {
        json::TextReader reader(text);
        auto b = reader.buffer_value();
        if (!b.ok()) return "unparsable: " + b.error().text();
        r = json::from_buffered<T>(std::move(b).value());
    } else {
        auto v = json::parse_value(text);
        if (!v.ok()) return "unparsable: " + v.error().text();
        if (kind == Kind::value) {
            r = json::from_value<T>(*v);
        } else if (kind == Kind::imported) {
            r = json::from_buffered<T>(json::to_buffered(*v));
        } else {
            json::Value args = json::Value::object();
            args["arg"] = *v;
            r = json::argument<T>(args, "cmd", "arg");
        }
    }
    if (!r.ok()) return r.error().text();
    if (out) *out = std::move(r).value();
    return "ok";
}

// One row of a table: the input, the outcome on every kind, and the kinds
// that differ. An argument's failure is expected behind the channel's prefix.
struct Case {
    std::string input;
    std::string all;
    std::vector<std::pair<Kind, std::string>> except{};
};

template <class T>
void run_table(std::initializer_list<Case> cases,
               std::initializer_list<Kind> kinds = {Kind::text, Kind::value, Kind::argument, Kind::buffered,
                                                    Kind::imported}) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        for (Kind k : kinds) {
            SCOPED_TRACE(kind_name(k));
            std::string expected = c.all;
            for (const auto& [kind, text] : c.except)
                if (kind == k) expected = text;
            if (k == Kind::argument && expected != "ok" && expected.rfind("unparsable", 0) != 0)
                expected = std::string(kArgPrefix) + expected;
            std::string got = read_as<T>(k, c.input);
            if (expected.rfind("unparsable", 0) == 0)
                EXPECT_EQ(got.substr(0, 10), "unparsable") << got;
            else
                EXPECT_EQ(got, expected);
        }
    }
}

inline const std::string kId = "\"00000000-0000-0000-0000-0000000000ab\"";
inline const std::string kId2 = "\"00000000-0000-0000-0000-0000000000cd\"";

}  // namespace quorvane::model::testing
