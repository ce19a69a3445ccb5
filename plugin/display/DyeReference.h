#pragma once
// The dye colours this toolkit ships: named dyes for the colours the game dyes armour and clothing in, each
// with a palette whose entries shade the dye from dark through its own colour to pale. Everything here is
// computed from the small table in DyeReference.cpp, so the start table (Dat/DCSStart.XML, kept in
// plugin/display/data/ and written by generate_dye_data), the palette bitmaps of the companion's template
// database and the looks acsim gives its generated items all agree.
#include <cstdint>
#include <string>
#include <vector>

namespace plimo {

struct TReferenceDye {
    int64_t palette = 0; // the palette number, also the dye's id in the dye colour table
    uint32_t rgb = 0;    // 0xRRGGBB, the dye's own colour
    std::string name;
};

// Every shipped dye, by palette number.
const std::vector<TReferenceDye>& ReferenceDyes();
// The start table's text (the dye colour table's written form).
std::string ReferenceDyeTableXml();

// A shipped palette: kReferencePaletteEntries entries, the dye's own colour at kReferenceDyeEntry, darker
// below it and paler above it.
inline constexpr int kReferencePaletteEntries = 2048;
inline constexpr int kReferenceDyeEntry = 1024;
// The bitmap the companion keeps a palette in is this wide (and entries / width high).
inline constexpr int kReferencePaletteWidth = 64;
std::vector<uint32_t> ReferencePaletteEntries(uint32_t rgb);

} // namespace plimo
