#pragma once
// Drives the run-record readers and writers the way their callers do, so the
// tables can state inputs and exact texts only.

#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "core/base/result.h"
#include "core/run/project_summary.h"
#include "core/run/request_run.h"
#include "core/run/run_event.h"
#include "core/run/run_summary.h"

namespace quorvane::run::testing {

// The whole text is one document: a fresh nesting budget, the record, then
// only whitespace. Failures carry " at line {} column {}".
template <class T>
Result<T, std::string> read_text(std::string_view text);

// The text is parsed into a command-argument value first (unique keys in
// byte order), then read. Failures carry no position.
template <class T>
Result<T, std::string> read_arg(std::string_view text);

// The text is parsed into a held value first (members in text order,
// repeated keys kept), then read.
template <class T>
Result<T, std::string> read_held(std::string_view text);
Result<RunSummary, std::string> read_held_summary(std::string_view text);
Result<std::optional<RunSummary>, std::string> read_held_optional_summary(std::string_view text);

template <class T>
std::string write(const T& value);
// Through the named writers of the records written at the top of a message.
template <>
std::string write(const RequestRun& run);
template <>
std::string write(const RunEvent& event);
template <>
std::string write(const std::vector<ProjectSummary>& list);

// "at line 1 column {column}" appended to a message.
inline std::string at(std::string_view message, int column) {
    return std::string(message) + " at line 1 column " + std::to_string(column);
}

// What decoding `text` as Base64 fails with ("(decodes)" when it does not).
std::string base64_fault(std::string_view text);

}  // namespace quorvane::run::testing
