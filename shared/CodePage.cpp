/*
 * Converts between Windows-1252 bytes and Unicode through one table that covers bytes 80 to 9F.
 * Every other byte maps to the code point of the same value.
 */
#include "shared/CodePage.h"

namespace shared {

namespace {
// Bytes 80..9F hex; 0 where the code page has no character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F && kHigh[byte - 0x80] != 0) return kHigh[byte - 0x80];
    return byte;
}

char UnicodeToCp1252(char32_t code) {
    // The C1 range is excluded because those bytes stand for the table's characters. For example,
    // 0x20AC is found at index 0 and becomes byte 0x80.
    if (code < 0x100 && !(code >= 0x80 && code <= 0x9F)) return static_cast<char>(code);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == code) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace shared
