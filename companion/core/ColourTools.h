#pragma once
// The main window's colour work without widgets: the colour panels of the item view, the colour search of
// the "Quick" page and the colour picker's logic (its defaults, previews and the five ways to set a row).
// The main data module's DCS helper runs each call in a transaction of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/DMSupportDCS.h"
#include "companion/core/PageContext.h"
#include "companion/core/QuickPage.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

// The main module's DCS helper: every call runs on a transaction of its own, committed at the end.
class TMainDcs {
public:
    TMainDcs(db::FbConnection& connection, const std::string& folder);
    ~TMainDcs();
    // Runs work with the helper in one transaction; false (and logged) when it threw.
    bool Run(const std::function<void(TDMSupportDCS&)>& work);
    plimo::TColorSystemClass& ColorSystem() { return dcs_.ColorSystem(); }
    // The companion home (with a trailing "/"), where the dye table and the picker's options live.
    const std::string& Folder() const { return folder_; }

private:
    db::FbConnection& connection_;
    std::string folder_;
    std::unique_ptr<db::FbTransaction> tx_;
    std::map<std::string, std::unique_ptr<db::FbStatement>> statements_;
    TDMSupportDCS dcs_;
};

// A colour panel of the item view and its caption panel.
struct TItemColourPanel {
    bool known = false;
    uint32_t rgb = 0xAAAAAA; // the colour shown (RGB)
    std::string caption = "Unknown"; // hue, saturation, luminance as two hexadecimal digits each
    int64_t tag = 0;                 // the colour value
};

// The colour set n (1..4) of an item: its colour value and the key of its DCS row.
struct TColourSetKey {
    int64_t color = 0, material = 0, model = 0, textureNew = 0;
};
TColourSetKey ColourSetOf(const shared::InventoryInfo& item, int n);

// The HSL box's text of a panel colour (the packed hue, saturation, luminance) and the RGB search text.
std::string HslBoxText(uint32_t rgb);

// The channel-wise integer average of a colour over the square of side 1 (method 0), 3 (1) or 5 (2) around
// (x, y), clamped to the picture; pixel gives RGB values.
uint32_t SampleColour(const std::function<uint32_t(int x, int y)>& pixel, int width, int height, int x, int y,
                      int method);

class TColourTools {
public:
    explicit TColourTools(TPageContext& context);
    TMainDcs& Dcs() { return *dcs_; }

    TItemColourPanel ShowItemColour(const TColourSetKey& key);

    // The "On"/"Off" colour search: blank text is the item-class filter "All" of the server and character;
    // otherwise items whose colour rows match the RGB text (exactly, or within a squared distance of 200
    // with closest). The Quick page's item filters then narrow the grid. Answers the filter text.
    std::string FindItemsByColour(const std::string& rgbText, bool closest, const TQuickChoice& choice,
                                  const std::string& toon);
    // The "Color" radio: items with this colour value in one of their four colour sets.
    std::string FilterByColorValue(int64_t value, const TQuickChoice& choice);

    // "Import Palettes": every *.bmp of the folder is stored as the palette its name gives in hexadecimal
    // (0 when it is none), with progress in the window caption. The number of files stored.
    int ImportPalettes(const std::string& folder);
    // "SetAllHLS": hue, luminance and saturation of every colour row again.
    int RecomputeAllHls();

private:
    TPageContext& context_;
    std::unique_ptr<TMainDcs> dcs_;
};

// The colour picker's logic for one colour set of an item.
class TColourPicker {
public:
    TColourPicker(TMainDcs& dcs, const TColourSetKey& key);
    TMainDcs& Dcs() { return dcs_; }

    const TColourSetKey& Key() const { return key_; }
    int64_t Palette() const { return palette_; }
    int64_t Offset() const { return offset_; }
    bool RowExists() const { return exists_; }
    const TDcsInfo& Row() const { return row_; }
    // The palette's colour at the offset ("AAAAAA" when the palette is not stored).
    const std::string& PaletteValue() const { return v_; }
    bool HasDefault() const { return v_ != "AAAAAA"; }
    // "Default A" shows v with its bytes exchanged, "Default B" v itself (RGB values).
    uint32_t DefaultA() const;
    uint32_t DefaultB() const;
    std::string StatusText() const;

    // The colour chosen with the bars (or sampled): the previews.
    struct Preview {
        uint32_t rgb = 0;
        std::string hex; // "EditHexColorPicking": the colour in platform order
        bool dcsFound = false;
        uint32_t dcsColour = 0;
        std::string dcsHtml, dcsName;
        bool nearestFound = false;
        uint32_t nearestColour = 0;
        std::string nearestValue, nearestIndexText;
        int nearestIndex = 0;
    };
    void SetColour(uint32_t rgb);
    const Preview& Current() const { return preview_; }
    // The palette's colour list (one line per entry) and the dye table's, for the text box.
    std::vector<std::string> PaletteList();
    const std::vector<std::string>& PaletteEntries() const { return entries_; }
    // The palette's bitmap; nothing when the palette is not stored.
    const std::optional<TPaletteBitmap>& PaletteBitmap() const { return bitmap_; }

    // The actions; each writes the row and answers true (the picker then closes), false when the row does
    // not exist or there is nothing to set.
    bool ChooseDefaultA();
    bool ChooseDefaultB();
    bool ChooseNearestEntry();
    bool ChooseClosestDcs();
    bool Reset();

private:
    bool Write(int status, int64_t rgb, bool picked);

    TMainDcs& dcs_;
    TColourSetKey key_;
    int64_t palette_ = 0, offset_ = 0;
    bool exists_ = false;
    TDcsInfo row_;
    std::string v_;
    std::vector<std::string> entries_;
    std::optional<TPaletteBitmap> bitmap_;
    Preview preview_;
};

} // namespace lodemere
