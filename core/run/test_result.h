#pragma once
// The outcome of one test of a test script.

#include <optional>
#include <string>

namespace quorvane::run {

struct TestResult {
    std::string name;
    bool passed = false;
    std::optional<std::string> error;  // failure text of a failed test
    friend bool operator==(const TestResult&, const TestResult&) = default;
};

}  // namespace quorvane::run
