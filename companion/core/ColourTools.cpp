/*
 * Handles colour work on the DCS table for the item pages. TMainDcs runs each TDMSupportDCS job in
 * its own transaction with cached statements, so a job commits whole or not at all. The item view
 * looks up the stored colour of one colour set. The Quick page finds items by colour or by colour
 * value and imports palette bitmaps. The picker loads a palette and its DCS row, works out
 * previews in memory, and only writes through its Choose and Reset calls.
 */
#include "companion/core/ColourTools.h"

#include <algorithm>
#include <filesystem>

#include "companion/core/ItemQueries.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using plimo::Hex6;
using plimo::ParseHexText;

// ---------------------------------------------------------------- the main module's helper

TMainDcs::TMainDcs(db::FbConnection& connection, const std::string& folder)
    : connection_(connection), folder_(folder),
      dcs_(
          [this](const std::string& sql) -> db::FbStatement& {
              // Statements are cached per SQL text and prepared on the transaction of the current
              // Run. They are only usable while tx_ exists.
              auto& st = statements_[sql];
              if (!st) st = std::make_unique<db::FbStatement>(*tx_, sql);
              return *st;
          },
          [this](const std::string& line) { connection_.WriteLog(line); }) {
    dcs_.UseFolder(folder);
}

TMainDcs::~TMainDcs() = default;

bool TMainDcs::Run(const std::function<void(TDMSupportDCS&)>& work) {
    bool ok = true;
    try {
        // Each Run opens a fresh transaction; the previous run's statements were already cleared.
        tx_ = std::make_unique<db::FbTransaction>(connection_);
        work(dcs_);
        // Statements are released before the commit, and again after a failure, so none outlives
        // the transaction it was prepared on.
        statements_.clear();
        tx_->Commit();
    } catch (const std::exception& e) {
        // A failure is logged and reported as false, and the transaction is dropped without a
        // commit.
        connection_.WriteLog(std::string("Colour data: ") + e.what());
        ok = false;
    }
    statements_.clear();
    tx_.reset();
    return ok;
}

// ---------------------------------------------------------------- free helpers

TColourSetKey ColourSetOf(const shared::InventoryInfo& item, int n) {
    // Blank or non-numeric text reads as 0.
    const auto number = [](const std::string& t) { return shared::IntOrDefault(shared::Trim(t), 0); };
    const std::string* colour[] = {&item.Color1, &item.Color2, &item.Color3, &item.Color4};
    const std::string* texture[] = {&item.TextureNew1, &item.TextureNew2, &item.TextureNew3, &item.TextureNew4};
    TColourSetKey k;
    // n picks one of the four colour and texture pairs, 1 to 4. Any other n returns the key at its
    // defaults, with material and model not set either.
    if (n < 1 || n > 4) return k;
    k.color = number(*colour[n - 1]);
    k.textureNew = number(*texture[n - 1]);
    k.material = number(item.MaterialID);
    k.model = number(item.Model);
    return k;
}

std::string HslBoxText(uint32_t rgb) {
    return Hex6(plimo::PackHls(rgb));
}

uint32_t SampleColour(const std::function<uint32_t(int, int)>& pixel, int width, int height, int x, int y,
                      int method) {
    // An empty image samples as black.
    if (width <= 0 || height <= 0) return 0;
    // Method 1 averages a 3x3 block, method 2 a 5x5 block, and any other method takes the single
    // pixel. Pixels past an edge are clamped to the edge, so sampling the corner (0,0) with method
    // 1 counts that corner four times. n is always 1, 9 or 25, never 0.
    const int half = method == 2 ? 2 : method == 1 ? 1 : 0;
    uint32_t r = 0, g = 0, b = 0, n = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const int px = std::clamp(x + dx, 0, width - 1);
            const int py = std::clamp(y + dy, 0, height - 1);
            const uint32_t v = pixel(px, py);
            r += (v >> 16) & 0xFF;
            g += (v >> 8) & 0xFF;
            b += v & 0xFF;
            ++n;
        }
    return ((r / n) << 16) | ((g / n) << 8) | (b / n);
}

