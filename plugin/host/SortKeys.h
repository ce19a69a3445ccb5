#pragma once
// The sort keys of "Srt Salvage" and "Srt Torn", and the torn-cloth count report. Keys compare as text,
// byte by byte.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host/decal/World.h"

namespace plimo {

// A salvage bag: its display name (material and name); a full bag ("(100)") gets "AAA" in front so full bags
// come first, the units in brackets are cut; upper-cased, padded to 60 and followed by its quality as
// "00.000 ".
std::string SalvageSortKey(std::string_view displayName, double quality);
// Anything else of the pack: its name upper-cased, padded to 60, followed by its class number.
std::string OtherSortKey(std::string_view name, int objectClass);
// A bag's quality: workmanship (value 105) over the items salvaged into it (value 170), else the game's own
// figure (double A000009), else -1.
double SalvageQuality(const decal::IWorldObject& bag);

// The eighteen torn cloth pieces are told apart by their icon.
inline constexpr int kTornPieces = 18;
// The piece (1 to 18) of an icon; 0 for any other icon.
int TornPieceNumber(int64_t icon);
// A torn piece: its values D00000D, D000020 and D000000 as zero-padded numbers of 15 digits, then its name.
std::string TornSortKey(int64_t coverage, int64_t skill, int64_t type, std::string_view name);
std::string TornSortKey(const decal::IWorldObject& piece);
// The count report of the sorting pass: how many of each piece (counts[1] to counts[18]), the extras and the
// pieces still needed; one line when there are none at all.
std::vector<std::string> TornReport(const std::array<int64_t, kTornPieces + 1>& counts);

} // namespace plimo
