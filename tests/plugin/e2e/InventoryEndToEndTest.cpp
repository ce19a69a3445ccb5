// The whole inventory road with real processes: the headless companion on its embedded database, the
// simulated client playing two characters with the plugin library loaded, a full scan of each from the
// panel, then what the companion stored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "companion/core/db/FbConnection.h"
#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "tests/companion/support/WorkSupport.h"

namespace {

// A child process with its output in a file.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& output) : output_(output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status within the time given (SIGTERM first when asked); -2 when it did not end.
    int Wait(int seconds, bool terminate = false) {
        if (terminate) ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < seconds * 10; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(100000);
        }
        return -2;
    }
    std::string Output() const { return testsupport::ReadAll(output_); }
    // The end of the output, for failure messages.
    std::string Tail() const {
        const std::string all = Output();
        return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const char* kScenario = R"({
  "name": "e2e", "server": "Frostfell", "seed": 17,
  "spells": [{"id": 2096, "name": "Infected Caress"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "packs": [{"name": "Pack", "id": 2000000050, "items": [{"kind": "salvage", "count": 3}, {"kind": "varied", "count": 12}]}],
     "items": [{"name": "Steel Sword", "kind": "melee", "id": 2000000001}, {"kind": "varied", "count": 20},
               {"name": "Arrows", "class": 9, "id": 2000000004, "longs": {"0xD00001A": 3, "0xD000006": 50}}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1}]},
    {"name": "Beta", "id": 1342177282,
     "items": [{"name": "Ruby Orb", "kind": "caster", "id": 2000000002}, {"kind": "varied", "count": 8}]}]}],
  "script": [
    {"at": 0, "do": "show", "target": "acct"},
    {"at": 1, "do": "login", "character": "Alpha"},
    {"at": 10, "do": "click", "control": "buttonInvUpdateFull"},
    {"at": 45, "do": "logout"},
    {"at": 50, "do": "login", "character": "Beta"},
    {"at": 60, "do": "click", "control": "buttonInvUpdateFull"},
    {"at": 95, "do": "logout"}
  ]
})";

} // namespace

TEST(InventoryEndToEnd, BothCharactersAreScannedAndStoredByTheCompanion) {
    testsupport::TempDir dir;
    const auto lock = dir.Path() / "fblock";
    std::filesystem::create_directories(lock);
    setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    const auto home = dir.Path() / "home";
    Child companion({LODEMERE_PROGRAM, "--headless", "--home", home.string()}, dir.File("companion.txt"));
    platform::SocketTransport transport;
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); },
                                     std::chrono::seconds(120)))
        << companion.Tail();

    const std::string scenario = dir.File("e2e.json");
    std::ofstream(scenario) << kScenario;
    Child client({ACSIM_PROGRAM, "--scenario", scenario, "--plugin", PLIMO_LIBRARY, "--plugin-folder",
                  dir.File("plugin")},
                 dir.File("acsim.txt"));
    ASSERT_EQ(client.Wait(300), 0) << client.Tail();
    const std::string chat = client.Output();
    // Alpha: the pack with its 15 items, 22 loose items and the worn helm; Beta: nine loose items.
    EXPECT_NE(chat.find("[Plimo] Full Scan 39\n"), std::string::npos) << chat;
    EXPECT_NE(chat.find("[Plimo] Full Scan 9\n"), std::string::npos) << chat;
    EXPECT_GE(Occurrences(chat, "[Plimo] Inventory Scan done.\n"), 2u) << chat;
    EXPECT_EQ(chat.find("Exception"), std::string::npos) << chat;

    // The companion stores what is queued before it stops (slow on a busy machine).
    ASSERT_EQ(companion.Wait(240, true), 0) << companion.Tail();

    lodemere::db::FbConnection db;
    db.Open((home / "AsheronCall.FDB").string(), {"SYSDBA", "", ""});
    using worktest::Count;
    using worktest::Value;
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM TOONS WHERE Server='Frostfell'"), 2);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM INVENTORY WHERE InvToonName=:k", {{"k", "Frostfell-Alpha"}}),
              39);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM INVENTORY WHERE InvToonName=:k", {{"k", "Frostfell-Beta"}}), 9);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}), 1);
    EXPECT_EQ(Value(db, "SELECT ItemName FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}),
              "Steel Sword");
    EXPECT_EQ(Value(db, "SELECT Toon FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}), "Alpha");
    EXPECT_EQ(Value(db, "SELECT CHAR_LENGTH(UberGrade) FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}),
              "6");
    EXPECT_NE(Value(db, "SELECT IDTime FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}), "");
    // The arrows were never identified but are stored with what the world knows of them.
    EXPECT_EQ(Value(db, "SELECT Stack FROM INVENTORY WHERE GUID=:g", {{"g", "2000000004"}}), "50");
    EXPECT_EQ(Value(db, "SELECT ItemName FROM INVENTORY WHERE GUID=:g", {{"g", "2000000002"}}), "Ruby Orb");
    db.Close();
}
