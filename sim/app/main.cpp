// acsim: plays a scenario's world and script with a plugin loaded, on virtual time, and prints the chat.
//   acsim --scenario FILE --plugin PATH [--plugin-folder DIR] [--realtime | --speed N] [--until SECONDS]
//         [--quiet] [--places FILE] [--snapshot FILE] [--snapshot-dir DIR]
// --speed runs game time N times as fast as the wall clock (--realtime: once).
// --snapshot writes a picture of what the player sees at the end (PNG): the scene from above with the
// plugin's marks and HUDs, and its panel beside it. --snapshot-dir is where the script's "snapshot" steps
// write their files (the current folder by default).
// --places writes where the world has every object at the end, one line each, tab-separated: owner (a
// character's name, or "Chest" for what a container on the floor holds), id, container, slot as the
// container lists it (side packs after the items, -1 worn) and pack position (-10 in a chest).
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/BuildInfo.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/Snapshot.h"

namespace {
// The options, one row each: what --help prints.
struct Option {
    const char* name;
    const char* value; // the value's name, or nullptr for a switch
    const char* help;
};
constexpr Option kOptions[] = {
    {"--scenario", "FILE", "the scenario to play (world, characters, script); required"},
    {"--plugin", "PATH", "the plugin library to load (libplimo.so); required"},
    {"--plugin-folder", "DIR", "the plugin's folder (its Dat/, logs/, Recipes/ ...); default ./acsim-plugin"},
    {"--realtime", nullptr, "run game time at the wall clock's pace"},
    {"--speed", "N", "run game time N times as fast as the wall clock"},
    {"--until", "SECONDS", "stop at this game time; default 10 s after the script's last step"},
    {"--quiet", nullptr, "print only the closing summary, not the chat and status lines"},
    {"--places", "FILE", "write where the world has every object at the end"},
    {"--snapshot", "FILE", "write a PNG of what the player sees at the end"},
    {"--snapshot-dir", "DIR", "the folder of the script's snapshot steps' files; default the current folder"},
    {"--version", nullptr, "print the version and exit"},
    {"--help", nullptr, "print this list and exit"},
};

void Usage() {
    std::fprintf(stderr, "usage: acsim --scenario FILE --plugin PATH [OPTION]... (see acsim --help)\n");
}

void PrintHelp() {
    std::printf("usage: acsim --scenario FILE --plugin PATH [OPTION]...\n"
                "The simulated game client: plays a scenario's world and script with the plugin loaded.\n\n");
    for (const auto& o : kOptions) {
        std::string left = std::string("  ") + o.name + (o.value != nullptr ? std::string(" ") + o.value : "");
        left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
        std::printf("%s%s\n", left.c_str(), o.help);
    }
}
void WritePlaces(acsim::SimWorld& world, const std::string& file) {
    std::ofstream out(file + ".tmp", std::ios::binary);
    auto line = [&](const std::string& owner, const acsim::SimPlace& p) {
        out << owner << '\t' << p.id << '\t' << p.container << '\t' << p.slot << '\t' << p.pack << '\n';
    };
    for (const auto& c : world.Characters())
        for (const auto& p : world.PlacesOf(*c)) line(c->name, p);
    for (auto* o : world.AllObjects())
        if (o->container == 0 && o->wielder == 0 && o->objectClass == plimo::decal::object_class::Container)
            for (const auto& p : world.PlacesIn(o->id, -10)) line("Chest", p);
    out.close();
    std::filesystem::rename(file + ".tmp", file);
}
} // namespace

int main(int argc, char** argv) {
    std::string scenarioFile, pluginPath, pluginFolder = "acsim-plugin", placesFile, snapshotFile, snapshotDir;
    double until = -1;
    double speed = 1;
    bool realtime = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&]() -> double {
            const std::string text = value();
            try {
                return std::stod(text);
            } catch (const std::exception&) {
                std::fprintf(stderr, "acsim: %s needs a number, not \"%s\"\n", a.c_str(), text.c_str());
                std::exit(2);
            }
        };
        if (a == "--scenario") scenarioFile = value();
        else if (a == "--plugin") pluginPath = value();
        else if (a == "--plugin-folder") pluginFolder = value();
        else if (a == "--until") until = number();
        else if (a == "--realtime") realtime = true;
        else if (a == "--speed") {
            speed = number();
            realtime = true;
        }
        else if (a == "--quiet") quiet = true;
        else if (a == "--places") placesFile = value();
        else if (a == "--snapshot") snapshotFile = value();
        else if (a == "--snapshot-dir") snapshotDir = value();
        else if (a == "--help") {
            PrintHelp();
            return 0;
        } else if (a == "--version") {
            std::printf("acsim %s\n", platform::BuildVersionText().c_str());
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    if (scenarioFile.empty() || pluginPath.empty()) {
        Usage();
        return 2;
    }
    try {
        acsim::SimGame game;
        game.Rec().OnRecord = [quiet](const acsim::Record& r) {
            if (quiet) return;
            const double t = static_cast<double>(r.timeMs) / 1000.0;
            if (r.kind == "chat") std::printf("[%9.3f] %s\n", t, r.text.c_str());
            else if (r.kind == "gamechat" || r.kind == "typed" || r.kind == "command" || r.kind == "window")
                std::printf("[%9.3f] (%s) %s\n", t, r.kind.c_str(), r.text.c_str());
            std::fflush(stdout);
        };
        const acsim::Scenario scenario = acsim::LoadScenarioFile(scenarioFile, game);
        game.UsePlugin(std::filesystem::absolute(pluginPath).string(), pluginFolder);
        game.Sched().SetRealtime(realtime, speed);
        acsim::ScheduleScript(scenario, game, snapshotDir);
        double last = 0;
        for (const auto& s : scenario.script) last = std::max(last, s.atSeconds);
        if (until < 0) until = last + 10;
        game.Run(static_cast<uint64_t>(until * 1000));
        if (!snapshotFile.empty() && !acsim::WriteSnapshot(game, snapshotFile))
            std::fprintf(stderr, "acsim: cannot write the snapshot %s\n", snapshotFile.c_str());
        game.Shutdown();
        if (!placesFile.empty()) WritePlaces(game.World(), placesFile);
        for (const auto& r : game.Rec().OfKind("window"))
            if (r.text.rfind("script step failed", 0) == 0) std::fprintf(stderr, "acsim: %s\n", r.text.c_str());
        const auto actions = game.Rec().OfKind("action");
        std::printf("acsim: %s ran %.1f s of game time; %zu chat lines, %zu game actions\n", scenario.name.c_str(), until,
                    game.Rec().OfKind("chat").size(), actions.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "acsim: %s\n", e.what());
        return 1;
    }
}
