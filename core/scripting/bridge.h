#pragma once
// The request and response as scripts see them: compact JSON texts with the
// keys of every object in ascending byte order, and the way back from a
// request text a script wrote to a PreparedRequest.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request.h"

namespace quorvane::scripting {

// {"body":{"mode":...},"headers":[{"key","value"}...],"method","url"}; the
// body modes are "none", "raw" (contentType, raw), "urlencoded" and
// "formdata" (fields; a file row is {"key","src","type":"file"}).
std::string bridge_to_js(const run::PreparedRequest& request);

// {"body","code","headers","responseTime","size","status"}; bytes that are
// not UTF-8 reach the script replaced by U+FFFD, while "size" keeps the
// received byte count.
std::string bridge_from_js(const run::HttpResponse& response);

// Reads a request text written by a script (a JsRequest). The error is the
// reader's text; callers put their own prefix before it.
Result<run::PreparedRequest, std::string> js_request_to_prepared(std::string_view text);

}  // namespace quorvane::scripting