// ---------------------------------------------------------------- item view and Quick page

TColourTools::TColourTools(TPageContext& context)
    : context_(context),
      dcs_(std::make_unique<TMainDcs>(context.Connection(), context.Core().Settings().Home().string() + "/")) {}

TItemColourPanel TColourTools::ShowItemColour(const TColourSetKey& key) {
    TItemColourPanel p;
    p.tag = key.color;
    // Colour 0 means no colour, so the panel stays unknown with tag 0.
    if (key.color == 0) return p;
    TDcsInfo row;
    row.Color = key.color;
    row.Mtrl = key.material;
    row.Model = key.model;
    row.TextureNew = key.textureNew;
    bool found = false;
    dcs_->Run([&](TDMSupportDCS& d) { found = d.FindDcsRecord(row); });
    // A record whose shown colour is 0 is treated like a missing one.
    const int64_t colour = found ? ShownColour(row) : 0;
    if (colour == 0) return p;
    p.known = true;
    p.rgb = static_cast<uint32_t>(colour) & 0xFFFFFF;
    // The caption is hue, saturation and luminance, each as two hex digits.
    p.caption = plimo::HexDigits(static_cast<uint64_t>(row.Hue), 2) +
                plimo::HexDigits(static_cast<uint64_t>(row.Saturation), 2) +
                plimo::HexDigits(static_cast<uint64_t>(row.Luminance), 2);
    return p;
}

std::string TColourTools::FindItemsByColour(const std::string& rgbText, bool closest, const TQuickChoice& choice,
                                            const std::string& toon) {
    auto& grid = context_.Grid();
    const std::string filter = QuickFilterText(choice);
    // A blank colour shows every item class for the selected server and character instead of
    // searching.
    if (shared::IsBlank(rgbText)) {
        const auto statement = context_.Views().FilterByItemClass("All", context_.ServerSelected(), toon);
        if (statement) context_.RunGrid(*statement);
    } else {
        const auto value = ParseHexText(rgbText);
        // Only a hex value up to FFFFFF counts as a colour.
        if (!value || *value > 0xFFFFFF) {
            context_.Log("Not a colour: " + rgbText);
            return {};
        }
        const plimo::THls t = plimo::RgbToHls(static_cast<uint32_t>(*value));
        // This is the squared distance in HLS space to the target. The three targets are bound
        // below for both queries.
        const std::string distance =
            "POWER(Hue-:HueTarget,2)+POWER(Luminance-:LuminanceTarget,2)+POWER(Saturation-:SaturationTarget,2)";
        const std::string join = " and Inventory.MaterialID=DCS.Mtrl   and (Inventory.Color1=DCS.Color or "
                                 "Inventory.Color2=DCS.Color or Inventory.Color3=DCS.Color or "
                                 "Inventory.Color4=DCS.Color)";
        TBoundSql st;
        // closest lists items of the selected server whose DCS colour has a distance below 200.
        // For example, a hue off by 10 and a luminance off by 10 give exactly 200, which is left
        // out. The other branch lists items whose DCS row has exactly this RGB, with the distance
        // as Diff.
        if (closest) {
            st.sql = "Select Inventory.*  from inventory,DCS where server=:Server and " + distance + "<200" + join;
            st.params.push_back({"Server", context_.ServerSelected()});
        } else {
            st.sql = "Select Inventory.*," + distance + " as Diff from inventory,DCS where DCS.RGB=:RGB" + join + " ";
            st.params.push_back({"RGB", std::to_string(*value)});
        }
        st.params.push_back({"HueTarget", std::to_string(t.hue)});
        st.params.push_back({"LuminanceTarget", std::to_string(t.luminance)});
        st.params.push_back({"SaturationTarget", std::to_string(t.saturation)});
        context_.RunGrid(st);
    }
    // In both branches the Quick filter is laid over whatever the grid now shows. A refused filter
    // is only logged, and its text is still returned.
    std::string error;
    if (!grid.SetFilter(filter, &error)) context_.Log("Quick filter: " + error);
    return filter;
}

