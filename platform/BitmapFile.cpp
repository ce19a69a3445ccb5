/*
 * Encodes and decodes bitmap files as byte strings: EncodeBitmap writes a 54-byte header and
 * 24-bit rows padded to four bytes, bottom row first, and DecodeBitmap reads 24- or 32-bit
 * uncompressed files back into top-row-first ARGB pixels. The little-endian helpers below do all
 * header reads and writes, and both directions apply the same row padding rule.
 */
#include "platform/BitmapFile.h"

namespace platform {

namespace {
// Writes v little-endian, low byte first; the caller must have room for the bytes at at.
void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Reads four bytes little-endian; bytes go through unsigned char so values of 0x80 and above do
// not sign-extend.
uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}
uint16_t Get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1])
                                                                         << 8);
}
// 14 bytes of file header followed by a 40-byte info header.
constexpr size_t kHeaderSize = 54;
} // namespace

std::string EncodeBitmap(const Picture& picture) {
    // Negative sizes are clamped to zero, which gives a header-only file.
    const int width = picture.width < 0 ? 0 : picture.width;
    const int height = picture.height < 0 ? 0 : picture.height;
    // Each row is padded to a multiple of four bytes, e.g. width 5 takes 15 bytes and rounds up to
    // 16.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
    std::string bmp(kHeaderSize + pixelBytes, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    // Pixel data starts straight after the header; the 40 at offset 14 is the info header's size.
    Put32(bmp, 10, kHeaderSize);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom row first; compression at offset 30 stays
    // zero.
    Put32(bmp, 22, static_cast<uint32_t>(height));
    Put16(bmp, 26, 1);
    Put16(bmp, 28, 24);
    Put32(bmp, 34, static_cast<uint32_t>(pixelBytes));
    // With too few pixels for the stated size, the header is returned with all-zero pixel data.
    if (picture.pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return bmp;
    for (int y = 0; y < height; ++y) {
        // Bottom row first.
        size_t at = kHeaderSize + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = picture.At(x, y);
            // Each pixel is written as blue, green, red; alpha is dropped and the row padding
            // stays zero.
            bmp[at++] = static_cast<char>(p & 0xFF);
            bmp[at++] = static_cast<char>((p >> 8) & 0xFF);
            bmp[at++] = static_cast<char>((p >> 16) & 0xFF);
        }
    }
    return bmp;
}

bool DecodeBitmap(const std::string& bytes, Picture& picture) {
    if (bytes.size() < kHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t offset = Get32(bytes, 10);
    const auto width = static_cast<int32_t>(Get32(bytes, 18));
    const auto rawHeight = static_cast<int32_t>(Get32(bytes, 22));
    const uint16_t bits = Get16(bytes, 28);
    const uint32_t compression = Get32(bytes, 30);
    // Only uncompressed 24- or 32-bit files with a positive width and non-zero height are
    // accepted.
    if (width <= 0 || rawHeight == 0 || (bits != 24 && bits != 32) || compression != 0) return false;
    // A negative height means the rows are stored top row first.
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    if (width > 16384 || height > 16384) return false;
    const size_t bytesPerPixel = bits / 8;
    const size_t rowBytes = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
    // The pixel block must fit after the offset, e.g. a 3 by 2 24-bit file needs 12 bytes per row,
    // 24 in all.
    if (offset > bytes.size() || bytes.size() - offset < rowBytes * static_cast<size_t>(height)) return false;
    picture = Picture(width, height);
    for (int y = 0; y < height; ++y) {
        size_t at = offset + rowBytes * static_cast<size_t>(topDown ? y : height - 1 - y);
        // For 32-bit files the fourth byte is skipped, so every pixel comes back with alpha 0xFF.
        for (int x = 0; x < width; ++x, at += bytesPerPixel) {
            const auto b = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]));
            const auto g = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1]));
            const auto r = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2]));
            picture.At(x, y) = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return true;
}

} // namespace platform
