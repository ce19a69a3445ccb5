/*
 * Keeps the DCS colour rows and the palette bitmaps in the database, running every query on the
 * statement the factory returns for its SQL text. StoreDcsRecord handles each colour set. It looks
 * the row up by its four-column key, and for a new key takes the colour from the stored palette
 * bitmap through PaletteColor, falling back to the dye colour table that UseFolder loads.
 * ComputeHls fills hue, luminance and saturation from RGB before every insert and full update.
 * Most methods catch database errors, log them and answer false, empty or grey, while
 * InsertDcsRecord, UpdateDcsRecord and StoreDcsRecord let them reach the caller.
 */
#include "companion/core/DMSupportDCS.h"

#include "companion/core/db/FbCursor.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;

namespace {
// The four columns that identify a DCS row, shared by FindDcsRecord, StoreDcsRecord's texture
// update and BindKey; UpdateDcsRecord spells the same key out with its own Key parameters, so a
// key change must be made in both places.
const char* const kKey = " Color=:Color and Model=:Model and Mtrl=:Mtrl and TextureNew=:TextureNew";
// Returned for a missing palette or entry, and tested by StoreDcsRecord to fall back to the dye
// table, so a palette entry whose colour is itself AAAAAA is handled like a missing one.
const std::string kGrey = "AAAAAA";

// Binds only r's key fields to the parameters kKey names; the statement must contain exactly those
// four placeholders.
void BindKey(FbStatement& st, const TDcsInfo& r) {
    st.SetInt64("Color", r.Color);
    st.SetInt64("Model", r.Model);
    st.SetInt64("Mtrl", r.Mtrl);
    st.SetInt64("TextureNew", r.TextureNew);
}
} // namespace

std::string DcsStatusText(int64_t status) {
    switch (status) {
    case dcs_status::Default: return "Default";
    case dcs_status::NewOffset: return "Picked with New OffSet.";
    case dcs_status::EyeDropper: return "Picked with eye dropper.";
    case dcs_status::OldColour: return "DCS old color.";
    case dcs_status::PickedDcs: return "Picked DCS.";
    case dcs_status::DefaultB: return "Default B";
    case dcs_status::DefaultA: return "Default A";
    // Any other value is shown with its number, so 9 gives "Status 9".
    default: return "Status " + std::to_string(status);
    }
}

int64_t ShownColour(const TDcsInfo& row) {
    switch (row.Status) {
    case dcs_status::NewOffset:
    case dcs_status::EyeDropper:
    case dcs_status::PickedDcs:
    case dcs_status::DefaultB: return row.RGBPicked;
    default: return row.RGB;
    }
}

void ComputeHls(TDcsInfo& r) {
    // Only the low 24 bits are converted, so a stored value such as 0x1FF0000 is treated as
    // 0xFF0000.
    const plimo::THls h = plimo::RgbToHls(static_cast<uint32_t>(r.RGB) & 0xFFFFFF);
    r.Hue = h.hue;
    r.Luminance = h.luminance;
    r.Saturation = h.saturation;
}

// The dye table built here from an empty folder gets no log callback and no LoadDyeTable call;
// until UseFolder runs, StoreDcsRecord's fallback colours come from it.
TDMSupportDCS::TDMSupportDCS(StatementFactory statement, Log log)
    : statement_(std::move(statement)), log_(std::move(log)),
      colours_(std::make_unique<plimo::TColorSystemClass>(std::string())) {}

void TDMSupportDCS::UseFolder(const std::string& folder) {
    // Replaces the dye table whole, so a reference obtained from ColorSystem() before this call
    // must not be used after it.
    colours_ = std::make_unique<plimo::TColorSystemClass>(folder);
    // The log callback is attached before LoadDyeTable runs, so anything the load reports through
    // OnDebugLog reaches this class's log.
    colours_->OnDebugLog = log_;
    colours_->LoadDyeTable();
}

// ---------------------------------------------------------------- palettes

