// Two machines, one database: two companion programs (each with its own home and runtime folder, as on two
// machines) store into one database of the fixture's Firebird server at once, each for eight plugin
// processes of the same game server. Every character scans its packs and then opens the same storage
// chest, so both companions store the chest's rows at the same time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "companion/core/DatabaseSchema.h"
#include "companion/core/db/FbConnection.h"
#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "tests/companion/support/DbTestSupport.h"
#include "tests/companion/support/WorkSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace lodemere;
using namespace worktest;
namespace fs = std::filesystem;

namespace {

constexpr int kPeersPerCompanion = 8;
constexpr int kItems = 250;        // per character
constexpr int kChestItems = 40;
constexpr long kChest = 7000000;   // the chest's id; its items follow it

// Children started with the runtime folder of "their machine".
class Machine {
public:
    Machine(const fs::path& dir, const std::string& name) : runtime_(dir / (name + "-runtime")), home_(dir / name) {
        fs::create_directories(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        fs::create_directories(home_);
    }
    const fs::path& Home() const { return home_; }
    std::unique_ptr<testsupport::ChildProcess> Spawn(const std::vector<std::string>& argv, const std::string& output) {
        const char* before = std::getenv("LODEMERE_RUNTIME_DIR");
        const std::string kept = before ? before : "";
        setenv("LODEMERE_RUNTIME_DIR", runtime_.c_str(), 1);
        auto child = std::make_unique<testsupport::ChildProcess>(argv, output);
        setenv("LODEMERE_RUNTIME_DIR", kept.c_str(), 1);
        return child;
    }
    bool CompanionAnswers() {
        platform::SocketTransport::Options o;
        o.folder = runtime_.string();
        platform::SocketTransport transport(o);
        return testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); },
                                    std::chrono::seconds(90));
    }

private:
    fs::path runtime_;
    fs::path home_;
};

class TwoCompanions : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    dbtest::FixtureServer server;
    std::string text;
    db::Credentials login;

    void SetUp() override {
        if (!server.Up()) GTEST_SKIP() << "no server: run through ctest, which starts it (server/fbserver.sh)";
        text = server.Text("TwoCompanions.fdb");
        login = server.Login();
        db::FbConnection create;
        create.Create(text, login);
        CheckTables(create, true);
        create.Close();
    }
    void TearDown() override {
        if (!server.Up()) return;
        std::error_code ec;
        fs::remove(server.Dir() / "data" / "TwoCompanions.fdb", ec);
    }
    std::int64_t CountNow(const std::string& sql) {
        db::FbConnection c;
        c.Open(text, login);
        return Count(c, sql);
    }
};

TEST_F(TwoCompanions, StoreIntoOneDatabaseAtOnceWithNothingLostOrTwice) {
    Machine first(dir.Path(), "first"), second(dir.Path(), "second");
    Machine* machines[] = {&first, &second};
    std::vector<std::unique_ptr<testsupport::ChildProcess>> companions;
    for (int c = 0; c < 2; ++c) {
        server.PrepareHome(machines[c]->Home(), text);
        companions.push_back(machines[c]->Spawn({LODEMERE_PROGRAM, "--headless", "--home", machines[c]->Home().string()},
                                                dir.File("companion" + std::to_string(c) + ".txt")));
    }
    for (int c = 0; c < 2; ++c) ASSERT_TRUE(machines[c]->CompanionAnswers()) << companions[c]->Output();

    std::vector<std::unique_ptr<testsupport::ChildProcess>> peers;
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < kPeersPerCompanion; ++p) {
            const int n = c * kPeersPerCompanion + p;
            peers.push_back(machines[c]->Spawn({PLUGIN_PEER, "account", "Srv", "Toon" + std::to_string(n),
                                                std::to_string(100000 * (n + 1)), std::to_string(kItems),
                                                std::to_string(kChest), std::to_string(kChest + 1),
                                                std::to_string(kChestItems)},
                                               dir.File("peer" + std::to_string(n) + ".txt")));
        }
    for (auto& peer : peers) EXPECT_EQ(peer->Wait(), 0) << "failed sends: " << peer->Output();

    // Everything every plugin was told "delivered" reaches the database.
    const int characters = 2 * kPeersPerCompanion;
    const std::int64_t expected = characters * kItems + kChestItems + 1;
    EXPECT_TRUE(testsupport::WaitFor([&] { return CountNow("SELECT COUNT(*) FROM INVENTORY") >= expected; },
                                     std::chrono::seconds(180)))
        << CountNow("SELECT COUNT(*) FROM INVENTORY") << " of " << expected;
    for (int c = 0; c < 2; ++c) EXPECT_EQ(companions[c]->Signal(SIGTERM), 0) << companions[c]->Tail();

    // Nothing twice: every item one row, every row one comment.
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY"), expected);
    EXPECT_EQ(CountNow("SELECT COUNT(DISTINCT GUID) FROM INVENTORY"), expected);
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM ITEMCOMMENTS"), expected);
    for (int n = 0; n < characters; ++n)
        EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY WHERE InvToonName = 'Srv-Toon" + std::to_string(n) + "'"),
                  kItems);
    // The chest's rows: all its items under the chest key, each at its slot.
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY WHERE InvToonName = 'Srv-Chest'"), kChestItems + 1);
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY WHERE Container = " + std::to_string(kChest) +
                       " AND ContainerSlot = CAST(GUID AS BIGINT) - " + std::to_string(kChest + 1)),
              kChestItems);
    // No message failed; what met the other companion's work was run again.
    for (int c = 0; c < 2; ++c) {
        const std::string out = companions[c]->Output();
        EXPECT_EQ(out.find("failed and was undone"), std::string::npos) << out;
        EXPECT_EQ(out.find("stood in its way"), std::string::npos) << out;
    }
}

} // namespace
