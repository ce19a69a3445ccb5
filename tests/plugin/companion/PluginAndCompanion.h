#pragma once
// The plugin in the simulated client beside a real companion core on an embedded database, both on the
// in-process transport, with game time and the companion's threads run side by side.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "companion/core/CompanionCore.h"
#include "tests/companion/support/WorkSupport.h"
#include "tests/plugin/PluginFixture.h"

namespace plugintest {

class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_plugin_companion";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    }

private:
    QCoreApplication* app_ = nullptr;
};
inline auto* const registeredCoreApplication = ::testing::AddGlobalTestEnvironment(new CoreApplication);

struct PluginAndCompanion {
    PluginFixture f;
    std::string db = f.dir.File("AsheronCall.FDB");
    std::unique_ptr<lodemere::TCompanionCore> core;
    lodemere::db::FbConnection check;

    explicit PluginAndCompanion(const char* world) : f(world) {
        worktest::MakeCompanionDatabase(db);
        check.Open(db, dbtest::EmbeddedCredentials());
        lodemere::TCompanionSettings settings(f.dir.Path() / "home");
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetDataBaseName(db);
        lodemere::TCompanionCore::Options o;
        o.home = f.dir.Path() / "home";
        o.transport = f.transport.get();
        core = std::make_unique<lodemere::TCompanionCore>(o, platform::RealClock::Instance());
    }
    ~PluginAndCompanion() {
        f.game.Shutdown();
        for (int i = 0; i < 100 && core && !core->CloseQuery(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        core.reset();
    }
    // Starts the companion and logs the character in beside it.
    void StartAndLogin(const std::string& character = "Alpha") {
        ASSERT_TRUE(core->Start());
        core->Tick();
        ASSERT_EQ(core->GetState(), lodemere::TCompanionCore::State::Connected);
        f.LoginAndWait(character);
        ASSERT_TRUE(f.Hub()->CompanionLinked());
    }
    // Game time and the companion's threads run side by side until cond holds.
    bool RunUntil(const std::function<bool()>& cond, int seconds = 60) {
        for (int i = 0; i < seconds * 5; ++i) {
            f.game.Run(200);
            core->Tick();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cond();
    }
    int64_t Count(const std::string& sql) { return worktest::Count(check, sql); }
    std::string Value(const std::string& sql) { return worktest::Value(check, sql); }
};

} // namespace plugintest
