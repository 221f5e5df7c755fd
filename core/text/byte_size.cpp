/*
 * Writes byte counts as text, either exactly in the largest unit that divides them or in tenths of
 * a MiB.
 */
#include "core/text/byte_size.h"

namespace quorvane::text {

std::string byte_size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string mebibytes_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // Whole MiB and the bytes past them, so that nothing overflows.
    std::uint64_t tenths = bytes / kMiB * 10;
    // Adding kMiB - 1 rounds the division up: 72000000 bytes are 68 whole MiB and 6.6 tenths, so
    // 687 tenths, "68.7 MiB".
    tenths += (bytes % kMiB * 10 + kMiB - 1) / kMiB;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

}  // namespace quorvane::text
