/*
 * Compares dotted version texts part by part. Parts splits a text at dots and drops spaces.
 * ComparePart orders one pair of parts. CompareVersionTexts walks both lists to the longer length,
 * padding the shorter one with empty parts.
 */
#include "companion/core/VersionText.h"

#include <cctype>
#include <vector>

namespace lodemere {

namespace {
std::vector<std::string> Parts(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '.') {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    // The last part is always pushed, so "1." gives {"1",""} and "" gives {""}.
    out.push_back(cur);
    return out;
}

int ComparePart(const std::string& a, const std::string& b) {
    auto split = [](const std::string& p, std::string& digits, std::string& rest) {
        size_t i = 0;
        while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
        digits = p.substr(0, i);
        rest = p.substr(i);
        // Leading zeros are dropped, so "007" equals "7"; an all-zero run becomes "" and equals a
        // missing part.
        const size_t nz = digits.find_first_not_of('0');
        digits = nz == std::string::npos ? "" : digits.substr(nz);
    };
    std::string da, ra, db, rb;
    split(a, da, ra);
    split(b, db, rb);
    // A longer digit run is the larger number, so no conversion is needed and no length can
    // overflow: "10" against "9" gives 1.
    if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
    if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
    // The numbers are equal, so the text after them decides: "2a" sorts before "2b".
    if (const int c = ra.compare(rb); c != 0) return c < 0 ? -1 : 1;
    return 0;
}
} // namespace

int CompareVersionTexts(const std::string& a, const std::string& b) {
    const auto pa = Parts(a), pb = Parts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int c = ComparePart(i < pa.size() ? pa[i] : "", i < pb.size() ? pb[i] : "");
        if (c != 0) return c;
    }
    return 0;
}

} // namespace lodemere