void TDMSupportDCS::ClearPalettes() {
    // Every palette row is removed; an error is swallowed without logging, so the caller cannot
    // tell whether rows are left.
    try {
        statement_("Delete FROM PALETTES").Execute();
    } catch (const std::exception&) {
    }
}

bool TDMSupportDCS::PaletteExists(int64_t id) {
    try {
        FbStatement& st = statement_("Select Count(ID) FROM Palettes WHERE Palette=:Palette");
        st.SetInt64("Palette", id);
        FbCursor cur = st.Open();
        // True only when at least one row has this palette id; a database error also answers
        // false.
        const bool found = cur.Next() && cur.Int64(size_t{0}) > 0;
        cur.Close();
        return found;
    } catch (const std::exception& e) {
        if (log_) log_(std::string("PaletteExists: ") + e.what());
        return false;
    }
}

bool TDMSupportDCS::DeletePalette(int64_t id) {
    try {
        FbStatement& st = statement_("Delete FROM Palettes WHERE Palette=:Palette");
        st.SetInt64("Palette", id);
        // True only when at least one row was deleted, so an absent palette answers false;
        // StorePalette ignores this result.
        return st.Execute() > 0;
    } catch (const std::exception& e) {
        if (log_) log_(std::string("DeletePalette: ") + e.what());
        return false;
    }
}

bool TDMSupportDCS::StorePalette(int64_t id, const std::string& bmpBytes) {
    try {
        // Any existing rows of the id are removed before the insert, so storing a palette again
        // replaces its bitmap instead of adding a second one.
        if (PaletteExists(id)) DeletePalette(id);
        FbStatement& st = statement_("INSERT INTO Palettes(Palette,bmp) Values ( :Palette,:Bmp)");
        st.SetInt64("Palette", id);
        st.SetBlob("Bmp", bmpBytes);
        st.Execute();
        return true;
    } catch (const std::exception& e) {
        if (log_) log_(std::string("StorePalette: ") + e.what());
        return false;
    }
}

std::optional<TPaletteBitmap> TDMSupportDCS::LoadPaletteBitmap(int64_t id) {
    try {
        FbStatement& st = statement_("Select * FROM PALETTES where Palette=:ThePalette ");
        st.SetInt64("ThePalette", id);
        FbCursor cur = st.Open();
        // No row for the id answers nullopt, which PaletteColor turns into grey and PaletteColors
        // into an empty list; the BMP blob is read as a byte string.
        if (!cur.Next()) return std::nullopt;
        const std::string bytes = cur.Text("BMP");
        cur.Close();
        return TPaletteBitmap::FromBmp(bytes);
    } catch (const std::exception& e) {
        if (log_) log_(std::string("LoadPaletteBitmap: ") + e.what());
        return std::nullopt;
    }
}

std::string TDMSupportDCS::PaletteColor(int64_t palette, int64_t offset) {
    // The palette number is mapped to its stored id with PaletteId first. A missing bitmap or a
    // negative offset gives grey, as does an offset past the bitmap's entries, for which Entry
    // answers empty.
    const auto bitmap = LoadPaletteBitmap(PaletteId(palette));
    if (!bitmap || offset < 0) return kGrey;
    const auto v = bitmap->Entry(static_cast<size_t>(offset));
    return v ? plimo::Hex6(*v) : kGrey;
}

std::vector<std::string> TDMSupportDCS::PaletteColors(int64_t palette, int64_t first, int byteCount) {
    std::vector<std::string> out;
    const auto bitmap = LoadPaletteBitmap(PaletteId(palette));
    if (!bitmap || first < 0) return out;
    // Integer division sets the count: the default 6144 bytes give 2048 entries and a byteCount of
    // 7 gives 2. Entries past the bitmap add grey, so once a bitmap is found the result always
    // holds byteCount / 3 strings.
    for (int k = 0; k < byteCount / 3; ++k) {
        const auto v = bitmap->Entry(static_cast<size_t>(first + k));
        out.push_back(v ? plimo::Hex6(*v) : kGrey);
    }
    return out;
}

