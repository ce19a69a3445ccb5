#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "companion/core/LodemereWorkThread.h"
#include "companion/core/ReceiveJournal.h"
#include "companion/core/ReplySender.h"
#include "companion/core/WorkTexts.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;
using namespace worktest;
namespace C = shared::ToCompanion;
namespace P = shared::ToPlugin;

namespace {

constexpr uint32_t kAlice = 100;  // process id of the plugin of Srv-Alice
constexpr uint32_t kBob = 200;

// A work thread on a fresh database, fed through the channel's queue and answering over the in-process
// transport to two plugin stand-ins.
class WorkThread : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string dbPath = dir.File("AsheronCall.FDB");
    platform::InProcessTransport transport;
    shared::TLodemereMsgClass channel{transport, platform::RealClock::Instance()};
    PluginStandIn alice{transport, "Srv", "Alice", kAlice};
    PluginStandIn bob{transport, "Srv", "Bob", kBob};
    std::unique_ptr<TLodemereWorkThread> work;
    db::FbConnection check;

    void SetUp() override {
        MakeCompanionDatabase(dbPath);
        channel.SetEnabled(true);
        work = MakeWork(500);
        Put(kAlice, C::Heartbeat, alice.Caption());
        Put(kBob, C::Heartbeat, bob.Caption());
        Drain();
        check.Open(dbPath, dbtest::EmbeddedCredentials());
    }
    void TearDown() override {
        check.Close();
        work.reset();
    }
    std::unique_ptr<TLodemereWorkThread> MakeWork(size_t maxUncommitted, int reconnectTries = 5,
                                                  const platform::Clock& clock = platform::RealClock::Instance()) {
        TLodemereWorkThread::Options o;
        o.dataBaseName = dbPath;
        o.credentials = dbtest::EmbeddedCredentials();
        o.home = dir.Path();
        o.maxUncommitted = maxUncommitted;
        o.reconnectTries = reconnectTries;
        auto w = std::make_unique<TLodemereWorkThread>(o, channel, clock);
        std::string error;
        EXPECT_TRUE(w->ConnectThreadDatabase(error)) << error;
        return w;
    }
    void Put(uint32_t sender, uint8_t code, const std::string& text) { channel.Receive(sender, code, text); }
    void Put(uint32_t sender, const shared::TMessage& m) { channel.Receive(sender, m.Code, m.Text); }
    std::vector<std::string> Drain() {
        work->DrainQueue();
        return work->TakeActivity();
    }
    void Store(const shared::InventoryInfo& item) { Put(kAlice, shared::BuildItemSeen(item)); }
    std::string SlotOf(const std::string& guid) {
        return Value(check, "SELECT ContainerSlot FROM INVENTORY WHERE Server='Srv' AND GUID=:G", {{"G", guid}});
    }
    // "guid:slot" of every row of a container, in slot order.
    std::string Slots(const std::string& container) {
        db::FbTransaction tx(check, db::TxMode::ReadOnly);
        db::FbStatement st(tx, "SELECT GUID, ContainerSlot FROM INVENTORY WHERE Container=:C ORDER BY ContainerSlot, GUID");
        st.SetText("C", container);
        auto cur = st.Open();
        std::string s;
        while (cur.Next()) s += cur.Text("GUID") + ":" + cur.Text("ContainerSlot") + " ";
        return s;
    }
    // The thread's attachment is cut and the database file moved away: the database cannot be reached.
    // Answers where the file went.
    std::string TakeTheDatabaseAway() {
        check.ExecuteImmediate("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        // Cutting an attachment takes effect a moment later; only then is the file free to move away.
        EXPECT_TRUE(testsupport::WaitFor([&] {
            return Count(check, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0") == 0;
        }));
        check.Close();
        const std::string away = dbPath + ".away";
        std::filesystem::rename(dbPath, away);
        // The engine keeps a database it still holds open reachable by its old name until the cut
        // attachment is released, which happens a moment later; wait until the name really leads nowhere.
        EXPECT_TRUE(testsupport::WaitFor([&] {
            db::FbConnection probe;
            try {
                probe.Open(dbPath, dbtest::EmbeddedCredentials());
            } catch (const std::exception&) {
                return true;
            }
            probe.Close();
            return false;
        }));
        return away;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(WorkThread, HelloAnswersTheOptionsCopyAndTablesToTheAskingPluginOnly) {
    TWorkOptions o;
    o.AutoFullScan = true;
    o.AutoMule = true;
    o.ToonToGiveoverChest = "Mule'Toon";
    work->SetWorkOptions(o);
    Put(kAlice, C::Hello, alice.Caption());
    const auto log = Drain();
    std::vector<uint8_t> codes;
    std::map<uint8_t, std::string> texts;
    for (const auto& m : alice.Received()) {
        codes.push_back(m.Code);
        texts[m.Code] = m.Text;
    }
    EXPECT_EQ(codes, (std::vector<uint8_t>{P::AutoSwitch, P::AutoScan, P::AutoMule, P::PaperDollGiver, P::SpellCount,
                                           P::MaxStatsTable}));
    EXPECT_EQ(texts[P::AutoScan], "Y");
    EXPECT_EQ(texts[P::AutoSwitch], "N");
    EXPECT_EQ(shared::ParseSwitchWithName(texts[P::AutoMule]), (shared::TSwitchWithName{true, "Mule'Toon"}));
    EXPECT_TRUE(bob.Received().empty());
    EXPECT_TRUE(Has(log, "AutoFullScan"));
}

TEST_F(WorkThread, SlotArithmeticKeepsEachContainerDense) {
    for (int i = 0; i < 6; ++i) Store(Item("Srv", "Alice", std::to_string(10 + i), "5000", std::to_string(i)));
    Drain();
    EXPECT_EQ(Slots("5000"), "10:0 11:1 12:2 13:3 14:4 15:5 ");
    // Inserting at slot 3 shifts 3..5 up.
    Store(Item("Srv", "Alice", "20", "5000", "3"));
    Drain();
    EXPECT_EQ(Slots("5000"), "10:0 11:1 12:2 20:3 13:4 14:5 15:6 ");
    // Moving from slot 2 to slot 4: 2 and up go down, 4 and up go up, the item takes 4.
    Store(Item("Srv", "Alice", "12", "5000", "4"));
    Drain();
    EXPECT_EQ(Slots("5000"), "10:0 11:1 20:2 13:3 12:4 14:5 15:6 ");
    // Wielded (-1) and non-numbers are stored without slot arithmetic.
    Store(Item("Srv", "Alice", "30", "5000", "-1"));
    Store(Item("Srv", "Alice", "31", "5000", "x"));
    Drain();
    EXPECT_EQ(SlotOf("30"), "-1");
    EXPECT_EQ(SlotOf("31"), "");
    EXPECT_EQ(Slots("5000").substr(0, 12), "31: 30:-1 10");
    // Gone: the gap closes.
    Put(kAlice, shared::BuildItemGone({"Srv-Alice", "11"}));
    Drain();
    EXPECT_EQ(Slots("5000"), "31: 30:-1 10:0 20:1 13:2 12:3 14:4 15:5 ");
}

// Another connection (the other companion on a shared server, or the main window) holds the row a message
// updates: the message's bounded wait ends as a conflict, the burst so far is committed and the message
// runs again after a pause, until the other has committed; it is stored, not failed.
TEST_F(WorkThread, AMessageThatMeetsAnotherTransactionsWorkRunsAgain) {
    Store(Item("Srv", "Alice", "77", "5000", "0", "First"));
    Drain();
    db::FbConnection other;
    other.Open(dbPath, dbtest::EmbeddedCredentials());
    auto holder = std::make_unique<db::FbTransaction>(other);
    holder->Execute("UPDATE INVENTORY SET ItemName = 'Held' WHERE GUID = '77'");
    Store(Item("Srv", "Alice", "77", "5000", "0", "Second"));
    auto drained = std::async(std::launch::async, [&] { return Drain(); });
    EXPECT_TRUE(testsupport::WaitFor([&] { return work->Conflicts() > 0; }, std::chrono::seconds(30)));
    holder->Commit();
    holder.reset();
    const auto log = drained.get();
    EXPECT_EQ(work->Failed(), 0u);
    EXPECT_FALSE(Has(log, "failed"));
    EXPECT_EQ(Value(check, "SELECT ItemName FROM INVENTORY WHERE GUID='77'"), "Second");
    other.Close();
}

TEST_F(WorkThread, DuplicateRowsAreReplacedByOneAndChestItemsSurviveGone) {
    Store(Item("Srv", "Alice", "77"));
    Drain();
    check.ExecuteImmediate("INSERT INTO INVENTORY (Server, GUID, ItemName) VALUES ('Srv', '77', 'copy')");
    auto renamed = Item("Srv", "Alice", "77", "5000", "-2", "Fresh");
    Store(renamed);
    auto chest = Item("Srv", "Chest", "88");
    chest.Chest = "Storage at 1N";
    Store(chest);
    Put(kAlice, shared::BuildItemGone({"Srv-Alice", "88"}));
    const auto log = Drain();
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE GUID='77'"), 1);
    EXPECT_EQ(Value(check, "SELECT ItemName FROM INVENTORY WHERE GUID='77'"), "Fresh");
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE GUID='88'"), 1);
    EXPECT_TRUE(Has(log, "Delete for chest item. Ignored. Srv-Alice [88]"));
    // Handed over: the receiver's plugin reported it first; the giver's "gone" comes later and keeps it.
    Put(kBob, shared::BuildItemSeen(Item("Srv", "Bob", "77", "7000", "0", "Given")));
    Put(kAlice, shared::BuildItemGone({"Srv-Alice", "77"}));
    EXPECT_TRUE(Has(Drain(), "Delete for an item now with Srv-Bob. Ignored. Srv-Alice [77]"));
    EXPECT_EQ(Value(check, "SELECT InvToonName FROM INVENTORY WHERE GUID='77'"), "Srv-Bob");
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM ITEMCOMMENTS WHERE GUID='77'"), 1);
}

TEST_F(WorkThread, SlotListsPlaceWieldAskForUnknownIdsAndDropStrays) {
    Store(Item("Srv", "Alice", "1000", "9", "0", "Pack"));  // the container itself
    for (const char* g : {"1", "2", "3", "4"}) Store(Item("Srv", "Alice", g, "5000", "-2"));
    Drain();
    shared::TSlotList list;
    list.Server = "Srv";
    list.OwnerId = "5000";
    list.Container = "5000";
    list.Items = {"3", "1", "99"};
    list.OwnInventory = true;
    list.Wielded = {"2"};
    Put(kAlice, shared::BuildContainerSlots(list));
    const auto log = Drain();
    EXPECT_EQ(SlotOf("3"), "0");
    EXPECT_EQ(SlotOf("1"), "1");
    EXPECT_EQ(SlotOf("2"), "-1");
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE GUID='4'"), 0);  // a stray
    EXPECT_TRUE(Has(log, "Strays removed 1"));
    const auto need = alice.TextsOf(P::NeedIds);
    ASSERT_EQ(need.size(), 1u);
    EXPECT_EQ(shared::ParseLines(need[0]), (std::vector<std::string>{"5000", "99"}));

    // Storage list of an unknown chest: nothing changes, the plugin is asked to identify all of it.
    shared::TSlotList chest;
    chest.Server = "Srv";
    chest.Container = "4242";
    chest.Items = {"3"};
    Put(kAlice, shared::BuildStorageSlots(chest));
    Drain();
    EXPECT_EQ(SlotOf("3"), "0");
    EXPECT_EQ(shared::ParseLines(alice.TextsOf(P::NeedIds).at(0)), (std::vector<std::string>{"4242", "3"}));
}

TEST_F(WorkThread, AFailingMessageIsUndoneAloneAndTheBurstGoesOn) {
    for (int i = 0; i < 3; ++i) Store(Item("Srv", "Alice", std::to_string(40 + i), "6000", std::to_string(i)));
    Drain();
    // The database refuses to place item 41 at slot 0: the slot list fails in its middle.
    check.ExecuteImmediate("CREATE EXCEPTION TEST_REFUSED 'refused'");
    check.ExecuteImmediate("CREATE TRIGGER TEST_REFUSE FOR INVENTORY BEFORE UPDATE AS BEGIN "
                           "IF (NEW.GUID = '41' AND NEW.ContainerSlot = 1) THEN EXCEPTION TEST_REFUSED; END");
    shared::TSlotList list;
    list.Server = "Srv";
    list.Container = "6000";
    list.Items = {"42", "41", "40"};
    Put(kAlice, shared::BuildContainerSlots(list));
    Store(Item("Srv", "Alice", "43", "7000", "0"));  // the next message of the burst
    const auto log = Drain();
    EXPECT_EQ(Slots("6000"), "40:0 41:1 42:2 ");  // no row left at -2, nothing moved
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE GUID='43'"), 1);
    EXPECT_TRUE(Has(log, "Message 20 from 100 (Plimo SQL:Srv-Alice) failed and was undone"));
    EXPECT_EQ(work->Failed(), 1u);
}

TEST_F(WorkThread, BadInputIsLoggedAnsweredWhereDueAndStoresNothingWrong) {
    const std::string evil = "O'Brien'); DELETE FROM INVENTORY; --";
    auto item = Item("Srv", "Alice", "500", "5000", "0", evil);
    for (const auto& f : shared::ItemFields())
        if (item.*(f.Member) == "NM") item.*(f.Member) = evil;
    item.Description = evil;
    item.GUID = "500";
    item.Server = "Srv";
    item.InvToonName = "Srv-Alice";
    Store(Item("Srv", "Alice", "501"));
    Store(item);
    Put(kAlice, C::ItemSeen, "short\xFFitem\xFF");                              // a short item text
    Put(kAlice, 5, "unknown code text");                                         // an unknown code
    Put(kAlice, shared::BuildItemSeen(Item("Srv", "Alice", "12abc")));           // a non-numeric id
    Put(kAlice, shared::BuildPositionChange({"Srv-Alice", "501", "x", "5000", "0"}));
    Put(kAlice, C::Search, "Srv\xFF" "Alice\xFF" "find \xFF me\xFF");             // 0xFF inside a search
    Put(kAlice, *shared::BuildPaperDoll({"501", std::string(20u << 20, 'B')}));  // a 20 MB picture
    Put(kBob, shared::BuildItemCountRequest("Srv-Alice"));                       // another plugin still served
    const auto log = Drain();
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY"), 2);
    EXPECT_EQ(Value(check, "SELECT ItemName FROM INVENTORY WHERE GUID='500'"), evil.substr(0, 50 > evil.size() ? evil.size() : 50));
    EXPECT_EQ(Value(check, "SELECT Description FROM INVENTORY WHERE GUID='500'"), evil);
    EXPECT_EQ(Value(check, "SELECT ContainerSlot FROM INVENTORY WHERE GUID='501'"), "-2");  // "x" moves nothing
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM ITEMIMAGE"), 0);
    EXPECT_TRUE(Has(log, "Bad item text"));
    EXPECT_TRUE(Has(log, "unknown code text"));
    EXPECT_TRUE(Has(log, "item id is not a number"));
    EXPECT_TRUE(Has(log, "Position not stored"));
    EXPECT_TRUE(Has(log, "refused for item 501"));
    EXPECT_EQ(alice.TextsOf(P::SearchResult), (std::vector<std::string>{""}));
    EXPECT_EQ(bob.TextsOf(P::ItemCount), (std::vector<std::string>{"2"}));
    EXPECT_EQ(work->Failed(), 0u);
}

TEST_F(WorkThread, KillingTheAttachmentMidBurstLosesNoMessage) {
    work = MakeWork(100);
    int seen = 0;
    work->AfterMessage = [&](const shared::TMsgInfo&) {
        if (++seen == 151) {  // 50 items into the second transaction
            check.ExecuteImmediate("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        }
    };
    Put(kAlice, C::Heartbeat, alice.Caption());  // a new thread knows no sender yet
    for (int i = 0; i < 300; ++i) Store(Item("Srv", "Alice", std::to_string(1000 + i)));
    Put(kAlice, shared::BuildItemCountRequest("Srv-Alice"));
    const auto log = Drain();
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE InvToonName='Srv-Alice'"), 300);
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM ITEMCOMMENTS"), 300);
    EXPECT_TRUE(Has(log, "Database connected again."));
    EXPECT_EQ(alice.TextsOf(P::ItemCount), (std::vector<std::string>{"300"}));  // answered once
    EXPECT_EQ(work->Failed(), 0u);
}

TEST_F(WorkThread, ALongBurstCommitsEverySecondSoTheWindowSeesItsItems) {
    platform::ManualClock clock;
    work = MakeWork(5000, 5, clock);
    Put(kAlice, C::Heartbeat, alice.Caption());
    Drain();
    const auto before = work->Commits();
    std::vector<std::int64_t> visible; // rows another connection sees after each item
    work->AfterMessage = [&](const shared::TMsgInfo&) {
        clock.Advance(400);
        visible.push_back(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE InvToonName='Srv-Alice'"));
    };
    for (int i = 0; i < 6; ++i) Store(Item("Srv", "Alice", std::to_string(700 + i)));
    Drain();
    // The burst opened at the first item is past a second at the fourth: those four are committed then.
    EXPECT_EQ(visible, (std::vector<std::int64_t>{0, 0, 0, 0, 4, 4}));
    EXPECT_EQ(work->Commits() - before, 2u);
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE InvToonName='Srv-Alice'"), 6);
}

TEST_F(WorkThread, MessagesWaitWhileTheDatabaseCannotBeReached) {
    work = MakeWork(500, 1);
    Put(kAlice, C::Heartbeat, alice.Caption());
    Drain();
    const std::string away = TakeTheDatabaseAway();
    for (int i = 0; i < 5; ++i) Store(Item("Srv", "Alice", std::to_string(900 + i)));
    const auto log = Drain();
    EXPECT_TRUE(Has(log, "5 messages wait for it"));
    EXPECT_TRUE(work->HasCarried());
    std::filesystem::rename(away, dbPath);
    Drain();
    EXPECT_FALSE(work->HasCarried());
    check.Open(dbPath, dbtest::EmbeddedCredentials());
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY"), 5);
}

TEST_F(WorkThread, TheReconnectPauseHoldsWhateverArrivesAndAnAbortEndsIt) {
    work = MakeWork(500, 3);
    work->Start();
    const std::string away = TakeTheDatabaseAway();
    // Messages keep arriving, each waking the thread: the first round of three tries a second apart
    // still takes two seconds, and only then are the messages carried to wait for the database.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        Store(Item("Srv", "Alice", std::to_string(700 + i)));
        work->Resume();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const auto lines = work->TakeActivity();
        return Has(lines, "messages wait for it");
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    // Asked to stop, it keeps trying until told to go; then it leaves at once, keeping what waits.
    work->RequestStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(work->Running());
    const auto abort = std::chrono::steady_clock::now();
    work->Abort();
    ASSERT_TRUE(testsupport::WaitFor([&] { return !work->Running(); }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - abort, std::chrono::milliseconds(1500));
    EXPECT_EQ(work->TakeCarried().size() + channel.Count(), 30u);
    std::filesystem::rename(away, dbPath);
    check.Open(dbPath, dbtest::EmbeddedCredentials());
}

// Messages an earlier run left in the journal are stored first, as their senders were then; those the
// database holds already (its mark is committed with them) are not stored again, and the journal learns
// they are stored.
TEST_F(WorkThread, RecoveredMessagesAreStoredOnceWithTheCaptionTheyCameWith) {
    TReceiveJournal::Options jo;
    jo.folder = dir.Path() / "journal";
    std::string id;
    {
        TReceiveJournal journal(jo);
        id = journal.Id();
        for (int i = 0; i < 4; ++i) {
            auto place = Item("Srv", "Alice", std::to_string(i));
            place.ItemName = "Place " + std::to_string(i);
            shared::TMsgInfo m{kAlice, C::AtlasItem, shared::BuildAtlasItem(place).Text};
            ASSERT_TRUE(journal.Append(m, alice.Caption()));
        }
        shared::TMsgInfo where{4242, C::Location, shared::BuildLocation({"A9B4", "1.0N", "2.0E"}).Text};
        ASSERT_TRUE(journal.Append(where, "Plimo SQL:Srv-Carol"));
    } // the companion ended with nothing marked in the journal...
    // ...but the first two were committed, with the database's mark, before it ended.
    check.ExecuteImmediate("INSERT INTO ATLAS (AtlasID, Name) VALUES (1, 'NEW-Place 0')");
    check.ExecuteImmediate("INSERT INTO ATLAS (AtlasID, Name) VALUES (2, 'NEW-Place 1')");
    check.ExecuteImmediate("INSERT INTO RECEIVEMARKS (JournalID, StoredSeq) VALUES ('" + id + "', 2)");
    check.ExecuteImmediate("INSERT INTO TOONS (Server, Toon) VALUES ('Srv', 'Carol')");

    TReceiveJournal journal(jo);
    auto recovered = journal.TakeUnfinished();
    ASSERT_EQ(recovered.size(), 5u);
    TLodemereWorkThread::Options o;
    o.dataBaseName = dbPath;
    o.credentials = dbtest::EmbeddedCredentials();
    o.home = dir.Path();
    o.journal = &journal;
    work = std::make_unique<TLodemereWorkThread>(o, channel, platform::RealClock::Instance());
    std::string error;
    ASSERT_TRUE(work->ConnectThreadDatabase(error)) << error;
    work->Recover(std::move(recovered));
    Drain();
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM ATLAS WHERE Name STARTING WITH 'NEW-Place'"), 4);
    EXPECT_EQ(Count(check, "SELECT COUNT(DISTINCT Name) FROM ATLAS WHERE Name STARTING WITH 'NEW-Place'"), 4);
    EXPECT_EQ(Value(check, "SELECT LandBlock FROM TOONS WHERE Toon = 'Carol'"), "A9B4");
    EXPECT_EQ(Value(check, "SELECT StoredSeq FROM RECEIVEMARKS"), "5");
    EXPECT_EQ(journal.StoredSeq(), 5u);
    EXPECT_EQ(journal.UnstoredCount(), 0u);
}

// A window that does not take its messages holds only its own answers; the others go at once, each
// window's in order.
TEST(ReplySender, AWindowThatDoesNotReadDelaysOnlyItsOwnAnswers) {
    platform::InProcessTransport transport;
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    std::promise<void> release, entered;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    std::mutex mutex;
    std::vector<std::string> stuckGot, freeGot;
    auto stuck = transport.Open("Plimo SQL:Srv-Stuck", [&](uint32_t, uint32_t, std::string text) {
        if (first.exchange(false)) entered.set_value();
        released.wait();
        std::lock_guard lock(mutex);
        stuckGot.push_back(text);
        return true;
    });
    auto free = transport.Open("Plimo SQL:Srv-Free", [&](uint32_t, uint32_t, std::string text) {
        std::lock_guard lock(mutex);
        freeGot.push_back(text);
        return true;
    });
    TReplySender sender(channel, 3);
    sender.Post("Plimo SQL:Srv-Stuck", {P::ItemCount, "0"});
    entered.get_future().wait(); // its window is in the first send and takes no more
    for (int i = 1; i < 5; ++i) sender.Post("Plimo SQL:Srv-Stuck", {P::ItemCount, std::to_string(i)});
    sender.Post("Plimo SQL:Srv-Free", {P::ItemCount, "a"});
    sender.Post("Plimo SQL:Srv-Free", {P::ItemCount, "b"});
    EXPECT_TRUE(testsupport::WaitFor([&] {
        std::lock_guard lock(mutex);
        return freeGot.size() == 2;
    }, std::chrono::seconds(2)));
    EXPECT_FALSE(sender.Idle());
    release.set_value();
    EXPECT_TRUE(sender.Stop(std::chrono::seconds(5)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(freeGot, (std::vector<std::string>{"a", "b"}));
    // One was in the send when the rest queued; of those only the newest three were kept.
    EXPECT_EQ(stuckGot, (std::vector<std::string>{"0", "2", "3", "4"}));
    const auto notes = sender.TakeNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("dropped"), std::string::npos);
}

// Thousands of plugins say hello at once: their answers go out through a bounded number of threads (the
// process's threads are counted, so unbounded lanes show however they are made), and every one is sent.
TEST(ReplySender, ManyWindowsShareABoundedNumberOfLanes) {
    const auto threads = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    platform::InProcessTransport transport;
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    std::atomic<int> got{0};
    std::vector<std::unique_ptr<platform::ReceiveEndpoint>> windows;
    for (int i = 0; i < 3000; ++i)
        windows.push_back(transport.Open("Plimo SQL:Srv-T" + std::to_string(i), [&](uint32_t, uint32_t, std::string) {
            ++got;
            return true;
        }));
    const size_t before = threads();
    size_t most = 0;
    {
        TReplySender sender(channel);
        for (int i = 0; i < 3000; ++i) {
            for (int k = 0; k < 6; ++k) sender.Post("Plimo SQL:Srv-T" + std::to_string(i), {P::AutoScan, "N"});
            if (i % 100 == 0) most = std::max(most, threads() - before);
        }
        most = std::max(most, threads() - before);
        EXPECT_TRUE(sender.Stop(std::chrono::seconds(30)));
        EXPECT_LE(sender.PeakLanes(), 16u);
    }
    EXPECT_LE(most, 16u) << "threads beside the test's own";
    EXPECT_EQ(got.load(), 18000);
}

TEST_F(WorkThread, HugeMessageTextsAreCutInTheLog) {
    const std::string huge(5u << 20, 'z');
    Put(kAlice, C::CharacterStats, huge);
    Put(kAlice, 5, huge); // a code without a handler logs its text
    const auto log = Drain();
    ASSERT_FALSE(log.empty());
    size_t bytes = 0;
    for (const auto& line : log) {
        EXPECT_LE(line.size(), kLogLineBytes + 40);
        bytes += line.size();
    }
    EXPECT_LT(bytes, 20000u);
    EXPECT_TRUE(Has(log, "(5242880 bytes)"));
}

// Told to go while the queue is long and the database is fine: the line says that closing did not wait,
// not that the database could not be reached.
TEST_F(WorkThread, LeavingALongQueueSaysSoAndNotThatTheDatabaseWasAway) {
    for (int i = 0; i < 500; ++i) Store(Item("Srv", "Alice", std::to_string(i)));
    work->Abort();
    work->Start();
    work->Stop();
    const auto log = work->TakeActivity();
    EXPECT_TRUE(Has(log, "500 messages are not stored: closing could not wait until the queue was stored"))
        << shared::JoinText(log, "\n");
    EXPECT_FALSE(Has(log, "could not be reached"));
}

TEST_F(WorkThread, PositionsUseServerAndItemIdAndMassUpdatesAskForUnknownItems) {
    Store(Item("Srv", "Alice", "60", "5000", "0"));
    Drain();
    // Bob was handed the item: the position change from his plugin finds it by server and id.
    Put(kBob, shared::BuildPositionChange({"Srv-Bob", "60", "2", "7000", "1"}));
    Drain();
    EXPECT_EQ(Value(check, "SELECT InvToonName || ':' || Container || ':' || ContainerSlot || ':' || Pack FROM INVENTORY WHERE GUID='60'"),
              "Srv-Bob:7000:2:1");
    shared::TMassPositions mass;
    mass.Server = "Srv";
    mass.InvToonName = "Srv-Bob";
    mass.PackIds = {"7000"};
    mass.Items = {{"60", "0", "7000", "0"}, {"61", "1", "7000", "0"}};
    Put(kBob, shared::BuildMassPositions(mass));
    Put(kBob, shared::BuildStackChange({"Srv-Bob", "60", "25", "abc"}));
    Drain();
    EXPECT_EQ(SlotOf("60"), "0");
    EXPECT_EQ(Value(check, "SELECT Stack || '/' || TheValue FROM INVENTORY WHERE GUID='60'"), "25/0");
    EXPECT_EQ(shared::ParseLines(bob.TextsOf(P::NeedIds).at(0)), (std::vector<std::string>{"61"}));
}

TEST_F(WorkThread, CharactersSpellsPicturesMaxStatsAndMuleListsReachTheDatabase) {
    shared::CharacterInfo toon;
    toon.Server = "Srv";
    toon.Toon = "Alice";
    toon.GUID = "5000";
    toon.ToonLevel = "NM";
    toon.MonarchName = "D'Arcy";
    Put(kAlice, shared::BuildCharacterStats(toon));
    toon.ToonLevel = "126";
    Put(kAlice, shared::BuildCharacterStats(toon));
    Put(kAlice, shared::BuildLocation({"A9B4", "12.300", "-40.100"}));
    Put(kAlice, shared::BuildSpellTable({{"1", "Strength O'Self", "It's strong", "4", "1", "0", "1", "0", "0", "0", "0", "0"}}));
    Put(kAlice, shared::BuildKnownSpells({{"Srv-Alice", "1"}, {"Srv-Alice", "x"}}));
    Store(Item("Srv", "Alice", "70"));
    Put(kAlice, *shared::BuildPaperDoll({"70", "BMpicture"}));
    Put(kAlice, shared::BuildMaxStatsEntry({"Weapon|Sword|400|", "10|5|0|0|30|1.5|"}));
    Put(kBob, shared::BuildMaxStatsEntry({"Weapon|Sword|400|", "8|9|0|0|20|1.2|"}));  // lower values never win
    Put(kAlice, shared::BuildServerToonsRequest("Srv-Alice"));
    Put(kAlice, shared::BuildNextToonRequest("Srv-Alice"));
    Put(kAlice, shared::BuildItemInfoRequest({"Srv", "Alice", "70"}));
    Drain();
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM TOONS"), 1);
    EXPECT_EQ(Value(check, "SELECT ToonLevel || ' ' || MonarchName || ' ' || LandBlock FROM TOONS"), "126 D'Arcy A9B4");
    EXPECT_EQ(Value(check, "SELECT SpellName FROM SPELLS WHERE SpellID=1"), "Strength O'Self");
    EXPECT_EQ(Value(check, "SELECT SpellName FROM SPELLSKNOWN WHERE SpellID=1"), "Strength O'Self");
    EXPECT_EQ(Value(check, "SELECT bmp FROM ITEMIMAGE WHERE ItemID=70"), "BMpicture");
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM PDIMAGES WHERE GUID=70"), 1);
    EXPECT_EQ(Value(check, "SELECT MaxDMWarMonster || '/' || MaxModMeleeD || '/' || MaxMaxDamage FROM MAXSTATS"),
              Value(check, "SELECT CAST(10 AS FLOAT) || '/' || CAST(9 AS FLOAT) || '/' || CAST(30 AS FLOAT) FROM RDB$DATABASE"));
    EXPECT_EQ(alice.TextsOf(P::NextToon), std::vector<std::string>{"EXITACCOUNT\xFF\xFF"}); // nothing queued

    // The mule lists: item 70 of Alice is assigned to Bob.
    check.ExecuteImmediate("INSERT INTO MULETO (GUID, Server, MuleTo, MuleRule) VALUES ('70', 'Srv', 'Bob', 'r1')");
    Put(kBob, shared::BuildMuleQuery("Srv-Bob"));
    Put(kAlice, shared::BuildMuleQuery("Srv-Alice"));
    Put(kAlice, shared::BuildHello(alice.Caption()));
    Drain();
    const auto mule = shared::ParseMuleItems(bob.TextsOf(P::MuleList).at(0));
    ASSERT_TRUE(mule && mule->size() == 1);
    EXPECT_EQ((*mule)[0].Guid, "70");
    EXPECT_EQ((*mule)[0].Holder, "Alice");
    const auto aliceGot = alice.Received();
    int chestLists = 0;
    for (const auto& m : aliceGot) {
        if (m.Code == P::MuleChestList) {
            ++chestLists;
            EXPECT_EQ(shared::ParseMuleItems(m.Text)->at(0).Other, "Bob");
        }
        if (m.Code == P::MaxStatsTable) {
            const auto table = shared::ParseMaxStatsTable(m.Text);
            ASSERT_TRUE(table && table->size() == 1);
            EXPECT_EQ((*table)[0].Data, "10|9|0|0|30|1.5|");
        }
        if (m.Code == P::SpellCount) {
            EXPECT_EQ(m.Text, "1");
        }
    }
    EXPECT_EQ(chestLists, 1);
}

TEST_F(WorkThread, ItemInformationAndAugmentationDump) {
    auto item = Item("Srv", "Alice", "80", "5000", "0", "Sword");
    item.Workmanship = "563";
    item.WorkmanshipDivisor = "100";
    item.MeleeD = "1.15";
    Store(item);
    Drain();
    EXPECT_EQ(Value(check, "SELECT Workmanship FROM INVENTORY WHERE GUID='80'"), "5.63");
    Put(kAlice, shared::BuildItemInfoRequest({"Srv", "Alice", "80"}));
    Put(kAlice, shared::BuildCharacterDump({"properties.strings.1|x|y|1", "name|x|Alice|", "properties.dwords.218|a|b|218",
                                            "v|a|b|3", "properties.dwords.219|a|b|219", "v|a|b|0"}));
    Drain();
    const auto info = alice.TextsOf(P::ItemInfo);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find("Sword"), std::string::npos);
    EXPECT_NE(info[0].find("MeleeD: 15.0"), std::string::npos);
    const auto augs = testsupport::ReadAll(dir.File("AugsAlice.txt"));
    EXPECT_EQ(augs.substr(0, 14), "0DA value=3   ");
    EXPECT_EQ(std::count(augs.begin(), augs.end(), '\n'), 1);
}

} // namespace
