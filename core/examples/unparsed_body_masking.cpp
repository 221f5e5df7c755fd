#include "core/examples/unparsed_body_masking.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "core/examples/sensitive_key.h"
#include "core/text/form_urlencoded.h"
#include "core/text/hex.h"
#include "core/text/utf8.h"

namespace quorvane::examples {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_structural(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',';
}

// Past the string whose quote stands at `pos`: just after its closing quote,
// or the end of the text when none closes it.
std::size_t string_end(std::string_view text, std::size_t pos) {
    for (++pos; pos < text.size(); pos += 2) {
        pos = text.find_first_of("\"\\", pos);
        if (pos == npos) return text.size();
        if (text[pos] == '"') return pos + 1;
    }
    return text.size();
}

// Past a number, literal or any other word outside strings.
std::size_t word_end(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !is_json_space(text[pos]) && text[pos] != '"' && !is_structural(text[pos]))
        ++pos;
    return pos;
}

// Past the array or object whose bracket stands at `pos`. Any closing
// bracket closes the innermost open one, as in the pass itself.
std::size_t container_end(std::string_view text, std::size_t pos) {
    std::size_t depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            pos = string_end(text, pos);
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return pos + 1;
        }
        ++pos;
    }
    return text.size();
}

// The code unit of four hexadecimal digits at `pos`, or -1.
int hex4(std::string_view s, std::size_t pos) {
    if (s.size() < pos + 4) return -1;
    int unit = 0;
    for (std::size_t i = pos; i < pos + 4; ++i) {
        const int digit = text::hex_value(s[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The text between a key's quotes with its escapes decoded as the reader
// decodes them. What the reader refuses still yields a key: a lone
// surrogate becomes U+FFFD, any other bad escape stays as written.
std::string decode_key(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i++]);
            continue;
        }
        const char escape = s[i + 1];
        char plain = 0;
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                plain = escape;
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
            default:
                break;
        }
        if (plain != 0) {
            out.push_back(plain);
            i += 2;
            continue;
        }
        const int unit = escape == 'u' ? hex4(s, i + 2) : -1;
        if (unit < 0) {
            out.push_back(s[i++]);
            continue;
        }
        i += 6;
        char32_t c = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit < 0xE000) {
            const int low = unit < 0xDC00 && s.substr(i, 2) == "\\u" ? hex4(s, i + 2) : -1;
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(low) - 0xDC00);
                i += 6;
            } else {
                c = 0xFFFD;
            }
        }
        text::append_utf8(out, c);
    }
    return text::utf8_lossy(out);
}

// One left-to-right pass over the tokens. Open arrays and objects are kept
// as a stack whose cost is a bit per level plus the current path's text,
// and a number for each level opened as an object member: an array's
// element index lives in the path itself (its last component), so that
// deep nesting costs about as much as the text that opens it.
class TokenMasker {
  public:
    explicit TokenMasker(std::string_view text) : text_(text) {}

