#pragma once
// A sent request's response kept as an Example of the stored request.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/examples/example_error.h"
#include "core/model/example.h"
#include "core/model/project.h"
#include "core/model/request_item.h"
#include "core/run/request_run.h"
#include "core/text/rfc3339.h"

namespace quorvane::examples {

// Bodies are cut here so that one large response cannot bloat the project
// document that every sync pass uploads.
inline constexpr std::size_t EXAMPLE_BODY_LIMIT = 262144;
inline constexpr std::string_view kTruncationSuffix = "\n\u2026 (truncated by Quorvane)";

// A new example (version 7 id): the name trimmed, or "{status} {status
// text}" when that leaves nothing; the stored request's method, URL, enabled
// headers and body, placeholders unresolved; the response's status, masked
// headers and masked body, cut at EXAMPLE_BODY_LIMIT bytes. NoResponse when
// the run has no response. `masked_paths`, when given, receives the paths
// the body's masking replaced (mask_json_body).
Result<model::Example, ExampleError> build_example_from_run(std::string_view name,
                                                            const model::RequestItem& request,
                                                            const run::RequestRun& run,
                                                            text::DateTime saved_at,
                                                            std::vector<std::string>* masked_paths = nullptr);

// Appends the example to the request with that id. The first item with the
// id decides: a folder, or no item, is RequestNotFound and the project is
// left unchanged.
Status<ExampleError> add_example_to_request(model::Project& project, const text::Uuid& request_id,
                                            model::Example example);

}  // namespace quorvane::examples
