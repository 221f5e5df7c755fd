/*
 * Unpacks the embedded web assets into memory once and then answers path lookups from there.
 * decompress inflates each table entry, derives its content type from the path and refuses a table
 * without the index page. lookup depends on that check, because it falls back to the index page
 * without testing that it exists.
 */
#include "apps/desktop/native/shell/assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace quorvane::shell {
namespace {

constexpr std::string_view kIndex = "/index.html";

Result<std::string, AssetError> brotli_decompress(const EmbeddedAsset& asset) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return fail(AssetError{"out of memory"});
    std::string out;
    std::array<std::uint8_t, 65536> buffer{};
    const std::uint8_t* next_in = asset.data;
    std::size_t available_in = asset.size;
    // This starting value lets the loop run its first pass; each pass then yields at most 64 KiB.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = buffer.data();
        std::size_t available_out = buffer.size();
        result =
            BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Truncated input ends the loop asking for more input, and bytes left after a complete stream
    // show in available_in; both count as corrupt.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return fail(
            AssetError{"the embedded asset " + std::string(asset.path) + " is not valid Brotli data"});
    }
    return out;
}

std::string_view extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so "/v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

std::string content_type_for(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html"},       {"js", "text/javascript"},    {"mjs", "text/javascript"},
        {"css", "text/css"},         {"json", "application/json"}, {"svg", "image/svg+xml"},
        {"png", "image/png"},        {"ico", "image/x-icon"},      {"woff2", "font/woff2"},
        {"woff", "font/woff"},       {"wasm", "application/wasm"}, {"txt", "text/plain"},
        {"map", "application/json"},
    };
    // Only the part after the last dot counts and case matters: "app.js.map" is JSON, while
    // "A.PNG" falls through to the generic type.
    const std::string_view ext = extension(path);
    for (const auto& [e, type] : kTypes) {
        if (e == ext) return std::string(type);
    }
    return "application/octet-stream";
}

Result<AssetStore, AssetError> AssetStore::decompress(std::span<const EmbeddedAsset> table) {
    AssetStore store;
    for (const EmbeddedAsset& entry : table) {
        auto bytes = QV_TRY(brotli_decompress(entry));
        // A path listed twice keeps its later entry.
        store.assets_[std::string(entry.path)] = Asset{std::move(bytes), content_type_for(entry.path)};
    }
    if (!store.contains(kIndex)) return fail(AssetError{"the embedded assets have no /index.html"});
    return store;
}

bool AssetStore::contains(std::string_view path) const {
    return assets_.find(path) != assets_.end();
}

const Asset& AssetStore::lookup(std::string_view path) const {
    const auto found = assets_.find(path);
    // The reference points into the map, so it must not outlive the store. Dereferencing the index
    // entry is valid only for a store that decompress returned.
    return found == assets_.end() ? assets_.find(kIndex)->second : found->second;
}

}  // namespace quorvane::shell
