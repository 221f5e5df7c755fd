#pragma once
// One message from the native side to the page: a call's answer, an event,
// or the choice of a native menu entry.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::shell {

struct Delivery {
    enum class Kind { Reply, Event, Menu };
    Kind kind = Kind::Reply;
    std::string token;     // Reply, Menu: the document the call or menu came from
    std::uint64_t id = 0;  // Reply: the call's id; Menu: the entry's id
    bool ok = true;        // Reply: resolved (true) or rejected
    std::string event;     // Event: its name, such as "run://event"
    std::string text;      // Reply: the value; Event: the payload; JSON text
};

// The script that hands one delivery to the page's bridge. Every text that
// came from a command or from the page is embedded as a string literal and
// parsed by the bridge, so malformed JSON can never turn into code.
std::string delivery_script(const Delivery& delivery);
// The same script appended to `out`.
void append_delivery_script(std::string& out, const Delivery& delivery);

// A double-quoted literal that JavaScript and JSON both read back as the
// same text. Invalid UTF-8 becomes U+FFFD; U+2028 and U+2029 are escaped.
std::string js_string_literal(std::string_view text);

}  // namespace quorvane::shell
