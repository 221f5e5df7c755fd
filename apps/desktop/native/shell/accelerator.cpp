/*
 * Turns shortcut text such as "Ctrl+Shift+N" into modifier flags plus one GDK key name.
 * parse_accelerator cuts the text at plus signs and sorts each token, ignoring ASCII case, into a
 * modifier or a key, which key_name translates. The key must come last and appear once, while
 * modifiers may come in any order and repeat.
 */
#include "apps/desktop/native/shell/accelerator.h"

#include <algorithm>
#include <utility>

#include "core/text/unicode.h"

namespace quorvane::shell {
namespace {

std::optional<std::string> key_name(std::string_view token) {
    if (token.size() == 1) {
        const char c = token[0];
        // Letters come out lowercase, so "N" and "n" give the same key and Shift is carried only
        // by its flag.
        if (text::is_ascii_letter(c) || text::is_digit(c)) return std::string(1, text::to_lower_ascii(c));
    }
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"comma", "comma"},
        {",", "comma"},
        {"period", "period"},
        {".", "period"},
        {"backslash", "backslash"},
        {"\\", "backslash"},
        {"slash", "slash"},
        {"/", "slash"},
        {"semicolon", "semicolon"},
        {";", "semicolon"},
        {"quote", "apostrophe"},
        {"'", "apostrophe"},
        {"backquote", "grave"},
        {"`", "grave"},
        {"bracketleft", "bracketleft"},
        {"[", "bracketleft"},
        {"bracketright", "bracketright"},
        {"]", "bracketright"},
        {"minus", "minus"},
        {"-", "minus"},
        {"equal", "equal"},
        {"=", "equal"},
        {"plus", "plus"},
        {"enter", "Return"},
        {"return", "Return"},
        {"space", "space"},
        {"tab", "Tab"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"backspace", "BackSpace"},
        {"delete", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
        {"arrowup", "Up"},
        {"arrowdown", "Down"},
        {"arrowleft", "Left"},
        {"arrowright", "Right"},
    };
    const std::string name = text::to_lower_ascii(token);
    for (const auto& [from, to] : kNamed) {
        if (from == name) return std::string(to);
    }
    // At most two digits follow the f, so the conversion cannot overflow; "f05" becomes "F5",
    // while "f0" and "f25" give none.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(), text::is_digit)) {
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
    Accelerator accel;
    bool have_key = false;
    std::size_t start = 0;
    // The bound includes the end of the text, so "Ctrl+" gets a second pass with an empty token
    // and is refused, as is an empty text.
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        // A trailing "+" after a separator is the plus key itself ("Ctrl++").
        if (plus == start && plus + 1 == text.size()) plus = std::string_view::npos;
        const std::string_view token =
            text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        // Once a key is set, a further token of either sort fails, so "N+Ctrl" is refused.
        if (token.empty() || have_key) return std::nullopt;
        const std::string name = text::to_lower_ascii(token);
        // "CmdOrCtrl" means control here, while a plain "Cmd" sets super.
        if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control") {
            accel.control = true;
        } else if (name == "shift") {
            accel.shift = true;
        } else if (name == "alt" || name == "option") {
            accel.alt = true;
        } else if (name == "super" || name == "cmd" || name == "command" || name == "meta") {
            accel.super = true;
        } else {
            // In "Ctrl++" the last token is "+", which the table of names lacks, so it is looked
            // up by its word.
            auto key = key_name(token == "+" ? std::string_view("plus") : token);
            if (!key) return std::nullopt;
            accel.key = *key;
            have_key = true;
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (!have_key) return std::nullopt;
    return accel;
}

}  // namespace quorvane::shell
