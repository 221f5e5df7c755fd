#include "core/interchange/postman/script_rewrite.h"

#include <cstddef>
#include <vector>

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::interchange::postman {
namespace {

// Every construct the scan recognises begins with an ASCII byte, and no
// byte of a multi-byte UTF-8 sequence is ASCII, so stepping byte by byte
// meets the same constructs as stepping by characters and only ever cuts
// the text at character boundaries.

// The code point that ends just before `pos`. A byte that does not end a
// well-formed sequence counts as a character of its own, which is no
// identifier character.
char32_t code_point_before(std::string_view text, std::size_t pos) {
    std::size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    std::size_t at = start;
    char32_t c = text::next_code_point(text.substr(0, pos), at);
    if (at != pos) return U'\uFFFD';
    return c;
}

bool is_identifier_character(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '$' || c == '.';
    }
    return text::is_unicode_alphanumeric(c);
}

// Where the scan stands: in code at the top level, in the literal text of a
// template, or in the code of a substitution with the braces it opened.
// Held on a stack of our own: a script can nest templates and
// substitutions thousands deep.
struct Level {
    bool in_template = false;
    std::size_t braces = 0;
};

class Rewriter {
  public:
    explicit Rewriter(std::string_view text) : text_(text) { out_.reserve(text.size() + 16); }

    std::string run() {
        const std::size_t n = text_.size();
        while (pos_ < n) {
            bool go_on = levels_.empty() || !levels_.back().in_template ? code_step() : template_step();
            if (!go_on) break;
        }
        out_.append(text_, pending_, n - pending_);
        return std::move(out_);
    }

  private:
    // One construct in code; false when the text ends inside it.
    bool code_step() {
        const std::size_t n = text_.size();
        const char c = text_[pos_];
        switch (c) {
            case '"':
            case '\'':
                return skip_string(c);
            case '/':
                if (pos_ + 1 < n && text_[pos_ + 1] == '/') {
                    // The line feed is code again; a carriage return is comment.
                    std::size_t end = text_.find('\n', pos_ + 2);
                    if (end == std::string_view::npos) return false;
                    pos_ = end;
                    return true;
                }
                if (pos_ + 1 < n && text_[pos_ + 1] == '*') {
                    std::size_t end = text_.find("*/", pos_ + 2);
                    if (end == std::string_view::npos) return false;
                    pos_ = end + 2;
                    return true;
                }
                ++pos_;  // a division or a regular expression: not told apart
                return true;
            case '`':
                levels_.push_back({true, 0});
                ++pos_;
                return true;
            case 'p':
                if (text_.compare(pos_, 3, "pm.") != 0) {
                    ++pos_;
                    return true;
                }
                if (pos_ == 0 || !is_identifier_character(code_point_before(text_, pos_))) {
                    out_.append(text_, pending_, pos_ - pending_);
                    out_.append("qor.");
                    pending_ = pos_ + 3;
                }
                pos_ += 3;
                return true;
            case '{':
                if (!levels_.empty()) ++levels_.back().braces;
                ++pos_;
                return true;
            case '}':
                if (!levels_.empty()) {
                    if (levels_.back().braces == 0)
                        levels_.pop_back();  // closes the substitution: template text again
                    else
                        --levels_.back().braces;
                }
                ++pos_;
                return true;
            default:
                ++pos_;
                return true;
        }
    }

    bool skip_string(char quote) {
        const std::size_t n = text_.size();
        std::size_t i = pos_ + 1;
        while (i < n) {
            const char c = text_[i];
            if (c == '\\') {
                i += 2;
            } else if (c == quote) {
                pos_ = i + 1;
                return true;
            } else {
                ++i;
            }
        }
        return false;
    }

    bool template_step() {
        const std::size_t n = text_.size();
        const char c = text_[pos_];
        if (c == '\\') {
            if (pos_ + 1 >= n) return false;
            pos_ += 2;
        } else if (c == '`') {
            levels_.pop_back();
            ++pos_;
        } else if (c == '$' && pos_ + 1 < n && text_[pos_ + 1] == '{') {
            levels_.push_back({false, 0});
            pos_ += 2;
        } else {
            ++pos_;
        }
        return true;
    }

    std::string_view text_;
    std::string out_;
    std::size_t pos_ = 0;
    std::size_t pending_ = 0;  // start of the input not yet copied
    std::vector<Level> levels_;
};

}  // namespace

std::string rewrite_script_text(std::string_view script) {
    return Rewriter(script).run();
}

}  // namespace quorvane::interchange::postman
