// The basic URL parser: one pass of the standard's state machine over the
// input, without state override (the parser behind every parse_url call).

#include <cstdint>
#include <limits>
#include <vector>

#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "core/url/host.h"
#include "core/url/percent_encode.h"
#include "core/url/url.h"

namespace quorvane::url {
namespace {

// Turns text into a Url, absolute or resolved against a base, in one scan that can step back. Both
// parse_url overloads go through parse, which checks the input length, cleans the text with
// preprocess and runs a one-use Parser on it. Parser::run hands step one byte at a time; step acts
// on the current State and may move p_ itself, back to have a byte read again by the next state or
// forward to take several at once. Text gathers in buffer_ until a delimiter shows what it was,
// and path segments gather in path_ until run joins them.
constexpr std::uint64_t kMaxUrlBytes = std::numeric_limits<std::uint32_t>::max();
constexpr int kEof = -1;

// What the byte at p_ will be read as. A state can hand over without consuming its byte: it sets
// state_ and lowers p_ by one, and the increment in run brings the same byte back.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// "file" is tested by name, so it counts as special whether or not default_port knows it.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "file" || default_port(scheme).has_value();
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && text::is_ascii_letter(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive must fill a whole segment: "C:", "C|/x" and "C:?q" pass, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool is_single_dot(std::string_view s) {
    return s == "." || text::equals_ignoring_ascii_case(s, "%2e");
}

// The Path state compares its encoded buffer, in which "%2e" stays as written, so escaped dots
// must be matched too or "/a/%2e%2e/b" would keep them as a plain segment.
bool is_double_dot(std::string_view s) {
    return s == ".." || text::equals_ignoring_ascii_case(s, ".%2e") ||
           text::equals_ignoring_ascii_case(s, "%2e.") || text::equals_ignoring_ascii_case(s, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere.
std::string preprocess(std::string_view input) {
    std::size_t begin = 0, end = input.size();
    // The cast matters where char is signed: a byte of 0x80 or above would compare as negative and
    // be stripped like a control.
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20)
        --end;
    std::string out;
    out.reserve(end - begin);
    // Text between removed characters is copied in runs: "a\tbc" appends "a" at the tab and "bc"
    // after the loop.
    std::size_t run_start = begin;
    for (std::size_t i = begin; i < end; ++i) {
        if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') continue;
        out.append(input.data() + run_start, i - run_start);
        run_start = i + 1;
    }
    out.append(input.data() + run_start, end - run_start);
    // The parser works on scalar values; broken UTF-8 reads as U+FFFD.
    if (!text::is_valid_utf8(out)) out = text::utf8_lossy(out);
    return out;
}

// Undoes the join in run: "/a/b" gives "a" and "b", "/a/" gives "a" and "", "/" gives one empty
// segment. An empty path gives none, so it stays empty when joined again.
std::vector<std::string> split_path(const Url& url) {
    std::vector<std::string> segments;
    if (url.opaque_path || url.path.empty()) return segments;
    std::string_view rest(url.path);
    if (rest.front() == '/') rest.remove_prefix(1);
    while (true) {
        std::size_t slash = rest.find('/');
        segments.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) return segments;
        rest.remove_prefix(slash + 1);
    }
}

// Serves one parse, since run moves the result out and resets no flags. base_ is borrowed, may be
// null and must outlive run. Relative and RelativeSlash read it unchecked because the ways into
// them have tested it.
class Parser {
  public:
    Parser(std::string input, const Url* base) : s_(std::move(input)), base_(base) {}

    Result<Url, UrlError> run();

  private:
    // Going through unsigned char keeps a 0xFF byte from coming out as -1 and passing for kEof.
    // Positions outside the text read as kEof, so lookahead needs no bounds check.
    int at(std::int64_t i) const {
        return i >= 0 && i < size() ? static_cast<unsigned char>(s_[static_cast<std::size_t>(i)]) : kEof;
    }
    // Signed like p_, which can stand at -1; an unsigned comparison would take that for a huge
    // position.
    std::int64_t size() const { return static_cast<std::int64_t>(s_.size()); }
    bool remaining_starts_with(char c) const { return at(p_ + 1) == c; }
    std::string_view from_pointer() const {
        return p_ < size() ? std::string_view(s_).substr(static_cast<std::size_t>(p_)) : std::string_view();
    }
    bool special() const { return special_; }
    // The byte at p_ (which the caller has taken as no stop) and those after
    // it up to the first of `stops` or the end, leaving p_ on the last of
    // them. Components are encoded byte by byte, so a whole run can be taken
    // in one step.
    std::string_view take_run(std::string_view stops) {
        // On "abc/d" with the stop "/", this returns "abc" and leaves p_ on "c", so the increment
        // in run lands on the slash. The first byte is not compared with the stops, which lets
        // Host take a ":" inside brackets. The view points into s_, which does not change during
        // the parse.
        std::string_view rest = from_pointer();
        std::size_t end = 1;
        for (; end < rest.size(); ++end) {
            bool stop = false;
            for (char c : stops)
                stop |= rest[end] == c;
            if (stop) break;
        }
        p_ += static_cast<std::int64_t>(end) - 1;
        return rest.substr(0, end);
    }
    bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }

    // Scheme and special_ are written together here; setting one alone would make backslashes,
    // empty hosts and encoding follow the wrong rules.
    void set_scheme(std::string scheme) {
        url_.scheme = std::move(scheme);
        special_ = is_special_scheme(url_.scheme);
    }
    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host_kind = base_->host_kind;
        url_.host = base_->host;
        url_.port = base_->port;
    }
    void shorten_path() {
        if (url_.scheme == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0]))
            return;
        if (!path_.empty()) path_.pop_back();
    }
    void set_host(ParsedHost host) {
        url_.host_kind = host.kind;
        url_.host = std::move(host.text);
    }

    // One run of the state machine for the code point at p_.
    Status<UrlError> step(int c);

    std::string s_;
    const Url* base_;
    Url url_;
    // Finished segments without their slashes; an empty last one stands for a trailing slash.
    std::vector<std::string> path_;
    bool special_ = false;
    State state_ = State::SchemeStart;
    std::int64_t p_ = 0;
    // Text waiting for its delimiter, shared by several states. It is empty at a change of state,
    // except that SchemeStart passes its letter to Scheme and FileHost a drive letter to Path.
    std::string buffer_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    // Outlasts a single "@": in "u:a@b@h" the second stretch joins the password, giving "a%40b".
    bool password_token_seen_ = false;
};

