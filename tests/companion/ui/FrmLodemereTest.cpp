#include <gtest/gtest.h>

#include <QApplication>

#include "companion/ui/FrmLodemere.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;

namespace {

class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_companion_ui";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};
[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

TEST(FrmLodemere, NoServerShowsServerSetupThenSetConnectsAndFireWallOnlyExplains) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const auto home = dir.Path() / "home";
    {
        TCompanionSettings settings(home);
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetDataBaseName("127.0.0.1/1:/nowhere/AsheronCall.FDB");
    }
    TCompanionCore core({home, &transport}, platform::RealClock::Instance());
    TfrmLodemere window(core);
    QStringList messages;
    window.ShowMessageTopMost = [&](const QString& m) { messages.append(m); };
    ASSERT_TRUE(core.Start());
    window.show();
    core.Tick();
    EXPECT_EQ(window.windowTitle(), "Lodemere not Connected");
    EXPECT_EQ(window.PageControl1()->currentIndex(), TfrmLodemere::kConfigurationsPage);
    EXPECT_EQ(window.PageControl1()->tabText(TfrmLodemere::kConfigurationsPage), "Configurations");
    EXPECT_EQ(window.PageControlConfig()->tabText(window.PageControlConfig()->currentIndex()), "Server setup");
    EXPECT_EQ(window.EditDataBaseName()->text(), "127.0.0.1/1:/nowhere/AsheronCall.FDB");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), TDMFB::kUnableToConnect);

    window.ButtonFireWall()->click();
    EXPECT_TRUE(messages.last().contains("opens no firewall port"));

    const std::string db = dir.File("AsheronCall.FDB");
    worktest::MakeCompanionDatabase(db);
    window.EditDataBaseName()->setText(QString::fromStdString(db));
    window.ButtonSet()->click();
    EXPECT_EQ(messages.last(), "You are now connected.");
    EXPECT_EQ(window.windowTitle(), "Lodemere");
    EXPECT_TRUE(transport.WindowExists(shared::kCompanionWindowTitle));
    // Options reach the work thread's copy.
    window.CheckBoxAutoFullScan()->setChecked(true);
    EXPECT_TRUE(core.WorkThread()->WorkOptions().AutoFullScan);

    window.close();  // first phase: shutting down, the window stays
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowTitle().startsWith("Lodemere    Shutting down. Please standby."));
    EXPECT_TRUE(testsupport::WaitFor([&] {
        window.close();
        return !window.isVisible();
    }));
    EXPECT_FALSE(transport.WindowExists(shared::kCompanionWindowTitle));
}

} // namespace
