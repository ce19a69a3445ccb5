#pragma once
// The item pictures the companion draws itself: one simple glyph per item class (a sword for melee weapons,
// a bow for missile weapons, a bag for salvage, ...) in a colour, 32 x 32 pixels on the background the icon
// composer leaves transparent. The template database ships one for every icon id of the table
// data/ItemIcons.tsv (compiled in); an icon without a picture is drawn as its item class's glyph.
#include <cstdint>
#include <string>
#include <vector>

namespace lodemere {

struct TShippedIcon {
    int icon = 0;
    int itemClass = 0;
    uint32_t rgb = 0; // 0xRRGGBB
};

// Every icon the template ships, in the table's order.
const std::vector<TShippedIcon>& ShippedIcons();
// The screen colour of a material id; grey for a material the table does not colour (or none).
uint32_t MaterialColour(int materialId);

constexpr int kGlyphSize = 32;
// The glyph's background, which the icon composer makes transparent.
constexpr uint32_t kGlyphBackground = 0xFDFDFD;
// The pixels (0xRRGGBB, row after row from the top) of an item class's glyph in a colour; its edge is drawn
// a darker shade of the colour.
std::vector<uint32_t> GlyphPixels(int itemClass, uint32_t rgb);
// The same as the bytes of a 24-bit BMP file, as the ICONS table keeps pictures.
std::string GlyphBitmap(int itemClass, uint32_t rgb);

} // namespace lodemere
