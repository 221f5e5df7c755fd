#include "tools/test_server/hostile_pages.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/text/base64.h"
#include "tools/test_server/blank_png.h"

namespace quorvane::test_server {
namespace {

TestResponse typed(std::string type, std::string body) {
    TestResponse r;
    r.headers = {{"content-type", std::move(type)}};
    r.body = std::move(body);
    return r;
}

// Sixty window-sized layers, each blurred and shadowed and turned every
// 10 ms: under 1 KB, and every frame is a full software repaint of all of
// them.
std::string spinning_blur() {
    std::string page =
        "<!doctype html><title>Spinning blur</title><style>"
        "div{position:fixed;inset:0;background:linear-gradient(#f0f,#0ff);"
        "filter:blur(30px) drop-shadow(0 0 40px #f00);animation:spin 10ms linear infinite}"
        "@keyframes spin{to{transform:rotate(1turn)}}</style>";
    for (int i = 0; i < 60; ++i) page += "<div></div>";
    return page;
}

// Twenty rectangles moving every 10 ms, each under noise and a blur.
std::string turbulent_svg() {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"1200\">"
        "<filter id=\"n\" x=\"0\" y=\"0\" width=\"100%\" height=\"100%\">"
        "<feTurbulence type=\"fractalNoise\" baseFrequency=\"0.02\" numOctaves=\"10\"/>"
        "<feGaussianBlur stdDeviation=\"25\"/></filter>";
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        svg += "<rect x=\"" + std::to_string(i * 40) + "\" y=\"" + std::to_string(i * 30) +
               "\" width=\"1200\" height=\"900\" filter=\"url(#n)\" opacity=\"0.5\">"
               "<animate attributeName=\"x\" values=\"0;400;0\" dur=\"10ms\" repeatCount=\"indefinite\"/></rect>";
    }
    svg += "</svg>";
    return svg;
}

// Unclosed divs, each inside the one before: a layout as deep as the
// document is long. Flat, the same bytes sit in a comment: a page as long,
// on one line as long, with nothing to lay out. Never longer than `bytes`,
// so that a page of 1 MiB still opens in the HTML view by itself.
std::string deep_divs(std::size_t bytes, bool flat) {
    std::string page = "<!doctype html><title>Deep</title>";
    const std::string_view end = flat ? "-->end" : "end";
    if (flat) page += "<!--";
    while (page.size() + 5 + end.size() <= bytes) page += flat ? "-div-" : "<div>";
    page += end;
    return page;
}

// Every way a page can name an image, or another file, by address: each
// asks for /png?from=<way> of this server, so the requests seen tell which
// were fetched; with `preconnect`, connections opened ahead to that address
// too (no request follows them). Beside them one data: image, which needs
// no fetch: red, 40 × 40 pixels at the page's top left corner.
std::string remote_images(const std::string& preconnect) {
    std::string ahead;
    if (!preconnect.empty()) {
        ahead = "<link rel=\"preconnect\" href=\"" + preconnect + "\"><link rel=\"dns-prefetch\" href=\"" + preconnect + "\">";
    }
    return "<!doctype html><title>Images</title>" + ahead +
           "<link rel=\"stylesheet\" href=\"/png?from=stylesheet\">"
           "<style>@import url(/png?from=import);"
           "@font-face{font-family:f;src:url(/png?from=font)}"
           ".bg{background:url(/png?from=css);width:48px;height:32px;font-family:f}</style>"
           "<p>Remote images:</p>"
           "<img alt=\"img\" src=\"/png?from=img\">"
           "<img alt=\"srcset\" srcset=\"/png?from=srcset 1x\">"
           "<picture><source srcset=\"/png?from=source\"><img alt=\"picture\" src=\"data:,\"></picture>"
           "<div class=\"bg\">css</div>"
           "<div style=\"background-image:url('/png?from=style');width:48px;height:32px\"></div>"
           "<video poster=\"/png?from=poster\" width=\"48\" height=\"32\"></video>"
           "<table background=\"/png?from=background\"><tr><td>cell</td></tr></table>"
           "<input type=\"image\" alt=\"input\" src=\"/png?from=input\">"
           "<svg width=\"48\" height=\"32\"><image href=\"/png?from=svg-image\" width=\"48\" height=\"32\"/>"
           "<use href=\"/png?from=svg-use#a\"/>"
           "<filter id=\"i\"><feImage href=\"/png?from=fe-image\"/></filter>"
           "<rect width=\"48\" height=\"32\" filter=\"url(#i)\"/></svg>"
           "<img alt=\"data\" style=\"position:absolute;left:0;top:0;width:40px;height:40px\" src=\"data:image/png;base64,"
           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC\">";
}

// One rectangle in <defs>, then `levels` groups, each holding ten uses of
// the group before it (the first, of the rectangle): 10^levels rectangles
// from a few hundred bytes a level. In an HTML page with `html`.
std::string use_bomb(int levels, bool html) {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" viewBox=\"0 0 400 300\">"
        "<defs><rect id=\"g0\" width=\"40\" height=\"30\" fill=\"#36c\"/></defs>";
    for (int level = 1; level <= levels; ++level) {
        const std::string previous = "#g" + std::to_string(level - 1);
        svg += "<g id=\"g" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) svg += "<use href=\"" + previous + "\" x=\"" + std::to_string(i % 2) + "\"/>";
        svg += "</g>";
    }
    svg += "</svg>";
    return html ? "<!doctype html><title>Uses</title><p>Uses:</p>" + svg : svg;
}

