/*
 * Compresses response bodies with zlib and brotli, in two ways. The plain functions code a whole
 * body in one call and end the stream. The zeros functions keep one encoder running across several
 * flushed chunks and never finish it: the first chunk becomes the head, the second the block. A
 * third chunk is made only to prove that the block repeats byte for byte, since a caller sends the
 * same block again and again.
 */
#include "tools/test_server/compression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace quorvane::test_server {
namespace {

// window_bits also picks the wrapper: MAX_WBITS gives a zlib header and trailer, and 16 more gives
// gzip's.
std::string zlib_compress(std::string_view data, int window_bits) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Sized from deflateBound so that the single Z_FINISH call below has room for the whole
    // stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string gzip_compress(std::string_view data) {
    return zlib_compress(data, 16 + MAX_WBITS);
}
std::string deflate_compress(std::string_view data) {
    return zlib_compress(data, MAX_WBITS);
}

ZerosStream gzip_zeros(std::size_t block_bytes) {
    z_stream z{};
    // Z_RLE looks only for matches at distance one, which is all a run of zeros needs.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_RLE) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // At least 1 MiB whatever block_bytes is, because the head always reads that much from it.
    const std::string zeros(std::max<std::size_t>(block_bytes, 1 << 20), '\0');
    // A full flush resets the window, so every chunk after the first (which
    // carries the gzip header) compresses to the same bytes.
    auto chunk = [&](std::size_t bytes) {
        std::string out(deflateBound(&z, static_cast<uLong>(bytes)) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(bytes);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // Braced initialisers run left to right, so the chunk with the gzip header is the head.
    ZerosStream out{chunk(1 << 20), chunk(block_bytes)};
    // Kept in a flag so that deflateEnd frees the encoder before the throw.
    const bool steady = chunk(block_bytes) == out.block;
    deflateEnd(&z);
    if (!steady) throw std::runtime_error("gzip blocks of zeros differ");
    return out;
}

ZerosStream brotli_zeros() {
    const std::unique_ptr<BrotliEncoderState, void (*)(BrotliEncoderState*)> owned(
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), BrotliEncoderDestroyInstance);
    BrotliEncoderState* state = owned.get();
    if (state == nullptr) throw std::runtime_error("brotli encoder failed");
    BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, 5);
    const std::string zeros(1 << 20, '\0');
    // Each flush ends a meta-block; once the window holds zeros, every
    // further MiB is one copy of the distance before it, the same bytes.
    auto chunk = [&] {
        std::string out;
        std::size_t in_left = zeros.size();
        const auto* in = reinterpret_cast<const std::uint8_t*>(zeros.data());
        // A flush may need several calls: the loop goes on until the input is used up and the
        // encoder has no output left, draining it 4096 bytes at a time.
        do {
            std::uint8_t buffer[4096];
            std::size_t out_left = sizeof buffer;
            std::uint8_t* next = buffer;
            if (!BrotliEncoderCompressStream(state, BROTLI_OPERATION_FLUSH, &in_left, &in, &out_left, &next,
                                             nullptr)) {
                throw std::runtime_error("brotli compression failed");
            }
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - out_left);
        } while (in_left > 0 || BrotliEncoderHasMoreOutput(state));
        return out;
    };
    // The order matters here too: the head carries the stream header and fills the window that the
    // block's copy refers back to.
    ZerosStream out{chunk(), chunk()};
    if (chunk() != out.block) throw std::runtime_error("brotli blocks of zeros differ");
    return out;
}

std::string brotli_compress(std::string_view data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

}  // namespace quorvane::test_server