std::string TColourTools::FilterByColorValue(int64_t value, const TQuickChoice& choice) {
    if (value <= 0) return {};
    auto& grid = context_.Grid();
    // With no query yet, the whole inventory is loaded first, so the filter has rows to act on.
    if (!grid.HasQuery() || grid.Sql().empty()) context_.RunGrid({"Select * from Inventory", {}});
    std::string filter = QuickFilterText(choice);
    const std::string n = std::to_string(value);
    const std::string colours = "Color1=" + n + " or Color2=" + n + " or Color3=" + n + " or Color4=" + n;
    // Value 5 with the Quick filter "X" gives "X and (Color1=5 or Color2=5 or Color3=5 or
    // Color4=5)".
    filter = filter.empty() ? colours : filter + " and (" + colours + ")";
    std::string error;
    if (!grid.SetFilter(filter, &error)) context_.Log("Colour filter: " + error);
    return filter;
}

int TColourTools::ImportPalettes(const std::string& folder) {
    const auto files = shared::ListFilesByMask(folder, "*.bmp");
    int stored = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // The count starts at 0, so the last file reads as n-1 of n.
        context_.ShowProgress("Lodemere Import Palettes " + std::to_string(i) + " of " + std::to_string(files.size()));
        const std::string name = std::filesystem::path(files[i]).filename().string();
        // The palette id is the hex number before the first dot of the file name. A name that is
        // not hex gives id 0.
        const int64_t id = static_cast<int64_t>(ParseHexText(name.substr(0, name.find('.'))).value_or(0));
        std::string bytes;
        // Unreadable files are skipped. Each file is stored in its own Run, so one failure does
        // not undo the others.
        if (!shared::TryReadFileToText(files[i], bytes)) continue;
        bool ok = false;
        dcs_->Run([&](TDMSupportDCS& d) { ok = d.StorePalette(id, bytes); });
        if (ok) ++stored;
    }
    context_.ShowProgress("Lodemere Done Import Palettes");
    return stored;
}

int TColourTools::RecomputeAllHls() {
    int done = 0;
    dcs_->Run([&](TDMSupportDCS& d) { done = d.RecomputeAllHls(); });
    return done;
}

// ---------------------------------------------------------------- the colour picker

TColourPicker::TColourPicker(TMainDcs& dcs, const TColourSetKey& key) : dcs_(dcs), key_(key) {
    // The colour value splits into a palette and an offset within it.
    const auto split = plimo::SplitColorValue(key.color);
    palette_ = split.palette;
    offset_ = split.offset;
    row_.Color = key.color;
    row_.Mtrl = key.material;
    row_.Model = key.model;
    row_.TextureNew = key.textureNew;
    // The grey value remains only if the Run fails before the palette colour is read.
    v_ = "AAAAAA";
    dcs_.Run([&](TDMSupportDCS& d) {
        // With colour 0, exists_ is false and the database is not searched for a row.
        exists_ = key.color != 0 && d.FindDcsRecord(row_);
        v_ = d.PaletteColor(palette_, offset_);
        entries_ = d.PaletteColors(palette_, 0);
        bitmap_ = d.LoadPaletteBitmap(PaletteId(palette_));
    });
}

uint32_t TColourPicker::DefaultA() const {
    // A is B with red and blue swapped.
    return plimo::SwapRedBlue(DefaultB());
}

uint32_t TColourPicker::DefaultB() const {
    // Text that is not hex gives the grey AAAAAA.
    return static_cast<uint32_t>(ParseHexText(v_).value_or(0xAAAAAA)) & 0xFFFFFF;
}

std::string TColourPicker::StatusText() const {
    std::string s;
    if (exists_) s = DcsStatusText(row_.Status) + " ";
    s += "Palette=" + std::to_string(palette_) + "$" + plimo::HexDigits(static_cast<uint64_t>(palette_), 4) +
         " OffSet=" + std::to_string(offset_) + "$" + plimo::HexDigits(static_cast<uint64_t>(offset_), 4);
    return s;
}