// ---------------------------------------------------------------- colour rows

bool TDMSupportDCS::FindDcsRecord(TDcsInfo& r) {
    try {
        // Fills r from the first row with r's key, the key fields included. When no row matches, r
        // is left untouched and false is returned, as on any error.
        FbStatement& st = statement_(std::string("Select * FROM DCS where ") + kKey);
        BindKey(st, r);
        FbCursor cur = st.Open();
        if (!cur.Next()) return false;
        r.RGB = cur.Int64("RGB");
        r.Status = cur.Int64("Status");
        r.Color = cur.Int64("color");
        r.RGBDefault = cur.Int64("RGBDefault");
        r.ColorRange = cur.Int64("ColorRange");
        r.RGBPicked = cur.Int64("RGBPicked");
        r.Model = cur.Int64("Model");
        r.Mtrl = cur.Int64("Mtrl");
        r.Index2 = cur.Int64("Index2");
        r.Texture = cur.Int64("Texture");
        r.TextureOld = cur.Int64("TextureOld");
        r.TextureNew = cur.Int64("TextureNew");
        r.ColorName = cur.Text("ColorName");
        r.Hue = cur.Int64("Hue");
        r.Luminance = cur.Int64("Luminance");
        r.Saturation = cur.Int64("Saturation");
        cur.Close();
        return true;
    } catch (const std::exception& e) {
        if (log_) log_(std::string("FindDcsRecord: ") + e.what());
        return false;
    }
}

// Used by both insert and update, so its parameter names must match the placeholders of both
// statements; a new column needs a line here and in each SQL text.
void TDMSupportDCS::Bind(FbStatement& st, const TDcsInfo& r) {
    st.SetInt64("RGB", r.RGB);
    st.SetInt64("Status", r.Status);
    st.SetInt64("Color", r.Color);
    st.SetInt64("Model", r.Model);
    st.SetInt64("Mtrl", r.Mtrl);
    st.SetInt64("Texture", r.Texture);
    st.SetInt64("RGBDefault", r.RGBDefault);
    st.SetInt64("RGBPicked", r.RGBPicked);
    st.SetInt64("Index2", r.Index2);
    st.SetInt64("TEXTUREOLD", r.TextureOld);
    st.SetInt64("TEXTURENEW", r.TextureNew);
    st.SetText("COLORNAME", r.ColorName);
    st.SetInt64("COLORRANGE", r.ColorRange);
    st.SetInt64("Hue", r.Hue);
    st.SetInt64("Luminance", r.Luminance);
    st.SetInt64("Saturation", r.Saturation);
}

void TDMSupportDCS::InsertDcsRecord(const TDcsInfo& r) {
    FbStatement& st = statement_(
        "INSERT INTO DCS(RGB,Status,Color,Model,Mtrl,Texture,RGBDefault,RGBPicked,Index2,TextureOld,TextureNew,"
        "ColorName,ColorRange,Hue,Luminance,Saturation)  Values (:RGB,:Status,:Color,:Model,:Mtrl,:Texture,"
        ":RGBDefault,:RGBPicked,:Index2,:TEXTUREOLD,:TEXTURENEW,:COLORNAME,:COLORRANGE,:Hue,:Luminance,:Saturation)");
    Bind(st, r);
    st.Execute();
}

