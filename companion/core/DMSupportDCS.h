#pragma once
// Colour data in the database: which screen colour each colour set of the stored items stands for (table
// DCS, one row per colour value, model, material and new texture), and the palettes as small bitmaps (table
// PALETTES). The work thread records a row for every colour set it stores; the main window shows the rows,
// searches items by colour and lets the player correct a row with the colour picker. Runs its SQL through
// the statement factory of the data module that owns it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/PaletteBitmap.h"
#include "companion/core/db/FbStatement.h"
#include "plugin/display/DyeColours.h"

namespace lodemere {

// One DCS row. Colours (RGB, RGBDefault, RGBPicked) are RGB values 0xRRGGBB.
struct TDcsInfo {
    int64_t RGB = 0, Status = 0, Color = 0, RGBDefault = 0, ColorRange = 0, RGBPicked = 0, Model = 0, Mtrl = 0,
            Index2 = 0, Texture = 0, TextureOld = 0, TextureNew = 0;
    std::string ColorName;
    int64_t Hue = 0, Luminance = 0, Saturation = 0;
};

// How a row's colour was obtained.
namespace dcs_status {
inline constexpr int Default = 0;    // read from the palette bitmap
inline constexpr int NewOffset = 1;  // picked: the nearest palette entry
inline constexpr int EyeDropper = 2;
inline constexpr int OldColour = 3;  // no palette bitmap: the dye colour table's colour
inline constexpr int PickedDcs = 4;  // picked: the nearest named dye colour
inline constexpr int DefaultB = 5;
inline constexpr int DefaultA = 6;
} // namespace dcs_status
std::string DcsStatusText(int64_t status);

// The palette id of a palette number.
inline int64_t PaletteId(int64_t palette) {
    return 0x04000000 + palette;
}
// The colour a row stands for: its RGB, or its RGBPicked for a picked status (1, 2, 4, 5).
int64_t ShownColour(const TDcsInfo& row);

class TDMSupportDCS {
public:
    using StatementFactory = std::function<db::FbStatement&(const std::string& sql)>;
    using Log = std::function<void(const std::string&)>;

    TDMSupportDCS(StatementFactory statement, Log log);

    // The dye colour table of this folder (its Dat/DCS.XML).
    void UseFolder(const std::string& folder);
    plimo::TColorSystemClass& ColorSystem() { return *colours_; }

    // ---- palettes (database errors answer not found, false or "AAAAAA")
    void ClearPalettes();
    bool PaletteExists(int64_t id);
    bool DeletePalette(int64_t id);
    bool StorePalette(int64_t id, const std::string& bmpBytes);
    std::optional<TPaletteBitmap> LoadPaletteBitmap(int64_t id);
    // The entry's colour as six hexadecimal digits; "AAAAAA" when the palette is not stored or has no such
    // entry.
    std::string PaletteColor(int64_t palette, int64_t offset);
    // byteCount / 3 consecutive entries from first; entries beyond the bitmap give "AAAAAA". Nothing when
    // the palette is not stored.
    std::vector<std::string> PaletteColors(int64_t palette, int64_t first, int byteCount = 6144);

    // ---- colour rows
    bool FindDcsRecord(TDcsInfo& record);
    void InsertDcsRecord(const TDcsInfo& record);
    // Writes every field; hue, luminance and saturation are computed afresh from RGB.
    void UpdateDcsRecord(TDcsInfo& record);
    // The work thread's step for one colour set of a stored item. A new combination gets its colour from
    // the palette (else the dye colour table) and is inserted; a known one has only its texture and range
    // columns brought up to date, so a colour the player picked meanwhile stays. A colour value of 0 is
    // ignored. Database errors are thrown to the caller.
    void StoreDcsRecord(TDcsInfo record);
    // Every row's hue, luminance and saturation again; the number of rows done.
    int RecomputeAllHls();

private:
    void Bind(db::FbStatement& st, const TDcsInfo& r);
    StatementFactory statement_;
    Log log_;
    std::unique_ptr<plimo::TColorSystemClass> colours_;
};

void ComputeHls(TDcsInfo& record);

} // namespace lodemere
