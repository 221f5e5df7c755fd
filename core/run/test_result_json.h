#pragma once
// JSON form of one test outcome.

#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/test_result.h"

namespace quorvane {

template <>
struct json::Record<run::TestResult> {
    static constexpr std::string_view expecting = "struct TestResult";
    static constexpr auto fields = std::tuple{
        json::required("name", &run::TestResult::name),
        json::required("passed", &run::TestResult::passed),
        // May be left out of an object, but the array form holds all three.
        json::nullable("error", &run::TestResult::error),
    };
};

}  // namespace quorvane
