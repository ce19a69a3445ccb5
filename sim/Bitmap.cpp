/*
 * Builds pseudo-random 24-bit bitmap files and can force their CRC-32 to a chosen value by
 * rewriting the last four bytes. The CRC table is built once on first use and shared by the plain
 * checksum and by the forcing step.
 */
#include "sim/Bitmap.h"

#include <array>

#include "platform/BitmapFile.h"

namespace acsim {

namespace {
const std::array<uint32_t, 256>& Table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

uint32_t Update(uint32_t crc, const char* data, size_t n) {
    const auto& t = Table();
    for (size_t i = 0; i < n; ++i) crc = t[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc;
}

} // namespace

uint32_t Crc32NoFinal(const std::string& bytes) { return Update(0xFFFFFFFFu, bytes.data(), bytes.size()); }

std::string MakeBitmap(int width, int height, uint32_t seed) {
    std::string bmp = platform::EncodeBitmap(platform::Picture(width < 0 ? 0 : width, height < 0 ? 0 : height));
    // The seed sets where the xorshift sequence starts; every byte after the first 54 is the low
    // byte of the next state, so one seed always yields the same pixels.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 54; i < bmp.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bmp[i] = static_cast<char>(x & 0xFF);
    }
    return bmp;
}

std::string MakeBitmapWithCrc(int width, int height, uint32_t seed, uint32_t target) {
    std::string bmp = MakeBitmap(width, height, seed);
    // Below 58 bytes there are not four bytes past offset 54 to rewrite, so the file is returned
    // as made.
    if (bmp.size() < 58) return bmp;
    const auto& t = Table();
    // Each table entry has its own top byte, so the four table indexes that lead to target can be found
    // backwards from it; the bytes that produce those indexes follow forwards from the running value.
    std::array<uint8_t, 256> byTop{};
    for (uint32_t i = 0; i < 256; ++i) byTop[t[i] >> 24] = static_cast<uint8_t>(i);
    uint8_t idx[4];
    uint32_t x = target;
    // Working backwards, the top byte of the value fixes the last index; xoring out that entry and
    // shifting left by 8 uncovers the state one byte earlier.
    for (int k = 3; k >= 0; --k) {
        idx[k] = byTop[x >> 24];
        x = (x ^ t[idx[k]]) << 8;
    }
    const size_t at = bmp.size() - 4;
    uint32_t crc = Update(0xFFFFFFFFu, bmp.data(), at);
    for (int k = 0; k < 4; ++k) {
        // A table index is (crc ^ byte) & 0xFF, so the byte that yields idx[k] from the running
        // crc is the xor of the two.
        bmp[at + static_cast<size_t>(k)] = static_cast<char>((crc ^ idx[k]) & 0xFF);
        crc = t[idx[k]] ^ (crc >> 8);
    }
    return bmp;
}

} // namespace acsim
