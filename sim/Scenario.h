#pragma once
// Scenarios: a world (accounts, characters, items, chests, hooks, creatures, spells) and a timed script of
// the player's actions, read from JSON.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimGame.h"

namespace acsim {

struct ScriptStep {
    double atSeconds = 0;
    std::string action; // login, logout, say, chat, status, give, move, merge, split, drop, handover, stack,
                        // use, portal, click, toggle, tick, untick, choose, type, key, select, drain, wait, show,
                        // walk, effect, enchant, mousedown, mousemove, mouseup, losedevice, snapshot, tell, online,
                        // offline, break, swear, title
    std::string text, target, kind;
    std::string other; // "from" of a give (who hands the item over), "to" of a handover (who receives it)
    int64_t number = 0;
    int index = 0;
    double seconds = 0;
    int x = 0, y = 0;
};

struct Scenario {
    std::string name;
    std::vector<ScriptStep> script;
};

// Reads the scenario into the game's world; throws std::runtime_error with the reason on bad input.
Scenario LoadScenario(const std::string& jsonText, SimGame& game);
Scenario LoadScenarioFile(const std::string& file, SimGame& game);

// Queues every step of the script on the game's virtual time (relative to now).
void ScheduleScript(const Scenario& scenario, SimGame& game);
// Runs one step now. A snapshot's relative file lies in pictureFolder (the current folder when empty).
void RunStep(const ScriptStep& step, SimGame& game, const std::string& pictureFolder = {});
// Queues every step; snapshots go into pictureFolder.
void ScheduleScript(const Scenario& scenario, SimGame& game, const std::string& pictureFolder);
// "12.3N, 45.6E" (or "12.3N 45.6E") as a map point; false when the text is not one.
bool ParseMapPoint(const std::string& text, MapPoint& point);

} // namespace acsim
