/*
 * Loads the compiled-in icon table once and draws a simple picture for each item class. ReadTable
 * parses the tab-separated text into material colours and shipped icons, and resolves each icon's
 * colour only after every line is read. Table keeps the result in a function-local static that
 * ShippedIcons and MaterialColour read. GlyphPixels has Draw paint the item class's shapes into a
 * Canvas, which holds a main mask and a detail mask. It then colours every set pixel as edge,
 * detail or main colour over kGlyphBackground, and GlyphBitmap turns those pixels into BMP bytes.
 */
#include "companion/core/ItemGlyphs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>

#include "companion/core/PaletteBitmap.h"
#include "shared/TextHelpers.h"

namespace plm_embedded {
// The embedded table's bytes and their count; the text is taken as exactly ItemIcons_size bytes,
// so it does not depend on a terminating zero.
extern const char ItemIcons[];
extern const unsigned long ItemIcons_size;
} // namespace plm_embedded

namespace lodemere {

namespace {
// The colour MaterialColour answers for a material id that the table does not list.
constexpr uint32_t kGrey = 0x909090;

// icons keeps the table's order with every colour already resolved; materials maps a material id
// to 0xRRGGBB.
struct IconTable {
    std::vector<TShippedIcon> icons;
    std::map<int, uint32_t> materials;
};

// The table of data/ItemIcons.tsv; a damaged line throws, naming it.
IconTable ReadTable(std::string_view text) {
    IconTable t;
    std::vector<std::pair<TShippedIcon, std::string>> icons; // colours may name materials listed later
    // Counts every physical line, blank and '#' lines included, so an error message names the line
    // as it stands in the file.
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline; it then runs to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // After the last line start passes text.size(), which ends the loop.
        start = end + 1;
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const auto f = shared::SplitText(line, "\t");
        try {
            // A material line has exactly four fields: the id in decimal and the colour in hex;
            // the fourth field is not read. For example "material\t5\tC0A060\t…" sets materials[5]
            // to 0xC0A060.
            if (f[0] == "material" && f.size() == 4) {
                t.materials[std::stoi(f[1])] = static_cast<uint32_t>(std::stoul(f[2], nullptr, 16));
            } else if (f[0] == "icon" && f.size() == 5) {
                // An icon line has exactly five fields; the fifth is not read. The icon id is
                // parsed with base 0, so "0x1F4" and "500" both give 500, and a leading 0 means
                // octal.
                TShippedIcon icon;
                icon.icon = static_cast<int>(std::stoul(f[1], nullptr, 0));
                icon.itemClass = std::stoi(f[2]);
                icons.emplace_back(icon, f[3]);
            } else {
                // Also reached by a known kind with the wrong number of fields.
                throw std::invalid_argument("not a material or icon line");
            }
        } catch (const std::exception& e) {
            // Any parse error (std::stoi and std::stoul throw invalid_argument or out_of_range) is
            // rethrown with the file name and line number in front of its text.
            throw std::runtime_error("ItemIcons.tsv:" + std::to_string(number) + ": " + e.what());
        }
    }
    // Second pass, run after all material lines are known; this pass's errors carry no line
    // number.
    for (auto& [icon, colour] : icons) {
        // A colour starting with 'm' names a material: "m5" takes materials[5], and a material the
        // table lacks throws.
        if (!colour.empty() && colour.front() == 'm') {
            const auto it = t.materials.find(std::stoi(colour.substr(1)));
            if (it == t.materials.end())
                throw std::runtime_error("ItemIcons.tsv: no colour for material " + colour);
            icon.rgb = it->second;
        } else {
            // Otherwise the colour is hex text, for example "FF8000" gives 0xFF8000.
            icon.rgb = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
        }
        t.icons.push_back(icon);
    }
    return t;
}

// A function-local static is initialised once, even on concurrent first calls. If ReadTable
// throws, the static stays uninitialised and the next call parses again.
const IconTable& Table() {
    static const IconTable table =
        ReadTable(std::string_view(plm_embedded::ItemIcons, plm_embedded::ItemIcons_size));
    return table;
}

// ---------------------------------------------------------------- a small canvas of two masks

class Canvas {
public:
    // The main shape takes the glyph's colour, the details a dark shade of it.
    std::vector<uint8_t> main = std::vector<uint8_t>(kGlyphSize * kGlyphSize, 0);
    // Both masks hold kGlyphSize × kGlyphSize bytes, row after row, with 1 where a shape covers
    // the pixel; a pixel may be set in both.
    std::vector<uint8_t> detail = std::vector<uint8_t>(kGlyphSize * kGlyphSize, 0);

