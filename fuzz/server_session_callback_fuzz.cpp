// The sign-in listener's reading of a browser callback, which any local
// program can send: the request line taken from the bytes as the listener
// takes it, parsed against a fixed nonce, and its answer. A code is only
// ever delivered with the right nonce, and every answer is one of three.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/server/session/sign_in_listener.h"
#include "core/text/utf8.h"

namespace {

using namespace quorvane;
using server::session::CallbackOutcome;

constexpr std::string_view kNonce = "Ab3-_xYz0Ab3-_xYz0Ab3-_xYz0Ab3-_xYz0Ab3-_x";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = text::utf8_lossy(bytes);
    const std::string_view line = std::string_view(text).substr(0, text.find("\r\n"));
    const CallbackOutcome outcome = server::session::parse_callback_request_line(line, kNonce);
    if (outcome.kind == CallbackOutcome::Kind::Code) {
        if (outcome.code.empty() || line.find(kNonce) == std::string_view::npos) std::abort();
    } else if (!outcome.code.empty()) {
        std::abort();
    }
    const std::string answer = server::session::callback_answer(outcome);
    const bool known = answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 ||
                       answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0) == 0 ||
                       answer.rfind("HTTP/1.1 404 Not Found\r\n", 0) == 0;
    if (!known) std::abort();
    return 0;
}
