#pragma once
// The bitmap resources the plugin file carries: the ten health-bar images ("1" to "10") and the
// item-information HUD's note pad ("YellowNotePadWithHotSpots"), each as a bitmap file's bytes.
#include <optional>
#include <string>

namespace plimo {

// The resource of that name; nothing when the plugin has none.
std::optional<std::string> BitmapResource(const std::string& name);

// The health-bar image for a health percentage: 1 below 10, 2 below 20, ... 9 below 90, else 10.
int HealthImageNumber(double percent);

} // namespace plimo
