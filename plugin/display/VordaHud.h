#pragma once
// TVordaHud: one HUD, a small text panel the plugin draws over the game picture through the host's render
// service. It stands where the character's configuration puts its kind, holds its text items (a
// TDrawingClass), draws them on a background colour and picture, and takes the game window's mouse: the
// player drags it by its top-left corner and closes it with its top-right corner.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugin/display/DrawingClass.h"
#include "plugin/host/PluginContext.h"
#include "plugin/host/decal/PluginSite.h"

namespace plimo {

class TAppConfig;

// What the HUDs need of the host and the plugin; nullptr for a service the host could not give.
struct THudHost {
    decal::IRenderService* Render = nullptr;
    // Fonts and the game window.
    decal::IPluginSite2* Site = nullptr;
    // The mouse cursor.
    decal::IHostSystem* System = nullptr;
    // Where the HUD positions are kept; nullptr before the login has completed.
    std::function<TAppConfig*()> Config;
    // The hub is shutting down: every operation returns at once.
    std::function<bool()> Stopped;
    TChatOutput OnChat;
    TDebugLogOutput OnDebugLog;
};

class TVordaHud {
public:
    static constexpr int32_t kLineLimit = 50;
    static constexpr size_t kWrapWidth = 50;
    static constexpr int kHotSpot = 15;

    // Stands where the configuration puts the kind (its left and top) and makes its surface.
    TVordaHud(int kind, int width, int height, const THudHost& host);
    // Takes its surface away.
    ~TVordaHud();
    TVordaHud(const TVordaHud&) = delete;
    TVordaHud& operator=(const TVordaHud&) = delete;

    // Makes the surface again for the HUD's rectangle. A call while one is running only asks for a rebuild
    // at the next Refresh.
    void HudInit();
    // Draws the items on the background (when visible); a lost surface or a move makes it again first.
    void Refresh();
    void SetVisible(bool on);
    void ClearLines();
    // Adds the text, wrapped at 50 characters, as items of x from line on; line is advanced past them. A
    // call that starts at line 50 or later adds nothing; a blank text empties the line.
    void AddLines(int32_t x, int32_t& line, int32_t icon, uint32_t colour, const std::string& text);
    // The game window's mouse: dragging by the top-left corner, closing with the top-right one.
    void WindowMessage(uint32_t message);

    void SetBackgroundColour(uint32_t colour) { backgroundColour_ = colour; }
    void SetBackgroundPicture(std::string bitmapBytes) { picture_ = std::move(bitmapBytes); }

    int Kind() const { return kind_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Visible() const { return visible_; }
    bool Ready() const { return ready_; }
    bool RebuildPending() const { return rebuildPending_; }
    const TDrawingClass& Items() const { return items_; }
    decal::IHud* Surface() const { return surface_; }

private:
    bool Stopped() const { return host_.Stopped && host_.Stopped(); }
    void Log(const std::string& text) const;
    void DrawTextOnLine(int32_t line);
    decal::TextSize Measure(const std::string& text) const;
    bool InSquare(const decal::Point& p, int left, int top) const;

    const THudHost& host_;
    int kind_;
    int left_ = 0, top_ = 0, width_, height_;
    decal::IHud* surface_ = nullptr;
    std::unique_ptr<decal::IFont> font_;
    TDrawingClass items_;
    std::string picture_;
    uint32_t backgroundColour_ = 0;
    bool visible_ = false;
    bool ready_ = false;
    bool busy_ = false;
    bool rebuildPending_ = false;
    bool dragging_ = false, closePressed_ = false;
    decal::Point dragAnchor_;
};

} // namespace plimo
