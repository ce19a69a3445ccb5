#pragma once
// What the plugin gives the host.
#include <cstdint>

namespace plimo::decal {

class IPluginSite2;

// Window messages of the game window, before the game sees them. Set eat to keep one from the game.
class IWindowsMessageSink {
public:
    virtual ~IWindowsMessageSink() = default;
    virtual void WindowMessage(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) = 0;
    virtual void WindowMessageEnd() {}
};

// The plugin object the host creates at each login.
class IPlugin2 {
public:
    virtual ~IPlugin2() = default;
    // Result codes: 0 success, negative on failure.
    virtual int Initialize(IPluginSite2* site) = 0;
    virtual int Terminate() = 0;
};

// Window-message numbers the plugin looks at.
namespace wm {
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uintptr_t VkF2 = 0x71;
constexpr uintptr_t VkShift = 0x10;
} // namespace wm

} // namespace plimo::decal
