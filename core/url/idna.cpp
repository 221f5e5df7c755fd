#include "core/url/idna.h"

#include <unicode/uidna.h>

#include <cstdint>

#include "core/text/unicode.h"

namespace quorvane::url {
namespace {

// Errors that UTS #46 raises only under CheckHyphens or VerifyDnsLength,
// which URL hosts leave off; ICU reports them regardless.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Opened once and never changed afterwards: ICU documents the UTS #46 object
// as safe for concurrent use, and opening it loads the mapping data.
const UIDNA* uts46() {
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE |
                                          UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                                      &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// ASCII text none of whose labels starts with "xn--" maps to its lower-case
// form under UTS #46 when STD3 rules are off, so ICU is not needed.
bool takes_fast_path(std::string_view domain) {
    bool label_start = true;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        auto byte = static_cast<unsigned char>(domain[i]);
        if (byte >= 0x80) return false;
        if (label_start && i + 4 <= domain.size() && text::to_lower_ascii(domain[i]) == 'x' &&
            text::to_lower_ascii(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-')
            return false;
        label_start = domain[i] == '.';
    }
    return true;
}

}  // namespace

Result<std::string, UrlError> domain_to_ascii(std::string_view domain) {
    std::string out;
    if (takes_fast_path(domain)) {
        out.reserve(domain.size());
        for (char c : domain)
            out += text::to_lower_ascii(c);
    } else {
        const UIDNA* idna = uts46();
        if (idna == nullptr || domain.size() > INT32_MAX / 4) return fail(UrlError::IdnaError);
        out.resize(domain.size() + 64);
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            UIDNAInfo info = UIDNA_INFO_INITIALIZER;
            int32_t length =
                uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &info, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
                out.resize(static_cast<std::size_t>(length));
                continue;
            }
            if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return fail(UrlError::IdnaError);
            out.resize(static_cast<std::size_t>(length));
            break;
        }
    }
    if (out.empty()) return fail(UrlError::IdnaError);
    return out;
}

}  // namespace quorvane::url
