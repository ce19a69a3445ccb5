#pragma once
// The dye colour system: colour values and their conversions, the dye colour table (palette number -> RGB,
// name, hue, kept in Dat/DCS.XML) and the appearance records the plugin keeps of every wearable object the
// game creates, from which an item's four colour sets and its colour text come. Compiled into both
// deliverables: the companion uses the table and the conversions for its colour search and colour picker.
//
// Colour orders: an "RGB" value or text is 0xRRGGBB; a "platform" value is the window system's colour
// reference 0x00BBGGRR (what a colour panel shows). Hue, luminance and saturation run from 0 to 240.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plimo {

// ---- colour values

// A palette value is palette number × 65536 + offset.
struct TPaletteSplit {
    int64_t palette = 0;
    int64_t offset = 0;
};
TPaletteSplit SplitColorValue(int64_t value);

struct THls {
    int hue = 0, luminance = 0, saturation = 0;
    bool operator==(const THls&) const = default;
};
// The platform's conversion of a platform value (0x00BBGGRR) to hue, luminance and saturation, and back.
THls PlatformToHls(uint32_t platformColour);
uint32_t HlsToPlatform(const THls& hls);
// The same for an RGB value (0xRRGGBB).
THls RgbToHls(uint32_t rgb);
// Packed hue × 65536 + saturation × 256 + luminance of an RGB value, and back (nothing when a part is
// out of range).
uint32_t PackHls(uint32_t rgb);
std::optional<uint32_t> UnpackHls(uint32_t packed);
// Swaps the red and blue bytes: RGB <-> platform order.
uint32_t SwapRedBlue(uint32_t colour);
// "123456" -> "563412": the three two-digit pairs in reverse order (other lengths unchanged).
std::string ReversePairs(const std::string& hex);
// Six upper-case hexadecimal digits (more when the value needs them).
std::string Hex6(uint64_t value);
std::string HexDigits(uint64_t value, int digits);
// Text read as a hexadecimal number (blanks around it allowed, an optional "$" or "#" in front).
std::optional<uint64_t> ParseHexText(const std::string& text);
// 2^|Δhue| + 2^|Δluminance| + 2^|Δsaturation|, in floating point: a difference of 240 stays finite.
double HlsDistance(const THls& a, const THls& b);

// The entry of a palette's colour list nearest to a target text in the same colour order: an exact text
// match, else the smallest HlsDistance over the entries that are not "AAAAAA" (ties keep the first).
struct TPaletteEntryMatch {
    int index = 0;
    std::string indexText; // "$" + three hexadecimal digits
    std::string reversed;  // the entry's value with its byte pairs reversed
    std::string value;
};
std::optional<TPaletteEntryMatch> ClosestPaletteEntry(const std::vector<std::string>& entries,
                                                      const std::string& targetHex);

// ---- the dye colour table

struct TDyeColour {
    int64_t id = 0;
    std::string rgb; // as the table holds it
    std::string name;
    std::string hue;
};

// What a palette value stands for in the table; defaults "AAAAAA" and no name when it is not there.
struct TColourOf {
    std::string rgb = "AAAAAA";
    std::string bgr = "AAAAAA";
    std::string name;
    int hue = 0;
    std::string paletteText; // palette "-" offset
    bool known = false;
};

struct TClosestColour {
    std::string rgb, bgr, name;
};

// The pieces of one create-object message that describe its look.
struct TAppearance {
    int32_t objectId = 0;
    std::string name;
    int64_t category = 0; // the object's kind bits: 2 armour, 4 clothing
    struct Model {
        int index = 0;
        int64_t value = 0;
    };
    struct Texture {
        int index = 0;
        int64_t oldTexture = 0, newTexture = 0;
    };
    struct Palette {
        int64_t palette = 0, offset = 0, length = 0;
    };
    std::vector<Model> models;
    std::vector<Texture> textures;
    int64_t basePalette = 0;
    std::vector<Palette> palettes;
};

// One colour set of an object's record, as the item record carries it.
struct TColourSet {
    int64_t value = 0; // palette value
    std::string name;
    int64_t length = 0;
    int64_t textureIndex = 0, textureOld = 0, textureNew = 0;
};

