#pragma once
// The fonts of the simulated client: the game asks for Windows faces ("Arial", "Times New Roman",
// "Palatino Linotype", "Courier New"); the nearest free faces installed on this system stand in for them
// (Liberation, else DejaVu: sans, serif and mono). Texts are bytes in the game's code page (Windows-1252).
// Without any font file the texts are drawn as outlined boxes of the same size.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace acsim {

class Canvas;

struct TextExtent {
    int width = 0, height = 0;
};

class FontFace;

class FontBook {
public:
    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // The face standing in for the named one at the pixel size (line height); never nullptr.
    FontFace& Face(const std::string& name, int pixelSize, bool bold = false);

private:
    struct Library;
    std::unique_ptr<Library> library_;
    std::map<std::string, std::unique_ptr<FontFace>> faces_;
};

class FontFace {
public:
    ~FontFace();
    TextExtent Measure(const std::string& text) const;
    // Draws the text with its top left at (x, y), in the colour (ARGB; alpha is honoured).
    void Draw(Canvas& canvas, int x, int y, const std::string& text, uint32_t colour) const;
    int LineHeight() const { return lineHeight_; }

private:
    friend class FontBook;
    FontFace() = default;
    void* face_ = nullptr; // FT_Face, or nullptr for the box stand-in
    int pixelSize_ = 12;
    int lineHeight_ = 14;
    int ascender_ = 11;
};

} // namespace acsim
