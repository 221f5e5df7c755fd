#include "core/http/private_address.h"

#include <gtest/gtest.h>

#include "core/http/guarded_resolver.h"

namespace quorvane::http {
namespace {

TEST(PrivateAddress, RangeBoundaries) {
    const struct {
        const char* address;
        bool blocked;
    } cases[] = {
        {"0.0.0.0", true},
        {"0.255.255.255", true},
        {"1.0.0.0", false},
        {"10.1.2.3", true},
        {"11.0.0.0", false},
        {"100.63.255.255", false},
        {"100.64.0.0", true},
        {"100.127.255.255", true},
        {"100.128.0.0", false},
        {"127.0.0.1", true},
        {"127.255.255.255", true},
        {"169.254.1.1", true},
        {"169.253.1.1", false},
        {"172.15.255.255", false},
        {"172.16.0.0", true},
        {"172.31.255.255", true},
        {"172.32.0.0", false},
        {"192.168.0.1", true},
        {"192.169.0.1", false},
        {"224.0.0.1", true},
        {"239.255.255.255", true},
        {"240.0.0.1", false},
        {"255.255.255.254", false},
        {"255.255.255.255", true},
        {"198.51.100.7", false},
        {"8.8.8.8", false},
        {"::", true},
        {"::1", true},
        {"::2", false},
        {"fc00::1", true},
        {"fd00::1", true},
        {"fe00::1", false},
        {"fe80::1", true},
        {"febf::1", true},
        {"fec0::1", false},
        {"ff02::1", true},
        {"ff00::", true},
        {"::ffff:192.168.0.1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:198.51.100.7", false},
        // Only the mapped form defers to the IPv4 rows; the old compatible
        // form is an ordinary address.
        {"::192.168.0.1", false},
        {"2001:db8::1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto address = IpAddress::parse(c.address);
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(is_private_or_local_address(*address), c.blocked);
    }
}

TEST(PrivateAddress, UrlHostLiteralsInEveryForm) {
    const struct {
        const char* url;
        bool blocked;
    } cases[] = {
        {"http://127.0.0.1/", true},
        {"http://0x7f.1/", true},  // the URL parser's IPv4 forms land on 127.0.0.1
        {"http://2130706433/", true},
        {"http://0177.0.0.1/", true},
        {"http://[::1]:8080/", true},
        {"http://[::ffff:192.168.0.1]/", true},
        {"http://198.51.100.7/", false},
        {"http://localhost/", false},  // a name: checked when it is resolved
        {"http://example.test/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto u = url::parse_url(c.url);
        ASSERT_TRUE(u.ok());
        EXPECT_EQ(is_private_url_host(u.value()), c.blocked);
    }
}

TEST(GuardedResolver, RefusesTheWholeNameWhenAnyAddressIsPrivate) {
    NameResolver resolver = [](const std::string& host) -> Result<std::vector<IpAddress>, std::string> {
        if (host == "public.test") return std::vector{*IpAddress::parse("198.51.100.7")};
        if (host == "mixed.test")
            return std::vector{*IpAddress::parse("198.51.100.7"), *IpAddress::parse("10.0.0.1")};
        return fail(std::string("Name or service not known"));
    };
    auto ok = check_private_addresses("public.test", resolver);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->size(), 1u);

    auto mixed = check_private_addresses("mixed.test", resolver);
    ASSERT_FALSE(mixed.ok());
    EXPECT_TRUE(mixed.error().blocked);
    EXPECT_EQ(mixed.error().text, "blocked a private or local network address");

    auto missing = check_private_addresses("missing.test", resolver);
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().blocked);
}

}  // namespace
}  // namespace quorvane::http
