/*
 * Maps a console line to an object with two required text members, so a line lacking either is
 * refused and no level is ruled out.
 */
#pragma once
// JSON form of one console line.

#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/console_line.h"

namespace quorvane {

template <>
struct json::Record<run::ConsoleLine> {
    static constexpr std::string_view expecting = "struct ConsoleLine";
    static constexpr auto fields = std::tuple{
        json::required("level", &run::ConsoleLine::level),
        json::required("message", &run::ConsoleLine::message),
    };
};

}  // namespace quorvane
