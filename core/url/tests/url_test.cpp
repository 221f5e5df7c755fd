#include "core/url/url.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

namespace quorvane::url {
namespace {

std::string href_or_error(std::string_view input) {
    auto result = parse_url(input);
    return result.ok() ? result->href() : "error: " + std::string(url_error_text(result.error()));
}

std::string href_or_error(std::string_view input, std::string_view base) {
    auto parsed_base = parse_url(base);
    if (!parsed_base.ok()) return "base error: " + std::string(url_error_text(parsed_base.error()));
    auto result = parse_url(input, *parsed_base);
    return result.ok() ? result->href() : "error: " + std::string(url_error_text(result.error()));
}

struct Case {
    std::string_view input;
    std::string_view expected;  // the href, or "error: " and the failure text
};

TEST(ParseUrl, SerialisesAbsoluteUrls) {
    const Case cases[] = {
        // Case, default ports, spaces in the path.
        {"HTTP://EXAMPLE.com:80/a b", "http://example.com/a%20b"},
        {"https://a:443", "https://a/"},
        {"wss://a:443/x", "wss://a/x"},
        {"http://a:0080/", "http://a/"},
        {"http://a:8080", "http://a:8080/"},
        {"ftp://a:21/", "ftp://a/"},
        // Trimming of C0 controls and spaces; tabs and newlines anywhere.
        {" \t\x01http://a/b\n c\r\x1f ", "http://a/b%20c"},
        {"ht\ttp://ex\nample.com/", "http://example.com/"},
        // Backslashes are slashes in special URLs only.
        {"http:\\\\a\\b\\c", "http://a/b/c"},
        {"http:/a/b", "http://a/b"},
        {"http:a/b", "http://a/b"},
        {"sc:\\\\a\\b", "sc:\\\\a\\b"},
        // Dot segments, in every spelling.
        {"http://a/b/../c/./d/%2e%2E/e", "http://a/c/e"},
        {"http://a/b/..", "http://a/"},
        {"http://a/b/%2e", "http://a/b/"},
        {"http://a/.%2E/x/.%2e", "http://a/"},
        {"http://a/..../x", "http://a/..../x"},
        {"sc://h/a/../b", "sc://h/b"},
        // Percent-encode sets: path, query (special and not), fragment, userinfo.
        {"http://a/\"<>`{}|^?x", "http://a/%22%3C%3E%60%7B%7D|%5E?x"},
        {"foo://host/^", "foo://host/%5E"},
        {"http://a/%5E^/x?^#^", "http://a/%5E%5E/x?^#^"},
        {"http://a/?q=' \"<>`#f ` \"", "http://a/?q=%27%20%22%3C%3E`#f%20%60%20%22"},
        {"sc://a/?q='", "sc://a/?q='"},
        {"http://a/%zz%41/ü", "http://a/%zz%41/%C3%BC"},
        {"http://a/\xFF", "http://a/%EF%BF%BD"},
        {"http://us er:p:w@a/", "http://us%20er:p%3Aw@a/"},
        {"http://a@b@c/", "http://a%40b@c/"},
        {"http://:pw@a/", "http://:pw@a/"},
        {"http://user:@a/", "http://user@a/"},
        // Hosts: IDNA, percent-decoding, IPv4 forms, IPv6 compression.
        {"http://münchen.de/", "http://xn--mnchen-3ya.de/"},
        {"http://EX%41MPLE.com/", "http://example.com/"},
        {"http://%C3%BC.de/", "http://xn--tda.de/"},
        {"http://a..b./", "http://a..b./"},
        {"http://ab--c-/", "http://ab--c-/"},
        // Through ICU, hyphen, empty-label and length rules stay off as well.
        {"http://ü.ab--c-/", "http://xn--tda.ab--c-/"},
        {"http://-ü-/", "http://xn-----xka/"},
        {"http://ü..a./", "http://xn--tda..a./"},
        {"http://xn--tda.-a/", "http://xn--tda.-a/"},
        {"http://faß.de/", "http://xn--fa-hia.de/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://0300.0250.1/", "http://192.168.0.1/"},
        {"http://1.2.3/", "http://1.2.0.3/"},
        {"http://4294967295/", "http://255.255.255.255/"},
        {"http://0x/", "http://0.0.0.0/"},
        {"http://127.0.0.1./", "http://127.0.0.1/"},
        {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        {"http://[1:0:0:2:3:0:0:4]/", "http://[1::2:3:0:0:4]/"},
        {"http://[1:2:3:4:5:6:7:0]/", "http://[1:2:3:4:5:6:7:0]/"},
        {"http://[ABCD::]:8080/", "http://[abcd::]:8080/"},
        {"sc://[::1]/", "sc://[::1]/"},
        {"sc://ü.X/", "sc://%C3%BC.X/"},
        {"sc://", "sc://"},
        // Non-special and opaque paths.
        {"mailto:Someone@Example.com?subject=Hi there", "mailto:Someone@Example.com?subject=Hi%20there"},
        {"tel:+1 555\x01x", "tel:+1 555%01x"},
        {"sc:/.//p", "sc:/.//p"},
        {"sc:/a/..//p", "sc:/.//p"},
        {"javascript:alert(1)#x y", "javascript:alert(1)#x%20y"},
        // A space that ends an opaque path before a query or a fragment.
        {"non-special:opaque  ?hi", "non-special:opaque %20?hi"},
        {"non-special:opaque  #hi", "non-special:opaque %20#hi"},
        {"non-special:opaque \t\t  \t#hi", "non-special:opaque  %20#hi"},
        {"non-special:opaque x?hi", "non-special:opaque x?hi"},
        {"sc:a b ", "sc:a b"},
        {"sc:^ ?^ #^", "sc:^%20?^%20#^"},
        // Files and drive letters.
        {"file:///C|/x", "file:///C:/x"},
        {"file:c:\\a\\..\\..\\b", "file:///c:/b"},
        {"file://localhost/x", "file:///x"},
        {"file://LOCALHOST/x", "file:///x"},
        {"file://Host/share", "file://host/share"},
        {"file://C:/x", "file:///C:/x"},
        {"file:", "file:///"},
        {"FILE:/x?q#f", "file:///x?q#f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(href_or_error(c.input), c.expected);
    }
}

TEST(ParseUrl, AcceptsInternationalNamesBeyondDnsLengths) {
    // DNS limits (63-byte labels, 253-byte names) are not URL rules.
    const std::string long_label = "ü" + std::string(70, 'a');
    EXPECT_EQ(href_or_error("http://" + long_label + "/"), "http://xn--" + std::string(70, 'a') + "-tgh/");
    std::string many_labels;
    for (int i = 0; i < 130; ++i)
        many_labels += "ü.";
    std::string expected;
    for (int i = 0; i < 130; ++i)
        expected += "xn--tda.";
    EXPECT_EQ(href_or_error("http://" + many_labels + "de/"), "http://" + expected + "de/");
}

TEST(ParseUrl, ReportsWhyATextIsNoUrl) {
    const Case cases[] = {
        {" example.com/p", "error: relative URL without a base"},
        {"", "error: relative URL without a base"},
        {"//a/b", "error: relative URL without a base"},
        {"1http://a/", "error: relative URL without a base"},
        {"http://", "error: empty host"},
        {"http://:80", "error: empty host"},
        {"http://user@/", "error: empty host"},
        {"https://?x", "error: empty host"},
        {"http:#x", "error: empty host"},
        {"http://a:99999", "error: invalid port number"},
        {"http://a:65536/", "error: invalid port number"},
        {"http://a:8x/", "error: invalid port number"},
        {"http://a:-1/", "error: invalid port number"},
        {"sc://a:99999999999999999999/", "error: invalid port number"},
        {"http://1.2.3.256/", "error: invalid IPv4 address"},
        {"http://256.1.1.1/", "error: invalid IPv4 address"},
        {"http://4294967296/", "error: invalid IPv4 address"},
        {"http://1.2.3.4.5/", "error: invalid IPv4 address"},
        {"http://1..2/", "error: invalid IPv4 address"},
        {"http://foo.09/", "error: invalid IPv4 address"},
        {"http://foo.0x/", "error: invalid IPv4 address"},
        {"http://99999999999999999999/", "error: invalid IPv4 address"},
        {"http://[::1/", "error: invalid IPv6 address"},
        {"http://[1:::2]/", "error: invalid IPv6 address"},
        {"http://[1::2::3]/", "error: invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7:8:9]/", "error: invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7]/", "error: invalid IPv6 address"},
        {"http://[::ffff:1.2.3]/", "error: invalid IPv6 address"},
        {"http://[::1.2.3.04]/", "error: invalid IPv6 address"},
        {"http://[:1]/", "error: invalid IPv6 address"},
        {"http://[g::1]/", "error: invalid IPv6 address"},
        {"sc://[x]/", "error: invalid IPv6 address"},
        {"http://a b/", "error: invalid domain character"},
        {"http://a%20b/", "error: invalid domain character"},
        {"http://a%25b/", "error: invalid domain character"},
        {"http://a<b/", "error: invalid domain character"},
        {"http://a%00b/", "error: invalid domain character"},
        {"sc://a b/", "error: invalid domain character"},
        {"sc://a^b/", "error: invalid domain character"},
        {"http://xn--/", "error: invalid international domain name"},
        {"http://xn--a.com/", "error: invalid international domain name"},
        {"http://xn--mnchen-/", "error: invalid international domain name"},
        {"http://%C2%AD/", "error: invalid international domain name"},
        {"http://a\u200Db/", "error: invalid international domain name"},
        {"http://\xFF/", "error: invalid international domain name"},
        {"http://ü<b/", "error: invalid domain character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(href_or_error(c.input), c.expected);
    }
}

TEST(ParseUrl, ResolvesAgainstABase) {
    struct RelativeCase {
        std::string_view base;
        std::string_view input;
        std::string_view expected;
    };
    constexpr std::string_view kWeb = "http://u:p@a.example:8080/b/c/d;p?q#f";
    const RelativeCase cases[] = {
        {kWeb, "g", "http://u:p@a.example:8080/b/c/g"},
        {kWeb, "./g/", "http://u:p@a.example:8080/b/c/g/"},
        {kWeb, "../../../../g", "http://u:p@a.example:8080/g"},
        {kWeb, "..\\x", "http://u:p@a.example:8080/b/x"},
        {kWeb, "/g?y#z", "http://u:p@a.example:8080/g?y#z"},
        {kWeb, "//other/x", "http://other/x"},
        {kWeb, "\\\\other", "http://other/"},
        {kWeb, "?y", "http://u:p@a.example:8080/b/c/d;p?y"},
        {kWeb, "#s", "http://u:p@a.example:8080/b/c/d;p?q#s"},
        {kWeb, "", "http://u:p@a.example:8080/b/c/d;p?q"},
        {kWeb, "http:g", "http://u:p@a.example:8080/b/c/g"},
        {kWeb, "https:g", "https://g/"},
        {kWeb, "sc:g", "sc:g"},
        {kWeb, "//", "error: empty host"},
        // A redirect's Location may be a path with spaces or a scheme-relative host.
        {"https://api.example/v1/items", "next page?x=1 2", "https://api.example/v1/next%20page?x=1%202"},
        {"https://api.example/v1/items", "//cdn.example:443/a", "https://cdn.example/a"},
        {"sc://h/a/b", "../c", "sc://h/c"},
        {"sc:/a/b", "//h", "sc://h"},
        {"file:///C:/dir/f", "x", "file:///C:/dir/x"},
        {"file:///C:/dir/f", "/y", "file:///C:/y"},
        {"file:///C:/dir/f", "..\\..\\..", "file:///C:/"},
        {"file:///C:/dir/f", "D|/z", "file:///D:/z"},
        {"file://host/share/f", "?q", "file://host/share/f?q"},
        {"mailto:a@b", "#frag", "mailto:a@b#frag"},
        {"mailto:a@b", "x", "error: relative URL with a cannot-be-a-base base"},
        {"mailto:a@b", "?x", "error: relative URL with a cannot-be-a-base base"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + std::string(c.input));
        EXPECT_EQ(href_or_error(c.input, c.base), c.expected);
    }
}

TEST(Url, ExposesHostOriginAndCredentialFreeText) {
    auto url = parse_url("HTTPS://user:secret@Example.COM:8443/p?q#f");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "user");
    EXPECT_EQ(url->password, "secret");
    EXPECT_EQ(url->host_kind, HostKind::Domain);
    EXPECT_EQ(url->host_and_port(), "example.com:8443");
    EXPECT_EQ(url->port_or_default(), 8443);
    EXPECT_EQ(url->origin(), "https://example.com:8443");
    EXPECT_EQ(url->href_without_credentials(), "https://example.com:8443/p?q#f");
    EXPECT_FALSE(url->ipv4().has_value());

    auto plain = parse_url("http://example.com");
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->port.has_value());
    EXPECT_EQ(plain->port_or_default(), 80);
    EXPECT_EQ(plain->origin(), "http://example.com");

    struct OriginCase {
        std::string_view input;
        std::string_view origin;
    };
    const OriginCase origins[] = {
        {"ws://h:80/", "ws://h"},
        {"file:///x", "null"},
        {"mailto:a@b", "null"},
        {"sc://h/", "null"},
        {"blob:https://h:444/id", "https://h:444"},
        {"blob:sc://h/id", "null"},
    };
    for (const OriginCase& c : origins) {
        SCOPED_TRACE(c.input);
        auto parsed = parse_url(c.input);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->origin(), c.origin);
    }
}

TEST(Url, GivesTheAddressOfLiteralHosts) {
    // The private-address guard classifies these forms from the parsed host.
    auto v4 = parse_url("http://0x7f.1/");
    ASSERT_TRUE(v4.ok());
    EXPECT_EQ(v4->host_kind, HostKind::Ipv4);
    EXPECT_EQ(v4->ipv4(), 0x7F000001u);
    EXPECT_FALSE(v4->ipv6().has_value());

    auto mapped = parse_url("http://[::ffff:192.168.0.1]/");
    ASSERT_TRUE(mapped.ok());
    EXPECT_EQ(mapped->host_kind, HostKind::Ipv6);
    EXPECT_EQ(mapped->ipv6(), (Ipv6Address{0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0001}));

    auto loopback = parse_url("http://[::1]:8080/");
    ASSERT_TRUE(loopback.ok());
    EXPECT_EQ(loopback->ipv6(), (Ipv6Address{0, 0, 0, 0, 0, 0, 0, 1}));

    struct KindCase {
        std::string_view input;
        HostKind kind;
    };
    const KindCase kinds[] = {
        {"http://localhost/", HostKind::Domain}, {"sc://h/", HostKind::Opaque}, {"sc:///p", HostKind::Empty},
        {"file:///p", HostKind::Empty},          {"mailto:a", HostKind::None},  {"sc:/p", HostKind::None},
    };
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.input);
        auto parsed = parse_url(c.input);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->host_kind, c.kind);
    }
}

