#pragma once
// Percent-encoding for the URL parser (used inside core/url); decoding is
// text::percent_decode.

#include <string>
#include <string_view>

namespace quorvane::url {

// The standard's percent-encode sets. Fragment and Query both extend
// C0Control; SpecialQuery and Path extend Query; each later one up to Form
// extends the one before it.
enum class EncodeSet {
    C0Control,     // C0 controls and every byte above 0x7E
    Fragment,      // C0Control, space " < > `
    Query,         // C0Control, space " # < >
    SpecialQuery,  // Query and '
    Path,          // Query and ? ^ ` { }
    Userinfo,      // Path and / : ; = @ [ \ ] |
    Component,     // Userinfo and $ % & + ,
    Form,          // Component and ! ' ( ) ~ (a space is written as "+")
    // Not one of the standard's sets, and not a superset of Form: every byte
    // but RFC 3986's unreserved A-Z a-z 0-9 - . _ ~, for a value that must
    // pass any URL parser unchanged (Component and ! ' ( ) *).
    NonUnreserved,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the bytes of valid UTF-8 text, each byte of the set as "%XX".
void append_percent_encoded(std::string& out, std::string_view utf8, EncodeSet set);

}  // namespace quorvane::url
