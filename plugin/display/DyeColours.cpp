/*
 * Converts colours between packed RGB values and the 0–240 hue, luminance and saturation scale,
 * and finds the nearest colour by HLS distance. TColorSystemClass loads the dye table from an XML
 * file and answers names and colours for a palette value, whose upper part is the palette number.
 * LogAppearance builds per-object records, a set of model/palette id texts and a per-palette-entry
 * log of looks. SaveLogs writes these to four 0xFF-separated files under the log folder, and
 * LoadLogs reads them back, checking each line and counting damaged ones.
 */
#include "plugin/display/DyeColours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <climits>
#include <filesystem>

#include "shared/TextHelpers.h"

namespace plimo {

namespace {
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
// Gray colours have no hue; they get 160, two thirds of the scale.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;
const char kFF = '\xFF';
const char kFE = '\xFE';

// Returns a channel on the 0–240 scale for a hue position. It is n1 for the first sixth, ramps
// from n1 to n2, stays at n2 until half, ramps back down until two thirds, then is n1 again; the
// kHlsMax/12 term rounds the ramp's division.
int HueToRgb(int n1, int n2, int hue) {
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    if (hue < kHlsMax / 6) return n1 + (((n2 - n1) * hue + (kHlsMax / 12)) / (kHlsMax / 6));
    if (hue < kHlsMax / 2) return n2;
    if (hue < (kHlsMax * 2) / 3) return n1 + (((n2 - n1) * (((kHlsMax * 2) / 3) - hue) + (kHlsMax / 12)) / (kHlsMax / 6));
    return n1;
}

int Clamp255(int v) {
    return std::clamp(v, 0, kRgbMax);
}
} // namespace

// Integer division truncates toward zero: 1310740 gives palette 20 and offset 20, and a negative
// value gives a negative offset.
TPaletteSplit SplitColorValue(int64_t value) {
    TPaletteSplit s;
    s.palette = value / 65536;
    s.offset = value - s.palette * 65536;
    return s;
}

// The platform order keeps red in the low byte. For pure red 0x0000FF, luminance is
// (255*240+255)/510 = 120, saturation is (255*240+127)/255 = 240, and hue is bDelta-gDelta = 40-40
// = 0. Every sum adds half the divisor so the division rounds.
THls PlatformToHls(uint32_t platformColour) {
    const int r = static_cast<int>(platformColour & 0xFF);
    const int g = static_cast<int>((platformColour >> 8) & 0xFF);
    const int b = static_cast<int>((platformColour >> 16) & 0xFF);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    THls out;
    out.luminance = (((cMax + cMin) * kHlsMax) + kRgbMax) / (2 * kRgbMax);
    // All channels equal: saturation 0 and the undefined hue, which also keeps span from being
    // zero below.
    if (cMax == cMin) {
        out.saturation = 0;
        out.hue = kUndefinedHue;
        return out;
    }
    if (out.luminance <= kHlsMax / 2)
        out.saturation = (((cMax - cMin) * kHlsMax) + ((cMax + cMin) / 2)) / (cMax + cMin);
    else
        out.saturation =
            (((cMax - cMin) * kHlsMax) + ((2 * kRgbMax - cMax - cMin) / 2)) / (2 * kRgbMax - cMax - cMin);
    const int span = cMax - cMin;
    const int rDelta = (((cMax - r) * (kHlsMax / 6)) + (span / 2)) / span;
    const int gDelta = (((cMax - g) * (kHlsMax / 6)) + (span / 2)) / span;
    const int bDelta = (((cMax - b) * (kHlsMax / 6)) + (span / 2)) / span;
    int hue;
    if (r == cMax)
        hue = bDelta - gDelta;
    else if (g == cMax)
        hue = (kHlsMax / 3) + rDelta - bDelta;
    else
        hue = ((2 * kHlsMax) / 3) + gDelta - rDelta;
    // Wraps the hue into 0..240; blue-dominant colours start at 160, and negative deltas come from
    // red-dominant ones.
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    out.hue = hue;
    return out;
}

// Inverse of PlatformToHls, with red back in the low byte. With saturation 0 the result is gray;
// luminance 120 gives 120*255/240 = 127 in each channel. Channels are clamped to 0..255 because
// rounding can step past the ends.
uint32_t HlsToPlatform(const THls& hls) {
    const int h = hls.hue, l = hls.luminance, s = hls.saturation;
    int r, g, b;
    if (s == 0) {
        r = g = b = (l * kRgbMax) / kHlsMax;
    } else {
        const int magic2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + (kHlsMax / 2)) / kHlsMax
                                             : l + s - ((l * s) + (kHlsMax / 2)) / kHlsMax;
        const int magic1 = 2 * l - magic2;
        r = (HueToRgb(magic1, magic2, h + (kHlsMax / 3)) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
        g = (HueToRgb(magic1, magic2, h) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
        b = (HueToRgb(magic1, magic2, h - (kHlsMax / 3)) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
    }
    return static_cast<uint32_t>(Clamp255(r)) | (static_cast<uint32_t>(Clamp255(g)) << 8) |
           (static_cast<uint32_t>(Clamp255(b)) << 16);
}

// Takes red in the high byte, as hex text reads, and swaps it into platform order before
// converting.
THls RgbToHls(uint32_t rgb) {
    return PlatformToHls(SwapRedBlue(rgb));
}

// Packs hue, saturation and luminance into one number as hue*65536 + saturation*256 + luminance;
// 0xFF0000 gives 0*65536 + 240*256 + 120 = 61560.
uint32_t PackHls(uint32_t rgb) {
    const THls h = RgbToHls(rgb);
    return static_cast<uint32_t>(h.hue) * 65536u + static_cast<uint32_t>(h.saturation) * 256u +
           static_cast<uint32_t>(h.luminance);
}

// Saturation and luminance come from single bytes and hue from everything above; any component
// over 240 is not a valid HLS value and yields nullopt. The result has red in the high byte.
std::optional<uint32_t> UnpackHls(uint32_t packed) {
    THls h;
    h.hue = static_cast<int>(packed / 65536);
    h.saturation = static_cast<int>((packed / 256) & 0xFF);
    h.luminance = static_cast<int>(packed & 0xFF);
    if (h.hue > kHlsMax || h.saturation > kHlsMax || h.luminance > kHlsMax) return std::nullopt;
    return SwapRedBlue(HlsToPlatform(h));
}

// Exchanges the low and third bytes and keeps the others: 0x112233 becomes 0x332211.
uint32_t SwapRedBlue(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// Swaps the first and last digit pairs of six-digit hex text ("112233" to "332211"); any other
// length is returned as given.
std::string ReversePairs(const std::string& hex) {
    if (hex.size() != 6) return hex;
    return hex.substr(4, 2) + hex.substr(2, 2) + hex.substr(0, 2);
}

// Upper-case hex zero-padded to at least the given width; a longer value is not cut (10 with 3
// digits gives "00A").
std::string HexDigits(uint64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buf;
}

std::string Hex6(uint64_t value) {
    return HexDigits(value, 6);
}

// Accepts trimmed text with one optional leading "$" or "#" and 1 to 16 hex digits of either case,
// so the value fits in 64 bits; "#ff" gives 255, and empty text or any other character gives
// nullopt.
std::optional<uint64_t> ParseHexText(const std::string& text) {
    std::string t = shared::Trim(text);
    if (!t.empty() && (t[0] == '$' || t[0] == '#')) t.erase(0, 1);
    if (t.empty() || t.size() > 16) return std::nullopt;
    uint64_t v = 0;
    for (const char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    return v;
}

// Each component adds 2 to the power of its difference, so one large difference outweighs several
// small ones. Differences (3,0,0) score 8+1+1 = 10, but (1,1,1) score only 6, and identical
// colours score 3.
double HlsDistance(const THls& a, const THls& b) {
    return std::ldexp(1.0, std::abs(a.hue - b.hue)) + std::ldexp(1.0, std::abs(a.luminance - b.luminance)) +
           std::ldexp(1.0, std::abs(a.saturation - b.saturation));
}

// An entry whose text equals the trimmed target, ignoring case, wins at once. Otherwise the entry
// nearest in HLS distance wins, and the first entry wins a tie because the comparison is strict.
// The index text is "$" plus three hex digits, so index 26 gives "$01A".
std::optional<TPaletteEntryMatch> ClosestPaletteEntry(const std::vector<std::string>& entries,
                                                      const std::string& targetHex) {
    const auto answer = [&](size_t i) {
        TPaletteEntryMatch m;
        m.index = static_cast<int>(i);
        m.indexText = "$" + HexDigits(i, 3);
        m.value = entries[i];
        m.reversed = ReversePairs(entries[i]);
        return m;
    };
    const std::string target = shared::UpperAscii(shared::Trim(targetHex));
    for (size_t i = 0; i < entries.size(); ++i)
        if (shared::UpperAscii(entries[i]) == target) return answer(i);
    const auto t = ParseHexText(target);
    // The target must parse and fit in 24 bits; otherwise no match is tried.
    if (!t || *t > 0xFFFFFF) return std::nullopt;
    const THls want = RgbToHls(static_cast<uint32_t>(*t));
    std::optional<size_t> best;
    double bestDistance = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // "AAAAAA" entries never take part in the nearest-colour search, nor do entries that do
        // not parse as a 24-bit value.
        if (entries[i] == "AAAAAA") continue;
        const auto v = ParseHexText(entries[i]);
        if (!v || *v > 0xFFFFFF) continue;
        const double d = HlsDistance(want, RgbToHls(static_cast<uint32_t>(*v)));
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    return answer(*best);
}

// ---------------------------------------------------------------- the dye colour table

std::map<std::string, std::string> DyeTableAttributes(const std::string& line) {
    // Reads name="value" pairs from one line. For `<ac_color id="5" rgb="112233" />` the tag name
    // has no "=" and is skipped to the next blank, then id and rgb are read. Names are
    // lower-cased, values may hold blanks, and an unclosed quote ends the scan.
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        // A name: letters and digits, then "=" and a quoted value read to its closing quote.
        const size_t start = line.find_first_not_of(" \t<>/", i);
        if (start == std::string::npos) break;
        size_t eq = start;
        while (eq < line.size() && (std::isalnum(static_cast<unsigned char>(line[eq])) || line[eq] == '_')) ++eq;
        // Anything that is not a name directly followed by =" is passed over up to the next blank;
        // with no blank left the line is done.
        if (eq == start || eq + 1 >= line.size() || line[eq] != '=' || line[eq + 1] != '"') {
            i = line.find(' ', start);
            if (i == std::string::npos) break;
            continue;
        }
        const size_t close = line.find('"', eq + 2);
        if (close == std::string::npos) break;
        out[shared::LowerAscii(line.substr(start, eq - start))] = line.substr(eq + 2, close - eq - 2);
        i = close + 1;
    }
    return out;
}

TColorSystemClass::TColorSystemClass(std::string folder) : folder_(std::move(folder)) {}

void TColorSystemClass::Log(const std::string& text) const {
    if (OnDebugLog) OnDebugLog(text);
}

// Returns false only when DCS.XML cannot be read. Lines with a blank rgb or a non-numeric id are
// ignored.
bool TColorSystemClass::LoadDyeTable() {
    namespace fs = std::filesystem;
    const std::string file = folder_ + "Dat/DCS.XML";
    const std::string start = folder_ + "Dat/DCSStart.XML";
    std::error_code ec;
    // On first use, DCSStart.XML is copied to DCS.XML when only the start file exists.
    if (!fs::exists(file, ec) && fs::exists(start, ec)) {
        std::string text;
        if (shared::TryReadFileToText(start, text)) shared::WriteTextToFile(file, text);
    }
    std::string text;
    if (!shared::TryReadFileToText(file, text)) return false;
    // The cached list text is cleared with the table so ColourListText rebuilds from the new
    // colours.
    table_.clear();
    listText_.clear();
    bool duplicate = false;
    for (const auto& line : shared::SplitLines(text)) {
        auto a = DyeTableAttributes(line);
        if (shared::IsBlank(a["rgb"])) continue;
        const auto id = shared::ParseInt(shared::Trim(a["id"]));
        if (!id) continue;
        // Keys are the id as decimal text, so the map, and every listing and saved file built from
        // it, runs in text order: "10" comes before "9".
        const std::string key = std::to_string(*id);
        if (table_.count(key) != 0) duplicate = true;
        table_[key] = TDyeColour{*id, a["rgb"], a["name"], a["hue"]};
    }
    // A repeated id keeps its last line, and the file is rewritten so it holds each id once.
    if (duplicate && !SaveDyeTable(file)) Log("Unable to write " + file);
    return true;
}

std::vector<TDyeColour> TColorSystemClass::Colours() const {
    std::vector<TDyeColour> out;
    for (const auto& [key, c] : table_) out.push_back(c);
    return out;
}

// An entry with the same id is replaced, and the list cache is dropped so the next ColourListText
// includes the change.
void TColorSystemClass::AddColour(const TDyeColour& colour) {
    table_[std::to_string(colour.id)] = colour;
    listText_.clear();
}

// One ac_color element per line, which is the layout LoadDyeTable reads back through
// DyeTableAttributes line by line.
std::string TColorSystemClass::DyeTableXml() const {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<dcs>\r\n   <colortable>\r\n";
    for (const auto& [key, c] : table_)
        x += "      <ac_color id=\"" + key + "\" rgb=\"" + c.rgb + "\" name=\"" + c.name + "\" hue=\"" + c.hue +
             "\" />\r\n";
    x += "   </colortable>\r\n</dcs>\r\n";
    return x;
}

bool TColorSystemClass::SaveDyeTable(const std::string& file) const {
    return shared::WriteTextToFile(file, DyeTableXml());
}

// The "palette-offset" text is always filled in, but known is set only when the palette is in the
// table and its rgb parses both as given and with pairs reversed.
TColourOf TColorSystemClass::ColorOf(int64_t paletteValue) const {
    TColourOf out;
    const TPaletteSplit s = SplitColorValue(paletteValue);
    out.paletteText = std::to_string(s.palette) + "-" + std::to_string(s.offset);
    const auto it = table_.find(std::to_string(s.palette));
    if (it == table_.end()) return out;
    const auto rgb = ParseHexText(it->second.rgb);
    const auto bgr = ParseHexText(ReversePairs(shared::Trim(it->second.rgb)));
    if (!rgb || !bgr) {
        Log("Exception in GetColor bad colour " + it->second.rgb + " of " + it->first);
        return out;
    }
    out.rgb = Hex6(*rgb);
    out.bgr = Hex6(*bgr);
    out.name = it->second.name;
    // The reversed text puts red in the low byte, as PlatformToHls expects: "FF0000" becomes 0xFF
    // and gives hue 0.
    out.hue = PlatformToHls(static_cast<uint32_t>(*bgr)).hue;
    out.known = true;
    return out;
}

std::string TColorSystemClass::ColorName(int64_t paletteValue) const {
    const int64_t palette = SplitColorValue(paletteValue).palette;
    const auto it = table_.find(std::to_string(palette));
    if (it != table_.end()) return it->second.name;
    // Each unknown palette is logged only the first time it is asked for; the answer is an empty
    // name.
    if (unknownNoted_.insert(palette).second) Log("Unknown dye colour palette " + std::to_string(palette));
    return {};
}

// ---------------------------------------------------------------- appearance records

namespace {
// The entries of a colour log line (each closed by 0xFE, joined by 0xFF).
std::vector<std::string> LogEntries(const std::string& entries) {
    // Each entry keeps its closing 0xFE; the 0xFF that joins it to the next is skipped, and any
    // text after the last 0xFE is dropped.
    std::vector<std::string> out;
    size_t start = 0;
    while (start < entries.size()) {
        const size_t end = entries.find(kFE, start);
        if (end == std::string::npos) break;
        out.push_back(entries.substr(start, end + 1 - start));
        start = end + 1;
        if (start < entries.size() && entries[start] == kFF) ++start;
    }
    return out;
}

// The look an entry records: what follows "name[id] " (0xFF, model text, 0xFF, texture text, 0xFE).
std::string EntryLook(const std::string& entry) {
    // The look starts at the 0xFF after "] ". An entry without that marker is compared whole.
    const size_t at = entry.find(std::string("] ") + kFF);
    return at == std::string::npos ? entry : entry.substr(at + 2);
}
} // namespace

void TColorSystemClass::LogAppearance(const TAppearance& appearance) {
    // Only appearances whose category has bit 1 or bit 2 set are logged.
    if ((appearance.category & 6) == 0) return;
    // The name is free text: a line break in it would split the record's line in the files.
    TAppearance a = appearance;
    for (char& c : a.name)
        if (c == '\r' || c == '\n') c = ' ';
    // The record names the object's first model value, or 0 with no models.
    const int64_t model = a.models.empty() ? 0 : a.models.front().value;
    std::string modelText = "|Model|";
    for (const auto& m : a.models)
        modelText += std::string(1, kFF) + std::to_string(m.index) + kFF + Hex6(static_cast<uint64_t>(m.value));
    std::string textureText = "|Texture|";
    for (const auto& t : a.textures)
        textureText += std::string(1, kFF) + std::to_string(t.index) + kFF + Hex6(static_cast<uint64_t>(t.oldTexture)) +
                       kFF + Hex6(static_cast<uint64_t>(t.newTexture));

    // Each record field is closed by 0xFF: id, name, model, then six fields per palette (value,
    // colour name, four-digit length, and the texture index, old and new at the same position).
    std::string record = std::to_string(a.objectId) + kFF + a.name + kFF + std::to_string(model) + kFF;
    int64_t previous = -1;
    for (size_t j = 0; j < a.palettes.size(); ++j) {
        const auto& p = a.palettes[j];
        const int64_t value = p.palette * 65536 + p.offset;
        // A palette value equal to the one just before it is not written again, though its id text
        // and look entry are still noted.
        if (value != previous) {
            TAppearance::Texture t;
            // When there are fewer textures than palettes, a default texture fills the group.
            if (j < a.textures.size()) t = a.textures[j];
            record += std::to_string(value) + kFF + ColorName(value) + kFF + HexDigits(static_cast<uint64_t>(p.length), 4) +
                      kFF + Hex6(static_cast<uint64_t>(t.index)) + kFF + Hex6(static_cast<uint64_t>(t.oldTexture)) + kFF +
                      Hex6(static_cast<uint64_t>(t.newTexture)) + kFF;
        }
        previous = value;
        // The id text is model, palette, offset and length as four-digit hex joined by commas. A
        // new one is saved at once when a log folder is set.
        const bool newId =
            colourIds_
                .insert(HexDigits(static_cast<uint64_t>(model), 4) + "," + HexDigits(static_cast<uint64_t>(p.palette), 4) +
                        "," + HexDigits(static_cast<uint64_t>(p.offset), 4) + "," +
                        HexDigits(static_cast<uint64_t>(p.length), 4))
                .second;
        if (newId && !logFolder_.empty()) SaveColourIds();
        // The log key uses a six-digit palette and four-digit offset and length, the layout
        // ValidColourLog checks on load.
        const std::string key = Hex6(static_cast<uint64_t>(p.palette)) + kFF + HexDigits(static_cast<uint64_t>(p.offset), 4) +
                                kFF + HexDigits(static_cast<uint64_t>(p.length), 4);
        // One entry per look of the palette entry, naming the object last seen with it: objects come and go
        // (a creature's gear, loot, every login's own things anew), the looks the game has are few.
        std::string& entries = colourLog_[key];
        const std::string look = std::string(1, kFF) + modelText + kFF + textureText + kFE;
        std::vector<std::string> list = LogEntries(entries);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::string& e) { return EntryLook(e) == look; }),
                   list.end());
        // The current object goes to the end, after any earlier entry with the same look is
        // removed.
        list.push_back(a.name + "[" + std::to_string(a.objectId) + "] " + look);
        entries = shared::JoinText(list, std::string(1, kFF));
    }
    // The extra 0xFF ends the record with two, which ValidColourData requires.
    record += kFF;
    // A newer record replaces the object's earlier one, and recorded_ marks the object as seen in
    // this session.
    records_[a.objectId] = std::move(record);
    recorded_.insert(a.objectId);
}

// ---------------------------------------------------------------- the appearance tables on disk

namespace {
constexpr const char* kColourDataFile = "ColorData.dat";
constexpr const char* kColourIdFile = "ColorIDData.dat";
constexpr const char* kColourLogFile = "ColorLogData.dat";
constexpr const char* kDcs2File = "DCS2.dat";

// Between minDigits and 8 characters of hex, without the "$" or "#" prefix that ParseHexText would
// allow.
bool IsHexField(const std::string& t, size_t minDigits) {
    return t.size() >= minDigits && t.size() <= 8 && ParseHexText(t).has_value() && t[0] != '$' && t[0] != '#';
}

bool IsDecimalField(const std::string& t) {
    return !t.empty() && shared::ParseInt(t).has_value();
}

// A colour data record: id, name, model, then groups of six fields, each field closed by 0xFF, and a
// final 0xFF.
bool ValidColourData(const std::string& line) {
    // Both trailing 0xFF are cut before splitting, so the fields are three plus a whole number of
    // six-field groups.
    if (line.size() < 2 || line.back() != kFF || line[line.size() - 2] != kFF) return false;
    const auto f = shared::SplitText(std::string_view(line).substr(0, line.size() - 2), std::string(1, kFF));
    if (f.size() < 3 || (f.size() - 3) % 6 != 0) return false;
    const auto id = shared::ParseInt(f[0]);
    // The id range allows both signed and unsigned 32-bit text; LoadLogs folds it into a signed
    // id.
    if (!id || *id < INT32_MIN || *id > UINT32_MAX || !IsDecimalField(f[2])) return false;
    for (size_t i = 3; i < f.size(); i += 6)
        if (!IsDecimalField(f[i]) || !IsHexField(f[i + 2], 4) || !IsHexField(f[i + 3], 6) || !IsHexField(f[i + 4], 6) ||
            !IsHexField(f[i + 5], 6))
            return false;
    return true;
}

bool ValidColourId(const std::string& line) {
    const auto f = shared::SplitText(line, ",");
    if (f.size() != 4) return false;
    for (const auto& x : f)
        if (!IsHexField(x, 4)) return false;
    return true;
}

// Palette, offset and length, then the object entries, each closed by 0xFE.
bool ValidColourLog(const std::string& line, std::string& key, std::string& entries) {
    const auto f = shared::SplitText(line, std::string(1, kFF));
    if (f.size() < 4 || !IsHexField(f[0], 6) || !IsHexField(f[1], 4) || !IsHexField(f[2], 4)) return false;
    key = f[0] + kFF + f[1] + kFF + f[2];
    entries = line.substr(key.size() + 1);
    return !entries.empty() && entries.back() == kFE;
}

// Further fields after the hex palette and colour, such as the name, are not checked.
bool ValidDcs2(const std::string& line) {
    const auto f = shared::SplitText(line, ",");
    return f.size() >= 2 && IsHexField(f[0], 4) && IsHexField(f[1], 6);
}
} // namespace

bool TColorSystemClass::SaveColourIds() const {
    std::string text;
    // Written in set order, one id per CRLF line.
    for (const auto& id : colourIds_) text += id + "\r\n";
    const std::string file = logFolder_ + kColourIdFile;
    if (shared::WriteTextToFile(file, text)) return true;
    Log("Unable to write " + file);
    return false;
}

// Returns false without a log folder. Otherwise it writes all four files even after one fails, and
// returns true only if all were written.
bool TColorSystemClass::SaveLogs() const {
    if (logFolder_.empty()) return false;
    const auto write = [this](const char* name, const std::string& text) {
        if (shared::WriteTextToFile(logFolder_ + name, text)) return true;
        Log("Unable to write " + logFolder_ + name);
        return false;
    };
    std::string data, log, dcs2;
    for (const auto& [id, record] : records_)
        if (recorded_.empty() || recorded_.count(id) != 0) data += record + "\r\n";
    for (const auto& [key, entries] : colourLog_) {
        // One entry per look, the last seen (a log of an earlier version may hold a look twice).
        std::vector<std::string> kept;
        std::set<std::string> looks;
        const auto list = LogEntries(entries);
        // Walking from the end keeps the last entry of each look, and inserting at the front keeps
        // their order.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (looks.insert(EntryLook(*it)).second) kept.insert(kept.begin(), *it);
        log += key + kFF + shared::JoinText(kept, std::string(1, kFF)) + "\r\n";
    }
    std::set<int64_t> palettes;
    for (const auto& id : colourIds_) {
        const auto f = shared::SplitText(id, ",");
        if (f.size() == 4) palettes.insert(static_cast<int64_t>(ParseHexText(f[1]).value_or(0)));
    }
    for (const int64_t palette : palettes) {
        // The DCS2 line names the palette's colour at offset 0; an unknown palette gives an empty
        // rgb and name.
        const TColourOf c = ColorOf(palette * 65536);
        dcs2 += HexDigits(static_cast<uint64_t>(palette), 4) + "," + c.rgb + "," + c.name + "\r\n";
    }
    bool ok = write(kColourDataFile, data);
    // SaveColourIds is called first so it runs even when the data file failed.
    ok = SaveColourIds() && ok;
    ok = write(kColourLogFile, log) && ok;
    ok = write(kDcs2File, dcs2) && ok;
    return ok;
}

// Returns the number of damaged lines skipped, each also logged with its 1-based line number.
// Blank lines are ignored, and a missing file is passed over without a message.
int TColorSystemClass::LoadLogs() {
    if (logFolder_.empty()) return 0;
    int skipped = 0;
    const auto each = [&](const char* name, const std::function<bool(const std::string&)>& take) {
        std::string text;
        if (!shared::TryReadFileToText(logFolder_ + name, text)) return;
        const auto lines = shared::SplitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            if (take(lines[i])) continue;
            ++skipped;
            Log(std::string("Skipped damaged line ") + std::to_string(i + 1) + " of " + logFolder_ + name);
        }
    };
    each(kColourDataFile, [this](const std::string& line) {
        if (!ValidColourData(line)) return false;
        // The id goes through uint32 so ids saved above the signed range come back negative:
        // 4294967295 becomes -1.
        const auto id = static_cast<int32_t>(static_cast<uint32_t>(*shared::ParseInt(line.substr(0, line.find(kFF)))));
        records_.emplace(id, line); // a record of this session stays
        return true;
    });
    each(kColourIdFile, [this](const std::string& line) {
        if (!ValidColourId(line)) return false;
        colourIds_.insert(line);
        return true;
    });
    each(kColourLogFile, [this](const std::string& line) {
        std::string key, entries;
        if (!ValidColourLog(line, key, entries)) return false;
        std::string& mine = colourLog_[key];
        // The file's entries come first: they were seen before this session's.
        mine = mine.empty() ? entries : entries + kFF + mine;
        return true;
    });
    // DCS2 lines replace what was loaded before, while the other tables are merged into.
    dcs2_.clear();
    each(kDcs2File, [this](const std::string& line) {
        if (!ValidDcs2(line)) return false;
        dcs2_.push_back(line);
        return true;
    });
    return skipped;
}

