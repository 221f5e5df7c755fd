/*
 * Checks the Markdown renderer from source text to finished HTML, and below it the two helpers
 * that decide destinations and decode references. The tests are tables of inputs with the exact
 * expected output, so a change in a line break, attribute order or escape fails a row. The first
 * three tests go through render_markdown_html and so cover parser, callbacks and writer together;
 * the last two call the helpers directly, which shows where a fault lies when a rendering row
 * fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/markdown/html_entities.h"
#include "core/markdown/link_check.h"
#include "core/markdown/render.h"

namespace quorvane::markdown {
namespace {

// One rendering row: Markdown source and the whole HTML it must give, including the line break
// after each block.
struct Case {
    std::string input;
    std::string expected;
};

// Destinations as they pass through the whole renderer. References are decoded before the scheme
// is read: in "java&#9;script:x" the "&#9;" becomes a tab, cleaning drops it, and the scheme
// "javascript" is refused with "#". A refused link keeps its text and title; only the destination
// changes.
TEST(RenderMarkdown, DestinationsAndTheEdgeTable) {
    // The last row has a link and an image inside an image: only their text reaches the alt
    // attribute, giving "a b c e". The title "t&amp;" is decoded to "t&" and escaped again on
    // output.
    const Case cases[] = {
        {"", ""},
        {"<b>x</b> [a](JavaScript:alert(1)) ![i](mailto:a@b) [m](mailto:a@b) www.example.com",
         "<p>&lt;b&gt;x&lt;/b&gt; <a href=\"#\">a</a> <img src=\"#\" alt=\"i\" /> <a "
         "href=\"mailto:a@b\">m</a> "
         "www.example.com</p>\n"},
        {"[a](java&#9;script:x)", "<p><a href=\"#\">a</a></p>\n"},
        {"[a](java&#x0A;script:x) [b](&Tab;javascript:x) [c](javascript&colon;x)",
         "<p><a href=\"#\">a</a> <a href=\"#\">b</a> <a href=\"#\">c</a></p>\n"},
        {"[g](/a:b)", "<p><a href=\"/a:b\">g</a></p>\n"},
        {"[x](<java script:alert(1)>) [y](<JAVA\u00a0SCRIPT:1>)",
         "<p><a href=\"#\">x</a> <a href=\"#\">y</a></p>\n"},
        {"<javascript:alert(1)>", "<p><a href=\"#\">javascript:alert(1)</a></p>\n"},
        {"[d](data:text/html,x) [f](file:///etc/passwd) [t](ftp://h/) [p](tel:+1) [v](vbscript:x)",
         "<p><a href=\"#\">d</a> <a href=\"#\">f</a> <a href=\"#\">t</a> <a href=\"#\">p</a> <a "
         "href=\"#\">v</a></p>\n"},
        {"![a](data:image/png;base64,AA) ![b](HTTP://h/i.png) ![c](https://h/i.png \"T\")",
         "<p><img src=\"#\" alt=\"a\" /> <img src=\"HTTP://h/i.png\" alt=\"b\" /> "
         "<img src=\"https://h/i.png\" alt=\"c\" title=\"T\" /></p>\n"},
        {"[h](HtTpS://h/?a=1&b='2') [r](#top) [s](a/b) [t](//h/p) [u](?q:1) [w](a#b:c) [e]() [c](:x)",
         "<p><a href=\"HtTpS://h/?a=1&amp;b=&#x27;2&#x27;\">h</a> <a href=\"#top\">r</a> <a "
         "href=\"a/b\">s</a> "
         "<a href=\"//h/p\">t</a> <a href=\"?q:1\">u</a> <a href=\"a#b:c\">w</a> <a href=\"\">e</a> "
         "<a href=\"#\">c</a></p>\n"},
        {"[s](<http://h/a b>) [q](http://h/\"x\")",
         "<p><a href=\"http://h/a%20b\">s</a> <a href=\"http://h/%22x%22\">q</a></p>\n"},
        {"[ref]\n\n[ref]: javascript:alert(1) \"t<\"", "<p><a href=\"#\" title=\"t&lt;\">ref</a></p>\n"},
        {"[![i](javascript:x)](http://h/)", "<p><a href=\"http://h/\"><img src=\"#\" alt=\"i\" /></a></p>\n"},
        {"![a *b* [c](d) ![e](f)](http://x \"t&amp;\")",
         "<p><img src=\"http://x\" alt=\"a b c e\" title=\"t&amp;\" /></p>\n"},
    };
    // The input is printed with a failure, as the rows have no names.
    for (const Case& c : cases)
        EXPECT_EQ(render_markdown_html(c.input), c.expected) << c.input;
}

// Raw HTML must come out escaped. An HTML block gets no element around it, so its lines stand bare
// and "*x*" inside stays unrendered; inline HTML stays within its paragraph, and Markdown starts
// again after the block ends.
TEST(RenderMarkdown, RawHtmlIsShownAsText) {
    const Case cases[] = {
        {"<div>\n*x*\n</div>", "&lt;div&gt;\n*x*\n&lt;/div&gt;\n"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;\n"},
        {"<style>p{}</style>\n\nafter", "&lt;style&gt;p{}&lt;/style&gt;\n<p>after</p>\n"},
        {"<!-- c -->", "&lt;!-- c --&gt;\n"},
        {"<?php echo 1; ?>", "&lt;?php echo 1; ?&gt;\n"},
        {"<!DOCTYPE html>", "&lt;!DOCTYPE html&gt;\n"},
        {"<![CDATA[x]]>", "&lt;![CDATA[x]]&gt;\n"},
        {"<custom-tag a=\"1\">\n", "&lt;custom-tag a=&quot;1&quot;&gt;\n"},
        {"a <img src=x onerror=alert(1)> b <span\nonclick=\"x\">c</span>",
         "<p>a &lt;img src=x onerror=alert(1)&gt; b &lt;span\nonclick=&quot;x&quot;&gt;c&lt;/span&gt;</p>\n"},
        {"> <iframe src=\"javascript:x\"></iframe>",
         "<blockquote>\n&lt;iframe src=&quot;javascript:x&quot;&gt;&lt;/iframe&gt;\n</blockquote>\n"},
        {"| a |\n|---|\n| <b>x</b> |",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>&lt;b&gt;x&lt;/b&gt;</"
         "td>\n</tr>\n"
         "</tbody>\n</table>\n"},
        {"`<b>` and `` <i> ``", "<p><code>&lt;b&gt;</code> and <code>&lt;i&gt;</code></p>\n"},
        {"    <b>indented</b>", "<pre><code>&lt;b&gt;indented&lt;/b&gt;\n</code></pre>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render_markdown_html(c.input), c.expected) << c.input;
}

// Covers the ordinary blocks, tables, strikethrough and task lists, and also what must stay plain:
// with no footnote extension, "[^1]: note" is a link definition, so "x[^1]" becomes a link to
// "note".
TEST(RenderMarkdown, BlocksAndTheThreeExtensions) {
    // The row with a NUL gives its length of 3, because a string built from the bare literal would
    // end at the NUL. In the last row the byte \323 is followed by "a", which is not valid UTF-8,
    // so that input also takes the path that replaces bytes.
    const Case cases[] = {
        {"# T\n\ntext *em* **strong** ~~gone~~\nsoft  \nhard",
         "<h1>T</h1>\n<p>text <em>em</em> <strong>strong</strong> <del>gone</del>\nsoft<br />\nhard</p>\n"},
        {"- a\n- b\n\n3. x\n\n   y\n4. z",
         "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<ol "
         "start=\"3\">\n<li><p>x</p>\n<p>y</p>\n</li>\n<li><p>z</p>\n</li>\n"
         "</ol>\n"},
        {"- [ ] open\n- [x] done",
         "<ul>\n<li><input type=\"checkbox\" disabled=\"\" /> open</li>\n"
         "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n</ul>\n"},
        {"| l | c | r |\n|:--|:-:|--:|\n| 1 | 2 | 3 |",
         "<table>\n<thead>\n<tr>\n<th align=\"left\">l</th>\n<th align=\"center\">c</th>\n<th "
         "align=\"right\">r</th>\n"
         "</tr>\n</thead>\n<tbody>\n<tr>\n<td align=\"left\">1</td>\n<td align=\"center\">2</td>\n"
         "<td align=\"right\">3</td>\n</tr>\n</tbody>\n</table>\n"},
        {"```js \"x\n<x>\n```\n\n---", "<pre><code class=\"language-js\">&lt;x&gt;\n</code></pre>\n<hr />\n"},
        {"&copy; &bogus; &#0; &#x1F600; a&b \"q\" \\<",
         "<p>\u00a9 &amp;bogus; \ufffd \U0001F600 a&amp;b &quot;q&quot; &lt;</p>\n"},
        {"x[^1]\n\n[^1]: note", "<p>x<a href=\"note\">^1</a></p>\n"},
        {"\"smart\" -- quotes", "<p>&quot;smart&quot; -- quotes</p>\n"},
        {std::string("a\0b", 3), "<p>a\ufffdb</p>\n"},
        // The parser ends an image here that it never started.
        {"%[[]([a](t:x) [b](<j:1>) [c](:x) [g](/a)) [c](&T\323ab:[![b)](])",
         "<p>%[[](<a href=\"#\">a</a> <a href=\"#\">b</a> <a href=\"#\">c</a> <a href=\"/a\">g</a>) "
         "<a href=\"#\">c</a></p>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render_markdown_html(c.input), c.expected) << c.input;
}

TEST(LinkCheck, SchemesAndRelativeDestinations) {
    const struct {
        std::string destination;
        // Images accept fewer schemes: the same "mailto:a@b" is kept for a link and refused for an
        // image.
        bool image;
        std::string expected;
    } cases[] = {
        {"http://h", false, "http://h"},
        {"HTTPS://h", true, "HTTPS://h"},
        {"mailto:a@b", false, "mailto:a@b"},
        {"mailto:a@b", true, "#"},
        {"javascript:x", false, "#"},
        {" Java\tScript :x", false, "#"},
        {"java\u2028script:x", false, "#"},
        {"java\u0085script:x", false, "#"},
        {"\u00a0http://h", false, "\u00a0http://h"},
        {":x", false, "#"},
        {"", false, ""},
        {"a/b:c", false, "a/b:c"},
        {"a?b:c", true, "a?b:c"},
        {"#x:y", false, "#x:y"},
        {"h\u0130tp:x", false, "#"},
        {"\u212Attp:x", false, "#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize_link_url(c.destination, c.image), c.expected)
            << c.destination << " image " << c.image;
    // Space, tab, U+3000, U+007F, U+009F and the line break all go, wherever they stand, which
    // leaves the four letters.
    EXPECT_EQ(sanitize_url_text(" a\tb\u3000c\x7f\u009f d\n"), "abcd");
}

// Names are case-sensitive, so "&AElig;" and "&aelig;" give different letters, and one name may
// give two code points, as "&ngE;" does. The numeric rows sit at the edges: zero, a surrogate,
// 1114112 as the first value past U+10FFFF, and a number too long for 32 bits.
TEST(HtmlEntities, NamedAndNumericReferences) {
    const struct {
        std::string reference;
        // No value means that the text is not a reference, as with a missing ";" or "&#x;" without
        // digits; that differs from U+FFFD, which stands for a well-formed number that names no
        // usable character.
        std::optional<std::string> expected;
    } cases[] = {
        {"&amp;", "&"},
        {"&Tab;", "\t"},
        {"&NewLine;", "\n"},
        {"&colon;", ":"},
        {"&ngE;", "\u2267\u0338"},
        {"&zwnj;", "\u200c"},
        {"&AElig;", "\u00c6"},
        {"&aelig;", "\u00e6"},
        {"&bogus;", std::nullopt},
        {"&amp", std::nullopt},
        {"&#9;", "\t"},
        {"&#X41;", "A"},
        {"&#x1f600;", "\U0001F600"},
        {"&#0;", "\ufffd"},
        {"&#xD800;", "\ufffd"},
        {"&#1114112;", "\ufffd"},
        {"&#99999999999999999999;", "\ufffd"},
        {"&#x;", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_entity(c.reference), c.expected) << c.reference;
}

}  // namespace
}  // namespace quorvane::markdown
