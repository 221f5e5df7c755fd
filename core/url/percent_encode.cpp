#include "core/url/percent_encode.h"

#include <array>
#include <cstdint>

namespace quorvane::url {
namespace {

// The printable ASCII bytes each set adds to the C0 controls (and DEL and
// every non-ASCII byte, which all sets hold).
constexpr std::array<std::string_view, 9> kPrintableMembers = {
    "",                                 // C0Control
    " \"<>`",                           // Fragment
    " \"#<>",                           // Query
    " \"#<>'",                          // SpecialQuery
    " \"#<>?^`{}",                      // Path
    " \"#<>?^`{}/:;=@[\\]|",            // Userinfo
    " \"#<>?^`{}/:;=@[\\]|$%&+,",       // Component
    " \"#<>?^`{}/:;=@[\\]|$%&+,!'()~",  // Form
    " \"#<>?^`{}/:;=@[\\]|$%&+,!'()*",  // NonUnreserved
};

// One bit per set for each ASCII byte.
constexpr std::array<std::uint16_t, 128> build_table() {
    std::array<std::uint16_t, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 0xFFFF;
    table[0x7F] = 0xFFFF;
    for (std::size_t set = 0; set < kPrintableMembers.size(); ++set)
        for (char c : kPrintableMembers[set])
            table[static_cast<unsigned char>(c)] |= 1u << set;
    return table;
}

constexpr auto kTable = build_table();

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    if (byte > 0x7F) return true;
    return (kTable[byte] >> static_cast<int>(set)) & 1u;
}

void append_percent_encoded(std::string& out, std::string_view utf8, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + utf8.size());
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (!in_encode_set(byte, set)) continue;
        out.append(utf8.data() + run_start, i - run_start);
        run_start = i + 1;
        if (set == EncodeSet::Form && byte == ' ') {
            out += '+';
        } else {
            const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
            out.append(escape, 3);
        }
    }
    out.append(utf8.data() + run_start, utf8.size() - run_start);
}

}  // namespace quorvane::url
