/*
 * Reads and writes little-endian BMP bytes by hand. FromBmp checks the file and info headers,
 * reads the colour table of an 8-bit file, and walks the stored rows into a top-down vector of
 * 0xRRGGBB values. ToBmp always writes a 40-byte info header and 24-bit rows from the bottom up,
 * each padded to four bytes. The byte helpers do no bounds checks of their own and rely on the
 * caller having checked sizes.
 */
#include "companion/core/PaletteBitmap.h"

#include <cstdlib>

namespace lodemere {

namespace {
// Each byte passes through unsigned char first, so a char above 127 is not sign-extended into the
// higher bits.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
// E.g. bytes 0x10, 0x20, 0x30 at at give 0x302010.
uint32_t Rgb(const std::string& b, size_t at) { // stored blue, green, red
    return (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at]));
}
} // namespace

TPaletteBitmap::TPaletteBitmap(int width, int height, std::vector<uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    // The vector is padded with zeros or cut to exactly width times height, so Entry and ToBmp
    // never index past it.
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
}

std::optional<TPaletteBitmap> TPaletteBitmap::FromBmp(const std::string& b) {
    // 54 bytes are the 14-byte file header plus a 40-byte info header, which hold every field read
    // below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const uint32_t dataAt = U32(b, 10);
    const uint32_t headerSize = U32(b, 14);
    const int32_t width = static_cast<int32_t>(U32(b, 18));
    const int32_t rawHeight = static_cast<int32_t>(U32(b, 22));
    const uint16_t bits = U16(b, 28);
    const uint32_t compression = U32(b, 30);
    if (headerSize < 40 || width <= 0 || rawHeight == 0 || width > 65536 || std::abs(rawHeight) > 65536) return std::nullopt;
    // Bit-field compression (3) is accepted only at 32 bits; its masks are not read, and pixels
    // are still taken as blue, green, red bytes.
    if (compression != 0 && !(compression == 3 && bits == 32)) return std::nullopt;
    if (bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    const bool topDown = rawHeight < 0;
    const int height = std::abs(rawHeight);
    std::vector<uint32_t> table;
    if (bits == 8) {
        uint32_t used = U32(b, 46);
        // A count of 0 means a full table of 256 entries; larger counts are capped at 256.
        if (used == 0 || used > 256) used = 256;
        // The colour table follows an info header whose size is read, not assumed, so longer
        // headers are skipped.
        const size_t at = 14 + headerSize;
        if (at + used * 4 > b.size()) return std::nullopt;
        for (uint32_t i = 0; i < used; ++i) table.push_back(Rgb(b, at + i * 4));
    }
    // Rows are padded to a multiple of four bytes, e.g. width 3 at 24 bits: 9 bytes become a
    // stride of 12.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (dataAt + stride * static_cast<size_t>(height) > b.size()) return std::nullopt;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // A bottom-up file stores the last row first, so output row r comes from stored row
        // height-1-r.
        const size_t line = dataAt + stride * static_cast<size_t>(topDown ? row : height - 1 - row);
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            if (bits == 8) {
                const auto index = static_cast<unsigned char>(b[line + static_cast<size_t>(x)]);
                // An index beyond a short colour table gives black (0).
                v = index < table.size() ? table[index] : 0;
            } else {
                // At 32 bits the fourth byte of each pixel is skipped.
                v = Rgb(b, line + static_cast<size_t>(x) * (bits / 8));
            }
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] = v;
        }
    }
    return TPaletteBitmap(width, height, std::move(pixels));
}

std::string TPaletteBitmap::ToBmp() const {
    const size_t stride = ((static_cast<size_t>(width_) * 24 + 31) / 32) * 4;
    const uint32_t dataSize = static_cast<uint32_t>(stride * static_cast<size_t>(height_));
    std::string b = "BM";
    // The file size is the 54 header bytes plus the padded rows; the data offset 54 puts the
    // pixels right after the headers.
    Put32(b, 54 + dataSize);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(width_));
    Put32(b, static_cast<uint32_t>(height_));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, dataSize);
    // Horizontal and vertical resolution in pixels per metre, followed by zero colours used and
    // zero important colours.
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    // Rows go out from the bottom, matching the positive height written in the header.
    for (int row = height_ - 1; row >= 0; --row) {
        std::string line;
        for (int x = 0; x < width_; ++x) {
            const uint32_t v = pixels_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
            line += static_cast<char>(v & 0xFF);
            line += static_cast<char>((v >> 8) & 0xFF);
            line += static_cast<char>((v >> 16) & 0xFF);
        }
        // Each row is filled with zero bytes up to the stride.
        line.resize(stride, '\0');
        b += line;
    }
    return b;
}

std::optional<uint32_t> TPaletteBitmap::Entry(size_t i) const {
    if (i >= pixels_.size()) return std::nullopt;
    return pixels_[i];
}

TPaletteBitmap ReferencePaletteBitmap(const plimo::TReferenceDye& dye) {
    // The entries are split into rows of kReferencePaletteWidth; entries beyond a whole number of
    // rows are cut by the constructor's resize.
    return TPaletteBitmap(plimo::kReferencePaletteWidth, plimo::kReferencePaletteEntries / plimo::kReferencePaletteWidth,
                          plimo::ReferencePaletteEntries(dye.rgb));
}

} // namespace lodemere
