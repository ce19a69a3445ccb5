#pragma once
// HUD surfaces drawn over the game picture, and the fonts that measure their texts.
#include <cstdint>
#include <memory>
#include <string>

namespace plimo::decal {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct TextSize {
    int width = 0, height = 0;
};

// A font of the host, used to measure texts before they are written.
class IFont {
public:
    virtual ~IFont() = default;
    virtual TextSize MeasureText(const std::string& text) const = 0;
};

// One surface: a rectangle of the game window's client area that the plugin draws into between
// BeginRender and EndRender. Coordinates inside a render pass are the surface's own (0, 0 top left).
class IHud {
public:
    virtual ~IHud() = default;
    virtual void SetRegion(const Rect& r) = 0;
    virtual Rect Region() const = 0;
    // Shown over the game picture.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetAlpha(int alpha) = 0;
    // False while the surface cannot be drawn on (the device is gone).
    virtual bool CanRender() const = 0;
    // True once the device was lost: what was drawn is gone until the surface is made again.
    virtual bool Lost() const = 0;
    virtual void BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual void Fill(const Rect& r, uint32_t colour) = 0;
    // The font later texts are written in.
    virtual void SelectFont(const std::string& face, int size) = 0;
    virtual void WriteText(const Rect& r, uint32_t colour, const std::string& text) = 0;
    // A picture given as a bitmap file's bytes, stretched over the rectangle.
    virtual void DrawPicture(const Rect& r, const std::string& bitmapBytes, int alpha) = 0;
    // An image of the host's image table (a game icon is its number + 6000000 hex).
    virtual void DrawImage(int32_t imageId, const Rect& r) = 0;
};

class IRenderEvents {
public:
    virtual ~IRenderEvents() = default;
    virtual void OnDeviceLost() {}
};

class IRenderService {
public:
    virtual ~IRenderService() = default;
    // A surface for the rectangle of the client area; nullptr when none can be made. The service owns it.
    virtual IHud* CreateHud(const Rect& r) = 0;
    virtual void RemoveHud(IHud* hud) = 0;
    virtual void Advise(IRenderEvents* sink) = 0;
    virtual void Unadvise(IRenderEvents* sink) = 0;
};

} // namespace plimo::decal
