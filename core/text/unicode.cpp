/*
 * Trims white space and maps case for UTF-8 text using ICU's character data. Trimming decodes one
 * character at a time from either end and returns views into the caller's buffer, so nothing is
 * copied and the result lives no longer than that buffer. Casing takes a short path for ASCII;
 * other text is made valid, converted to UTF-16, mapped there and converted back.
 */
#include "core/text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

#include "core/text/utf8.h"

namespace quorvane::text {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes that are not UTF-8 decode as U+FFFD, which is not white space, so
// trimming stops at them and never splits or drops them.
bool is_white_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

enum class Case { Upper, Lower };

std::string ascii_case(std::string_view s, Case to) {
    return to == Case::Upper ? to_upper_ascii(s) : to_lower_ascii(s);
}

std::u16string to_utf16(std::string_view valid) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    // Measuring pass: with no buffer, ICU reports the needed length and sets an overflow error.
    // The error must be cleared before the second call, since ICU functions return at once when
    // handed a failure code. The input must already be valid, because this function rejects
    // malformed UTF-8.
    u_strFromUTF8(nullptr, 0, &length, valid.data(), static_cast<int32_t>(valid.size()), &err);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, &length, valid.data(), static_cast<int32_t>(valid.size()), &err);
    return out;
}

std::string to_utf8(std::u16string_view units) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &err);
    std::string out(static_cast<std::size_t>(length), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, &length, units.data(), static_cast<int32_t>(units.size()), &err);
    return out;
}

// Full case mapping of the root locale: the result may be longer than the
// input ("ß" becomes "SS") and context matters (a final sigma).
std::string unicode_case(std::string_view utf8, Case to) {
    if (is_ascii(utf8)) return ascii_case(utf8, to);
    std::string valid = utf8_lossy(utf8);
    // ICU counts in int32_t; a text this large is no header or variable name,
    // and is handed back unchanged rather than cut.
    if (valid.size() > INT32_MAX / 4) return valid;

    std::u16string src = to_utf16(valid);
    // A first guess of one and a half times the input plus 8 units. A hundred "ß" get 158 units
    // but need 200 in upper case, so the first attempt overflows and the second uses exactly 200.
    std::u16string dest(src.size() + src.size() / 2 + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        // The empty locale name selects the root locale. A null pointer would select the process
        // default, where Turkish rules could change how "i" is mapped.
        int32_t length = to == Case::Upper
                             ? u_strToUpper(dest.data(), static_cast<int32_t>(dest.size()), src.data(),
                                            static_cast<int32_t>(src.size()), "", &err)
                             : u_strToLower(dest.data(), static_cast<int32_t>(dest.size()), src.data(),
                                            static_cast<int32_t>(src.size()), "", &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            dest.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        // An exactly filled buffer gives only a warning about the missing terminator, which is not
        // a failure; the length is passed on explicitly.
        if (U_FAILURE(err)) break;
        return to_utf8(std::u16string_view(dest.data(), static_cast<std::size_t>(length)));
    }
    return valid;
}

}  // namespace

std::string_view trim_start_unicode_whitespace(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // Decoding advances a copy, so the first character that is not white space stays in the
        // result.
        std::size_t next = pos;
        if (!is_white_space(next_code_point(utf8, next))) break;
        pos = next;
    }
    return utf8.substr(pos);
}

std::string_view trim_end_unicode_whitespace(std::string_view utf8) {
    std::size_t end = utf8.size();
    while (end > 0) {
        std::size_t start = end - 1;
        // Steps back over at most three continuation bytes to a possible lead byte, as a sequence
        // has at most four bytes.
        while (start > 0 && end - start < 4 && is_continuation(utf8[start]))
            --start;
        std::size_t pos = start;
        char32_t c = next_code_point(utf8, pos);
        // The decoded character must end exactly at `end`. For a space followed by a stray 0x80,
        // the walk back reaches the space, but decoding stops one byte short, so the stray byte is
        // kept and trimming ends.
        if (pos != end || !is_white_space(c)) break;
        end = start;
    }
    return utf8.substr(0, end);
}

std::string_view trim_unicode_whitespace(std::string_view utf8) {
    return trim_end_unicode_whitespace(trim_start_unicode_whitespace(utf8));
}

std::string to_upper_unicode(std::string_view utf8) {
    return unicode_case(utf8, Case::Upper);
}

std::string to_lower_unicode(std::string_view utf8) {
    return unicode_case(utf8, Case::Lower);
}

bool is_unicode_white_space(char32_t c) {
    return is_white_space(c);
}

bool is_unicode_alphanumeric(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    // The numeric type adds characters that are not alphabetic, such as "½", besides the decimal
    // digits.
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace quorvane::text
