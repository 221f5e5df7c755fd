#pragma once
// The options of a project run.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text/uuid.h"

namespace quorvane::run {

// One row of run data: column name to value.
using DataRow = std::map<std::string, std::string>;

struct RunOptions {
    // None runs every request; an empty list runs none.
    std::optional<std::vector<text::Uuid>> request_ids;
    std::uint32_t iterations = 1;  // 0: one per data row
    std::vector<DataRow> data;
    std::uint64_t delay_ms = 0;  // wait before every request but the first
    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace quorvane::run