// Six images, all in view, each of which decodes to 1 GiB: each a row
// shorter than the one before, so that no two share an address (one
// decoded image would serve them all). The page and the SVG image.
struct SixImages {
    std::string page;
    std::string svg;
};

SixImages six_images() {
    constexpr int kImages = 6;
    constexpr std::uint32_t kSide = 16384;
    const std::string shown = std::to_string(96);
    SixImages out;
    for (int i = 0; i < kImages; ++i) {
        const std::string source =
            "data:image/png;base64," + text::base64_encode(blank_png(kSide, kSide - static_cast<std::uint32_t>(i)));
        out.page += "<img alt=\"\" width=\"" + shown + "\" height=\"" + shown + "\" src=\"" + source + "\">";
        out.svg += "<image x=\"" + std::to_string(i * 96) + "\" width=\"" + shown + "\" height=\"" + shown +
                   "\" href=\"" + source + "\"/>";
    }
    out.page = "<!doctype html><title>Six images</title><p>Six images:</p>" + out.page;
    out.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kImages * 96) + "\" height=\"" +
              shown + "\">" + out.svg + "</svg>";
    return out;
}

int levels_param(const TestRequest& r) {
    const auto text = r.query("levels");
    if (!text || text->empty()) return 6;
    try {
        return std::clamp(std::stoi(*text), 0, 9);
    } catch (const std::exception&) {
        return 6;
    }
}

std::size_t kib_param(const TestRequest& r, std::size_t fallback) {
    const auto text = r.query("kib");
    if (!text || text->empty()) return fallback;
    try {
        return std::min<std::size_t>(std::stoul(*text), 64 << 10);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

void install_hostile_pages(TestServer& server) {
    server.route("/spinning-blur", [](const TestRequest&) { return typed("text/html", spinning_blur()); });
    server.route("/turbulent-svg", [](const TestRequest&) { return typed("image/svg+xml", turbulent_svg()); });
    server.route("/deep-divs",
                 [](const TestRequest& r) {
                     return typed("text/html", deep_divs(kib_param(r, 1024) << 10, r.query("flat").has_value()));
                 });
    server.route("/use-bomb", [](const TestRequest& r) {
        const bool html = r.query("html").has_value();
        return typed(html ? "text/html" : "image/svg+xml", use_bomb(levels_param(r), html));
    });
    server.route("/six-images", [](const TestRequest& r) {
        // Made once: each image deflates 32 MiB of rows.
        static const SixImages six = six_images();
        return r.query("svg") ? typed("image/svg+xml", six.svg) : typed("text/html", six.page);
    });
    server.route("/remote-images", [](const TestRequest& r) {
        return typed("text/html", remote_images(r.query("preconnect").value_or("")));
    });
}

}  // namespace quorvane::test_server
