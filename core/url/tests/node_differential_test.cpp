// Compares the parser with Node's URL on a few thousand generated inputs.
// The generator is seeded, so a failure repeats. Node being absent skips,
// unless QUORVANE_REQUIRE_NODE is set (scripts/test sets it, after set-up
// has installed node): there an absent node fails.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/url/url.h"

extern char** environ;

namespace quorvane::url {
namespace {

constexpr int kCaseCount = 5000;
constexpr std::uint32_t kSeed = 20240611;

struct Input {
    std::string text;
    std::string base;  // empty: parsed without a base
};

// Pieces are valid UTF-8 throughout: Node receives text, so broken bytes
// would reach it as U+FFFD and the two sides would parse different inputs.
// Non-ASCII hosts stay within long-assigned scripts; ICU and Node carry
// different Unicode versions, and newly assigned code points map differently.
const std::vector<std::string_view> kSchemes = {
    "http://",    "HTTP://",     "https://", "ws://",    "wss://",      "ftp://", "http:", "http:/",
    "https:\\\\", "http:\\/",    "file://",  "file:///", "file:",       "FILE:/", "sc://", "sc:",
    "sc:/",       "Web+Demo://", "mailto:",  "tel:",     "javascript:", "blob:",  "",      "//",
    "/",          "\\\\",        "h\ttp://", "1a:",      "a b:"};
const std::vector<std::string_view> kUserinfo = {"",   "",  "",        "",       "user@",  "u:p@", "a@b@",
                                                 ":@", "@", "ü:p%20@", "u:p:q@", "us er@", "%40@", "u\t:p@"};
const std::vector<std::string_view> kHosts = {"example.com",
                                              "EXAMPLE.COM",
                                              "ex%41mple.com",
                                              "münchen.de",
                                              "MÜNCHEN.DE",
                                              "xn--mnchen-3ya.de",
                                              "XN--MNCHEN-3YA.de",
                                              "faß.de",
                                              "日本.jp",
                                              "παράδειγμα.δοκιμή",
                                              "пример.рф",
                                              "a.b.c.",
                                              "a..b",
                                              "localhost",
                                              "0x7f.1",
                                              "127.1",
                                              "0300.0250.0.1",
                                              "4294967295",
                                              "4294967296",
                                              "1.2.3.256",
                                              "1.2.3.4.5",
                                              "1..2",
                                              "0x",
                                              "09",
                                              "foo.09",
                                              "1.2.3.4.",
                                              "0xffffffff",
                                              "0x100000000",
                                              "[::1]",
                                              "[::ffff:192.168.0.1]",
                                              "[1:2:3:4:5:6:7:8]",
                                              "[1::]",
                                              "[::1.2.3.4]",
                                              "[1:2::3:4]",
                                              "[0:0:1:0:0:0:0:1]",
                                              "[1:0:0:2::3]",
                                              "[::ffff:1.2.3]",
                                              "[:1]",
                                              "[1:::2]",
                                              "[g::1]",
                                              "[::",
                                              "[FEDC:BA98::7654:3210]",
                                              "a b",
                                              "a%20b",
                                              "%C3%BC",
                                              "%C3%BC%",
                                              "a_b",
                                              "",
                                              "a^b",
                                              "a|b",
                                              "a%",
                                              "xn--",
                                              "xn--a",
                                              "ab--c",
                                              "-a-",
                                              "%zz",
                                              "a<b",
                                              "ü.a",
                                              "a\u3002b",
                                              "１２７.０.０.１",
                                              "مثال.إختبار",
                                              "שלום.com",
                                              "a\u200cb",
                                              "\u00ad",
                                              "ｅｘａｍｐｌｅ.com",
                                              "😀.com",
                                              "Bücher.example",
                                              "a*b",
                                              "a$b",
                                              "%00",
                                              "a\x01b",
                                              "a\x7f"};
const std::vector<std::string_view> kPorts = {"",     "",    "",       "",       ":",      ":80",
                                              ":443", ":0",  ":65535", ":65536", ":99999", ":8x",
                                              ":080", ":21", ":8080",  ":1 "};
const std::vector<std::string_view> kSegments = {
    "a",   "b",   "c", ".", "..", "%2e", "%2E%2e", ".%2e", "%2e.", "",    "a b", "ü",  "%",
    "%zz", "%41", "^", "{", "}",  "`",   "\"",     "<",    ">",    "|",   "C:",  "c|", "é",
    "€",   "😀",   "'", "@", ":",  ";",   "=",      "[",    "]",    "%2F", "~"};
const std::vector<std::string_view> kSeparators = {"/", "/", "/", "\\", "//"};
const std::vector<std::string_view> kQueryPieces = {" ", "'",   "\"", "<", ">", "`", "a",  "=", "&", "ü",
                                                    "%", "%20", "+",  "{", "?", "^", "\\", "#", "日"};
const std::vector<std::string_view> kNoise = {"\t", "\n", "\r", "\x01", "\x1f", "\x7f", " ", "\\", "#", "?"};
const std::vector<std::string_view> kEdgeNoise = {" ", "\x00", "\x1f", "\t", "\n", " \x01 "};
const std::vector<std::string_view> kBases = {"http://user:pw@example.com:8080/a/b/c?q#f",
                                              "https://[::1]/x/",
                                              "file:///C:/dir/file",
                                              "file://host/share/x",
                                              "sc://h/x/y",
                                              "sc:/p/q",
                                              "mailto:someone@example.com",
                                              "ws://a/"};
const std::vector<std::string_view> kRelativeStarts = {
    "",     "",    "/",  "//",    "\\",  "\\\\",  "?",      "#",      "./",  "../",
    "..\\", "C:/", "c|", "http:", "sc:", "file:", "https:", "file:/", "/C:/"};

class Generator {
  public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    Input next() {
        Input input;
        if (chance(2)) {
            input.base = std::string(pick(kBases));
            input.text = std::string(pick(kRelativeStarts));
            if (chance(3)) input.text += pick(kHosts);
        } else {
            input.text = std::string(pick(kSchemes));
            input.text += pick(kUserinfo);
            input.text += pick(kHosts);
            input.text += pick(kPorts);
        }
        append_path_query_fragment(input.text);
        add_noise(input.text);
        return input;
    }

