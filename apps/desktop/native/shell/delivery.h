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
    bool keys_first = false;  // Menu: chosen apart from the keys, which may still be on their way
    std::string event;     // Event: its name, such as "run://event"
    std::string text;      // Reply: the value; Event: the payload; JSON text
};

// The header the page's bridge reads a delivery by (its kind, token, id and
// outcome or event name), as JSON text, which is also a script's object
// literal.
std::string delivery_header(const Delivery& delivery);

// Whether a delivery's text goes to the page as an argument of a call
// rather than inside a script: a long text that is valid UTF-8 (as a call's
// argument must be). The engine counts a script's source as no memory of
// its page's heap, so the texts of large answers written into scripts lay
// in the web process unseen by its collector, hundreds of MB over a
// session, until something else made it collect; an argument becomes a
// string the collector counts.
bool goes_as_argument(const Delivery& delivery);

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
