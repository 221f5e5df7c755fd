/*
 * Checks the texts that curl_snippet and php_snippet produce for a request, character for
 * character. A table pairs a SnippetRequest with the full curl command and with the PHP option
 * lines that vary; the loop over it puts the fixed PHP head and tail around those lines before
 * comparing. A change to quoting, option order or line layout in either writer therefore has to be
 * matched in the table. A second test feeds php_string_literal directly, to pin down its escaping
 * apart from the writers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/snippets/curl_snippet.h"
#include "core/snippets/php_snippet.h"
#include "core/snippets/snippet_request.h"

namespace quorvane::snippets {
namespace {

// Fields other than method and URL keep their defaults. The expected texts of the cases rely on
// this: with verify_tls untouched, neither --insecure nor the SSL options may appear.
SnippetRequest get(std::string url) {
    SnippetRequest r;
    r.method = "GET";
    r.url = std::move(url);
    return r;
}

const std::string kPhpHead = "<?php\n\n$curl = curl_init();\n\ncurl_setopt_array($curl, [\n";
// Starts with the closing bracket at once, so the option lines before it must end with their own
// line feed.
const std::string kPhpTail =
    "]);\n\n$response = curl_exec($curl);\n\necho $response === false ? curl_error($curl) : $response;";

// Filled by position in writer_cases, so the order of the fields matters. The name is a bare
// pointer that must outlive the case, which string literals do.
struct WriterCase {
    const char* name;
    SnippetRequest request;
    std::string curl;
    std::string php_options;  // the option lines between the array's opening and closing
};

std::vector<WriterCase> writer_cases() {
    std::vector<WriterCase> cases;

    cases.push_back({"plain GET", get("https://api.example.com/items?a=1"),
                     "curl -X GET 'https://api.example.com/items?a=1'",
                     "    CURLOPT_URL => 'https://api.example.com/items?a=1',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'GET',\n"});

    // One request with nearly everything set, so that the order of the options is tested as well
    // as their text. The lower-case method must come out as POST in both snippets.
    SnippetRequest full = get("https://h/p");
    full.method = "post";
    full.verify_tls = false;
    // The quote needs different treatment in each language. A shell cannot escape inside single
    // quotes, so the string is closed, an escaped quote added and the string reopened: pa'\''ss.
    // PHP takes a backslash before it: pa\'ss.
    full.basic = TextPair{"ann", "pa'ss"};
    // The note holds a backslash and the letter n, not a line feed. The shell text keeps that
    // backslash single, while PHP doubles it; $HOME stays literal in both because single quotes
    // expand nothing.
    full.headers = {{"Accept", "*/*"}, {"X-Note", "it's $HOME \\n"}, {"Content-Type", "application/json"}};
    // This body does end in a real line feed, which must stay inside the quotes in both snippets.
    full.body.variant = SnippetBody::Raw{"{\"a\": \"b'c\"}\n"};
    cases.push_back({"TLS off, basic, headers and a raw body in order", full,
                     "curl -X POST 'https://h/p' \\\n"
                     "  --insecure \\\n"
                     "  -u 'ann:pa'\\''ss' \\\n"
                     "  -H 'Accept: */*' \\\n"
                     "  -H 'X-Note: it'\\''s $HOME \\n' \\\n"
                     "  -H 'Content-Type: application/json' \\\n"
                     "  --data-raw '{\"a\": \"b'\\''c\"}\n'",
                     "    CURLOPT_URL => 'https://h/p',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
                     "    CURLOPT_SSL_VERIFYPEER => false,\n"
                     "    CURLOPT_SSL_VERIFYHOST => 0,\n"
                     "    CURLOPT_HTTPAUTH => CURLAUTH_BASIC,\n"
                     "    CURLOPT_USERPWD => 'ann:pa\\'ss',\n"
                     "    CURLOPT_HTTPHEADER => [\n"
                     "        'Accept: */*',\n"
                     "        'X-Note: it\\'s $HOME \\\\n',\n"
                     "        'Content-Type: application/json',\n"
                     "    ],\n"
                     "    CURLOPT_POSTFIELDS => '{\"a\": \"b\\'c\"}\n',\n"});

    SnippetRequest form = get("http://h/f");
    form.method = "POST";
    // With name=content, curl encodes only the content and splits at the first equals sign, so the
    // key must arrive encoded: a&b=c+d%41 becomes a%26b%3Dc%2Bd%2541, its percent sign turned into
    // %25. In the PHP text the value is encoded too: the space becomes a plus and the bullet its
    // three UTF-8 bytes, %E2%80%A2.
    form.body.variant = SnippetBody::UrlEncoded{{{"q", "a b&c"}, {"{{k}}", "\u2022"}, {"a&b=c+d%41", "v"}}};
    cases.push_back(
        {"url-encoded pairs: keys encoded here, values by curl; PHP encoded here with nothing kept", form,
         "curl -X POST 'http://h/f' \\\n"
         "  --data-urlencode 'q=a b&c' \\\n"
         "  --data-urlencode '%7B%7Bk%7D%7D=\u2022' \\\n"
         "  --data-urlencode 'a%26b%3Dc%2Bd%2541=v'",
         "    CURLOPT_URL => 'http://h/f',\n"
         "    CURLOPT_RETURNTRANSFER => true,\n"
         "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
         "    CURLOPT_POSTFIELDS => 'q=a+b%26c&%7B%7Bk%7D%7D=%E2%80%A2&a%26b%3Dc%2Bd%2541=v',\n"});

    SnippetRequest multipart = get("http://h/m");
    multipart.method = "PUT";
    // The text field uses --form-string, where curl gives a semicolon or a leading @ no meaning.
    // The file path sits in double quotes inside --form, so its backslashes and double quotes are
    // escaped for curl; PHP doubles the backslashes only.
    multipart.body.variant = SnippetBody::Multipart{
        {run::MultipartText{"note", "x=y;z"}, run::MultipartFile{"doc", "C:\\Users\\a \"b\"\\f.txt"}}};
    cases.push_back({"multipart: a text field and a Windows path", multipart,
                     "curl -X PUT 'http://h/m' \\\n"
                     "  --form-string 'note=x=y;z' \\\n"
                     "  --form 'doc=@\"C:\\\\Users\\\\a \\\"b\\\"\\\\f.txt\"'",
                     "    CURLOPT_URL => 'http://h/m',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'PUT',\n"
                     "    CURLOPT_POSTFIELDS => [\n"
                     "        'note' => 'x=y;z',\n"
                     "        'doc' => new CURLFile('C:\\\\Users\\\\a \"b\"\\\\f.txt'),\n"
                     "    ],\n"});

    // Reused for three kinds of empty body. Each push_back copies the request, so changing it
    // afterwards leaves earlier cases alone.
    SnippetRequest no_rows = get("http://h/");
    no_rows.method = "POST";
    no_rows.body.variant = SnippetBody::UrlEncoded{};
    cases.push_back({"url-encoded body without pairs", no_rows, "curl -X POST 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
                     "    CURLOPT_POSTFIELDS => '',\n"});

    no_rows.body.variant = SnippetBody::Multipart{};
    cases.push_back({"multipart body without fields", no_rows, "curl -X POST 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
                     "    CURLOPT_POSTFIELDS => [\n"
                     "    ],\n"});

    // Unlike the two empty lists before it, an empty raw body still yields a curl data option.
    no_rows.body.variant = SnippetBody::Raw{};
    cases.push_back({"empty raw body", no_rows, "curl -X POST 'http://h/' \\\n  --data-raw ''",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
                     "    CURLOPT_POSTFIELDS => '',\n"});

    SnippetRequest head = get("http://h/");
    // CURLOPT_CUSTOMREQUEST replaces only the method word, so without CURLOPT_NOBODY libcurl would
    // go on to expect a response body.
    head.method = "Head";
    cases.push_back({"HEAD in any case gets NOBODY", head, "curl -X HEAD 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'HEAD',\n"
                     "    CURLOPT_NOBODY => true,\n"});

    head.method = " head";
    cases.push_back({"a blank before head: no NOBODY, nothing trimmed, quoted for the shell", head,
                     "curl -X ' HEAD' 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => ' HEAD',\n"});

    SnippetRequest odd = get("http://h/");
    odd.method = "GET$(touch x)";
    cases.push_back({"a method with shell syntax is quoted", odd, "curl -X 'GET$(TOUCH X)' 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'GET$(TOUCH X)',\n"});

    // Only ASCII letters are raised; the two UTF-8 bytes of the umlaut pass through unchanged, and
    // they cause the quoting.
    odd.method = "p\u00f6st";
    cases.push_back({"non-ASCII letters keep their case", odd, "curl -X 'P\u00f6ST' 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'P\u00f6ST',\n"});

    odd.method = "";
    // Without the quotes the shell would drop the empty word and curl would take the URL as the
    // method.
    cases.push_back({"an empty method stays an argument of its own", odd, "curl -X '' 'http://h/'",
                     "    CURLOPT_URL => 'http://h/',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => '',\n"});

    SnippetRequest key = get("http://h/u");
    key.method = "POST";
    // An equals sign in a key becomes %3D, since curl ends the field name at the first one: a bare
    // k=@/etc/passwd; would name that file as the upload. PHP array keys need no such change.
    key.body.variant =
        SnippetBody::Multipart{{run::MultipartFile{"a\";type=x;filename=\"../../etc/passwd", "/tmp/f.txt"},
                                run::MultipartFile{"k=@/etc/passwd;", "/tmp/g"}}};
    cases.push_back({"a file key cannot end curl's field name", key,
                     "curl -X POST 'http://h/u' \\\n"
                     "  --form 'a\";type%3Dx;filename%3D\"../../etc/passwd=@\"/tmp/f.txt\"' \\\n"
                     "  --form 'k%3D@/etc/passwd;=@\"/tmp/g\"'",
                     "    CURLOPT_URL => 'http://h/u',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'POST',\n"
                     "    CURLOPT_POSTFIELDS => [\n"
                     "        'a\";type=x;filename=\"../../etc/passwd' => new CURLFile('/tmp/f.txt'),\n"
                     "        'k=@/etc/passwd;' => new CURLFile('/tmp/g'),\n"
                     "    ],\n"});

    // curl would send one request per URL the pattern stands for.
    SnippetRequest glob = get("http://h/echo/[1-5]?q={a,b}");
    // Unswitched, [1-5] and {a,b} would make 5 x 2 = 10 requests. Globbing belongs to the curl
    // tool, not to libcurl, so the PHP text has no counterpart.
    cases.push_back({"a URL with pattern characters switches globbing off", glob,
                     "curl -X GET 'http://h/echo/[1-5]?q={a,b}' \\\n"
                     "  --globoff",
                     "    CURLOPT_URL => 'http://h/echo/[1-5]?q={a,b}',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'GET',\n"});
    glob = get("https://h/{{secret}}");
    glob.verify_tls = false;
    glob.headers = {{"X-A", "[1-2]"}};
    cases.push_back({"the switch stands straight after the URL, before --insecure", glob,
                     "curl -X GET 'https://h/{{secret}}' \\\n"
                     "  --globoff \\\n"
                     "  --insecure \\\n"
                     "  -H 'X-A: [1-2]'",
                     "    CURLOPT_URL => 'https://h/{{secret}}',\n"
                     "    CURLOPT_RETURNTRANSFER => true,\n"
                     "    CURLOPT_CUSTOMREQUEST => 'GET',\n"
                     "    CURLOPT_SSL_VERIFYPEER => false,\n"
                     "    CURLOPT_SSL_VERIFYHOST => 0,\n"
                     "    CURLOPT_HTTPHEADER => [\n"
                     "        'X-A: [1-2]',\n"
                     "    ],\n"});
    // A single bracket or brace is enough for the switch, even unbalanced. The URL doubles as the
    // case name.
    for (const char* url : {"http://h/a]", "http://h/{", "http://h/}x"}) {
        cases.push_back({url, get(url), "curl -X GET '" + std::string(url) + "' \\\n  --globoff",
                         "    CURLOPT_URL => '" + std::string(url) +
                             "',\n"
                             "    CURLOPT_RETURNTRANSFER => true,\n"
                             "    CURLOPT_CUSTOMREQUEST => 'GET',\n"});
    }
    return cases;
}

TEST(SnippetWriters, GoldenTexts) {
    for (const WriterCase& c : writer_cases()) {
        EXPECT_EQ(curl_snippet(c.request), c.curl) << c.name;
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name
        // tells which one failed.
        EXPECT_EQ(php_snippet(c.request), kPhpHead + c.php_options + kPhpTail) << c.name;
    }
}

// The order matters: escaping the quote first would then double the backslash just added, and the
// quote would end the literal. Backslash plus quote must give two backslashes, then a backslash
// and the quote.
TEST(SnippetWriters, PhpLiteralEscapesBackslashThenQuote) {
    // The inputs are std::string so that a NUL byte can be given with an explicit length: 3 bytes
    // in, 5 out with the quotes.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", "''"},
        {"'", "'\\''"},
        {"\\", "'\\\\'"},
        {"\\'", "'\\\\\\''"},
        {"a\nb\r\n$x", "'a\nb\r\n$x'"},
        {std::string("n\0l", 3), std::string("'n\0l'", 5)},
        {"\\\\'x'", "'\\\\\\\\\\'x\\''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(php_string_literal(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quorvane::snippets
