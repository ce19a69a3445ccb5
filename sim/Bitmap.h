#pragma once
// Bitmap files the simulated screen capture produces, and the CRC-32 the plugin checks them with.
#include <cstdint>
#include <string>

namespace acsim {

// CRC-32 over bytes (reflected polynomial EDB88320, initial FFFFFFFF, no final inversion).
uint32_t Crc32NoFinal(const std::string& bytes);

// A 24-bit bitmap file of width x height filled by a pattern derived from seed.
std::string MakeBitmap(int width, int height, uint32_t seed);

// The same bitmap with its last four pixel bytes chosen so that Crc32NoFinal gives target.
std::string MakeBitmapWithCrc(int width, int height, uint32_t seed, uint32_t target);

} // namespace acsim
