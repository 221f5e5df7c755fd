#include "core/http/cookie_jar.h"

#include <gtest/gtest.h>

namespace quorvane::http {
namespace {

constexpr CookieJar::Seconds kNow = 1700000000;  // 2023-11-14T22:13:20Z

url::Url at(const char* text) {
    auto u = url::parse_url(text);
    EXPECT_TRUE(u.ok()) << text;
    return u.value();
}

TEST(CookieJar, WhichRequestsReceiveACookie) {
    const struct {
        const char* set_at;
        std::string_view set_cookie;
        const char* request;
        const char* expected;
    } cases[] = {
        {"http://a.example.test/", "sid=abc", "http://a.example.test/x", "sid=abc"},
        // Host-only: neither a sub-domain nor the parent receives it.
        {"http://a.example.test/", "sid=abc", "http://b.a.example.test/", ""},
        {"http://a.example.test/", "sid=abc", "http://example.test/", ""},
        // A Domain cookie reaches the domain and everything below it.
        {"http://a.example.test/", "sid=abc; Domain=example.test", "http://b.example.test/", "sid=abc"},
        {"http://a.example.test/", "sid=abc; Domain=.example.test", "http://example.test/", "sid=abc"},
        {"http://a.example.test/", "sid=abc; Domain=example.test", "http://badexample.test/", ""},
        // A Domain the host is not inside, or a single label, is refused.
        {"http://a.example.test/", "sid=abc; Domain=other.test", "http://other.test/", ""},
        {"http://a.example.test/", "sid=abc; Domain=test", "http://b.test/", ""},
        {"http://127.0.0.1:8080/", "sid=abc; Domain=0.0.1", "http://127.0.0.1:8080/", ""},
        // So is a public suffix of more labels, by the public suffix list
        // (its private part too); a registrable domain under one is taken.
        {"http://a.co.uk/", "sid=abc; Domain=co.uk", "http://b.co.uk/", ""},
        {"http://a.co.uk/", "sid=abc; Domain=co.uk", "http://a.co.uk/", ""},
        {"http://x.shop.co.uk/", "sid=abc; Domain=shop.co.uk", "http://y.shop.co.uk/", "sid=abc"},
        {"http://a.github.io/", "sid=abc; Domain=github.io", "http://b.github.io/", ""},
        // A Domain naming the host itself, with or without the leading dot
        // and in any case, reaches the hosts below it too.
        {"http://example.test/", "sid=abc; Domain=example.test", "http://api.example.test/", "sid=abc"},
        {"http://example.test/", "sid=abc; Domain=example.test", "http://example.test/", "sid=abc"},
        {"http://example.test/", "sid=abc; Domain=.example.test", "http://api.example.test/", "sid=abc"},
        {"http://example.test/", "sid=abc; Domain=EXAMPLE.test", "http://a.b.example.test/", "sid=abc"},
        {"http://example.test/", "sid=abc; Domain=example.test", "http://other.test/", ""},
        {"https://example.test/login", "sid=abc; Domain=example.test; Path=/; Secure",
         "https://api.example.test/v1", "sid=abc"},
        // A Domain ending in a dot is another name than the host's without
        // one, and the cookie is ignored whole; a host named with the dot
        // matches it. Without the dot a public suffix is still refused.
        {"http://example.test/", "sid=abc; Domain=example.test.", "http://example.test/", ""},
        {"http://a.example.test/", "sid=abc; Domain=example.test.", "http://a.example.test/", ""},
        {"http://a.example.test/", "sid=abc; Domain=.example.test.", "http://b.example.test/", ""},
        {"http://a.co.uk./", "sid=abc; Domain=co.uk.", "http://b.co.uk./", ""},
        {"http://a.co.uk./", "sid=abc; Domain=co.uk.", "http://a.co.uk./", ""},
        {"http://a.co.uk./", "sid=abc; Domain=.co.uk..", "http://b.co.uk./", ""},
        {"http://a.co.uk./", "sid=abc; Domain=co.uk", "http://a.co.uk./", ""},
        {"http://a.co.uk/", "sid=abc; Domain=co.uk.", "http://b.co.uk/", ""},
        {"http://a.co.uk/", "sid=abc; Domain=co.uk.", "http://a.co.uk/", ""},
        {"http://a.co.uk/", "sid=abc", "http://a.co.uk./", ""},
        {"http://www.example.test./", "sid=abc; Domain=example.test.", "http://api.example.test./",
         "sid=abc"},
        {"http://www.example.test./", "sid=abc; Domain=example.test.", "http://www.example.test./",
         "sid=abc"},
        {"http://www.example.test./", "sid=abc; Domain=example.test.", "http://api.example.test/", ""},
        {"http://www.example.test/", "sid=abc; Domain=example.test", "http://api.example.test/", "sid=abc"},
        // A suffix that is the host itself makes a host-only cookie.
        {"http://co.uk/", "sid=abc; Domain=co.uk", "http://co.uk/", "sid=abc"},
        {"http://co.uk/", "sid=abc; Domain=co.uk", "http://a.co.uk/", ""},
        {"http://co.uk./", "sid=abc; Domain=.co.uk.", "http://co.uk./", "sid=abc"},
        {"http://co.uk./", "sid=abc; Domain=.co.uk.", "http://a.co.uk./", ""},
        {"http://github.io/", "sid=abc; Domain=github.io", "http://a.github.io/", ""},
        // A control character other than a tab in the name or the value
        // ignores the cookie whole, so it never reaches a Cookie line.
        {"http://h.test/", "a=x\rInjected: yes", "http://h.test/", ""},
        {"http://h.test/", "a=x\nInjected: yes; Domain=h.test", "http://h.test/", ""},
        {"http://h.test/", std::string_view("a=x\0y", 5), "http://h.test/", ""},
        {"http://h.test/", "a=\x01", "http://h.test/", ""},
        {"http://h.test/", "a=x\x1fy", "http://h.test/", ""},
        {"http://h.test/", "a=x\x7f", "http://h.test/", ""},
        {"http://h.test/", "a\rb=1", "http://h.test/", ""},
        {"http://h.test/", "\ba=1", "http://h.test/", ""},
        {"http://h.test/", "a=x\ty", "http://h.test/", "a=x\ty"},
        {"http://h.test/", "a\tb=1", "http://h.test/", "a\tb=1"},
        {"http://h.test/", "a=\x80\xff ~", "http://h.test/", "a=\x80\xff ~"},
        // Ports do not separate cookies.
        {"http://127.0.0.1:8080/", "sid=abc", "http://127.0.0.1:9090/", "sid=abc"},
        // Paths: the default is the directory of the request path.
        {"http://h.test/docs/page", "sid=abc", "http://h.test/docs/other", "sid=abc"},
        {"http://h.test/docs/page", "sid=abc", "http://h.test/", ""},
        {"http://h.test/", "sid=abc; Path=/docs", "http://h.test/docs", "sid=abc"},
        {"http://h.test/", "sid=abc; Path=/docs", "http://h.test/docs/a", "sid=abc"},
        {"http://h.test/", "sid=abc; Path=/docs", "http://h.test/docsx", ""},
        {"http://h.test/", "sid=abc; Path=nope", "http://h.test/any", "sid=abc"},
        // Secure cookies only travel over https.
        {"https://h.test/", "sid=abc; Secure", "http://h.test/", ""},
        {"https://h.test/", "sid=abc; Secure", "https://h.test/", "sid=abc"},
        // Expiry: Max-Age wins over Expires; past or zero expires at once.
        {"http://h.test/", "sid=abc; Max-Age=0", "http://h.test/", ""},
        {"http://h.test/", "sid=abc; Max-Age=-5", "http://h.test/", ""},
        {"http://h.test/", "sid=abc; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "http://h.test/", ""},
        {"http://h.test/", "sid=abc; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", "http://h.test/",
         "sid=abc"},
        {"http://h.test/", "sid=abc; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "http://h.test/", "sid=abc"},
        {"http://h.test/", "sid=abc; Expires=garbage", "http://h.test/", "sid=abc"},
        // Malformed pairs are ignored; attributes and blanks are trimmed.
        {"http://h.test/", "novalue", "http://h.test/", ""},
        {"http://h.test/", "=abc", "http://h.test/", ""},
        {"http://h.test/", "  sid = a b ; HttpOnly", "http://h.test/", "sid=a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set_at) + " | " + testing::PrintToString(std::string(c.set_cookie)) +
                     " | " + c.request);
        CookieJar jar;
        jar.store(at(c.set_at), c.set_cookie, kNow);
        EXPECT_EQ(jar.cookie_header(at(c.request), kNow), c.expected);
    }
}

TEST(CookieJar, ReplacesDeletesAndOrders) {
    CookieJar jar;
    const url::Url site = at("http://h.test/a/b");
    jar.store(site, "first=1; Path=/", kNow);
    jar.store(site, "deep=2; Path=/a/b", kNow);
    jar.store(site, "second=3; Path=/", kNow);
    // Longer paths first, then the order of creation.
    EXPECT_EQ(jar.cookie_header(at("http://h.test/a/b/c"), kNow), "deep=2; first=1; second=3");

    // Same name, domain and path: the value is replaced in place.
    jar.store(site, "first=changed; Path=/", kNow);
    EXPECT_EQ(jar.cookie_header(at("http://h.test/a/b/c"), kNow), "deep=2; first=changed; second=3");

    // An expired copy deletes it.
    jar.store(site, "first=x; Path=/; Max-Age=0", kNow);
    EXPECT_EQ(jar.cookie_header(at("http://h.test/a/b/c"), kNow), "deep=2; second=3");

    // Max-Age runs out with time.
    jar.store(site, "brief=1; Path=/; Max-Age=10", kNow);
    EXPECT_EQ(jar.cookie_header(at("http://h.test/"), kNow + 5), "second=3; brief=1");
    EXPECT_EQ(jar.cookie_header(at("http://h.test/"), kNow + 10), "second=3");
}

// A cookie of `bytes` bytes, name and value together.
std::string sized_cookie(const std::string& name, std::size_t bytes) {
    return name + "=" + std::string(bytes - name.size(), 'v');
}

TEST(CookieJar, ACookiePastItsSizeIsIgnored) {
    const struct {
        std::size_t bytes;
        bool kept;
    } cases[] = {{kMaxCookieBytes, true}, {kMaxCookieBytes + 1, false}, {90 * 1024, false}};
    const url::Url site = at("http://h.test/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        CookieJar jar;
        jar.store(site, "sid=old", kNow);
        // Blanks around the value, and the attributes, do not count.
        jar.store(site, "  " + sized_cookie("sid", c.bytes) + "  ; Path=/; Comment=" + std::string(8000, 'c'),
                  kNow);
        const std::string sent = jar.cookie_header(site, kNow);
        EXPECT_EQ(sent, c.kept ? sized_cookie("sid", c.bytes) : "sid=old");
    }
}

TEST(CookieJar, ASiteKeepsItsNewestCookies) {
    CookieJar jar;
    // Host-only and domain cookies of hosts under one registrable domain
    // count together; another site, or an address, counts apart.
    const url::Url hosts[] = {at("http://example.test/"), at("http://a.example.test/")};
    jar.store(at("http://other.test/"), "keep=1", kNow);
    jar.store(at("http://127.0.0.1/"), "keep=2", kNow);
    jar.store(at("http://127.0.0.2/"), "keep=3", kNow);
    for (std::size_t i = 0; i < kMaxCookiesPerSite + 5; ++i) {
        const std::string domain = i % 3 == 0 ? "; Domain=example.test" : "";
        jar.store(hosts[i % 2], "c" + std::to_string(i) + "=1" + domain, kNow);
    }
    EXPECT_EQ(jar.size(), kMaxCookiesPerSite + 3);
    // The five oldest went (c0 to c4: on both hosts, of both kinds).
    for (const url::Url& host : hosts) {
        const std::string sent = "; " + jar.cookie_header(host, kNow);
        for (const char* gone : {"; c0=", "; c1=", "; c2=", "; c3=", "; c4="})
            EXPECT_EQ(sent.find(gone), std::string::npos) << gone;
    }
    EXPECT_EQ(jar.cookie_header(hosts[0], kNow).substr(0, 5), "c6=1;");
    EXPECT_EQ(jar.cookie_header(hosts[1], kNow).substr(0, 5), "c5=1;");
    EXPECT_EQ(jar.cookie_header(at("http://other.test/"), kNow), "keep=1");
    EXPECT_EQ(jar.cookie_header(at("http://127.0.0.1/"), kNow), "keep=2");

    // Names ending in a dot are counted by the site they name: two sites
    // under one suffix do not push out each other's cookies.
    CookieJar dotted;
    dotted.store(at("http://a.co.uk./"), "keep=1", kNow);
    for (std::size_t i = 0; i < kMaxCookiesPerSite; ++i)
        dotted.store(at("http://b.co.uk./"), "c" + std::to_string(i) + "=1", kNow);
    EXPECT_EQ(dotted.cookie_header(at("http://a.co.uk./"), kNow), "keep=1");

    // An expired cookie of the site makes room before a live one goes.
    CookieJar expiring;
    const url::Url h = at("http://h.test/");
    expiring.store(h, "c0=1", kNow);
    expiring.store(h, "brief=1; Max-Age=10", kNow);
    for (std::size_t i = 2; i < kMaxCookiesPerSite; ++i)
        expiring.store(h, "c" + std::to_string(i) + "=1", kNow);
    expiring.store(h, "last=1", kNow + 20);
    EXPECT_EQ(expiring.size(), kMaxCookiesPerSite);
    EXPECT_EQ(expiring.cookie_header(h, kNow + 20).substr(0, 10), "c0=1; c2=1");

    // Across sites the store keeps its newest kMaxCookies.
    CookieJar full;
    for (std::size_t i = 0; i < kMaxCookies + 1; ++i)
        full.store(at(("http://s" + std::to_string(i) + ".test/").c_str()), "c=1", kNow);
    EXPECT_EQ(full.size(), kMaxCookies);
    EXPECT_EQ(full.cookie_header(at("http://s0.test/"), kNow), "");
    EXPECT_EQ(full.cookie_header(at("http://s1.test/"), kNow), "c=1");
}

TEST(CookieDate, RfcAlgorithm) {
    const struct {
        const char* text;
        std::optional<CookieJar::Seconds> expected;
    } cases[] = {
        {"Wed, 21 Oct 2015 07:28:00 GMT", 1445412480},
        {"Wednesday, 21-Oct-15 07:28:00 GMT", 1445412480},  // two-digit years: 70-99 are 19xx, else 20xx
        {"Thu, 01-Jan-70 00:00:01 GMT", 1},
        {"Sun Nov  6 08:49:37 1994", 784111777},  // asctime order
        {"6 Nov 1994 8:49:37", 784111777},
        {"Wed, 21 Oct 2015 25:28:00 GMT", std::nullopt},
        {"Wed, 31 Feb 2015 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 1600 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2015 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_cookie_date(c.text), c.expected);
    }
}

}  // namespace
}  // namespace quorvane::http