Result<Url, UrlError> Parser::run() {
    for (p_ = 0;; ++p_) {
        QV_TRY(step(at(p_)));
        if (p_ >= size()) break;
    }
    if (url_.opaque_path) {
        // The opaque path was built in url_.path directly.
    } else {
        for (const std::string& segment : path_) {
            url_.path += '/';
            url_.path += segment;
        }
    }
    // Percent-encoding can write one byte as three, so text that was within the limit on the way
    // in can exceed it here.
    std::uint64_t total = url_.scheme.size() + url_.username.size() + url_.password.size() +
                          url_.host.size() + url_.path.size() + (url_.query ? url_.query->size() : 0) +
                          (url_.fragment ? url_.fragment->size() : 0) + 16;
    if (total > kMaxUrlBytes) return fail(UrlError::Overflow);
    return std::move(url_);
}

Status<UrlError> Parser::step(int c) {
    switch (state_) {
        case State::SchemeStart:
            if (text::is_ascii_letter(c)) {
                buffer_ += text::to_lower_ascii(static_cast<char>(c));
                state_ = State::Scheme;
            } else {
                // This also covers empty input: p_ drops to -1, and NoScheme then sees kEof at 0.
                state_ = State::NoScheme;
                --p_;
            }
            break;

        case State::Scheme:
            if (text::is_ascii_letter(c) || text::is_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer_ += text::to_lower_ascii(static_cast<char>(c));
            } else if (c == ':') {
                set_scheme(std::move(buffer_));
                // A moved-from string has unspecified contents, so it is cleared before the next
                // state appends to it.
                buffer_.clear();
                if (url_.scheme == "file") {
                    state_ = State::File;
                } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
                    state_ = State::SpecialRelativeOrAuthority;
                } else if (special()) {
                    state_ = State::SpecialAuthoritySlashes;
                } else if (remaining_starts_with('/')) {
                    state_ = State::PathOrAuthority;
                    ++p_;
                } else {
                    url_.opaque_path = true;
                    state_ = State::OpaquePath;
                }
            } else {
                // Not a scheme after all: start over as a scheme-less input.
                buffer_.clear();
                state_ = State::NoScheme;
                // The increment in run makes this 0. It works at the end of input too, since -1 is
                // below size() and the loop goes on.
                p_ = -1;
            }
            break;

        case State::NoScheme:
            if (base_ == nullptr) return fail(UrlError::RelativeUrlWithoutBase);
            // An opaque path has no segments to resolve against, so only a fragment can be added:
            // "#x" on "mailto:a" gives "mailto:a#x". Empty input fails here as well.
            if (base_->opaque_path && c != '#') return fail(UrlError::RelativeUrlWithCannotBeABaseBase);
            if (base_->opaque_path) {
                set_scheme(base_->scheme);
                url_.opaque_path = true;
                url_.path = base_->path;
                url_.query = base_->query;
                url_.fragment = "";
                state_ = State::Fragment;
            } else {
                state_ = base_->scheme == "file" ? State::File : State::Relative;
                --p_;
            }
            break;

        case State::SpecialRelativeOrAuthority:
            if (c == '/' && remaining_starts_with('/')) {
                state_ = State::SpecialAuthorityIgnoreSlashes;
                ++p_;
            } else {
                state_ = State::Relative;
                --p_;
            }
            break;

        case State::PathOrAuthority:
            if (c == '/') {
                state_ = State::Authority;
            } else {
                state_ = State::Path;
                --p_;
            }
            break;

        case State::Relative:
            // Must come before is_slash, which accepts a backslash only once special_ is set.
            set_scheme(base_->scheme);
            if (is_slash(c)) {
                state_ = State::RelativeSlash;
            } else {
                copy_authority_from_base();
                path_ = split_path(*base_);
                url_.query = base_->query;
                if (c == '?') {
                    url_.query = "";
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state_ = State::Fragment;
                } else if (c != kEof) {
                    url_.query.reset();
                    shorten_path();
                    state_ = State::Path;
                    --p_;
                }
            }
            break;

        case State::RelativeSlash:
            if (special() && (c == '/' || c == '\\')) {
                state_ = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state_ = State::Authority;
            } else {
                // path_ is still empty here, so "/p" keeps the base's authority but replaces its
                // whole path.
                copy_authority_from_base();
                state_ = State::Path;
                --p_;
            }
            break;

        case State::SpecialAuthoritySlashes:
            state_ = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && remaining_starts_with('/'))
                ++p_;
            else
                --p_;
            break;

        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state_ = State::Authority;
                --p_;
            }
            break;

        case State::Authority:
            if (c == '@') {
                // A later "@" belongs to the credentials: keep the earlier one.
                if (at_sign_seen_) buffer_.insert(0, "%40");
                at_sign_seen_ = true;
                // The first ":" ends the username and later ones are encoded: "u:p:q" gives "u"
                // and "p%3Aq".
                for (char b : buffer_) {
                    if (b == ':' && !password_token_seen_) {
                        password_token_seen_ = true;
                        continue;
                    }
                    std::string& target = password_token_seen_ ? url_.password : url_.username;
                    append_percent_encoded(target, std::string_view(&b, 1), EncodeSet::Userinfo);
                }
                buffer_.clear();
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                if (at_sign_seen_ && buffer_.empty()) return fail(UrlError::EmptyHost);
                p_ -= static_cast<std::int64_t>(buffer_.size()) + 1;
                buffer_.clear();
                state_ = State::Host;
            } else {
                buffer_ += take_run(special() ? "@/?#\\" : "@/?#");
            }
            break;

        case State::Host:
            if (c == ':' && !inside_brackets_) {
                // A port without a host fails for any scheme, whereas an empty host without a port
                // fails below only for special ones.
                if (buffer_.empty()) return fail(UrlError::EmptyHost);
                set_host(QV_TRY(parse_host(buffer_, !special())));
                buffer_.clear();
                state_ = State::Port;
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                --p_;
                if (special() && buffer_.empty()) return fail(UrlError::EmptyHost);
                set_host(QV_TRY(parse_host(buffer_, !special())));
                buffer_.clear();
                state_ = State::PathStart;
            } else if (c == '[' || c == ']') {
                // Runs stop at brackets so that this flag is current at the next ":": in
                // "[::1]:80" only the colon after "]" starts the port.
                inside_brackets_ = c == '[';
                buffer_ += static_cast<char>(c);
            } else {
                buffer_ += take_run(special() ? ":/?#[]\\" : ":/?#[]");
            }
            break;

        case State::Port:
            if (text::is_digit(c)) {
                buffer_ += static_cast<char>(c);
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                if (!buffer_.empty()) {
                    std::uint32_t port = 0;
                    for (char d : buffer_) {
                        port = port * 10 + static_cast<std::uint32_t>(d - '0');
                        // Testing after each digit keeps port at 65535 or less before the next
                        // multiplication, so a long run of digits cannot wrap. Leading zeros are
                        // accepted: "00080" reads as 80.
                        if (port > 65535) return fail(UrlError::InvalidPort);
                    }
                    if (default_port(url_.scheme) == port)
                        url_.port.reset();
                    else
                        url_.port = static_cast<std::uint16_t>(port);
                    buffer_.clear();
                }
                state_ = State::PathStart;
                --p_;
            } else {
                return fail(UrlError::InvalidPort);
            }
            break;

        case State::File:
            // Needed when NoScheme sends a relative input here because of a file base, as no
            // scheme has been set by then.
            set_scheme("file");
            url_.host_kind = HostKind::Empty;
            url_.host.clear();
            if (c == '/' || c == '\\') {
                state_ = State::FileSlash;
            } else if (base_ != nullptr && base_->scheme == "file") {
                url_.host_kind = base_->host_kind;
                url_.host = base_->host;
                path_ = split_path(*base_);
                url_.query = base_->query;
                if (c == '?') {
                    url_.query = "";
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state_ = State::Fragment;
                } else if (c != kEof) {
                    url_.query.reset();
                    if (!starts_with_windows_drive_letter(from_pointer()))
                        shorten_path();
                    else
                        path_.clear();
                    state_ = State::Path;
                    --p_;
                }
            } else {
                state_ = State::Path;
                --p_;
            }
            break;

        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state_ = State::FileHost;
            } else {
                if (base_ != nullptr && base_->scheme == "file") {
                    url_.host_kind = base_->host_kind;
                    url_.host = base_->host;
                    std::vector<std::string> base_path = split_path(*base_);
                    if (!starts_with_windows_drive_letter(from_pointer()) && !base_path.empty() &&
                        is_normalized_windows_drive_letter(base_path[0]))
                        path_.push_back(base_path[0]);
                }
                state_ = State::Path;
                --p_;
            }
            break;

        case State::FileHost:
            if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p_;
                if (is_windows_drive_letter(buffer_)) {
                    // "file://C:/x" is a drive path, not a host; the buffer
                    // carries on into the path.
                    state_ = State::Path;
                } else if (buffer_.empty()) {
                    url_.host_kind = HostKind::Empty;
                    url_.host.clear();
                    state_ = State::PathStart;
                } else {
                    ParsedHost host = QV_TRY(parse_host(buffer_, false));
                    if (host.text == "localhost") host = ParsedHost{HostKind::Empty, {}};
                    set_host(std::move(host));
                    buffer_.clear();
                    state_ = State::PathStart;
                }
            } else {
                // No Port state follows a file host; a ":" stays in the buffer and goes to
                // parse_host with the rest.
                buffer_ += static_cast<char>(c);
            }
            break;

        case State::PathStart:
            if (special()) {
                state_ = State::Path;
                if (c != '/' && c != '\\') --p_;
            } else if (c == '?') {
                url_.query = "";
                state_ = State::Query;
            } else if (c == '#') {
                url_.fragment = "";
                state_ = State::Fragment;
            } else if (c != kEof) {
                state_ = State::Path;
                if (c != '/') --p_;
            }
            break;

        case State::Path:
            if (c == kEof || is_slash(c) || c == '?' || c == '#') {
                bool slash = is_slash(c);
                if (is_double_dot(buffer_)) {
                    shorten_path();
                    // A dot segment at the end leaves a trailing slash: "/a/b/.." becomes "/a/".
                    // When a slash follows, the next segment supplies it.
                    if (!slash) path_.emplace_back();
                } else if (is_single_dot(buffer_)) {
                    if (!slash) path_.emplace_back();
                } else {
                    if (url_.scheme == "file" && path_.empty() && is_windows_drive_letter(buffer_))
                        buffer_[1] = ':';
                    path_.push_back(std::move(buffer_));
                }
                buffer_.clear();
                if (c == '?') {
                    // Set to empty rather than left absent: a bare "?" still counts as a query,
                    // and the Query state dereferences it.
                    url_.query = "";
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state_ = State::Fragment;
                }
            } else {
                append_percent_encoded(buffer_, take_run(special() ? "/\\?#" : "/?#"), EncodeSet::Path);
            }
            break;

        case State::OpaquePath:
            if (c == '?') {
                url_.query = "";
                state_ = State::Query;
            } else if (c == '#') {
                url_.fragment = "";
                state_ = State::Fragment;
            } else if (c != kEof) {
                std::string_view run = take_run("?#");
                // A space just before the query or the fragment is written
                // "%20": serialised without them, as a URL without its
                // fragment is, the path would otherwise end in a space,
                // which the parser strips from the text it reads back.
                const bool space_before_stop = run.back() == ' ' && at(p_ + 1) != kEof;
                // Only the last space is replaced: "a  ?q" gives "a %20". A run reaching the end
                // of the text has no trailing space, since preprocess stripped it.
                if (space_before_stop) run.remove_suffix(1);
                append_percent_encoded(url_.path, run, EncodeSet::C0Control);
                if (space_before_stop) url_.path += "%20";
            }
            break;

        case State::Query:
            if (c == '#') {
                url_.fragment = "";
                state_ = State::Fragment;
            } else if (c != kEof) {
                append_percent_encoded(*url_.query, take_run("#"),
                                       special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            break;

        case State::Fragment:
            // With no stops the rest of the text goes in one step, and a further "#" is part of
            // the fragment.
            if (c != kEof) append_percent_encoded(*url_.fragment, take_run(""), EncodeSet::Fragment);
            break;
    }
    return {};
}

Result<Url, UrlError> parse(std::string_view input, const Url* base) {
    // Tested before preprocess, so an oversized input is refused without being copied.
    if (input.size() > kMaxUrlBytes) return fail(UrlError::Overflow);
    return Parser(preprocess(input), base).run();
}

}  // namespace

Result<Url, UrlError> parse_url(std::string_view input) {
    return parse(input, nullptr);
}

// The base is only read during the call; the result holds its own copies of what it takes over.
Result<Url, UrlError> parse_url(std::string_view input, const Url& base) {
    return parse(input, &base);
}

}  // namespace quorvane::url
