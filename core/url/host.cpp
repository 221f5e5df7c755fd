/*
 * Turns the host part of a URL into a kind plus its serialised text. parse_host sends bracketed
 * text to the IPv6 parser and opaque hosts to plain percent-encoding; other input is
 * percent-decoded, mapped to ASCII and checked, and becomes IPv4 if its last label looks numeric.
 * Addresses pass through their numeric form and back, so different spellings of one address end as
 * the same text. Url::ipv4 and Url::ipv6 rely on that text parsing again, which ties the
 * serialisers to the parsers.
 */
#include "core/url/host.h"

#include <vector>

#include "core/text/hex.h"
#include "core/text/percent_decode.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "core/url/idna.h"
#include "core/url/percent_encode.h"

namespace quorvane::url {
namespace {

// Small enough that one more step of value * 16 + 15 still fits in 64 bits.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;  // any value above every IPv4 limit

bool is_forbidden_host_byte(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// '%' is refused because decoding happens once: "%2541" becomes "%41", which must not pass as a
// domain.
bool is_forbidden_domain_byte(unsigned char c) {
    return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns at least one part, so callers may use back() unchecked; empty input gives one empty part
// and "1." gives "1" and "". The parts are views into `input`.
std::vector<std::string_view> split_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// One dotted part: decimal, octal after a leading "0", hexadecimal after
// "0x". Values beyond every limit saturate instead of wrapping, so a long
// run of digits can never alias a valid address.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    // "0x" alone leaves no digits and reads as 0. A single "0" is too short for either prefix and
    // stays decimal.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = text::hex_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
        value = value * radix + static_cast<unsigned>(digit);
        // Clamping at each digit, not after the loop, is what keeps the multiplication from
        // wrapping.
        if (value > kTooLarge) value = kTooLarge;
    }
    return value;
}

// Decides whether a domain has to be an IPv4 address. One trailing dot is ignored.
bool ends_in_number(std::string_view input) {
    std::vector<std::string_view> parts = split_dots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    bool all_digits = !last.empty();
    for (char c : last)
        all_digits = all_digits && text::is_digit(c);
    // The digit test catches labels that are not valid numbers: "foo.09" fails as octal but still
    // counts as numeric, so parse_host reports a bad address instead of accepting a domain.
    return all_digits || parse_ipv4_number(last).has_value();
}

// The input is not percent-decoded, and '%' is allowed, so existing escapes stay as written.
// Control characters that are not forbidden and non-ASCII bytes are escaped.
Result<ParsedHost, UrlError> parse_opaque_host(std::string_view input) {
    for (char c : input)
        if (is_forbidden_host_byte(static_cast<unsigned char>(c)))
            return fail(UrlError::InvalidDomainCharacter);
    ParsedHost host{HostKind::Opaque, {}};
    append_percent_encoded(host.text, input, EncodeSet::C0Control);
    if (host.text.empty()) host.kind = HostKind::Empty;
    return host;
}

}  // namespace

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        std::optional<std::uint64_t> n = parse_ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    // Only the last part may exceed one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    // The last part fills every byte the earlier parts left.
    std::uint64_t last = numbers.back();
    // With n parts the last must be below 256^(5-n): 2^32 for a single part, 65536 for three, 256
    // for four.
    if (last >= std::uint64_t{1} << (8 * (5 - numbers.size()))) return std::nullopt;
    std::uint64_t address = last;
    // "127.1" gives 1 + (127 << 24), which is 127.0.0.1.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

// `piece` is the next slot to fill, `p` the read position, and `compress` the slot just after the
// "::", if one was seen. Pieces are stored left to right and moved into place at the end.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end yields NUL, so look-ahead needs no bounds check of its own.
    auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    auto more = [&] { return p < input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        // The "::" takes up a slot itself, so it stands for at least one zero piece.
        compress = ++piece;
    }
    while (more()) {
        if (piece == 8) return std::nullopt;
        // The previous piece consumed its own colon, so a colon here is the second of a "::". Only
        // one is allowed.
        if (at(p) == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && more() && text::hex_value(at(p)) >= 0) {
            value = value * 16 + static_cast<unsigned>(text::hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && more()) {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) return std::nullopt;
            // The digits were read as hexadecimal; step back to read them again as decimal.
            p -= length;
            // Two slots, 6 and 7 at the latest, must still be free.
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (more()) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (!more() || !text::is_digit(at(p))) return std::nullopt;
                while (more() && text::is_digit(at(p))) {
                    unsigned number = static_cast<unsigned>(at(p) - '0');
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;  // no leading zeros
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two numbers share a piece: 192 then 168 gives 192 * 256 + 168, or 0xC0A8.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (more() && at(p) == ':') {
            ++p;
            // A single colon may not end the address; in "1::" the second colon is still unread
            // here.
            if (!more()) return std::nullopt;
        } else if (more()) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces after "::" to the end, last one first, leaving zeros in the gap. For
        // "1::2", `compress` is 2 and `piece` is 3, so one swap exchanges slots 7 and 2.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) out += '.';
    }
    return out;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::size_t best_start = 8, best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        // Starting from length 1 leaves a lone zero piece uncompressed, and the strict comparison
        // keeps the first of equal runs.
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // After an earlier piece one colon is already written, so a second completes the "::".
            out += i == 0 ? "::" : ":";
            // The loop's own increment skips the last piece of the run.
            i += best_length - 1;
            continue;
        }
        std::uint16_t piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (piece >> shift) & 0xF;
            // Drops leading zeros but keeps the final digit, so a zero piece prints as "0".
            if (digit != 0 || started || shift == 0) {
                out += kHex[digit];
                started = true;
            }
        }
        if (i != 7) out += ':';
    }
    return out;
}

Result<ParsedHost, UrlError> parse_host(std::string_view input, bool opaque) {
    // Tested before `opaque`, so non-special schemes get IPv6 hosts too.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return fail(UrlError::InvalidIpv6Address);
        std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return fail(UrlError::InvalidIpv6Address);
        return ParsedHost{HostKind::Ipv6, "[" + serialize_ipv6(*address) + "]"};
    }
    if (opaque) return parse_opaque_host(input);

    std::string domain = text::percent_decode(input);
    // Decoding can produce broken UTF-8, such as from "%FF", while domain_to_ascii expects valid
    // text.
    if (!text::is_valid_utf8(domain)) domain = text::utf8_lossy(domain);
    std::string ascii = QV_TRY(domain_to_ascii(domain));
    // Checked after decoding and mapping, since either can bring in a delimiter: "%2F" has become
    // '/' by now.
    for (char c : ascii)
        if (is_forbidden_domain_byte(static_cast<unsigned char>(c)))
            return fail(UrlError::InvalidDomainCharacter);
    if (ends_in_number(ascii)) {
        std::optional<std::uint32_t> address = parse_ipv4(ascii);
        if (!address) return fail(UrlError::InvalidIpv4Address);
        return ParsedHost{HostKind::Ipv4, serialize_ipv4(*address)};
    }
    return ParsedHost{HostKind::Domain, std::move(ascii)};
}

std::optional<std::uint32_t> Url::ipv4() const {
    if (host_kind != HostKind::Ipv4) return std::nullopt;
    return parse_ipv4(host);
}

std::optional<Ipv6Address> Url::ipv6() const {
    // The size check keeps the removal of the two brackets from underflowing.
    if (host_kind != HostKind::Ipv6 || host.size() < 2) return std::nullopt;
    return parse_ipv6(std::string_view(host).substr(1, host.size() - 2));
}

}  // namespace quorvane::url
