#pragma once
// Whether the server holds exactly the document we have: the same JSON value,
// whatever the order of object keys. A number is equal only to a number of
// the same kind: 1 and 1.0 differ, so a server copy that would read back
// differently is never taken for ours.

#include "core/json/value.h"

namespace quorvane::sync::engine {

bool documents_equal(const json::Value& a, const json::Value& b);

}  // namespace quorvane::sync::engine