  private:
    bool chance(unsigned one_in) { return rng_() % one_in == 0; }
    std::string_view pick(const std::vector<std::string_view>& items) { return items[rng_() % items.size()]; }

    void append_path_query_fragment(std::string& text) {
        unsigned segments = rng_() % 5;
        for (unsigned i = 0; i < segments; ++i) {
            if (i > 0 || chance(2)) text += pick(kSeparators);
            text += pick(kSegments);
        }
        if (chance(3)) text += "?" + pieces(kQueryPieces, rng_() % 6);
        if (chance(4)) text += "#" + pieces(kQueryPieces, rng_() % 6);
    }

    std::string pieces(const std::vector<std::string_view>& items, unsigned count) {
        std::string out;
        for (unsigned i = 0; i < count; ++i)
            out += pick(items);
        return out;
    }

    // Insert only between code points, so the text stays valid UTF-8.
    void add_noise(std::string& text) {
        if (chance(6) && !text.empty()) {
            std::size_t at = rng_() % text.size();
            while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                --at;
            text.insert(at, pick(kNoise));
        }
        if (chance(8)) text.insert(0, pick(kEdgeNoise));
        if (chance(8)) text += pick(kEdgeNoise);
    }

    std::mt19937 rng_;
};

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Runs the reference script with the inputs file as standard input and
// returns its output lines (none when it failed), or nothing when node
// cannot be started.
std::optional<std::vector<std::string>> run_node(const std::filesystem::path& inputs) {
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "node_href.js").string();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputs.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::vector<char*> argv = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return std::nullopt;
    }
    std::string output;
    char chunk[65536];
    ssize_t n;
    while ((n = read(pipe_fds[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A script that started and then failed must not pass for an absent node.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::vector<std::string>{};

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

struct Answer {
    std::string line;  // as node_href.js prints it
    std::optional<Url> url;
    std::optional<UrlError> error;
};

Answer our_answer(const Input& input) {
    Result<Url, UrlError> result = [&] {
        if (input.base.empty()) return parse_url(input.text);
        Result<Url, UrlError> base = parse_url(input.base);
        return base.ok() ? parse_url(input.text, *base) : base;
    }();
    if (!result.ok()) return {"failure", std::nullopt, result.error()};
    return {"ok " + result->href(), *result, std::nullopt};
}

std::vector<std::string_view> segments_of(std::string_view path) {
    std::vector<std::string_view> segments;
    if (path.empty()) return segments;
    path.remove_prefix(1);
    for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1))
        segments.push_back(path.substr(0, slash));
    segments.push_back(path);
    return segments;
}

bool has_right_to_left_letter(std::string_view text) {
    // Hebrew and Arabic letters in UTF-8 lead with 0xD7 to 0xD9.
    for (char c : text)
        if (auto byte = static_cast<unsigned char>(c); byte >= 0xD7 && byte <= 0xD9) return true;
    return false;
}

// The labels of the host of an href such as Node prints it.
std::vector<std::string_view> host_labels(std::string_view href) {
    std::size_t start = href.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view authority = href.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    authority = authority.substr(0, authority.find(':'));
    std::vector<std::string_view> labels;
    for (std::size_t dot; (dot = authority.find('.')) != std::string_view::npos;
         authority.remove_prefix(dot + 1))
        labels.push_back(authority.substr(0, dot));
    labels.push_back(authority);
    return labels;
}

// An href of Node's under the two rules of paths that its URL predates: a
// "^" in a path is percent-encoded, and a space that ends an opaque path
// before a query or a fragment is written "%20" ("sc:a ?q" is "sc:a%20?q").
std::string with_current_path_rules(std::string_view href, bool opaque_path) {
    std::size_t start = href.find(':') + 1;
    if (!opaque_path && href.substr(start, 2) == "//")
        start = std::min(href.find_first_of("/?#", start + 2), href.size());
    const std::size_t end = std::min(href.find_first_of("?#", start), href.size());
    std::string path(href.substr(start, end - start));
    if (!opaque_path) {
        for (std::size_t at; (at = path.find('^')) != std::string::npos;)
            path.replace(at, 1, "%5E");
    } else if (end < href.size() && path.ends_with(' ')) {
        path.replace(path.size() - 1, 1, "%20");
    }
    return std::string(href.substr(0, start)) + path + std::string(href.substr(end));
}

// Node 20's URL departs from the standard in seven places the generator
// reaches. A mismatch is excused only when it has exactly that shape, with
// our side giving the standard's answer; anything else fails the test.
std::optional<std::string_view> known_node_deviation(const Input& input, const Answer& ours,
                                                     std::string_view node_answer) {
    std::string_view node = node_answer;
    std::string_view text = input.text;
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    // 1. Against a base with an opaque path (mailto:) only "#..." resolves;
    //    Node also resolves any other reference that holds a "#".
    if (!input.base.empty() && input.base.starts_with("mailto:") && !ours.url && !text.starts_with('#') &&
        text.find('#') != std::string_view::npos && node.starts_with("ok "))
        return "relative reference with '#' against an opaque-path base accepted";
    // 2. In a domain with a right-to-left label every label must pass the
    //    Bidi rule, ASCII ones too ("com;" ends in a neutral); Node checks
    //    only the non-ASCII labels.
    if (ours.error == UrlError::IdnaError && node.starts_with("ok ") && has_right_to_left_letter(text))
        return "Bidi rule not applied to the ASCII labels of a right-to-left domain";
    // 3. A Punycode label that decodes to ASCII alone ("xn--mnchen-") is an
    //    error under UTS #46; Node takes it as it is.
    if (ours.error == UrlError::IdnaError && node.starts_with("ok "))
        for (std::string_view label : host_labels(node))
            if (label.size() > 4 && label.starts_with("xn--") && label.ends_with('-'))
                return "Punycode label without non-ASCII code points accepted";
    if (!ours.url || !node.starts_with("ok ")) return std::nullopt;
    const Url& url = *ours.url;
    // 6, 7. The two rules of paths above, which the shapes below are
    //    compared under.
    const std::string current = "ok " + with_current_path_rules(node.substr(3), url.opaque_path);
    if (current == ours.line) {
        return url.opaque_path ? "a space ending an opaque path before '?' or '#' is kept"
                               : "'^' in a path is not percent-encoded";
    }
    node = current;
    // 4. ".." that empties a non-special path leaves the empty segment
    //    ("sc://h/.." is "sc://h/"); Node drops it.
    if (!url.special() && !url.opaque_path && url.path == "/") {
        Url without = url;
        without.path.clear();
        if (node.substr(3) == without.href()) return "'..' emptying a non-special path drops the root '/'";
    }
    // 5. ".." never removes a file path's drive letter, and a drive letter
    //    is exactly two code points; Node also keeps a first segment that
    //    merely starts like one ("file:///a:b/.." keeps "a:b").
    if (url.scheme == "file") {
        auto theirs = parse_url(node.substr(3));
        if (theirs.ok() && theirs->scheme == "file") {
            std::vector<std::string_view> kept = segments_of(theirs->path);
            std::vector<std::string_view> mine = segments_of(url.path);
            if (!kept.empty() && kept[0].size() > 2 && std::isalpha(static_cast<unsigned char>(kept[0][0])) &&
                kept[0][1] == ':' && (mine.empty() || mine[0] != kept[0]))
                return "'..' after a first file segment that starts with a drive letter keeps that segment";
        }
    }
    return std::nullopt;
}

std::string printable(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

TEST(NodeDifferential, HrefsAgreeWithNodeUrl) {
    Generator generator(kSeed);
    std::vector<Input> inputs;
    std::string lines;
    for (int i = 0; i < kCaseCount; ++i) {
        inputs.push_back(generator.next());
        const Input& input = inputs.back();
        lines += "{\"input\":";
        append_json_string(lines, input.text);
        lines += ",\"base\":";
        if (input.base.empty())
            lines += "null";
        else
            append_json_string(lines, input.base);
        lines += "}\n";
    }
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) /
                                       ("url_differential_" + std::to_string(getpid()) + ".jsonl");
    std::ofstream(file, std::ios::binary) << lines;
    std::optional<std::vector<std::string>> node = run_node(file);
    std::filesystem::remove(file);
    if (!node) {
        const char* required = std::getenv("QUORVANE_REQUIRE_NODE");
        if (required != nullptr && *required != '\0')
            FAIL() << "node is not available, and QUORVANE_REQUIRE_NODE is set";
        GTEST_SKIP() << "node is not available";
    }
    ASSERT_EQ(node->size(), inputs.size());

    int mismatches = 0, accepted = 0;
    std::map<std::string_view, int> excused;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Answer ours = our_answer(inputs[i]);
        const std::string& theirs = (*node)[i];
        if (ours.line != theirs) {
            if (auto deviation = known_node_deviation(inputs[i], ours, theirs)) {
                ++excused[*deviation];
            } else if (++mismatches <= 25) {
                ADD_FAILURE() << "input " << printable(inputs[i].text) << " base "
                              << printable(inputs[i].base) << "\n  ours: " << ours.line
                              << "\n  node: " << theirs;
            }
        }
        if (ours.url) {
            ++accepted;
            // A serialisation parses back to itself.
            std::string href = ours.url->href();
            auto again = parse_url(href);
            EXPECT_TRUE(again.ok() && again->href() == href) << "href " << href << " does not parse back";
        }
    }
    for (const auto& [deviation, count] : excused)
        std::printf("excused %d: %.*s\n", count, static_cast<int>(deviation.size()), deviation.data());
    EXPECT_EQ(mismatches, 0);
    // Both outcomes must be well represented, or the generator has drifted.
    EXPECT_GT(accepted, kCaseCount / 4);
    EXPECT_LT(accepted, kCaseCount * 9 / 10);
}

}  // namespace
}  // namespace quorvane::url
