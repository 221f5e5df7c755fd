#pragma once
// The web assets the window shows, kept in memory and served under the
// shell's own origin.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::shell {

// One asset as carried in the executable: its path and its bytes
// compressed with Brotli at build time.
struct EmbeddedAsset {
    std::string_view path;  // "/index.html", "/assets/index-….js"
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

struct Asset {
    std::string bytes;
    std::string content_type;
};

struct AssetError {
    std::string message;
};

class AssetStore {
  public:
    // Decompresses every asset; fails on a corrupt entry or a table
    // without "/index.html", which every unknown path falls back to.
    static Result<AssetStore, AssetError> decompress(std::span<const EmbeddedAsset> table);

    // The asset at path, or the page "/index.html" for any other path
    // (routes of the page, unknown files). "/" is the page too.
    const Asset& lookup(std::string_view path) const;
    bool contains(std::string_view path) const;
    std::size_t size() const { return assets_.size(); }

  private:
    std::map<std::string, Asset, std::less<>> assets_;
};

// The content type for a file name's extension.
std::string content_type_for(std::string_view path);

}  // namespace quorvane::shell
