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

// The cookie-date of RFC 6265 section 5.1.1 as Unix seconds, or none.
std::optional<CookieJar::Seconds> parse_cookie_date(std::string_view text);

}  // namespace quorvane::http
