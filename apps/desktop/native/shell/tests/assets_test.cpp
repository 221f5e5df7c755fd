/*
 * Tests the embedded asset store and the scheme answers built on it. The fixture packs three small
 * texts with Brotli, unpacks them through AssetStore::decompress and compares the responses with
 * the original texts. The other tests cover tables that must be refused and the content type
 * chosen from a path.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "apps/desktop/native/shell/assets.h"
#include "apps/desktop/native/shell/scheme.h"

namespace quorvane::shell {
namespace {

constexpr std::string_view kPolicy = "default-src 'self'";

std::string brotli(const std::string& in) {
    // size goes in as the room in the buffer and comes back as the packed length, to which out is
    // then cut.
    std::size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 16;
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                      reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// Borrows both arguments: the entry points into packed, so a temporary string would leave it
// dangling once the statement ends.
EmbeddedAsset entry(std::string_view path, const std::string& packed) {
    return {path, reinterpret_cast<const unsigned char*>(packed.data()), packed.size()};
}

class SchemeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        script_ = std::string(200000, 'x') + "// end";  // larger than one decoder buffer
        // Filled before the table, whose entries point into these strings.
        packed_ = {brotli(page_), brotli(script_), brotli(style_)};
        const EmbeddedAsset table[] = {entry("/index.html", packed_[0]),
                                       entry("/assets/index-abc.js", packed_[1]),
                                       entry("/assets/index-abc.css", packed_[2])};
        auto store = AssetStore::decompress(table);
        // A fatal failure in SetUp keeps the test body from running against an empty store.
        ASSERT_TRUE(store.ok()) << store.error().message;
        store_ = std::move(*store);
    }

    std::string page_ = "<!doctype html><div id=\"root\"></div>";
    std::string script_;
    std::string style_ = "body{margin:0}";
    std::vector<std::string> packed_;
    AssetStore store_;
};

// A missing script is answered with the page and status 200, not with an error, and then carries
// the policy as the page does. Only the two assets found under their own paths come without a
// header.
TEST_F(SchemeTest, ServesEachAssetAndThePageForEveryOtherPath) {
    const struct {
        std::string_view path;
        const std::string* body;
        std::string_view type;
        bool policy;
    } cases[] = {
        {"/index.html", &page_, "text/html", true},
        {"/", &page_, "text/html", true},
        {"", &page_, "text/html", true},
        {"/some/route", &page_, "text/html", true},
        {"/assets/missing.js", &page_, "text/html", true},
        {"/INDEX.HTML", &page_, "text/html", true},
        {"/assets/index-abc.js", &script_, "text/javascript", false},
        {"/assets/index-abc.css", &style_, "text/css", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        const SchemeResponse r = answer_scheme_request(store_, c.path, kPolicy);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, *c.body);
        EXPECT_EQ(r.content_type, c.type);
        if (c.policy) {
            // Fatal, because the lines below index the first header.
            ASSERT_EQ(r.headers.size(), 1u);
            EXPECT_EQ(r.headers[0].first, "Content-Security-Policy");
            EXPECT_EQ(r.headers[0].second, kPolicy);
        } else {
            EXPECT_TRUE(r.headers.empty());
        }
    }
}

// The first table has a valid page, so its refusal shows that one bad entry fails the whole table
// and is named in the message. The second cuts a valid stream in half, and the third is valid
// Brotli that lacks the page other paths fall back on.
TEST(AssetStore, RefusesCorruptDataAndATableWithoutThePage) {
    const std::string page = brotli("<html></html>");
    const std::string garbage = "not brotli at all";
    const std::string truncated = page.substr(0, page.size() / 2);
    const EmbeddedAsset corrupt[] = {entry("/index.html", page), entry("/assets/a.js", garbage)};
    const EmbeddedAsset cut[] = {entry("/index.html", truncated)};
    const EmbeddedAsset no_page[] = {entry("/assets/a.js", page)};

    auto a = AssetStore::decompress(corrupt);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().message, "the embedded asset /assets/a.js is not valid Brotli data");
    EXPECT_FALSE(AssetStore::decompress(cut).ok());
    auto c = AssetStore::decompress(no_page);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().message, "the embedded assets have no /index.html");
}

// In /x.v1/file the dot belongs to a directory, so the path counts as having no extension and gets
// the generic type.
TEST(ContentType, ByExtensionOfTheLastSegment) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html"},
        {"/a/b.js", "text/javascript"},
        {"/a.css", "text/css"},
        {"/icon.svg", "image/svg+xml"},
        {"/f.woff2", "font/woff2"},
        {"/x.v1/file", "application/octet-stream"},
        {"/noext", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(content_type_for(path), type);
    }
}

}  // namespace
}  // namespace quorvane::shell
