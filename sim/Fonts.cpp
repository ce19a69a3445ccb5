/*
 * Maps the game's Windows font names onto installed free faces and draws Windows-1252 text with
 * FreeType. FontBook owns the FreeType library and caches one FontFace per style, weight and pixel
 * size. Each FontFace measures and draws through its FT_Face or, when no face could be loaded,
 * through fixed-width box metrics.
 */
#include "sim/Fonts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "shared/CodePage.h"
#include "sim/Canvas.h"

namespace acsim {

namespace {
enum class Style { Sans, Serif, Mono };

Style StyleOf(const std::string& name) {
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Substring tests on the lower-cased name; mono is checked first, and a name that matches none
    // of the words, such as "Arial", falls to sans.
    if (lower.find("courier") != std::string::npos || lower.find("mono") != std::string::npos)
        return Style::Mono;
    if (lower.find("times") != std::string::npos || lower.find("palatino") != std::string::npos ||
        lower.find("serif") != std::string::npos || lower.find("georgia") != std::string::npos)
        return Style::Serif;
    return Style::Sans;
}

// The first installed file standing in for the style.
std::string FontFile(Style style, bool bold) {
    static const char* folders[] = {"/usr/share/fonts/truetype/liberation",
                                    "/usr/share/fonts/truetype/liberation2",
                                    "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF"};
    std::vector<const char*> names;
    switch (style) {
    case Style::Sans:
        names = bold ? std::vector<const char*>{"LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"}
                     : std::vector<const char*>{"LiberationSans-Regular.ttf", "DejaVuSans.ttf"};
        break;
    case Style::Serif:
        names = bold ? std::vector<const char*>{"LiberationSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"}
                     : std::vector<const char*>{"LiberationSerif-Regular.ttf", "DejaVuSerif.ttf"};
        break;
    case Style::Mono:
        names = bold ? std::vector<const char*>{"LiberationMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"}
                     : std::vector<const char*>{"LiberationMono-Regular.ttf", "DejaVuSansMono.ttf"};
        break;
    }
    std::error_code ec;
    // Each file name is tried in every folder before the next name, so a Liberation face in any
    // folder is chosen over DejaVu.
    for (const char* name : names)
        for (const char* folder : folders) {
            const std::string path = std::string(folder) + "/" + name;
            if (std::filesystem::is_regular_file(path, ec)) return path;
        }
    // Any face of the family rather than none.
    if (bold) return FontFile(style, false);
    if (style != Style::Sans) return FontFile(Style::Sans, false);
    return {};
}
} // namespace

struct FontBook::Library {
    FT_Library ft = nullptr;
    Library() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
    }
    ~Library() {
        if (ft != nullptr) FT_Done_FreeType(ft);
    }
};

FontBook::FontBook() : library_(std::make_unique<Library>()) {}

FontBook::~FontBook() {
    faces_.clear(); // the faces go before their library
}

FontFace::~FontFace() {
    if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
}

FontFace& FontBook::Face(const std::string& name, int pixelSize, bool bold) {
    pixelSize = std::max(pixelSize, 4);
    const Style style = StyleOf(name);
    // The key ignores the name itself, so names of one style share a face: "Arial" and "Verdana"
    // at 12 pixels, regular, both give "0r12".
    const std::string key =
        std::to_string(static_cast<int>(style)) + (bold ? "b" : "r") + std::to_string(pixelSize);
    auto& slot = faces_[key];
    // A slot is cached even when loading failed, so a missing font is not searched for again.
    if (slot) return *slot;
    slot.reset(new FontFace());
    slot->pixelSize_ = pixelSize;
    slot->lineHeight_ = pixelSize + pixelSize / 6 + 1;
    slot->ascender_ = pixelSize;
    const std::string file = FontFile(style, bold);
    FT_Face face = nullptr;
    if (library_->ft != nullptr && !file.empty() && FT_New_Face(library_->ft, file.c_str(), 0, &face) == 0) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
            slot->face_ = face;
            // FreeType size metrics are 26.6 fixed point, so shifting right by 6 gives whole
            // pixels; the descender is negative, so the difference is the full line height.
            slot->ascender_ = static_cast<int>(face->size->metrics.ascender >> 6);
            slot->lineHeight_ =
                static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        } else {
            FT_Done_Face(face);
        }
    }
    return *slot;
}

TextExtent FontFace::Measure(const std::string& text) const {
    if (face_ == nullptr) return {static_cast<int>(text.size()) * (pixelSize_ * 3 / 5), lineHeight_};
    auto face = static_cast<FT_Face>(face_);
    int width = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(face, shared::Cp1252ToUnicode(c), FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(face->glyph->advance.x >> 6);
    return {width, lineHeight_};
}

void FontFace::Draw(Canvas& canvas, int x, int y, const std::string& text, uint32_t colour) const {
    if (face_ == nullptr) {
        const int w = pixelSize_ * 3 / 5;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != ' ')
                canvas.StrokeRect(x + static_cast<int>(i) * w + 1, y + 2, w - 2, lineHeight_ - 4, colour);
        return;
    }
    auto face = static_cast<FT_Face>(face_);
    int pen = x;
    const int baseline = y + ascender_;
    for (unsigned char c : text) {
        if (FT_Load_Char(face, shared::Cp1252ToUnicode(c), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // The rendered glyph's grey values serve directly as coverage (0..255); its rows
                // lie pitch bytes apart.
                const int coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                if (coverage > 0)
                    canvas.Blend(pen + glyph->bitmap_left + static_cast<int>(column),
                                 baseline - glyph->bitmap_top + static_cast<int>(row), colour, coverage);
            }
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
}

} // namespace acsim