void TDMSupportDCS::UpdateDcsRecord(TDcsInfo& r) {
    // HLS is derived from the current RGB first, so any hue, luminance or saturation the caller
    // set in r is overwritten.
    ComputeHls(r);
    FbStatement& st = statement_(
        "UPDATE DCS SET RGB=:RGB,Status=:Status,color=:color,Model=:Model,Mtrl=:Mtrl,Texture=:Texture,"
        "RGBDefault=:RGBDefault,RGBPicked=:RGBPicked,Index2=:Index2,TEXTUREOLD=:TEXTUREOLD,TEXTURENEW=:TEXTURENEW,"
        "COLORNAME=:COLORNAME,COLORRANGE=:COLORRANGE,Hue=:Hue,Luminance=:Luminance,Saturation=:Saturation  WHERE "
        "color=:KeyColor and Model=:KeyModel and Mtrl=:KeyMtrl and TextureNew=:KeyTextureNew");
    Bind(st, r);
    // The WHERE parameters are bound to the same key fields as the SET ones, so the key columns
    // are rewritten with their own values and this call cannot move a row to another key.
    st.SetInt64("KeyColor", r.Color);
    st.SetInt64("KeyModel", r.Model);
    st.SetInt64("KeyMtrl", r.Mtrl);
    st.SetInt64("KeyTextureNew", r.TextureNew);
    st.Execute();
}

void TDMSupportDCS::StoreDcsRecord(TDcsInfo r) {
    // A colour value of 0 stores nothing and raises no error.
    if (r.Color == 0) return;
    // The lookup runs on a copy so that r keeps the caller's textures and range for the comparison
    // below; a lookup error counts as not found and leads to the insert path.
    TDcsInfo found = r;
    if (FindDcsRecord(found)) {
        // Only what follows the latest item: its textures and range. The colour stays as decided.
        if (found.Texture == r.Texture && found.TextureOld == r.TextureOld && found.ColorRange == r.ColorRange) return;
        FbStatement& st = statement_(std::string("UPDATE DCS SET Texture=:Texture,TextureOld=:TextureOld,"
                                                 "ColorRange=:ColorRange WHERE ") + kKey);
        st.SetInt64("Texture", r.Texture);
        st.SetInt64("TextureOld", r.TextureOld);
        st.SetInt64("ColorRange", r.ColorRange);
        BindKey(st, r);
        st.Execute();
        return;
    }
    // The colour value is split into a palette number and an entry offset, and that palette entry
    // becomes the default colour.
    const plimo::TPaletteSplit split = plimo::SplitColorValue(r.Color);
    std::string text = PaletteColor(split.palette, split.offset);
    r.Status = dcs_status::Default;
    // Grey means no stored palette or entry, so the dye colour table's colour for this value is
    // used and the row is marked OldColour.
    if (text == kGrey) {
        text = colours_->ColorOf(r.Color).rgb;
        r.Status = dcs_status::OldColour;
    }
    // RGB and RGBDefault both get the chosen colour, and text that does not parse as hex gives
    // 0xAAAAAA; RGBPicked and Index2 are then cleared, so a new row never starts with a picked
    // colour, whatever the caller passed.
    r.RGB = r.RGBDefault = static_cast<int64_t>(plimo::ParseHexText(text).value_or(0xAAAAAA));
    r.RGBPicked = 0;
    r.Index2 = 0;
    ComputeHls(r);
    // ColorName and the texture fields are inserted as the caller gave them.
    InsertDcsRecord(r);
}

// Runs in two passes. It first reads only the four key columns of every row into memory, then
// re-reads each full row and rewrites it through UpdateDcsRecord, which recomputes HLS from RGB.
int TDMSupportDCS::RecomputeAllHls() {
    std::vector<TDcsInfo> rows;
    try {
        FbStatement& st = statement_("Select color,Model,Mtrl,TextureNew FROM DCS");
        FbCursor cur = st.Open();
        while (cur.Next()) {
            TDcsInfo r;
            r.Color = cur.Int64("color");
            r.Model = cur.Int64("Model");
            r.Mtrl = cur.Int64("Mtrl");
            r.TextureNew = cur.Int64("TextureNew");
            rows.push_back(r);
        }
        int done = 0;
        for (auto& r : rows) {
            // A row whose lookup finds nothing or fails is skipped and not counted.
            if (!FindDcsRecord(r)) continue;
            UpdateDcsRecord(r);
            ++done;
        }
        return done;
    } catch (const std::exception& e) {
        if (log_) log_(std::string("RecomputeAllHls: ") + e.what());
        return 0;
    }
}

} // namespace lodemere