class TColorSystemClass {
public:
    // folder holds Dat/DCS.XML (with a trailing "/").
    explicit TColorSystemClass(std::string folder);

    std::function<void(const std::string&)> OnDebugLog;

    // Copies Dat/DCSStart.XML to Dat/DCS.XML when that is missing, then reads it. A table in which an id
    // occurred twice is written back without the duplicate. False when there was no file to read.
    bool LoadDyeTable();
    size_t Count() const { return table_.size(); }
    std::vector<TDyeColour> Colours() const;
    // Adds a colour, or replaces the colour of its id.
    void AddColour(const TDyeColour& colour);

    TColourOf ColorOf(int64_t paletteValue) const;
    // Blank when the table does not know the palette; an unknown palette is noted once in the debug log.
    std::string ColorName(int64_t paletteValue) const;

    // Records the look of a wearable object (armour or clothing); others are ignored.
    void LogAppearance(const TAppearance& appearance);
    // Forgets every recorded object (a new login).
    void ClearAppearances();
    // The colour sets of an object in the order its palettes arrived, and its model value; nothing when
    // the object was never recorded.
    std::optional<std::vector<TColourSet>> ColourSets(int32_t objectId, int64_t* model = nullptr) const;
    // "palette[name], palette[name], ..." of the first four colour sets; blank without a record.
    std::string DescribeItemColors(int32_t objectId) const;
    // The same text of up to four palette values (missing ones count as 0); blank when the first is 0.
    std::string DescribeColours(const std::vector<int64_t>& values) const;
    // The distinct palette entries seen ("MODL,PALT,OFFS,LENG" in hex) and the colour log, for diagnostics.
    const std::set<std::string>& ColourIds() const { return colourIds_; }
    const std::map<std::string, std::string>& ColourLog() const { return colourLog_; }

    // ---- the appearance tables on disk
    // ColorData.dat (the colour data records), ColorIDData.dat (the colour ids), ColorLogData.dat (the
    // colour log) and DCS2.dat (the palettes seen with their dye colour) in the log folder (with a trailing
    // "/"); nothing is saved or loaded while there is none.
    void SetLogFolder(std::string folder) { logFolder_ = std::move(folder); }
    const std::string& LogFolder() const { return logFolder_; }
    // Writes the four files, one entry a line, each through a temporary file that replaces it; false when
    // a file could not be written (logged; the others are still written). The colour data keeps one line per
    // object recorded in this session (every object the game knows now was created in it; before the first
    // one, what was read stays); the colour log one entry per look of each palette entry.
    bool SaveLogs() const;
    // Reads the four files. A line that is no valid entry is skipped and logged; an object recorded in this
    // session keeps its record. The number of lines skipped.
    int LoadLogs();
    // The DCS2.dat list as read: "PALT,RRGGBB,name" a line.
    const std::vector<std::string>& Dcs2() const { return dcs2_; }

    // ---- companion tools
    // The table's colours by hue: "      " "  " rgb " " name CR LF each (the line's first six blanks are
    // shown in the colour by the caller).
    const std::string& ColourListText();
    std::vector<TDyeColour> ColoursByHue() const;
    // The table colour nearest to an RGB text by hue, luminance and saturation (ties keep the first).
    std::optional<TClosestColour> ClosestColor(const std::string& rgbHex) const;

    // The written form of the table.
    std::string DyeTableXml() const;
    bool SaveDyeTable(const std::string& file) const;

private:
    void Log(const std::string& text) const;

    std::string folder_;
    std::map<std::string, TDyeColour> table_; // by the id as decimal text, the order of the file
    std::map<int32_t, std::string> records_;
    // The objects recorded in this session.
    std::set<int32_t> recorded_;
    std::set<std::string> colourIds_;
    std::map<std::string, std::string> colourLog_;
    std::string listText_;
    mutable std::set<int64_t> unknownNoted_;
    std::string logFolder_;
    std::vector<std::string> dcs2_;
    bool SaveColourIds() const;
};

// The attributes of one line of DCS.XML (id, rgb, name, hue); quoted values are read whole.
std::map<std::string, std::string> DyeTableAttributes(const std::string& line);

} // namespace plimo
