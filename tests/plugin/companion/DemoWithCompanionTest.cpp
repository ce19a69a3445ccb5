// The demo account played from its scenario beside the real companion, as ./run.sh plays it: the database it
// leaves is what a player's would hold. Every report of the "General" page has rows on it, no item's name
// carries its material, and the plugin's grading lines name items as the game does ("Mahogany Atlatl").
#include <gtest/gtest.h>

#include <set>

#include "companion/core/GeneralPage.h"
#include "plugin/items/VerbageTables.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {
const std::string kDemo = std::string(PLM_SCENARIO_DIR) + "/demo.json";

struct Demo : PluginAndCompanion {
    std::string text = testsupport::ReadAll(kDemo);
    Demo() : PluginAndCompanion(testsupport::ReadAll(kDemo).c_str()) {}

    // Plays the demo's script to its end and waits until the companion has stored what it was sent.
    void Play() {
        ASSERT_TRUE(core->Start());
        core->Tick();
        ASSERT_EQ(core->GetState(), lodemere::TCompanionCore::State::Connected);
        acsim::SimGame scratch;
        const acsim::Scenario scenario = acsim::LoadScenario(text, scratch);
        double last = 0;
        for (const auto& step : scenario.script)
            last = std::max(last, step.atSeconds);
        acsim::ScheduleScript(scenario, f.game, f.dir.Path().string());
        const uint64_t end = f.game.Clock().ElapsedMs() + static_cast<uint64_t>((last + 10) * 1000);
        RunUntil([&] { return f.game.Clock().ElapsedMs() >= end; }, static_cast<int>(last) + 20);
        int64_t before = -1;
        RunUntil([&] {
            const int64_t now = Count("SELECT COUNT(*) FROM INVENTORY WHERE IDTime <> ''");
            const bool settled = now == before;
            before = now;
            return settled && now > 0;
        });
    }
};
} // namespace

TEST(DemoWithCompanion, EveryGeneralReportHasRowsAndNamesReadAsTheGamesDo) {
    Demo d;
    ASSERT_NO_FATAL_FAILURE(d.Play());
    const std::string server = d.f.game.World().server;

    for (const auto& report : lodemere::GeneralReports()) {
        SCOPED_TRACE(report.caption);
        lodemere::db::FbTransaction tx(d.check, lodemere::db::TxMode::ReadOnly);
        lodemere::db::FbStatement st(tx, report.sql);
        st.SetText("Server", server);
        auto cur = st.Open();
        size_t rows = 0, blankRows = 0;
        while (cur.Next()) {
            ++rows;
            bool blank = true;
            for (size_t i = 0; i < cur.ColumnCount(); ++i)
                blank = blank && cur.IsNull(i);
            blankRows += blank;
        }
        EXPECT_GT(rows, 0u);
        EXPECT_EQ(blankRows, 0u);
    }

    // No stored name carries its own material: a material is its own value (a gem is named for its stone).
    std::set<std::string> materials;
    for (const auto& m : plimo::vocabulary::MaterialTable())
        materials.insert(std::string(m.text));
    lodemere::db::FbTransaction tx(d.check, lodemere::db::TxMode::ReadOnly);
    lodemere::db::FbStatement st(tx, "SELECT ItemName, MaterialName FROM INVENTORY WHERE Server = :Server");
    st.SetText("Server", server);
    auto cur = st.Open();
    size_t named = 0;
    while (cur.Next()) {
        const std::string name = cur.Text("ItemName"), material = cur.Text("MaterialName");
        // Some of the game's own names start with a material word ("Silver Scarab", a component without one).
        if (!material.empty()) {
            EXPECT_NE(name.rfind(material + " ", 0), 0u) << name;
        }
        named += !material.empty();
    }
    EXPECT_GT(named, 100u);

    // The grading and best-value lines in chat name an item once with its material in front.
    size_t graded = 0;
    for (const auto& line : d.f.game.Rec().Texts("chat")) {
        for (const auto& m : materials)
            EXPECT_EQ(line.find(m + " " + m + " "), std::string::npos) << line;
        graded += line.find("Mahogany ") != std::string::npos || line.find("Steel ") != std::string::npos;
    }
    EXPECT_GT(graded, 0u);
}
