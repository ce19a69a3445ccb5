#include "shared/Collation.h"

namespace shared {

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }

int FoldedCompare(std::string_view a, std::string_view b, bool skipWordMarks) {
    size_t i = 0, j = 0;
    for (;;) {
        if (skipWordMarks) {
            while (i < a.size() && (a[i] == '-' || a[i] == '\'')) ++i;
            while (j < b.size() && (b[j] == '-' || b[j] == '\'')) ++j;
        }
        if (i == a.size() || j == b.size()) return Sign(static_cast<int>(i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1));
        const int ca = FoldCase(static_cast<unsigned char>(a[i]));
        const int cb = FoldCase(static_cast<unsigned char>(b[j]));
        if (ca != cb) return Sign(ca - cb);
        ++i;
        ++j;
    }
}
} // namespace

int LocaleCompareText(std::string_view a, std::string_view b) {
    // The bytes both texts share at their start weigh the same in both passes (a word mark there is skipped
    // in both), so the comparison starts where they first differ: list keys such as ids and time stamps
    // mostly share long beginnings.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t same = 0;
    while (same < n && a[same] == b[same]) ++same;
    a.remove_prefix(same);
    b.remove_prefix(same);
    const int primary = FoldedCompare(a, b, true);
    return primary != 0 ? primary : FoldedCompare(a, b, false);
}

int StringSortCompare(std::string_view a, std::string_view b, bool ignoreCase) {
    const int folded = FoldedCompare(a, b, false);
    if (folded != 0 || ignoreCase) return folded;
    // Same letters: the first position whose case differs decides, lower case first.
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca == FoldCase(ca) ? -1 : 1;
    }
    return 0;
}

int OrdinalCompare(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

} // namespace shared
