#pragma once
// A palette as the companion keeps it: a small bitmap whose pixels, row after row, are the palette's
// entries (entry i at column i mod width, row i div width). Read from and written as Windows BMP bytes
// (8-bit with a colour table, 24-bit or 32-bit, uncompressed), with no image library.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/display/DyeReference.h"

namespace lodemere {

class TPaletteBitmap {
public:
    TPaletteBitmap() = default;
    TPaletteBitmap(int width, int height, std::vector<uint32_t> pixels);

    // Nothing for bytes that are no uncompressed 8, 24 or 32-bit BMP.
    static std::optional<TPaletteBitmap> FromBmp(const std::string& bytes);
    // A 24-bit BMP of the pixels.
    std::string ToBmp() const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    size_t EntryCount() const { return pixels_.size(); }
    // Entry i as an RGB value (0xRRGGBB); nothing beyond the bitmap.
    std::optional<uint32_t> Entry(size_t i) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_; // row after row from the top
};

// The bitmap of a shipped dye's palette (the template database holds these).
TPaletteBitmap ReferencePaletteBitmap(const plimo::TReferenceDye& dye);

} // namespace lodemere
