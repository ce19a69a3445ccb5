#pragma once
// Colours as the host's 3D and HUD services take them: alpha, red, green and blue bytes, alpha highest.
#include <cstdint>

namespace plimo {

constexpr uint32_t Argb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
           static_cast<uint32_t>(green) << 8 | blue;
}

} // namespace plimo
