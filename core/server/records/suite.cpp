/*
 * Builds a suite's request body from the field table of SuiteInput's record.
 */
#include "core/server/records/suite.h"

namespace quorvane::server::records {

json::Value suite_input_body(const SuiteInput& input) {
    return json::to_value_tree(input);
}

}  // namespace quorvane::server::records
