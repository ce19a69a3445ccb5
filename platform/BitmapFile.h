#pragma once
// Windows bitmap files (".bmp"), the picture format of the plugin's resources, the host's HUD pictures and
// screen captures: 24-bit pictures written bottom row first, read back as ARGB pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A picture as ARGB pixels (alpha in the top byte), top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Picture() = default;
    Picture(int w, int h, uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    uint32_t& At(int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The picture as a 24-bit bitmap file (alpha is dropped).
std::string EncodeBitmap(const Picture& picture);
// A 24-bit or 32-bit uncompressed bitmap file's pixels (fully opaque); false when the bytes are not one.
bool DecodeBitmap(const std::string& bytes, Picture& picture);

} // namespace platform
