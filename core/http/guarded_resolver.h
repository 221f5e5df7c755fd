#pragma once
// Name resolution under the private-address guard.

#include <functional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/http/private_address.h"

namespace quorvane::http {

// A blocking lookup of a host name: its addresses in the resolver's order,
// or the resolver's failure text. Runs on a blocking pool, never on the I/O
// thread.
using NameResolver = std::function<Result<std::vector<IpAddress>, std::string>(const std::string& host)>;

// The operating system's resolver.
Result<std::vector<IpAddress>, std::string> system_resolve(const std::string& host);

struct ResolveFailure {
    bool blocked = false;  // refused by the guard, not a lookup failure
    std::string text;
};

// Resolves `host` and refuses it as a whole when any of its addresses is
// private or local: a name with one public and one private address could
// otherwise be steered to the private one by the connection's fallback.
Result<std::vector<IpAddress>, ResolveFailure> check_private_addresses(const std::string& host,
                                                                       const NameResolver& resolve);
// The same with the test of what is refused given.
Result<std::vector<IpAddress>, ResolveFailure> check_private_addresses(
    const std::string& host, const NameResolver& resolve,
    const std::function<bool(const IpAddress&)>& refused);

}  // namespace quorvane::http
