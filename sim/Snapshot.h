#pragma once
// Pictures of what the player sees: the game window with the scene around the character from above (the
// character, creatures, players, NPCs and objects nearby on the map grid), every mark the plugin placed in
// the 3D scene over its object (texts, health bars, icons, the run-to arrow), each visible HUD at its place
// and the last chat lines; beside it the plugin's panel with one page open, and a legend.
#include <string>

#include "sim/Canvas.h"

namespace acsim {

class SimGame;

// The picture; page names the panel's notebook page shown ("Huds" when it has none of that name).
Canvas RenderSnapshot(SimGame& game, const std::string& page = "Huds");
// Writes it as a PNG file; false when the file cannot be written.
bool WriteSnapshot(SimGame& game, const std::string& file, const std::string& page = "Huds");

} // namespace acsim