TEST(Url, AppendsFormEncodedQueryPairs) {
    struct PairCase {
        std::string_view url;
        std::string_view name;
        std::string_view value;
        std::string_view expected;
    };
    const PairCase cases[] = {
        {"http://a/p#frag", "api key", "v w&x=y", "http://a/p?api+key=v+w%26x%3Dy#frag"},
        {"http://a/p?", "k", "v", "http://a/p?k=v"},
        {"http://a/p?x=%20 1", "k", "*-._~!'()+ü", "http://a/p?x=%20%201&k=*-._%7E%21%27%28%29%2B%C3%BC"},
        {"http://a/p", "", "", "http://a/p?="},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = parse_url(c.url);
        ASSERT_TRUE(url.ok());
        url->append_query_pair(c.name, c.value);
        EXPECT_EQ(url->href(), c.expected);
    }
}

TEST(ParseUrl, RefusesInputsOverFourGigabytes) {
    // Address space only: the pages are never touched, so a parser that read
    // the input before checking its length would crash here.
    const std::size_t size = (std::size_t{1} << 32) + 1;
    void* pages = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) GTEST_SKIP() << "no address space for the input";
    auto result = parse_url(std::string_view(static_cast<const char*>(pages), size));
    munmap(pages, size);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(url_error_text(result.error()), "URLs more than 4 GB are not supported");
}

}  // namespace
}  // namespace quorvane::url
