#pragma once
// The in-memory cookie store shared by both clients of an executor, with
// the rules of RFC 6265: host-only and domain cookies, paths, expiry and
// Secure. It is never saved.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/url.h"

namespace quorvane::http {

class CookieJar {
  public:
    // Seconds since the Unix epoch; 64 bits so far-future expiry dates fit.
    using Seconds = std::int64_t;
    static Seconds now_seconds();

    // Stores the cookie of one Set-Cookie value received from `from`.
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
        std::optional<Seconds> expires;
        bool host_only = true;
        bool secure = false;
        std::uint64_t created = 0;
    };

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
