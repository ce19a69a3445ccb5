#pragma once
// Markers in the 3D scene.
#include <cstdint>
#include <string>

namespace plimo::decal {

class ID3DService {
public:
    virtual ~ID3DService() = default;
    // A marker over an object (shape by name, colour as ARGB); answers a handle, 0 on failure.
    virtual int MarkObject(int32_t objectId, const std::string& shape, uint32_t colour, double scale) = 0;
    // A text floating over an object.
    virtual int MarkObjectWithText(int32_t objectId, const std::string& text, uint32_t colour) = 0;
    // A marker at a world position (north-south, east-west, height).
    virtual int MarkCoordinates(double ns, double ew, double z, const std::string& shape, uint32_t colour) = 0;
    virtual void Remove(int handle) = 0;
};

} // namespace plimo::decal