// Only the records are cleared; recorded_ keeps the objects seen, so SaveLogs still limits the
// data file to them.
void TColorSystemClass::ClearAppearances() {
    records_.clear();
}

// Answers nullopt when the object has no record. Hex fields that do not parse give 0, and the
// empty fields left by the record's closing 0xFF end the group loop.
std::optional<std::vector<TColourSet>> TColorSystemClass::ColourSets(int32_t objectId, int64_t* model) const {
    const auto it = records_.find(objectId);
    if (it == records_.end()) return std::nullopt;
    const auto f = shared::SplitText(it->second, std::string(1, kFF));
    if (model) *model = f.size() > 2 ? shared::IntOrDefault(f[2], 0) : 0;
    std::vector<TColourSet> sets;
    const auto hex = [](const std::string& t) { return static_cast<int64_t>(ParseHexText(t).value_or(0)); };
    for (size_t i = 3; i + 5 < f.size(); i += 6) {
        if (f[i].empty()) break;
        TColourSet s;
        s.value = shared::IntOrDefault(f[i], 0);
        s.name = f[i + 1];
        s.length = hex(f[i + 2]);
        s.textureIndex = hex(f[i + 3]);
        s.textureOld = hex(f[i + 4]);
        s.textureNew = hex(f[i + 5]);
        sets.push_back(std::move(s));
    }
    return sets;
}

