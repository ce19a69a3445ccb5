#pragma once
// What the host offers in place of the operating system: the game window, input, screen capture, sound,
// timers on the host's clock, and waiting while the host keeps delivering events.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"

namespace plimo::decal {

struct Point {
    int x = 0, y = 0;
};

// Keys held down while a key is pressed.
enum KeyModifier : unsigned { kNoModifier = 0, kShift = 1, kControl = 2 };

class IHostSystem {
public:
    virtual ~IHostSystem() = default;

    virtual const platform::Clock& Clock() const = 0;

    // A repeating timer on the host's user-interface thread; answers its id (never 0).
    virtual int SetTimer(int intervalMs, std::function<void()> callback) = 0;
    virtual void SetTimerInterval(int id, int intervalMs) = 0;
    virtual void KillTimer(int id) = 0;
    // Lets the host deliver due events and timers for ms milliseconds of its time, then returns.
    virtual void WaitWithMessages(int ms) = 0;

    // The game window: 0 when there is none.
    virtual intptr_t GameWindow() const = 0;
    virtual intptr_t FindWindowByTitle(const std::string& title) const = 0;
    // False when the point cannot be converted.
    virtual bool ClientToScreen(intptr_t window, Point& point) const = 0;
    virtual bool ScreenToClient(intptr_t window, Point& point) const = 0;
    // Where the mouse cursor is, in screen coordinates.
    virtual Point CursorPosition() const = 0;
    virtual bool BringToFront(intptr_t window) = 0;
    virtual void FocusGameWindow() = 0;
    virtual Point ScreenSize() const = 0;
    // Absolute mouse move in the 0..65535 range of the screen, and left clicks there.
    virtual void MouseMoveAbsolute(int x, int y) = 0;
    virtual void MouseLeftClick() = 0;
    // A key pressed and released in the game window, with the modifier keys held around it.
    virtual void KeyPress(int virtualKey, unsigned modifiers = kNoModifier) = 0;
    // The client rectangle of the game window as a bitmap file's bytes; empty without a window.
    virtual std::string CaptureRect(int left, int top, int right, int bottom) = 0;
    virtual void Beep() = 0;
    virtual bool PlaySoundFile(const std::string& file) = 0;
    virtual void StopSound() = 0;
    virtual void PostClose(intptr_t window) = 0;
    // The application's quit request (the host's user-interface loop ends).
    virtual void PostQuit() = 0;
    // The value key of a container slot (depends on the host's agent version).
    virtual int32_t ContainerSlotKey() const = 0;
    // The INI file that maps plugin class ids to their files.
    virtual std::string PluginRegistryFile() const = 0;
};

} // namespace plimo::decal
