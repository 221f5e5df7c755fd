#include "core/examples/sensitive_key.h"

#include <unicode/uchar.h>

#include <array>
#include <string>
#include <vector>

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::examples {
namespace {

constexpr std::array<std::string_view, 12> kSensitiveKeyNames{
    "auth",
    "key",
    "sig",
    "cookie",
    "set-cookie",
    "access_key",
    "authorization",
    "proxy-authorization",
    "x-access-key",
    "phpsessid",
    "awsaccesskeyid",
    "ocp-apim-subscription-key",
};

constexpr std::array<std::string_view, 11> kSensitiveKeyWords{
    "token",   "secret",  "password",  "passwd",     "apikey",  "api-key",
    "api_key", "session", "signature", "credential", "private",
};

constexpr std::array<std::string_view, 5> kSensitiveLastWords{"pass", "key", "pwd", "jwt", "sid"};

bool is_numeric(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool is_upper(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool is_lower(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

// The last run of letters and digits, as byte offsets into `key`.
std::string_view last_alphanumeric_run(std::string_view key) {
    std::size_t pos = 0;
    std::size_t run_start = 0, run_end = 0;
    bool in_run = false;
    std::size_t current = 0;
    while (pos < key.size()) {
        const std::size_t at = pos;
        const char32_t c = text::next_code_point(key, pos);
        if (text::is_unicode_alphanumeric(c)) {
            if (!in_run) current = at;
            in_run = true;
            run_start = current;
            run_end = pos;
        } else {
            in_run = false;
        }
    }
    return key.substr(run_start, run_end - run_start);
}

// The run's last camel-case word: from the last upper-case letter that
// follows a lower-case letter or a digit, or that starts "Xy"; the first
// character never begins a word of its own.
std::string_view last_word(std::string_view run) {
    std::vector<std::pair<std::size_t, char32_t>> chars;
    for (std::size_t pos = 0; pos < run.size();) {
        const std::size_t at = pos;
        chars.emplace_back(at, text::next_code_point(run, pos));
    }
    for (std::size_t i = chars.size(); i-- > 1;) {
        if (!is_upper(chars[i].second)) continue;
        const char32_t before = chars[i - 1].second;
        const bool after_lower = i + 1 < chars.size() && is_lower(chars[i + 1].second);
        if (is_lower(before) || is_numeric(before) || after_lower) return run.substr(chars[i].first);
    }
    return run;
}

}  // namespace

bool is_sensitive_key(std::string_view key) {
    // Keys come from response headers and bodies: make them valid first so
    // that the decoding below never reads past a broken sequence.
    const std::string valid = text::utf8_lossy(key);
    const std::string lowered = text::to_lower_ascii(text::trim_unicode_whitespace(valid));
    for (std::string_view name : kSensitiveKeyNames)
        if (lowered == name) return true;
    for (std::string_view word : kSensitiveKeyWords)
        if (lowered.find(word) != std::string::npos) return true;

    const std::string_view run = last_alphanumeric_run(valid);
    if (run.empty()) return false;
    const std::string word = text::to_lower_unicode(last_word(run));
    for (std::string_view last : kSensitiveLastWords)
        if (word == last) return true;
    return false;
}

}  // namespace quorvane::examples
