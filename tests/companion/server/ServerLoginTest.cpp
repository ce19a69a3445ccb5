// The first connection to a database server: there is no built-in password, so the companion asks for the
// login (the window's dialog), keeps it in its owner-only settings once it connects, and without a dialog
// (headless) takes it from the settings or the environment or says where to put it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "companion/core/CompanionCore.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/PromptService.h"
#include "platform/InProcessTransport.h"
#include "tests/support/TestSupport.h"

using namespace lodemere;
namespace fs = std::filesystem;

namespace {

class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_companion_server";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
};
[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new CoreApplication);

bool Contains(const std::deque<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(ServerLogin, TheFirstConnectionAsksForTheLoginAndKeepsItAndHeadlessSaysWhereToPutIt) {
    const char* d = std::getenv("PLM_FBSERVER_DIR");
    if (!d) GTEST_SKIP() << "no server: run through ctest, which starts it (server/fbserver.sh)";
    const fs::path serverDir = d;
    std::string port = testsupport::ReadAll((serverDir / "port").string());
    while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();
    const db::Credentials login = TCompanionSettings(serverDir / "home").DatabaseCredentials();
    const std::string text = "127.0.0.1/" + port + ":" + (serverDir / "data" / "login.fdb").string();
    {
        db::FbConnection create;
        create.Create(text, login);
        CheckTables(create, true);
    }
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const auto makeCore = [&](const fs::path& home) {
        TCompanionSettings(home).SetDataBaseName(text);
        TCompanionCore::Options o;
        o.home = home;
        o.transport = &transport;
        return std::make_unique<TCompanionCore>(o, platform::RealClock::Instance());
    };

    // The window: asked, a wrong password refused and asked again, then kept.
    {
        const fs::path home = dir.Path() / "window";
        auto core = makeCore(home);
        TScriptedPrompts prompts;
        prompts.logins = {TLogin{"SYSDBA", "not-it"}, TLogin{"SYSDBA", login.password}};
        core->SetPrompts(&prompts);
        ASSERT_TRUE(core->Start());
        core->Tick();
        EXPECT_TRUE(core->Connected());
        ASSERT_EQ(prompts.questions.size(), 2u);
        EXPECT_EQ(prompts.questions[0], "Database login: The database server " + text + " needs a user and password.");
        EXPECT_EQ(prompts.questions[1].rfind("Database login: The server refused the login: ", 0), 0u);
        EXPECT_EQ(TCompanionSettings(home).DatabaseCredentials().password, login.password);
        struct stat st {};
        ASSERT_EQ(::stat((home / "Lodemere.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        while (!core->CloseQuery()) {
        }
        core->SetPrompts(nullptr);
    }
    // Headless: no dialog and no login anywhere: not connected, and told where the login goes.
    {
        auto core = makeCore(dir.Path() / "headless");
        ASSERT_TRUE(core->Start());
        core->Tick();
        EXPECT_FALSE(core->Connected());
        EXPECT_TRUE(Contains(core->Memo(), "needs a login: set User and Password in section [Database]"));
        EXPECT_TRUE(Contains(core->Memo(), "LODEMERE_DB_PASSWORD"));
        while (!core->CloseQuery()) {
        }
    }
    // Headless with the login in the environment.
    {
        setenv("LODEMERE_DB_PASSWORD", login.password.c_str(), 1);
        auto core = makeCore(dir.Path() / "environment");
        ASSERT_TRUE(core->Start());
        core->Tick();
        unsetenv("LODEMERE_DB_PASSWORD");
        EXPECT_TRUE(core->Connected());
        while (!core->CloseQuery()) {
        }
    }
}

} // namespace
