/*
 * Checks the base64 encoders and decoders against fixed texts, against each other and on malformed
 * input. The short tables pin the exact text and the exact error messages, while generated inputs
 * compare the appending and in-place encoders with the plain one at many lengths. The URL-safe
 * form without padding has tables of its own, since it accepts and refuses different symbols.
 */
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::text {
namespace {

TEST(Base64, EncodesAndDecodesCanonicalText) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // Covers the empty input and each padding length: one byte past a group of three gives "==",
    // two give "=", none gives no padding. The last two rows bring in "+" and "/".
    const Case cases[] = {
        {"", ""},
        {"A", "QQ=="},
        {"AB", "QUI="},
        {"ABC", "QUJD"},
        {"Hello", "SGVsbG8="},
        {std::string_view("\x00\xFF\xFE\x3E\x3F", 5), "AP/+Pj8="},
        {"\xFB\xFF", "+/8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        auto decoded = base64_decode(c.text);
        // Stops the test here on a failure, because the next line reads the decoded value.
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, c.bytes);
    }
}

// Every symbol, from every position within a vector step, in both
// encoders.
TEST(Base64, EncodesEverySymbolInLongInput) {
    // The symbols in the order of their values, 0 to 63.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Sixteen rotations of 64 symbols make 1024, a multiple of four, so the text decodes to 768
    // bytes and needs no padding.
    for (std::size_t shift = 0; shift < 64; shift += 4) text += alphabet.substr(shift) + alphabet.substr(0, shift);
    auto bytes = base64_decode(text);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(base64_encode(*bytes), text);
    std::string buffer = *bytes;
    // The in-place encoder finds the bytes at the front of the buffer and needs room for the
    // longer text, so the buffer grows before the call.
    buffer.resize(text.size());
    base64_encode_within(buffer.data(), bytes->size(), 0);
    EXPECT_EQ(buffer, text);
}

// Long inputs are encoded in blocks: every length around a block's end, and
// text appended after what is already there.
TEST(Base64, LongInputsRoundTripAcrossBlocks) {
    // Vector steps take 24 bytes and read 28; lengths around those too.
    for (std::size_t size : {23u, 24u, 27u, 28u, 29u, 51u, 52u, 53u, 12285u, 12287u, 12288u, 12289u, 12290u, 24577u,
                             1000003u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The i / 7 term keeps the pattern from simply repeating every 256 bytes, so a block
        // encoded from the wrong place is likely to show.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        const std::string text = base64_encode(bytes);
        EXPECT_EQ(text.size(), base64_encoded_size(size));
        auto decoded = base64_decode(text);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
        // Text already in the string must stay in front, and the appended part must equal the
        // plain encoding.
        std::string appended = "prefix";
        base64_append(appended, bytes);
        EXPECT_EQ(appended, "prefix" + text);
    }
}

// Encoding within the bytes' own buffer, the text starting anywhere from
// the first byte on: each length leaves a different partial group.
TEST(Base64, EncodesWithinTheBytesBuffer) {
    for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 27u, 28u, 29u, 52u, 53u, 100u, 12290u}) {
        for (std::size_t at : {0u, 1u, 2u, 3u, 5u, 64u}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", at " << at);
            std::string bytes(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
            std::string buffer = bytes;
            // The encoded text is never shorter than the bytes, so this only grows the buffer and
            // keeps the input whole. The "#" filler shows up in the comparison if part of the text
            // is left unwritten.
            buffer.resize(at + base64_encoded_size(size), '#');
            base64_encode_within(buffer.data(), size, at);
            // Only the text from `at` on is compared; the bytes before it are not checked.
            EXPECT_EQ(buffer.substr(at), base64_encode(bytes));
        }
    }
}

TEST(Base64, RejectsLooseTextWithTheFirstFaultInCheckOrder) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Offsets count from zero and symbols are shown as byte values, so "=" is 61. In "QR==" the R
    // stands for 17, 0b010001, whose low four bits lie past the single decoded byte and must be
    // zero; in "QUJ=" the J is 9, 0b001001, and its low two bits must be zero.
    const Case cases[] = {
        {"SGVsbG8", "Invalid padding"},
        {"QQ=", "Invalid padding"},
        {"QUI", "Invalid padding"},
        {"QQ", "Invalid padding"},
        // The last byte is judged first, even when an earlier one is bad too.
        {"SGVsbG8=\n", "Invalid symbol 10, offset 8."},
        {"S VsbG8=\n", "Invalid symbol 10, offset 8."},
        {"SGVs bG8=", "Invalid symbol 32, offset 4."},
        {"-_8=", "Invalid symbol 45, offset 0."},
        {"QQ==QQ==", "Invalid symbol 61, offset 2."},
        {"====", "Invalid symbol 61, offset 0."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"QQ=Q", "Invalid symbol 61, offset 2."},
        {"QUJD=", "Invalid symbol 61, offset 4."},
        {"QUI-", "Invalid symbol 45, offset 3."},
        {"QU\x80=", "Invalid symbol 128, offset 2."},
        {"\xC3\xA9Q==", "Invalid symbol 195, offset 0."},
        {"Q", "Invalid input length: 1"},
        {"QUJDR", "Invalid input length: 5"},
        {"QR==", "Invalid last symbol 0x52 ('R') at offset 1, decoded as 0b00010001."},
        {"QUJ=", "Invalid last symbol 0x4a ('J') at offset 2, decoded as 0b00001001."},
        {"QUJDQR==", "Invalid last symbol 0x52 ('R') at offset 5, decoded as 0b00010001."},
        // Missing padding is reported before bad trailing bits.
        {"QR", "Invalid padding"},
    };
    for (const Case& c : cases) {
        // Some rows hold line breaks or bytes that are not UTF-8, so the trace shows them escaped.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), c.error);
    }
}

TEST(Base64, UrlSafeUnpaddedRoundTripsAndStaysCanonical) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // In the last row the three bytes split into the values 62, 63, 62, 63, which this alphabet
    // writes as "-_-_" instead of "+/+/".
    const Case cases[] = {
        {"", ""}, {"A", "QQ"}, {"AB", "QUI"}, {"ABC", "QUJD"}, {"\xFB\xFF\xBF", "-_-_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64url_encode_unpadded(c.bytes), c.text);
        auto decoded = base64url_decode_unpadded(c.text);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, c.bytes);
    }

    struct Bad {
        std::string_view text;
        std::string_view error;
    };
    // Padding and the standard alphabet's "+" are refused as symbols. Five symbols leave one over,
    // whose six bits cannot make a byte.
    const Bad bad[] = {
        {"QQ==", "Invalid symbol 61, offset 2."},
        {"+/8", "Invalid symbol 43, offset 0."},
        {"QUJDR", "Invalid input length: 5"},
        {"QR", "Invalid last symbol 0x52 ('R') at offset 1, decoded as 0b00010001."},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.text);
        auto decoded = base64url_decode_unpadded(c.text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), c.error);
    }
}

}  // namespace
}  // namespace quorvane::text
