#include "core/http/cookie_jar.h"

#include <libpsl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "core/http/header_check.h"
#include "core/text/unicode.h"

namespace quorvane::http {
namespace {

constexpr CookieJar::Seconds kEarliest = std::numeric_limits<CookieJar::Seconds>::min();
constexpr CookieJar::Seconds kLatest = std::numeric_limits<CookieJar::Seconds>::max();

bool is_wsp(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_wsp(std::string_view s) {
    while (!s.empty() && is_wsp(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_wsp(s.back()))
        s.remove_suffix(1);
    return s;
}

bool is_date_delimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
           (c >= 0x7b && c <= 0x7e);
}

// Reads 1 to `max` digits at the front of `s`; at least `min` are required.
std::optional<int> leading_number(std::string_view& s, std::size_t min, std::size_t max) {
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && text::is_digit(s[n])) {
        if (n == max) return std::nullopt;
        value = value * 10 + (s[n] - '0');
        ++n;
    }
    if (n < min) return std::nullopt;
    s.remove_prefix(n);
    return value;
}

std::optional<std::array<int, 3>> parse_time_token(std::string_view s) {
    std::array<int, 3> hms{};
    for (int i = 0; i < 3; ++i) {
        auto v = leading_number(s, 1, 2);
        if (!v) return std::nullopt;
        hms[i] = *v;
        if (i < 2) {
            if (s.empty() || s.front() != ':') return std::nullopt;
            s.remove_prefix(1);
        }
    }
    // Anything after the seconds must begin with a non-digit.
    if (!s.empty() && text::is_digit(s.front())) return std::nullopt;
    return hms;
}

std::optional<int> parse_month_token(std::string_view s) {
    static constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() < 3) return std::nullopt;
    const std::string prefix = text::to_lower_ascii(s.substr(0, 3));
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (prefix == kMonths[i]) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool is_ip_host(const url::Url& u) {
    return u.host_kind == url::HostKind::Ipv4 || u.host_kind == url::HostKind::Ipv6;
}

bool domain_matches(std::string_view host, std::string_view domain, bool host_is_ip) {
    if (host == domain) return true;
    if (host_is_ip || host.size() <= domain.size()) return false;
    return host.substr(host.size() - domain.size()) == domain && host[host.size() - domain.size() - 1] == '.';
}

bool path_matches(std::string_view request_path, std::string_view cookie_path) {
    if (request_path == cookie_path) return true;
    if (request_path.substr(0, cookie_path.size()) != cookie_path) return false;
    return cookie_path.back() == '/' || request_path[cookie_path.size()] == '/';
}

std::string default_path(const url::Url& u) {
    const std::string& path = u.path;
    if (u.opaque_path || path.empty() || path.front() != '/') return "/";
    const auto last = path.rfind('/');
    return last == 0 ? std::string("/") : path.substr(0, last);
}

std::string request_path(const url::Url& u) {
    return u.opaque_path || u.path.empty() ? std::string("/") : u.path;
}

CookieJar::Seconds add_saturating(CookieJar::Seconds now, std::int64_t delta) {
    return delta > kLatest - now ? kLatest : now + delta;
}

// The public suffix list is asked without trailing dots, which it does not
// know: it would take "co.uk." for a name under the unknown suffix "uk.".
std::string without_trailing_dots(std::string name) {
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

// The registrable domain of `domain`, the name itself when it has none.
// Asked with the trailing dots, the list would answer "co.uk." for
// "a.co.uk.", and every site under the suffix would count as one.
std::string site_of(const psl_ctx_t* psl, const std::string& domain) {
    const std::string name = without_trailing_dots(domain);
    // The answer points into the name it was given.
    const char* site = psl ? psl_registrable_domain(psl, name.c_str()) : nullptr;
    return site ? std::string(site) : domain;
}

// Without a list every name counts as one, so that no Domain attribute but
// the host's own is taken.
bool is_public_suffix(const psl_ctx_t* psl, const std::string& domain) {
    return !psl || psl_is_public_suffix(psl, without_trailing_dots(domain).c_str());
}

}  // namespace

std::optional<CookieJar::Seconds> parse_cookie_date(std::string_view text) {
    std::optional<std::array<int, 3>> time;
    std::optional<int> day, month, year;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_date_delimiter(static_cast<unsigned char>(text[i])))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_date_delimiter(static_cast<unsigned char>(text[i])))
            ++i;
        const std::string_view token = text.substr(start, i - start);
        if (token.empty()) continue;
        // Each number form may be followed by non-digits ("5th", "1994x").
        auto numeric_then_rest = [](std::string_view t, std::size_t min,
                                    std::size_t max) -> std::optional<int> {
            auto v = leading_number(t, min, max);
            if (!v || (!t.empty() && text::is_digit(t.front()))) return std::nullopt;
            return v;
        };
        if (!time) {
            if (auto hms = parse_time_token(token)) {
                time = hms;
                continue;
            }
        }
        if (!day) {
            if (auto v = numeric_then_rest(token, 1, 2)) {
                day = v;
                continue;
            }
        }
        if (!month) {
            if (auto v = parse_month_token(token)) {
                month = v;
                continue;
            }
        }
        if (!year) {
            if (auto v = numeric_then_rest(token, 2, 4)) {
                year = v;
                continue;
            }
        }
    }
    if (!time || !day || !month || !year) return std::nullopt;
    int y = *year;
    if (y >= 70 && y <= 99) y += 1900;
    if (y >= 0 && y <= 69) y += 2000;
    const auto [h, m, s] = *time;
    if (*day < 1 || *day > 31 || y < 1601 || h > 23 || m > 59 || s > 59) return std::nullopt;
    if (*day > days_in_month(y, *month)) return std::nullopt;
    const std::int64_t days = days_from_civil(y, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    return days * 86400 + h * 3600 + m * 60 + s;
}

