/*
 * Looks host names up and, under the guard, turns down a name if one of its addresses is refused.
 * The lookup and the refusal test are both passed in, so the check itself does no I/O of its own.
 */
#include "core/http/guarded_resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

#include "core/http/executor_error.h"

namespace quorvane::http {

Result<std::vector<IpAddress>, std::string> system_resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) return fail(std::string(gai_strerror(rc)));
    std::vector<IpAddress> out;
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        auto address = IpAddress::from_sockaddr(ai->ai_addr);
        // Skips entries that do not convert and repeats, keeping the resolver's order.
        if (address && std::find(out.begin(), out.end(), *address) == out.end()) out.push_back(*address);
    }
    freeaddrinfo(list);
    if (out.empty()) return fail(std::string("no addresses found"));
    return out;
}

Result<std::vector<IpAddress>, ResolveFailure> check_private_addresses(const std::string& host,
                                                                       const NameResolver& resolve) {
    return check_private_addresses(host, resolve, is_private_or_local_address);
}

Result<std::vector<IpAddress>, ResolveFailure> check_private_addresses(
    const std::string& host, const NameResolver& resolve,
    const std::function<bool(const IpAddress&)>& refused) {
    auto addresses = resolve(host);
    if (!addresses.ok()) {
        return fail(ResolveFailure{false, "failed to resolve `" + host + "`: " + addresses.error()});
    }
    for (const IpAddress& address : addresses.value()) {
        if (refused(address)) {
            return fail(ResolveFailure{true, std::string(kBlockedAddressCauseText)});
        }
    }
    // Hands back the very addresses that were tested; a second lookup could give different ones.
    return std::move(addresses).value();
}

}  // namespace quorvane::http