std::string TColorSystemClass::DescribeItemColors(int32_t objectId) const {
    const auto sets = ColourSets(objectId);
    if (!sets || sets->empty()) return {};
    std::vector<int64_t> values;
    for (const auto& s : *sets) values.push_back(s.value);
    return DescribeColours(values);
}

// Always four groups of "palette[name]", with "0[]" for a missing or zero value: {1310740} gives
// "20[name], 0[], 0[], 0[]". A first value of 0 or no values gives empty text.
std::string TColorSystemClass::DescribeColours(const std::vector<int64_t>& values) const {
    if (values.empty() || values.front() == 0) return {};
    std::string text;
    for (size_t g = 0; g < 4; ++g) {
        if (g > 0) text += ", ";
        if (g < values.size() && values[g] != 0)
            text += std::to_string(SplitColorValue(values[g]).palette) + "[" + ColorName(values[g]) + "]";
        else
            text += "0[]";
    }
    return text;
}

// ---------------------------------------------------------------- companion tools

std::vector<TDyeColour> TColorSystemClass::ColoursByHue() const {
    std::vector<std::pair<std::string, TDyeColour>> keyed;
    for (const auto& [key, c] : table_) {
        // Hue comes from the pair-reversed rgb, as in ColorOf; an rgb that does not parse sorts as
        // hue 0.
        const auto bgr = ParseHexText(ReversePairs(shared::Trim(c.rgb)));
        const int hue = bgr ? PlatformToHls(static_cast<uint32_t>(*bgr)).hue : 0;
        // Eight-digit hex keys sort as text in numeric order, and the stable sort keeps id-text
        // order among equal hues.
        keyed.emplace_back(HexDigits(static_cast<uint64_t>(hue), 8), c);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TDyeColour> out;
    for (auto& [k, c] : keyed) out.push_back(std::move(c));
    return out;
}

// Built once and kept until the table changes. An empty table leaves it empty, so it is rebuilt on
// each call.
const std::string& TColorSystemClass::ColourListText() {
    if (!listText_.empty()) return listText_;
    for (const auto& c : ColoursByHue()) {
        const auto rgb = ParseHexText(c.rgb);
        // Each line is eight blanks, the rgb as six upper-case digits or its raw text when it does
        // not parse, the name and CRLF.
        listText_ += "        " + (rgb ? Hex6(*rgb) : c.rgb) + " " + c.name + "\r\n";
    }
    return listText_;
}

// Answers nullopt when the target is not a 24-bit hex value or no table colour parses. Among
// equally near colours the first in id-text order wins, and the answer carries the colour both as
// given and with pairs reversed.
std::optional<TClosestColour> TColorSystemClass::ClosestColor(const std::string& rgbHex) const {
    const auto target = ParseHexText(rgbHex);
    if (!target || *target > 0xFFFFFF) return std::nullopt;
    const THls want = RgbToHls(static_cast<uint32_t>(*target));
    std::optional<TClosestColour> best;
    double bestDistance = 0;
    for (const auto& [key, c] : table_) {
        const auto rgb = ParseHexText(c.rgb);
        if (!rgb || *rgb > 0xFFFFFF) continue;
        const double d = HlsDistance(want, RgbToHls(static_cast<uint32_t>(*rgb)));
        if (!best || d < bestDistance) {
            bestDistance = d;
            best = TClosestColour{Hex6(*rgb), ReversePairs(Hex6(*rgb)), c.name};
        }
    }
    return best;
}

} // namespace plimo