CookieJar::CookieJar() : psl_(psl_latest(nullptr)) {
    if (!psl_) psl_.reset(psl_builtin());
}

CookieJar::~CookieJar() = default;

void CookieJar::PslFree::operator()(const psl_ctx_st* psl) const {
    // The built-in list is static, and freeing it does nothing.
    psl_free(const_cast<psl_ctx_st*>(psl));
}

CookieJar::Seconds CookieJar::now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CookieJar::store(const url::Url& from, std::string_view set_cookie, Seconds now) {
    if (from.host.empty()) return;
    std::string_view pair = set_cookie;
    std::string_view attributes;
    if (auto semi = set_cookie.find(';'); semi != std::string_view::npos) {
        pair = set_cookie.substr(0, semi);
        attributes = set_cookie.substr(semi + 1);
    }
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) return;
    Cookie cookie;
    cookie.name = std::string(trim_wsp(pair.substr(0, eq)));
    cookie.value = std::string(trim_wsp(pair.substr(eq + 1)));
    if (cookie.name.empty() || cookie.name.size() + cookie.value.size() > kMaxCookieBytes) return;
    // The Cookie line of every later request is made of names and values
    // alone, and a bare CR in one would end that line early for a peer that
    // reads it so, letting a site smuggle headers into requests to others
    // under its Domain.
    if (!is_valid_header_value(cookie.name) || !is_valid_header_value(cookie.value)) return;

    std::optional<Seconds> max_age;
    std::optional<Seconds> expires;
    std::optional<std::string> domain;
    std::optional<std::string> path;
    while (!attributes.empty()) {
        std::string_view av = attributes;
        if (auto semi = attributes.find(';'); semi != std::string_view::npos) {
            av = attributes.substr(0, semi);
            attributes.remove_prefix(semi + 1);
        } else {
            attributes = {};
        }
        std::string_view name = av;
        std::string_view value;
        if (auto e = av.find('='); e != std::string_view::npos) {
            name = av.substr(0, e);
            value = av.substr(e + 1);
        }
        name = trim_wsp(name);
        value = trim_wsp(value);
        if (text::equals_ignoring_ascii_case(name, "expires")) {
            if (auto t = parse_cookie_date(value)) expires = *t;
        } else if (text::equals_ignoring_ascii_case(name, "max-age")) {
            if (value.empty() || !(text::is_digit(value.front()) || value.front() == '-')) continue;
            if (!std::all_of(value.begin() + 1, value.end(), text::is_digit)) continue;
            const bool negative = value.front() == '-';
            std::string_view digits = negative ? value.substr(1) : value;
            if (digits.empty()) continue;
            std::int64_t delta = 0;
            for (char c : digits) {
                if (delta > (kLatest - 9) / 10) {
                    delta = kLatest;
                    break;
                }
                delta = delta * 10 + (c - '0');
            }
            max_age = negative || delta == 0 ? kEarliest : add_saturating(now, delta);
        } else if (text::equals_ignoring_ascii_case(name, "domain")) {
            if (value.empty()) continue;
            if (value.front() == '.') value.remove_prefix(1);
            domain = text::to_lower_ascii(value);
        } else if (text::equals_ignoring_ascii_case(name, "path")) {
            path = value.empty() || value.front() != '/' ? default_path(from) : std::string(value);
        } else if (text::equals_ignoring_ascii_case(name, "secure")) {
            cookie.secure = true;
        }
    }
    cookie.expires = max_age ? max_age : expires;

    const std::string& host = from.host;
    const bool ip = is_ip_host(from);
    cookie.domain = host;
    if (domain && !domain->empty()) {
        if (is_public_suffix(psl_.get(), *domain)) {
            // "co.uk", or a single label such as "test", would hand the
            // cookie to every site below it. The host's own name, even when
            // it is one, keeps the cookie with the host.
            if (*domain != host) return;
        } else {
            // The host's own name included: that is how a site shares its
            // sign-in with the hosts below it. A name ending in a dot is
            // another name than the host's without one ("example.com." set
            // by "example.com"), and the cookie is ignored.
            if (!domain_matches(host, *domain, ip)) return;
            cookie.host_only = false;
            cookie.domain = *domain;
        }
    }
    cookie.path = path ? *path : default_path(from);
    cookie.site = ip ? cookie.domain : site_of(psl_.get(), cookie.domain);

    std::lock_guard lock(mutex_);
    auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path &&
               c.host_only == cookie.host_only;
    });
    const bool expired = cookie.expires && *cookie.expires <= now;
    if (same != cookies_.end()) {
        if (expired) {
            cookies_.erase(same);
            return;
        }
        cookie.created = same->created;
        *same = std::move(cookie);
        return;
    }
    if (expired) return;
    cookie.created = next_created_++;
    // The cookies stand in the order of their creation, so the first one
    // found is the oldest. Expired ones make room before any other goes.
    const auto of_site = [&](const Cookie& c) { return c.site == cookie.site; };
    const auto site_full = [&] {
        return static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), of_site)) >=
               kMaxCookiesPerSite;
    };
    if (cookies_.size() >= kMaxCookies || site_full()) drop_expired(now);
    if (site_full()) {
        cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), of_site));
    } else if (cookies_.size() >= kMaxCookies) {
        cookies_.erase(cookies_.begin());
    }
    cookies_.push_back(std::move(cookie));
}

std::string CookieJar::cookie_header(const url::Url& to, Seconds now) const {
    const bool secure_channel = to.scheme == "https";
    const bool ip = is_ip_host(to);
    const std::string path = request_path(to);
    std::vector<const Cookie*> matched;
    std::lock_guard lock(mutex_);
    drop_expired(now);
    for (const Cookie& c : cookies_) {
        const bool host_ok = c.host_only ? c.domain == to.host : domain_matches(to.host, c.domain, ip);
        if (!host_ok || !path_matches(path, c.path) || (c.secure && !secure_channel)) continue;
        matched.push_back(&c);
    }
    std::stable_sort(matched.begin(), matched.end(), [](const Cookie* a, const Cookie* b) {
        if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
        return a->created < b->created;
    });
    std::string out;
    for (const Cookie* c : matched) {
        if (!out.empty()) out += "; ";
        out += c->name;
        out += '=';
        out += c->value;
    }
    return out;
}

void CookieJar::drop_expired(Seconds now) const {
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [now](const Cookie& c) { return c.expires && *c.expires <= now; }),
                   cookies_.end());
}

std::size_t CookieJar::size() const {
    std::lock_guard lock(mutex_);
    return cookies_.size();
}

}  // namespace quorvane::http
