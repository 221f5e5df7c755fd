#pragma once
// How one redirect changes the request that follows it.

#include <string>
#include <string_view>

#include "core/run/prepared_request.h"

namespace quorvane::http {

// The statuses that are followed: 301, 302, 303, 307 and 308. 300, 304 and
// 305 are answers in their own right.
bool is_followed_redirect(long status);

// 301, 302 and 303 turn the request into a GET without a body (HEAD stays
// HEAD); 307 and 308 repeat the method and the body.
bool redirect_drops_body(long status);
std::string redirected_method(long status, const std::string& method);

// The rows that describe a body, dropped when the body no longer is sent.
bool is_body_header(std::string_view name);
// The rows that carry credentials, dropped on a redirect to another origin
// (with the row the request's own authentication made, whatever its name):
// a site must not be able to collect another site's secrets by redirecting
// to itself.
bool is_credential_header(std::string_view name);

}  // namespace quorvane::http
