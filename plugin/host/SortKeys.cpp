/*
 * Builds fixed-width text keys so that plain text comparison orders salvage bags, other pack items
 * and torn cloth pieces, and turns counted torn pieces into the lines of a report.
 */
#include "plugin/host/SortKeys.h"

#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace k = decal::keys;

std::string SalvageSortKey(std::string_view displayName, double quality) {
    std::string text(displayName);
    // "Iron Salvage (100)" becomes "AAAIron Salvage " here; this check must come before the
    // bracket cut, which would otherwise remove the marker.
    if (const size_t full = text.find("(100)"); full != std::string::npos) {
        text.erase(full, 5);
        text = "AAA" + text;
    }
    // A bag that is not full, "Iron Salvage (57)", is cut to "Iron Salvage ".
    if (const size_t bracket = text.find('('); bracket != std::string::npos) text.erase(bracket);
    return shared::PadRight(shared::UpperAscii(text), 60) + shared::FormatFloat(quality, "00.000 ");
}

std::string OtherSortKey(std::string_view name, int objectClass) {
    return shared::PadRight(shared::UpperAscii(name), 60) + std::to_string(objectClass);
}

double SalvageQuality(const decal::IWorldObject& bag) {
    const int64_t items = bag.Long(170);
    // Value 105 of 500 over value 170 of 50 gives 10.0; with value 170 at zero the division is
    // skipped.
    if (items != 0) return static_cast<double>(bag.Long(105)) / static_cast<double>(items);
    return bag.Double(0xA000009, -1);
}

int TornPieceNumber(int64_t icon) {
    for (int piece = 1; piece <= kTornPieces; ++piece)
        if (decal::kTornPieceIcons[piece - 1] == icon) return piece;
    return 0;
}

namespace {
// A 32-bit value as a number of fifteen digits, so that keys compare as the numbers do.
std::string KeyNumber(int64_t value) {
    // Cast to unsigned 32 bits, so -1 becomes 4294967295; fifteen digits hold any such value, and
    // 7 becomes fourteen zeros then 7.
    return shared::PadLeft(std::to_string(static_cast<uint32_t>(value)), 15, '0');
}
} // namespace

std::string TornSortKey(int64_t coverage, int64_t skill, int64_t type, std::string_view name) {
    return KeyNumber(coverage) + KeyNumber(skill) + KeyNumber(type) + std::string(name);
}

std::string TornSortKey(const decal::IWorldObject& piece) {
    return TornSortKey(piece.Long(k::Coverage), piece.Long(0xD000020), piece.Long(k::Type), piece.Name());
}

std::vector<std::string> TornReport(const std::array<int64_t, kTornPieces + 1>& counts) {
    bool any = false, extra = false, missing = false;
    std::string table, extras;
    std::vector<std::string> needed;
    for (int piece = 1; piece <= kTornPieces; ++piece) {
        // counts[0] is never read.
        const int64_t n = counts[static_cast<size_t>(piece)];
        const std::string number = shared::PadLeft(std::to_string(piece), 2);
        table += " " + number + "[" + std::to_string(n) + "]";
        any = any || n > 0;
        if (n > 1) {
            extra = true;
            extras += " " + number + "[" + std::to_string(n - 1) + "]";
        }
        if (n == 0) {
            missing = true;
            needed.push_back(std::to_string(piece));
        }
    }
    // With piece 1 at 3, piece 2 at 0 and the rest at 1, the extras list piece 1 with 2 and "Pcs
    // Needed: 2" ends the report.
    if (!any) return {"Did you know its easy to sort when you have none. Doh!"};
    std::vector<std::string> lines = {"Torn Cloth Scraps. Piece#[Qty]", table};
    if (extra) {
        lines.emplace_back("Pcs Extra ( ie qty>1).");
        lines.push_back(extras);
    }
    if (missing) lines.push_back("Pcs Needed: " + shared::JoinText(needed, ", "));
    return lines;
}

} // namespace plimo
