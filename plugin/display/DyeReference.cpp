#include "plugin/display/DyeReference.h"

#include "plugin/display/DyeColours.h"

namespace plimo {

namespace {
// The colour families the game dyes cloth and leather in, each with its own colour.
struct Family {
    const char* name;
    uint32_t rgb;
};
constexpr Family kFamilies[] = {
    {"Crimson", 0xB4142D}, {"Red", 0xC81E1E},     {"Rust", 0xA8481A},   {"Orange", 0xE07818},
    {"Amber", 0xE8A020},   {"Gold", 0xC8A030},    {"Yellow", 0xE0D028}, {"Olive", 0x7C7C1C},
    {"Moss", 0x58782C},    {"Green", 0x289030},   {"Emerald", 0x109860}, {"Teal", 0x187C7C},
    {"Cyan", 0x20A8C0},    {"Azure", 0x3078D0},   {"Blue", 0x2038B8},   {"Indigo", 0x3C2488},
    {"Violet", 0x7038B8},  {"Purple", 0x782078},  {"Magenta", 0xB81C8C}, {"Rose", 0xC84C78},
    {"Brown", 0x744420},   {"Tan", 0xB89468},
};
// The shades of a family: a blend towards white (positive, per mille) or a darkening (negative, per mille).
struct Shade {
    const char* prefix;
    int blend;
};
constexpr Shade kShades[] = {{"Pale ", 550}, {"Light ", 280}, {"", 0}, {"Dark ", -380}, {"Deep ", -620}};
// Undyed and greys: one colour each.
constexpr Family kNeutrals[] = {{"Black", 0x181818},  {"Charcoal", 0x383838}, {"Slate", 0x58606C},
                                {"Grey", 0x808080},   {"Silver", 0xB0B0B8},   {"Ivory", 0xE8E4D0},
                                {"White", 0xF4F4F4}};
constexpr int64_t kFirstPalette = 0x0C00;

uint32_t Channel(uint32_t rgb, int shift) {
    return (rgb >> shift) & 0xFF;
}

uint32_t Mix(uint32_t rgb, int blend) {
    uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const int c = static_cast<int>(Channel(rgb, shift));
        const int v = blend >= 0 ? c + ((255 - c) * blend + 500) / 1000 : (c * (1000 + blend) + 500) / 1000;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}
} // namespace

const std::vector<TReferenceDye>& ReferenceDyes() {
    static const std::vector<TReferenceDye> dyes = [] {
        std::vector<TReferenceDye> out;
        int64_t family = 0;
        for (const auto& f : kFamilies) {
            int64_t shade = 0;
            for (const auto& s : kShades)
                out.push_back({kFirstPalette + family * 8 + shade++, Mix(f.rgb, s.blend), std::string(s.prefix) + f.name});
            ++family;
        }
        int64_t n = 0;
        for (const auto& f : kNeutrals) out.push_back({kFirstPalette + family * 8 + n++, f.rgb, f.name});
        return out;
    }();
    return dyes;
}

std::string ReferenceDyeTableXml() {
    TColorSystemClass table("");
    for (const auto& d : ReferenceDyes())
        table.AddColour({d.palette, Hex6(d.rgb), d.name, std::to_string(RgbToHls(d.rgb).hue)});
    return table.DyeTableXml();
}

std::vector<uint32_t> ReferencePaletteEntries(uint32_t rgb) {
    std::vector<uint32_t> entries(kReferencePaletteEntries);
    for (int i = 0; i < kReferencePaletteEntries; ++i) {
        // From a quarter of the dye's brightness up to the dye itself, then paler up to 60 % towards white.
        const int blend = i <= kReferenceDyeEntry
                              ? -750 * (kReferenceDyeEntry - i) / kReferenceDyeEntry
                              : 600 * (i - kReferenceDyeEntry) / (kReferencePaletteEntries - 1 - kReferenceDyeEntry);
        entries[static_cast<size_t>(i)] = Mix(rgb, blend);
    }
    return entries;
}

} // namespace plimo
