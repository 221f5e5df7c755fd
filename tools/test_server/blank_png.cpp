/*
 * Builds a greyscale PNG in memory: the signature, then the IHDR, IDAT and IEND chunks, with the
 * all-zero rows passed through deflate_compress because PNG image data is a zlib stream.
 */
#include "tools/test_server/blank_png.h"

#include <zlib.h>

#include <string_view>

#include "tools/test_server/compression.h"

namespace quorvane::test_server {
namespace {

void put32(std::string& out, std::uint32_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
}

void chunk(std::string& out, std::string_view type, std::string_view data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so its start is marked after the
    // length is written.
    const std::size_t typed = out.size();
    out += type;
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typed);
    put32(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - typed))));
}

}  // namespace

// Rows are padded to whole bytes: a width of 9 takes 1 + 2 = 3 bytes a row.
std::string blank_png(std::uint32_t width, std::uint32_t height) {
    std::string header;
    put32(header, width);
    put32(header, height);
    header += std::string_view("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace
    // Each row: its filter byte (none) and the row's bits.
    const std::string rows(static_cast<std::size_t>(height) * (1 + (width + 7) / 8), '\0');
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", deflate_compress(rows));
    chunk(out, "IEND", "");
    return out;
}

}  // namespace quorvane::test_server
