#pragma once
// Domain to ASCII (UTS #46 through ICU), used by the host parser.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/url/url.h"

namespace quorvane::url {

// The ASCII form of a domain given as valid UTF-8, lenient as URL hosts are
// (no hyphen, STD3 or DNS length rules). Fails with IdnaError.
Result<std::string, UrlError> domain_to_ascii(std::string_view domain);

}  // namespace quorvane::url