    // Tests each pixel at its centre, so pixel (3, 28) is tested at (3.5, 28.5). It only ever sets
    // bits, so later shapes add to earlier ones and nothing can be erased.
    template <typename Inside> void Fill(bool isDetail, Inside inside) {
        for (int y = 0; y < kGlyphSize; ++y)
            for (int x = 0; x < kGlyphSize; ++x)
                if (inside(x + 0.5, y + 0.5))
                    (isDetail ? detail : main)[static_cast<size_t>(y * kGlyphSize + x)] = 1;
    }
    // Includes the boundary: a centre exactly r away is inside.
    void Disc(double cx, double cy, double r, bool isDetail = false) {
        Fill(isDetail,
             [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }
    // Tests the normalised ellipse equation, so rx stretches horizontally and ry vertically.
    void Ellipse(double cx, double cy, double rx, double ry, bool isDetail = false) {
        Fill(isDetail, [&](double x, double y) {
            return ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry) <= 1;
        });
    }
    // An annulus: centres whose distance lies between inner and outer, both included.
    void Ring(double cx, double cy, double inner, double outer, bool isDetail = false) {
        Fill(isDetail, [&](double x, double y) {
            const double d = std::hypot(x - cx, y - cy);
            return d >= inner && d <= outer;
        });
    }
    // Bounds are compared with pixel centres. Rect(8, 8, 24, 24) covers centres 8.5 to 23.5, so
    // pixels 8 to 23: sixteen wide.
    void Rect(double x0, double y0, double x1, double y1, bool isDetail = false) {
        Fill(isDetail, [&](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
    }
    // A stroke of the width from one point to another.
    void Line(double x0, double y0, double x1, double y1, double width, bool isDetail = false) {
        // Projects the centre onto the segment and clamps the projection to 0..1, which rounds
        // both ends; a zero-length segment becomes a disc. For Line(10, 4, 10, 28, 1.2), pixel
        // (10, 16) has t = 12.5·24/576 ≈ 0.52 and distance 0.5 ≤ 0.6, so it is set. Pixel 9 is
        // also 0.5 away and set, while pixel 11 is 1.5 away, so the stroke is two pixels wide.
        Fill(isDetail, [&](double x, double y) {
            const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
            const double t =
                length2 == 0 ? 0 : std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
            return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2;
        });
    }
    // Even-odd ray casting: each polygon edge crossed by a ray to the right of the point flips in.
    // j trails i, so the last vertex joins the first. Only edges that straddle y are divided, so
    // horizontal edges never divide by zero.
    void Polygon(const std::vector<std::pair<double, double>>& p, bool isDetail = false) {
        Fill(isDetail, [&](double x, double y) {
            bool in = false;
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                if ((p[i].second > y) != (p[j].second > y) &&
                    x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) +
                            p[i].first)
                    in = !in;
            return in;
        });
    }
};

// One recipe per item class (the client's object class); anything else is a plain box.
void Draw(Canvas& c, int itemClass) {
    // Coordinates are in the 32 × 32 canvas. Detail shapes drawn over main ones take the detail
    // shade, except where they touch the background.
    switch (itemClass) {
    case 1: // melee weapon: a sword
        c.Line(10, 21, 27, 4, 4.5);
        c.Line(6, 17, 14, 25, 3, true);
        c.Line(4, 27, 9, 22, 3, true);
        c.Disc(3.5, 28.5, 2, true);
        break;
    case 9: // missile weapon: a bow with its string and an arrow
        // Only the part of a ring centred at (2, 16) that lies right of x = 9 is kept. Ring cannot
        // cut by x, so the bow is filled directly.
        c.Fill(false, [](double x, double y) {
            const double d = std::hypot(x - 2, y - 16);
            return d >= 17 && d <= 20.5 && x >= 9;
        });
        c.Line(10, 4, 10, 28, 1.2, true);
        c.Line(8, 16, 27, 16, 1.5, true);
        c.Polygon({{24, 12}, {30, 16}, {24, 20}});
        break;
    case 31: // caster: a rod with its orb
        c.Line(6, 28, 19, 13, 3, true);
        c.Disc(22, 10, 7);
        break;
    case 2: // armour: a breastplate
        c.Polygon({{5, 7}, {11, 4}, {16, 8}, {21, 4}, {27, 7}, {25, 15}, {23, 28}, {9, 28}, {7, 15}});
        c.Line(16, 9, 16, 26, 1.2, true);
        break;
    case 3: // clothing: a cloak with its hood
        c.Polygon({{12, 6}, {20, 6}, {23, 11}, {28, 29}, {4, 29}, {9, 11}});
        c.Disc(16, 6, 4.5);
        c.Line(16, 11, 16, 28, 1.2, true);
        break;
    case 4: // jewellery: a ring with its stone
        c.Ring(16, 19, 6, 9.5);
        c.Polygon({{16, 2}, {21, 7}, {16, 12}, {11, 7}});
        break;
    case 39: // salvage: a tied bag
        c.Disc(16, 20, 10);
        c.Polygon({{11, 5}, {21, 5}, {19, 12}, {13, 12}});
        c.Line(11, 12, 21, 12, 1.8, true);
        break;
    case 13: // key
        c.Ring(9, 9, 3, 6.5);
        c.Line(13, 13, 27, 27, 3.2);
        c.Rect(20, 23, 23, 27, true);
        c.Rect(24, 19, 27, 22, true);
        break;
    case 8: // a token or trophy
        c.Disc(16, 16, 11);
        c.Ring(16, 16, 6.5, 7.8, true);
        break;
    case 6: // food: an apple
        c.Disc(16, 19, 10);
        c.Line(16, 10, 18, 4, 1.6, true);
        c.Ellipse(21.5, 6.5, 3.5, 1.8);
        break;
    case 11: // gem
        c.Polygon({{9, 6}, {23, 6}, {28, 12}, {16, 28}, {4, 12}});
        c.Line(4, 12, 28, 12, 1, true);
        c.Line(16, 28, 12, 12, 1, true);
        c.Line(16, 28, 20, 12, 1, true);
        break;
    case 42: // scroll
        c.Rect(8, 6, 24, 26);
        c.Rect(6, 3, 26, 7);
        c.Rect(6, 25, 26, 29);
        for (double y : {11.0, 15.0, 19.0})
            c.Line(11, y, 21, y, 1, true);
        break;
    case 12: // spell component: a scarab
        c.Ellipse(16, 18, 8, 10);
        c.Disc(16, 6.5, 3.5);
        for (double y : {13.0, 18.0, 23.0}) {
            c.Line(5, y - 2, 9, y, 1.3, true);
            c.Line(23, y, 27, y - 2, 1.3, true);
        }
        c.Line(16, 9, 16, 27, 1, true);
        break;
    case 15: // trade note
        c.Rect(3, 8, 29, 24);
        c.Ring(22, 16, 3, 4.2, true);
        for (double y : {12.0, 16.0, 20.0})
            c.Line(6, y, 16, y, 1, true);
        break;
    case 7: // money: coins
        c.Disc(12, 19, 8);
        c.Disc(20, 13, 8);
        c.Ring(20, 13, 5, 6, true);
        break;
    case 10: // pack
        c.Rect(7, 10, 25, 28);
        c.Polygon({{7, 10}, {25, 10}, {23, 17}, {9, 17}}, true);
        c.Line(10, 10, 16, 3, 2);
        c.Line(22, 10, 16, 3, 2);
        break;
    // Any class not listed here, negative ones included, gets a box with a detail band.
    default:
        c.Rect(8, 8, 24, 24);
        c.Rect(8, 14, 24, 15, true);
        break;
    }
}

// Scales each 8-bit channel by factor, clamps it to 0..255 and truncates. Shade(0xC08040, 0.45)
// gives 192→86, 128→57, 64→28, that is 0x56391C.
uint32_t Shade(uint32_t rgb, double factor) {
    const auto part = [&](int shift) {
        return static_cast<uint32_t>(std::clamp(((rgb >> shift) & 0xFF) * factor, 0.0, 255.0)) << shift;
    };
    return part(16) | part(8) | part(0);
}
} // namespace

// Returns a reference into the static table, which lives until the program ends.
const std::vector<TShippedIcon>& ShippedIcons() {
    return Table().icons;
}

uint32_t MaterialColour(int materialId) {
    const auto& m = Table().materials;
    const auto it = m.find(materialId);
    // Both an unknown id and one that no table line names answer kGrey.
    return it == m.end() ? kGrey : it->second;
}

std::vector<uint32_t> GlyphPixels(int itemClass, uint32_t rgb) {
    Canvas c;
    Draw(c, itemClass);
    // The edge (0.45) comes out darker than the detail (0.55).
    const uint32_t edge = Shade(rgb, 0.45), detail = Shade(rgb, 0.55);
    std::vector<uint32_t> pixels(kGlyphSize * kGlyphSize, kGlyphBackground);
    const auto drawn = [&](int x, int y) {
        // Positions off the canvas count as undrawn, so shape pixels on the canvas border become
        // edge.
        if (x < 0 || y < 0 || x >= kGlyphSize || y >= kGlyphSize) return false;
        const auto i = static_cast<size_t>(y * kGlyphSize + x);
        return c.main[i] != 0 || c.detail[i] != 0;
    };
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            const auto i = static_cast<size_t>(y * kGlyphSize + x);
            if (!drawn(x, y)) continue;
            // A pixel of the shape beside the background is its edge.
            const bool onEdge = !drawn(x - 1, y) || !drawn(x + 1, y) || !drawn(x, y - 1) || !drawn(x, y + 1);
            pixels[i] = onEdge ? edge : c.detail[i] != 0 ? detail : rgb;
        }
    return pixels;
}

std::string GlyphBitmap(int itemClass, uint32_t rgb) {
    // The 32 × 32 pixels are handed to TPaletteBitmap, and its ToBmp result is returned as the
    // byte string.
    return TPaletteBitmap(kGlyphSize, kGlyphSize, GlyphPixels(itemClass, rgb)).ToBmp();
}

} // namespace lodemere