void TColourPicker::SetColour(uint32_t rgb) {
    // Black is a colour like any other: it can be picked.
    rgb &= 0xFFFFFF;
    Preview p;
    p.rgb = rgb;
    p.hex = Hex6(plimo::SwapRedBlue(rgb));
    const std::string t = Hex6(rgb);
    // The closest named colour of the colour system and the closest palette entry are both
    // searched with the picked RGB as six hex digits.
    if (const auto c = dcs_.ColorSystem().ClosestColor(t)) {
        p.dcsFound = true;
        p.dcsColour = static_cast<uint32_t>(ParseHexText(c->rgb).value_or(0));
        p.dcsHtml = t;
        p.dcsName = c->name;
    }
    if (const auto m = plimo::ClosestPaletteEntry(entries_, t)) {
        p.nearestFound = true;
        p.nearestValue = m->value;
        p.nearestColour = static_cast<uint32_t>(ParseHexText(m->value).value_or(0));
        p.nearestIndexText = m->indexText;
        p.nearestIndex = m->index;
    }
    preview_ = p;
}

std::vector<std::string> TColourPicker::PaletteList() {
    std::vector<std::string> lines;
    if (entries_.empty()) {
        lines.push_back("Unable to obtain Palette. " + plimo::HexDigits(static_cast<uint64_t>(palette_), 4));
        return lines;
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        lines.push_back(plimo::HexDigits(i, 4) + " " + "        " + entries_[i]);
    return lines;
}

bool TColourPicker::Write(int status, int64_t rgb, bool picked) {
    // Only an existing DCS row is updated; nothing is inserted.
    if (!exists_) return false;
    TDcsInfo r = row_;
    r.Status = status;
    r.RGB = rgb;
    // A picked colour sets RGBPicked. Otherwise the colour is stored as RGBDefault, and RGBPicked
    // and Index2 are reset to 0.
    if (picked) {
        r.RGBPicked = rgb;
    } else {
        r.RGBDefault = rgb;
        r.RGBPicked = 0;
        r.Index2 = 0;
    }
    if (!dcs_.Run([&](TDMSupportDCS& d) { d.UpdateDcsRecord(r); })) return false;
    // row_ takes the new values only after the update commits, so a failed write leaves the
    // picker's row unchanged.
    row_ = r;
    return true;
}

bool TColourPicker::ChooseDefaultA() {
    // The grey placeholder is no colour to choose.
    if (!HasDefault()) return false;
    return Write(dcs_status::DefaultA, DefaultB(), true);
}

bool TColourPicker::ChooseDefaultB() {
    if (!HasDefault()) return false;
    return Write(dcs_status::DefaultB, DefaultA(), true);
}

bool TColourPicker::ChooseNearestEntry() {
    // A missing match and the grey placeholder are refused.
    if (!preview_.nearestFound || preview_.nearestValue == "AAAAAA") return false;
    if (!exists_) return false;
    // ColorRange is set on row_ before Write copies it, so the new index is written. It stays on
    // row_ even if the write fails.
    row_.ColorRange = preview_.nearestIndex;
    return Write(dcs_status::NewOffset, preview_.nearestColour, true);
}

bool TColourPicker::ChooseClosestDcs() {
    if (!preview_.dcsFound) return false;
    return Write(dcs_status::PickedDcs, static_cast<int64_t>(ParseHexText(preview_.dcsHtml).value_or(0)), true);
}

bool TColourPicker::Reset() {
    if (!exists_) return false;
    // When a palette colour exists, Reset restores it as the default. Otherwise it falls back to
    // the colour system's colour for this value, or to grey when that text is not hex.
    if (HasDefault()) return Write(dcs_status::Default, DefaultB(), false);
    const std::string text = dcs_.ColorSystem().ColorOf(key_.color).rgb;
    return Write(dcs_status::OldColour, static_cast<int64_t>(ParseHexText(text).value_or(0xAAAAAA)), false);
}

} // namespace lodemere