    MaskedBody run() && {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (is_json_space(c)) {
                ++pos_;
            } else if (is_array_.empty()) {
                outside(c);
            } else if (is_array_.back()) {
                in_array(c);
            } else {
                in_object(c);
            }
        }
        if (out_.masked_paths.empty()) {
            out_.text = std::string(text_);
        } else {
            out_.text.append(text_.substr(copied_));
        }
        return std::move(out_);
    }

  private:
    // What the top object waits for.
    enum class Expect : std::uint8_t { key, colon, value, comma };

    // Before the first document and after each one ends.
    void outside(char c) {
        if (c == '{' || c == '[') {
            push(c == '[');
            ++pos_;
        } else if (c == '"') {
            pos_ = string_end(text_, pos_);
        } else {
            ++pos_;
        }
    }

    void in_array(char c) {
        if (c == '}' || c == ']') {
            pop();
            ++pos_;
        } else if (c == ',') {
            ++index_;
            ++pos_;
        } else if (c == ':') {
            ++pos_;
        } else if (c == '{' || c == '[') {
            push(c == '[');
            ++pos_;
        } else {
            pos_ = c == '"' ? string_end(text_, pos_) : word_end(text_, pos_);
        }
    }

    void in_object(char c) {
        if (c == '}' || c == ']') {
            pop();
            ++pos_;
        } else if (c == ',') {
            expect_ = Expect::key;
            has_key_ = false;
            ++pos_;
        } else if (c == ':') {
            expect_ = Expect::value;
            ++pos_;
        } else if (expect_ == Expect::value) {
            member_value(c);
        } else if (c == '{' || c == '[') {
            // A value without its key: its members count, its own key is empty.
            has_key_ = false;
            member_value(c);
        } else {
            // A string or a word where no value is due is taken for the key.
            const std::size_t end = c == '"' ? string_end(text_, pos_) : word_end(text_, pos_);
            if (c == '"') {
                const std::size_t inner_end = end - (end > pos_ + 1 && text_[end - 1] == '"' ? 1 : 0);
                key_ = decode_key(text_.substr(pos_ + 1, inner_end - (pos_ + 1)));
            } else {
                key_ = text::utf8_lossy(text_.substr(pos_, end - pos_));
            }
            has_key_ = true;
            expect_ = Expect::colon;
            pos_ = end;
        }
    }

    void member_value(char c) {
        const bool sensitive = has_key_ && is_sensitive_key(key_);
        const bool container = c == '{' || c == '[';
        if (container && !sensitive) {
            push(c == '[');
            ++pos_;
            return;
        }
        std::size_t end = 0;
        if (container) {
            end = container_end(text_, pos_);
        } else {
            end = c == '"' ? string_end(text_, pos_) : word_end(text_, pos_);
        }
        if (sensitive && text_.substr(pos_, end - pos_) != "null") mask(end, child_path(path_, key_));
        pos_ = end;
        expect_ = Expect::comma;
        has_key_ = false;
    }

    void mask(std::size_t end, std::string path) {
        out_.text.append(text_.substr(copied_, pos_ - copied_));
        out_.text.push_back('"');
        out_.text.append(MASKED_VALUE);
        out_.text.push_back('"');
        copied_ = end;
        out_.masked_paths.push_back(std::move(path));
    }

    void push(bool array) {
        if (!is_array_.empty()) {
            if (is_array_.back()) {
                path_ = child_path(path_, std::to_string(index_));
            } else {
                member_path_sizes_.push_back(path_.size());
                path_ = child_path(path_, has_key_ ? std::string_view(key_) : std::string_view());
            }
        }
        is_array_.push_back(array);
        index_ = 0;
        expect_ = Expect::key;
        has_key_ = false;
    }

    void pop() {
        is_array_.pop_back();
        if (is_array_.empty()) {
            path_.clear();
        } else if (is_array_.back()) {
            // The closed container's path ends in its index: digits after
            // the parent's path and a dot (no dot when the parent's is empty).
            std::size_t digits = path_.size();
            while (digits > 0 && path_[digits - 1] >= '0' && path_[digits - 1] <= '9')
                --digits;
            std::from_chars(path_.data() + digits, path_.data() + path_.size(), index_);
            path_.resize(digits > 0 ? digits - 1 : 0);
        } else {
            path_.resize(member_path_sizes_.back());
            member_path_sizes_.pop_back();
            expect_ = Expect::comma;
            has_key_ = false;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t copied_ = 0;
    MaskedBody out_;

    std::vector<bool> is_array_;                  // the open containers, innermost last
    std::vector<std::size_t> member_path_sizes_;  // for each one opened as an object member
    std::string path_;                            // of the innermost open container
    std::size_t index_ = 0;                       // its current element, when an array
    Expect expect_ = Expect::key;                 // when an object
    std::string key_;
    bool has_key_ = false;
};

// Past the JSON white space at `pos`.
std::size_t skip_json_space(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_json_space(text[pos]))
        ++pos;
    return pos;
}

}  // namespace

std::size_t json_prefix_length(std::string_view body) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The longer form first, so that its comma is part of the prefix.
    constexpr std::string_view kGuards[] = {")]}',", ")]}'", "while(1);", "for(;;);"};
    std::size_t end = 0;
    if (body.starts_with(kByteOrderMark)) end = skip_json_space(body, kByteOrderMark.size());
    for (std::string_view guard : kGuards) {
        if (body.substr(end).starts_with(guard)) return skip_json_space(body, end + guard.size());
    }
    return end;
}

MaskedBody mask_json_tokens(std::string_view body) {
    return TokenMasker(body).run();
}

MaskedBody mask_form_body(std::string_view body) {
    MaskedBody out;
    std::size_t copied = 0;
    for (std::size_t pos = 0; pos <= body.size();) {
        std::size_t amp = body.find('&', pos);
        if (amp == npos) amp = body.size();
        const std::size_t eq = body.substr(pos, amp - pos).find('=');
        if (eq != npos) {
            std::string name = text::form_decode_component(body.substr(pos, eq));
            if (is_sensitive_key(name)) {
                const std::size_t value = pos + eq + 1;
                out.text.append(body.substr(copied, value - copied));
                out.text.append(MASKED_VALUE);
                copied = amp;
                out.masked_paths.push_back(std::move(name));
            }
        }
        pos = amp + 1;
    }
    out.text.append(body.substr(copied));
    return out;
}

}  // namespace quorvane::examples
