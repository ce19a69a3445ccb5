#pragma once
// The plugin's panel: the view XML the host loads, and the 67 named controls the hub binds to its wrappers.
#include <array>
#include <string>

#include "plugin/host/decal/View.h"

namespace plimo {

// One bound control: its name in the view, the hub's wrapper (role) it is connected to, and its kind.
struct TBoundControl {
    const char* ViewName;
    const char* Role;
    decal::ControlKind Kind;
};

inline constexpr size_t kBoundControlCount = 67;

// The bound controls in binding order.
const std::array<TBoundControl, kBoundControlCount>& BoundControls();
// The index of a role (or view name) in BoundControls(); -1 when there is none.
int BoundControlIndex(const std::string& roleOrViewName);

// The whole view text: the XML declaration and one view element titled "Plimo " + version, 350 x 340, with
// the notebook of the pages "Chef", "Ubers", "Inventory", "Misc", "Friends", "Huds" and "Ties".
std::string BuildPanelViewXml(const std::string& version);

} // namespace plimo
