#pragma once
// HUD surfaces drawn over the game picture.
#include <cstdint>
#include <string>

namespace plimo::decal {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class IHud {
public:
    virtual ~IHud() = default;
    virtual void SetRegion(const Rect& r) = 0;
    virtual Rect Region() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetAlpha(int alpha) = 0;
    virtual void BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual void Fill(const Rect& r, uint32_t colour) = 0;
    virtual void DrawText(const Rect& r, const std::string& text, uint32_t colour, const std::string& font, int size) = 0;
    virtual void DrawPicture(const Rect& r, const std::string& bitmapBytes, int alpha) = 0;
};

class IRenderEvents {
public:
    virtual ~IRenderEvents() = default;
    virtual void OnDeviceLost() {}
};

class IRenderService {
public:
    virtual ~IRenderService() = default;
    virtual IHud* CreateHud(const Rect& r) = 0;
    virtual void RemoveHud(IHud* hud) = 0;
    virtual void Advise(IRenderEvents* sink) = 0;
    virtual void Unadvise(IRenderEvents* sink) = 0;
};

} // namespace plimo::decal
