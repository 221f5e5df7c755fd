#pragma once
// The format argument of parse_run_data: "csv" or "json", or
// {"csv": null} and {"json": null}.

#include <array>
#include <string_view>

#include "core/json/record.h"

namespace quorvane::runner {

enum class DataFormat { Csv, Json };

}  // namespace quorvane::runner

template <>
struct quorvane::json::UnitEnum<quorvane::runner::DataFormat> {
    static constexpr std::string_view typescript_name = "DataFormat";
    static constexpr std::array<std::string_view, 2> names{"csv", "json"};
};
