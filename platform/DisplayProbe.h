#pragma once
// Whether a graphical display can be reached, asked before a windowed program starts its toolkit (which
// otherwise ends the process on its own when it finds none).
#include <string>

namespace platform {

struct DisplayCheck {
    bool available = false;
    std::string reason; // when not available: one line saying why
};

// Looks at the environment the toolkit would use: QT_QPA_PLATFORM naming a platform other than xcb or
// wayland counts as available (offscreen, vnc, ...); WAYLAND_DISPLAY is tried as the compositor's socket;
// DISPLAY is tried as the X server's socket (local displays) or its TCP port (host:N). A display that is
// named but refuses a connection is not available.
DisplayCheck ProbeDisplay();

} // namespace platform
