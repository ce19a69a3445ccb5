#pragma once
// The panel controls whose value is a line of the character's configuration, in one table. InitUI puts the
// configuration on them (its step 2) and every change of one writes its line back at once.
#include <string>
#include <vector>

#include "plugin/host/AppConfig.h"
#include "plugin/host/PanelControls.h"

namespace plimo {

struct TConfigControl {
    // A checkbox and a flag line, an edit box and a number line, or a choice and a method line (its index).
    enum class TKind { Flag, Number, Method };
    // How InitUI's step 2 puts the line on the panel: sets the control; sets it through its change event (off
    // first, then on when the flag is set); or leaves it to a step of its own.
    enum class TApply { Set, ThroughChange, OwnStep };

    const char* Role;
    TKind Kind;
    TConfigFlag Flag; // for a flag line
    int Line;         // for a number or method line
    TApply Apply;
};

// Every paired control, in the order InitUI's step 2 applies them.
const std::vector<TConfigControl>& ConfigControls();
// The pairing of the control's role; nullptr when its value is not a configuration line.
const TConfigControl* FindConfigControl(const std::string& role);
// The control's value into its line (a number that is not one writes 0); nothing while the control is
// unbound.
void WriteControlToConfig(const TConfigControl& pair, const TPanelControls& controls, TAppConfig& config);
// The line onto the control (a method that is not a number selects 0); nothing while the control is unbound.
void ShowConfigOnControl(const TConfigControl& pair, const TPanelControls& controls,
                         const TAppConfig& config);

} // namespace plimo
