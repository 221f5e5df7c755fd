#pragma once
// The record of one sent request.

#include <optional>
#include <string>
#include <vector>

#include "core/run/console_line.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request.h"
#include "core/run/test_result.h"
#include "core/text/uuid.h"

namespace quorvane::run {

struct RequestRun {
    text::Uuid request_id;
    std::string request_name;
    // As sent, or as the pre-request scripts left it when preparation failed;
    // always present.
    PreparedRequest prepared;
    std::optional<HttpResponse> response;
    std::optional<std::string> error;  // the failure that stopped the send
    std::vector<TestResult> tests;
    std::vector<ConsoleLine> console;
    std::optional<std::string> pre_script_error;
    std::optional<std::string> test_script_error;
    friend bool operator==(const RequestRun&, const RequestRun&) = default;
};

}  // namespace quorvane::run
