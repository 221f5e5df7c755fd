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
        const char* set_cookie;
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
        SCOPED_TRACE(std::string(c.set_at) + " | " + c.set_cookie + " | " + c.request);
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
