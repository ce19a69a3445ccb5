// bench_plugin_tick [ticks, default 10000]
// The CPU time of the plugin's main timer tick (TDecalComponents::Timer1Timer) in the simulated client, on
// the game's clock. Two characters are measured in the same run:
//   empty:  a character who carries nothing, with nothing to do (the baseline);
//   loaded: a character who carries 2,000 things in eight packs, whose identify queue is kept full, and who
//           bakes bread from flour she grinds first, with the loaves stacked as they come.
// The host's own timer is stopped once the login is done; the game then runs one second at a time and the
// tick is called after it, timed alone with the thread's CPU clock. Prints microseconds of CPU per tick
// (mean, median, 99th percentile, max) for both and their ratio, and the goals for the loaded character
// (mean below 0.3 ms, 99th percentile below 1 ms, max below 4 ms) met or missed.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/automation/ChiefModule.h"
#include "plugin/automation/ChiefRecipes.h"
#include "plugin/items/IDRequestorModule.h"
#include "tests/plugin/PluginFixture.h"

namespace {

double CpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}

// Alpha and her packs: a main pack and seven side packs, each filled with things of every kind.
std::string World(bool loaded) {
    std::string packs, items;
    if (loaded) {
        for (int p = 0; p < 7; ++p)
            packs += std::string(p ? "," : "") +
                     R"({"name": "Pack", "longs": {"6": 300}, "items": [{"kind": "varied", "count": 272}]})";
        items = R"({"kind": "varied", "count": 94}, {"name": "Mortar and Pestle"},
                   {"name": "Wheat", "kind": "food", "longs": {"0xD000006": 5000, "0xD000007": 10000}},
                   {"name": "Water", "kind": "food", "longs": {"0xD000006": 5000, "0xD000007": 10000}})";
    }
    return R"({"name": "tick", "server": "Frostfell", "seed": 5,
      "recipes": [{"use": "Mortar and Pestle", "on": "Wheat", "keep": ["use"], "busyMs": 1500,
                   "product": {"name": "Flour", "kind": "food", "longs": {"0xD000007": 10000}}},
                  {"use": "Flour", "on": "Water", "busyMs": 1500,
                   "product": {"name": "Bread", "kind": "food", "longs": {"0xD000007": 10000}}}],
      "accounts": [{"name": "acct", "characters": [{"name": "Alpha", "id": 1342177281, "packs": [)" +
           packs + R"(], "items": [)" + items + R"(]}]}]})";
}

plimo::TRecipeRow Row(const std::string& make, const std::string& src, const std::string& dest) {
    plimo::TRecipeRow r;
    r.GroupName = "Cooking";
    r.Make = make;
    r.Src = src;
    r.Dest = dest;
    return r;
}

struct Figures {
    std::vector<double> micros;
    size_t carried = 0, queued = 0;
    int64_t made = 0;
    double Mean() const {
        double s = 0;
        for (double m : micros)
            s += m;
        return micros.empty() ? 0 : s / static_cast<double>(micros.size());
    }
    double Percentile(double p) const {
        std::vector<double> sorted = micros;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0
                              : sorted[std::min(sorted.size() - 1,
                                                static_cast<size_t>(p * static_cast<double>(sorted.size())))];
    }
};

Figures Measure(bool loaded, int ticks) {
    const std::string world = World(loaded);
    plugintest::PluginFixture f(world.c_str());
    std::filesystem::create_directories(f.folder + "Recipes");
    testsupport::WriteAll(
        f.folder + "Recipes/PlimoChef.xml",
        plimo::RecipeFileText({Row("Bread", "Flour", "Water"), Row("Flour", "Mortar and Pestle", "Wheat")}));
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(5000);
    auto* hub = f.Hub();
    auto& requestor = hub->Subsystems().Get<plimo::TIDRequestorModule>()->Requestor();
    auto& chief = hub->Subsystems().Get<plimo::TChiefModule>()->Chief();
    std::vector<int32_t> ids;
    for (const auto* o : f.game.World().CarriedBy(*f.game.Current()))
        ids.push_back(o->id);
    if (loaded) {
        chief.MakeItemName = "Bread";
        chief.MakeQty = 1000000;
        chief.ActiveGame = true;
        chief.StartMake();
    }
    hub->SetTimerEnabled(false);

    Figures out;
    out.carried = ids.size();
    out.micros.reserve(static_cast<size_t>(ticks));
    for (int i = 0; i < ticks; ++i) {
        // The identify queue is filled again whenever the game's answers have emptied half of it.
        if (loaded && requestor.IDCount() < static_cast<int>(ids.size()) / 2)
            for (const int32_t id : ids)
                requestor.Request(id);
        f.game.Run(1000);
        out.queued += static_cast<size_t>(requestor.IDCount());
        const double start = CpuMicros();
        hub->Timer1Timer();
        out.micros.push_back(CpuMicros() - start);
        // The stand-in companion's queue is emptied, as the companion would.
        f.companion->received.clear();
        f.companion->Received();
        f.companion->received.clear();
    }
    out.queued /= static_cast<size_t>(std::max(ticks, 1));
    for (const auto* o : f.game.World().CarriedBy(*f.game.Current()))
        if (o->name == "Bread") out.made += o->Long(plimo::decal::keys::StackCount, 1);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const Figures empty = Measure(false, ticks);
    const Figures loaded = Measure(true, ticks);
    std::printf("plugin timer tick, CPU microseconds per tick over %d ticks\n", ticks);
    std::printf("%-8s %9s %9s %9s %9s %9s %12s %8s\n", "", "carried", "mean", "median", "p99", "max",
                "id queue", "bread");
    for (const auto& [name, fig] : {std::pair{"empty", &empty}, std::pair{"loaded", &loaded}})
        std::printf("%-8s %9zu %9.1f %9.1f %9.1f %9.1f %12zu %8lld\n", name, fig->carried, fig->Mean(),
                    fig->Percentile(0.5), fig->Percentile(0.99), fig->Percentile(1.0), fig->queued,
                    static_cast<long long>(fig->made));
    std::printf("loaded / empty (mean): %.1f\n", empty.Mean() > 0 ? loaded.Mean() / empty.Mean() : 0.0);
    // The tick runs on the game's user-interface thread: a frame at 60 a second has 16 ms.
    const auto goal = [](const char* what, double value, double limit) {
        std::printf("goal: loaded %-6s below %6.0f us: %8.1f us, %s\n", what, limit, value, value < limit ? "met" : "missed");
    };
    goal("mean", loaded.Mean(), 300);
    goal("p99", loaded.Percentile(0.99), 1000);
    goal("max", loaded.Percentile(1.0), 4000);
    return 0;
}
