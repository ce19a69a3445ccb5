#pragma once
// The host's 3D service: objects the plugin places into the game's 3D scene (texts, icons and an arrow),
// anchored over world objects or pointing to map coordinates. The service owns every object it makes; the
// plugin releases each one when it is done with it.
#include <cstdint>
#include <string>

namespace plimo::decal {

class ID3DObject {
public:
    virtual ~ID3DObject() = default;
    // Colour as ARGB (alpha in the top byte).
    virtual void SetColour(uint32_t argb) = 0;
    // Keeps the object turned towards the camera, as a label is.
    virtual void OrientToCamera(bool verticalTilt) = 0;
    // A text in the named font.
    virtual void Set3DText(const std::string& text, const std::string& font) = 0;
    // A picture of the game's icon table (the icon number as the world's objects carry it).
    virtual void SetIcon(int32_t gameIcon) = 0;
    // A picture of the plugin's own, given as a bitmap file's bytes.
    virtual void SetIconFromBitmap(const std::string& bitmapBytes) = 0;
    // The object's size in the world (an icon's edge) and a factor on top of it.
    virtual void SetSize(double size) = 0;
    virtual void SetScale(double scale) = 0;
    // Follows the world object, height above its feet.
    virtual void AnchorToObject(int32_t objectId, double height) = 0;
    virtual void SetVisible(bool visible) = 0;
};

class ID3DService {
public:
    virtual ~ID3DService() = default;
    // A new, empty object; nullptr when the scene cannot take one.
    virtual ID3DObject* NewObject() = 0;
    // An arrow over the character that keeps pointing to the map coordinates (north-south, east-west; south
    // and west negative) at the height; nullptr on failure.
    virtual ID3DObject* PointToCoordinates(double northSouth, double eastWest, double height,
                                           uint32_t colour) = 0;
    // Takes the object out of the scene; the pointer is dead afterwards. Unknown pointers are ignored.
    virtual void Release(ID3DObject* object) = 0;
};

} // namespace plimo::decal
