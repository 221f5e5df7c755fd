#pragma once
// The in-memory cookie store shared by both clients of an executor, with
// the rules of RFC 6265: host-only and domain cookies, paths, expiry and
// Secure, and the limits browsers keep to under its section 6.1, so that no
// site can make the store, or the Cookie header of a later request, grow
// without bound. It is never saved.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/url.h"

struct psl_ctx_st;

namespace quorvane::http {

// A cookie whose name and value together are longer is ignored.
inline constexpr std::size_t kMaxCookieBytes = 4096;
// The cookies one site keeps (its registrable domain: the public suffix and
// one label more; a host that has none, such as an IP address, is a site of
// its own). Every cookie a request can carry belongs to the site of its
// host, so this bounds the Cookie header: with kMaxCookieBytes, to some
// 720 KiB. A new cookie past it takes the place of the site's oldest.
inline constexpr std::size_t kMaxCookiesPerSite = 180;
// The cookies of all sites together; the oldest go first.
inline constexpr std::size_t kMaxCookies = 3000;

class CookieJar {
  public:
    // Loads the public suffix list (the newer of the system's copy and the
    // library's own, as the HTTP engine does), by which a Domain attribute
    // that would hand a cookie to every site under a suffix such as "co.uk"
    // is refused, and by which cookies are counted per site.
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // Seconds since the Unix epoch; 64 bits so far-future expiry dates fit.
    using Seconds = std::int64_t;
    static Seconds now_seconds();

    // Stores the cookie of one Set-Cookie value received from `from`. One
    // whose name or value holds a control character other than a tab is
    // ignored whole, so no Cookie line made here ever holds one.
    void store(const url::Url& from, std::string_view set_cookie, Seconds now = now_seconds());
    // The Cookie header value for a request to `to`; empty when no cookie
    // matches.
    std::string cookie_header(const url::Url& to, Seconds now = now_seconds()) const;
    std::size_t size() const;

  private:
    struct Cookie {
        std::string name;
        std::string value;
        std::string domain;
        std::string path;
        std::string site;  // what kMaxCookiesPerSite counts by
        std::optional<Seconds> expires;
        bool host_only = true;
        bool secure = false;
        std::uint64_t created = 0;
    };

    // With the lock held.
    void drop_expired(Seconds now) const;

    struct PslFree {
        void operator()(const psl_ctx_st* psl) const;
    };
    // Read-only once loaded; none when no list could be had, and then no
    // Domain attribute but the host's own is taken.
    std::unique_ptr<const psl_ctx_st, PslFree> psl_;
    mutable std::mutex mutex_;
    mutable std::vector<Cookie> cookies_;
    std::uint64_t next_created_ = 0;
};

// An Expires date as Unix seconds, or none, read as leniently as browsers
// read it. The text is cut into tokens at tabs, spaces and punctuation other
// than ":"; of the tokens, in any order, the first that fits each part
// counts: a time h:m:s (one or two digits each), a day of one or two digits,
// a month named by its first three letters in any case, a year of two to
// four digits (70 to 99 stand for 19xx, 0 to 69 for 20xx). Digits may be
// followed by other characters ("5th"). Without all four parts, before 1601
// or with a value out of range (an April 31, a 24th hour) there is no date.
std::optional<CookieJar::Seconds> parse_cookie_date(std::string_view text);

}  // namespace quorvane::http
