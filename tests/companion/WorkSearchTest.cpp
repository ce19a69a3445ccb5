// The work thread's answers to the plugins' searches, saved views (message 24) and item information (25).
#include <gtest/gtest.h>

#include <algorithm>

#include "companion/core/LodemereWorkThread.h"
#include "companion/core/ReaderThread.h"
#include "companion/core/ViewStore.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;
using namespace worktest;
namespace C = shared::ToCompanion;
namespace P = shared::ToPlugin;

namespace {

constexpr uint32_t kAlice = 100;
constexpr uint32_t kBob = 200;
const std::string kSrv = "Frost'fell";

class WorkSearch : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string dbPath = dir.File("AsheronCall.FDB");
    platform::InProcessTransport transport;
    shared::TLodemereMsgClass channel{transport, platform::RealClock::Instance()};
    PluginStandIn alice{transport, kSrv, "Alice", kAlice};
    std::unique_ptr<TLodemereWorkThread> work;
    // A second connection to the same file, used to save views, change rows and count rows apart
    // from the work thread.
    db::FbConnection check;

    void SetUp() override {
        MakeCompanionDatabase(dbPath);
        channel.SetEnabled(true);
        TLodemereWorkThread::Options o;
        o.dataBaseName = dbPath;
        o.credentials = dbtest::EmbeddedCredentials();
        o.home = dir.Path();
        work = std::make_unique<TLodemereWorkThread>(o, channel, platform::RealClock::Instance());
        std::string error;
        // An ASSERT in SetUp stops the test here, so no test runs against a work thread without a
        // database.
        ASSERT_TRUE(work->ConnectThreadDatabase(error)) << error;
        check.Open(dbPath, dbtest::EmbeddedCredentials());
        Put(kAlice, shared::BuildHeartbeat(alice.Caption()));
        // Bob's plugin reports his items and logs out; Carol's items came from a scan long ago (her plugin
        // is not running at all); O'Neil's too.
        {
            PluginStandIn bob(transport, kSrv, "Bob", kBob);
            Put(kBob, shared::BuildHeartbeat(bob.Caption()));
            Put(kBob, shared::BuildItemSeen(Named(Item(kSrv, "Bob", "20"), "Iron", "Sword")));
            // With an empty material the stored name stays "Rusty Sword", while item 20 is
            // answered as "Iron Sword", its material put before the name.
            Put(kBob, shared::BuildItemSeen(Named(Item(kSrv, "Bob", "21"), "", "Rusty Sword")));
            Put(kBob, shared::BuildLogout({"", "0", "0"}));
            Drain();
        }
        // Carol's and O'Neil's items arrive as scan items sent by Alice's plugin, though they
        // belong to other characters.
        Put(kAlice, shared::BuildScanItem(Named(Item(kSrv, "Carol", "30"), "", "Sword of Carol")));
        Put(kAlice, shared::BuildScanItem(Named(Item(kSrv, "O'Neil", "31"), "", "O'Neil's Sword")));
        // Dan's item is on another server, so no search on kSrv may list it; "sword;!rusty"
        // therefore yields three items, not four.
        Put(kAlice, shared::BuildScanItem(Named(Item("Other", "Dan", "40"), "", "Other Sword")));
        Drain();
    }
    void TearDown() override {
        check.Close();
        work.reset();
    }
    // The icon is "9" followed by the GUID, so item 20 gets "920", the icon expected in the full
    // answer line below.
    static shared::InventoryInfo Named(shared::InventoryInfo item, const std::string& material,
                                       const std::string& name) {
        item.ItemName = name;
        item.MaterialID = material == "Iron" ? "61" : "0"; // the writer names the material from its number
        item.Icon = "9" + item.GUID;
        item.OwnerID = "1";
        return item;
    }
    // Put only queues the message under the sender's id; nothing is stored or answered until
    // Drain.
    void Put(uint32_t sender, const shared::TMessage& m) { channel.Receive(sender, m.Code, m.Text); }
    // Drain works through everything queued, in order, and returns the activity lines logged
    // meanwhile, which the tests search with Has.
    std::vector<std::string> Drain() {
        work->DrainQueue();
        return work->TakeActivity();
    }
    // Alice asks; the answer's items as "toon/guid/name", sorted.
    std::vector<std::string> Ask(const std::string& request, std::vector<std::string>* log = nullptr,
                                 const std::string& toon = "Alice") {
        // Reading Alice's messages first clears those left from earlier steps, so TextsOf sees
        // only this request's answer.
        alice.Received();
        Put(kAlice, shared::BuildSearchRequest({kSrv, toon, request}));
        const auto lines = Drain();
        if (log) *log = lines;
        const auto texts = alice.TextsOf(P::SearchResult);
        // Each request must get exactly one answer; with none, an empty list is returned so the
        // test fails on its expectation instead of crashing.
        EXPECT_EQ(texts.size(), 1u);
        std::vector<std::string> out;
        if (texts.empty()) return out;
        const auto found = shared::ParseSearchResult(texts[0]);
        EXPECT_TRUE(found.has_value());
        for (const auto& f : found.value_or(std::vector<shared::TFoundItem>{}))
            out.push_back(f.Toon + "/" + f.Guid + "/" + f.Name);
        // Sorted so the test does not depend on the order in which the work thread lists items.
        std::sort(out.begin(), out.end());
        return out;
    }
    // A view that reads the inventory to the third power for each of 200 seed items: it would read for
    // hours.
    void SaveCartesianView() {
        // The block adds 200 rows on server 'Seed'; with the five rows from SetUp the triple join
        // reads 205^3 = 8,615,125 combinations, and the joined names never equal 'none', so the
        // condition can only finish by reading them all.
        check.ExecuteImmediate("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 200) DO BEGIN "
                               "INSERT INTO INVENTORY (Server, GUID, ItemName) VALUES ('Seed', :i, 'Seed ' || :i); "
                               "i = i + 1; END END");
        ASSERT_TRUE(TViewStore(check).SaveView(
            {"Cartesian",
             "(exists(select 1 from inventory a, inventory b, inventory c where a.ItemName || b.ItemName || "
             "c.ItemName = 'none'))\r\n",
             "", "", ""}));
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// Bob is logged out and Carol and O'Neil never logged in, yet all three are found; the "!" term
// drops Bob's Rusty Sword, and "sword" matches "Sword" regardless of case.
TEST_F(WorkSearch, SearchFindsItemsOfEveryCharacterOfTheServerLoggedInOrNot) {
    std::vector<std::string> log;
    EXPECT_EQ(Ask("sword;!rusty", &log),
              (std::vector<std::string>{"Bob/20/Iron Sword", "Carol/30/Sword of Carol",
                                        "O'Neil/31/O'Neil's Sword"}));
    EXPECT_TRUE(Has(log, "Search Alice sword;!rusty item count=3"));
    // The apostrophe in the search text is matched as an ordinary letter.
    EXPECT_EQ(Ask("o'neil's"), (std::vector<std::string>{"O'Neil/31/O'Neil's Sword"}));
    EXPECT_TRUE(Ask("nothing like it").empty());
    // An answer line carries icon, name, character, id, container and owner.
    alice.Received();
    // The extra exclusions leave only Bob's item 20, so the whole answer text can be compared.
    Put(kAlice, shared::BuildSearchRequest({kSrv, "Alice", "sword;!rusty;!carol;!o'neil"}));
    Drain();
    EXPECT_EQ(alice.TextsOf(P::SearchResult),
              (std::vector<std::string>{
                  shared::BuildSearchResult({{"920", "Iron Sword", "Bob", "20", "5000", "1"}}).Text}));
}

// Messages are handled in arrival order: the first search sees only item 50, and the second also
// sees 51, since "Fresher" contains "fresh".
TEST_F(WorkSearch, ItemsStoredEarlierInTheSameBurstAreFound) {
    ASSERT_TRUE(TViewStore(check).SaveView({"Fresh", "ItemName containing Fresh\r\n", "", "", ""}));
    alice.Received();
    // One burst: an item, the view, another item, a search.
    Put(kAlice, shared::BuildItemSeen(Named(Item(kSrv, "Alice", "50"), "", "Fresh Sword")));
    // The view was saved as "Fresh" and is asked for as "fresh".
    Put(kAlice, shared::BuildSearchRequest({kSrv, "Alice", "View fresh"}));
    Put(kAlice, shared::BuildItemSeen(Named(Item(kSrv, "Alice", "51"), "", "Fresher Sword")));
    Put(kAlice, shared::BuildSearchRequest({kSrv, "Alice", "fresh"}));
    Drain();
    const auto texts = alice.TextsOf(P::SearchResult);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(shared::ParseSearchResult(texts[0])->size(), 1u);
    EXPECT_EQ(shared::ParseSearchResult(texts[1])->size(), 2u);
}

// The view's name has an apostrophe and mixed case; View lists the matching items of every
// character on the server, including the Rusty Sword, but not Dan's item on "Other".
TEST_F(WorkSearch, ViewAndViewHotRunASavedViewByNameIgnoringCase) {
    TViewStore store(check);
    ASSERT_TRUE(
        store.SaveView({"Swords O'Mine", "ItemName containing sword\r\n", "GUID\r\n", "ItemName\r\n", ""}));
    Put(kAlice, shared::BuildItemSeen(Named(Item(kSrv, "Alice", "60"), "", "Alice Sword")));
    Drain();
    std::vector<std::string> log;
    EXPECT_EQ(Ask("View swords o'mine", &log),
              (std::vector<std::string>{"Alice/60/Alice Sword", "Bob/20/Iron Sword", "Bob/21/Rusty Sword",
                                        "Carol/30/Sword of Carol", "O'Neil/31/O'Neil's Sword"}));
    EXPECT_TRUE(Has(log, "View Alice swords o'mine item count=5"));
    // Own items only, the requester's name compared without case.
    EXPECT_EQ(Ask("ViewHot SWORDS O'MINE", &log, "alice"),
              (std::vector<std::string>{"Alice/60/Alice Sword"}));
    EXPECT_TRUE(Has(log, "ViewHot alice SWORDS O'MINE item count=1"));
    // An unknown view is answered with the reason, in the notice line answer 24 gives.
    EXPECT_EQ(Ask("View no such view", &log),
              (std::vector<std::string>{"Lodemere/0/The view no such view could not run: no view named no such view"}));
    EXPECT_TRUE(Has(log, "View Alice no such view item count=0"));
}

TEST_F(WorkSearch, ARefusedViewIsAnsweredWithTheReason) {
    TViewStore store(check);
    // The condition holds a ";" and a second statement after it.
    ASSERT_TRUE(store.SaveView({"Bad", "(1=1); delete from inventory\r\n", "", "", ""}));
    std::vector<std::string> log;
    const auto answer = Ask("View Bad", &log);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].rfind("Lodemere/0/The view Bad could not run: ", 0), 0u) << answer[0];
    EXPECT_NE(answer[0].find("\";\" would end the statement"), std::string::npos) << answer[0];
    EXPECT_TRUE(Has(log, "refused: \";\" would end the statement")) << shared::JoinText(log, "\n");
    // Still five rows, so the delete after the ";" never ran.
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY"), 5);
    // The next request is answered as usual.
    EXPECT_EQ(Ask("rusty").size(), 1u);
}

// A view that would read for hours is cancelled at the time limit from the watchdog's thread: the asker
// is told, the connection stays usable and the next messages are stored.
TEST_F(WorkSearch, AViewPastTheTimeLimitIsCancelledAndTheAskerIsTold) {
    SaveCartesianView();
    TLodemereWorkThread::Options o;
    o.dataBaseName = dbPath;
    o.credentials = dbtest::EmbeddedCredentials();
    o.home = dir.Path();
    // 700 ms is far below the hours the Cartesian view would take; the row cap of 2 is smaller
    // than the four swords on kSrv.
    o.limits.timeLimit = std::chrono::milliseconds(700);
    o.limits.rowCap = 2;
    // This replaces the fixture's work thread with one using these limits, so it has to connect
    // and hear Alice's heartbeat again.
    work = std::make_unique<TLodemereWorkThread>(o, channel, platform::RealClock::Instance());
    std::string error;
    ASSERT_TRUE(work->ConnectThreadDatabase(error)) << error;
    Put(kAlice, shared::BuildHeartbeat(alice.Caption()));
    Drain();
    alice.Received();

    const auto start = std::chrono::steady_clock::now();
    Put(kAlice, shared::BuildSearchRequest({kSrv, "Alice", "View Cartesian"}));
    Put(kAlice, shared::BuildItemSeen(Named(Item(kSrv, "Alice", "900"), "", "After the view")));
    Put(kAlice, shared::BuildSearchRequest({kSrv, "Alice", "sword"}));
    const auto log = Drain();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Under five seconds shows the view was stopped, not read to its end.
    EXPECT_LT(took, 5.0);
    const auto texts = alice.TextsOf(P::SearchResult);
    ASSERT_EQ(texts.size(), 2u) << shared::JoinText(log, "\n");
    // The stop is reported as one notice line, with the time limit written in milliseconds.
    EXPECT_EQ(shared::ParseSearchResult(texts[0]),
              (std::vector<shared::TFoundItem>{{"0", "The view took longer than 700 ms and was stopped.", "Lodemere",
                                                "0", "0", "0"}}));
    EXPECT_TRUE(Has(log, "The view took longer than 700 ms and was stopped. (View Alice Cartesian)"));
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY WHERE GUID = '70'"), 1);
    // The row cap: four swords found, two sent, and the answer says so.
    const auto capped = shared::ParseSearchResult(texts[1]);
    ASSERT_TRUE(capped && capped->size() == 3);
    EXPECT_EQ(capped->back().Name, "Only the first 2 items are shown.");
    // The stopped view is not counted by Failed().
    EXPECT_EQ(work->Failed(), 0u);
}

// With a reader the work thread hands views over in their turn and stores on: the item sent after three
// heavy views is counted before any of them is answered, a view past the reader's bound of waiting ones
// is answered at once that the companion is busy, and the others at their time limit.
TEST_F(WorkSearch, ViewsRunOnTheReaderWhileStoringGoesOn) {
    SaveCartesianView();
    TReaderThread::Options ro;
    ro.dataBaseName = dbPath;
    ro.credentials = dbtest::EmbeddedCredentials();
    ro.home = dir.Path();
    // With a 3 s limit and room for one waiting view, three views sent at once can keep at most
    // two: one running and one waiting.
    ro.limits.timeLimit = std::chrono::milliseconds(3000);
    ro.maxWaiting = 1;
    TReaderThread reader(ro, channel, platform::RealClock::Instance());
    reader.Start();
    TLodemereWorkThread::Options o;
    o.dataBaseName = dbPath;
    o.credentials = dbtest::EmbeddedCredentials();
    o.home = dir.Path();
    // Given a reader, the work thread hands views to it and goes on storing.
    o.reader = &reader;
    work = std::make_unique<TLodemereWorkThread>(o, channel, platform::RealClock::Instance());
    std::string error;
    ASSERT_TRUE(work->ConnectThreadDatabase(error)) << error;
    Put(kAlice, shared::BuildHeartbeat(alice.Caption()));
    Drain();
    alice.Received();

    for (int i = 0; i < 3; ++i) Put(kAlice, shared::BuildSearchRequest({kSrv, "Alice", "View Cartesian"}));
    Put(kAlice, shared::BuildItemSeen(Named(Item(kSrv, "Alice", "900"), "", "After the views")));
    // The count request names the character as server and name joined by "-".
    Put(kAlice, shared::BuildItemCountRequest(kSrv + "-Alice"));
    Drain();
    std::vector<std::string> counts, answers;
    const auto collect = [&] {
        for (const auto& m : alice.Received()) {
            if (m.Code == P::ItemCount) counts.push_back(m.Text);
            if (m.Code == P::SearchResult) answers.push_back(shared::ParseSearchResult(m.Text)->at(0).Name);
        }
    };
    collect();
    // The count "1" is item 900 alone, answered while the views are still running or waiting.
    EXPECT_EQ(counts, std::vector<std::string>{"1"});
    // Any view answer already received must not be a time-limit notice, or the views held up the
    // count.
    for (const auto& a : answers) EXPECT_EQ(a.find("took longer"), std::string::npos) << "answered before the count";
    ASSERT_TRUE(testsupport::WaitFor([&] {
        collect();
        return answers.size() == 3;
    }, std::chrono::seconds(30)));
    // Which views get "busy" depends on how quickly the reader takes the first one, so the test
    // asks for at least one and counts the rest as stopped at the limit.
    const auto busy = std::count_if(answers.begin(), answers.end(), [](const std::string& a) {
        return a.rfind("The view Cartesian could not run: the companion is busy", 0) == 0;
    });
    EXPECT_GE(busy, 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "The view took longer than 3 s and was stopped."),
              3 - busy);
    // Once all three are answered, none is left waiting on the reader.
    EXPECT_EQ(reader.Waiting(), 0u);
}

// A search or item request with an empty requester, or a search whose text has no fields, gets no
// message back at all.
TEST_F(WorkSearch, RequestsWithoutARequesterAreNotAnswered) {
    Put(kAlice, shared::BuildSearchRequest({kSrv, "", "sword"}));
    Put(kAlice, shared::TMessage{C::Search, "no fields"});
    Put(kAlice, shared::BuildItemInfoRequest({kSrv, "", "20"}));
    Drain();
    EXPECT_TRUE(alice.Received().empty());
}

TEST_F(WorkSearch, ItemInformationOfAnItemOfACharacterNotLoggedIn) {
    alice.Received();
    // The UPDATE changes an existing row, so item 20's comment row was made when Bob's plugin
    // reported the item.
    check.ExecuteImmediate("UPDATE ITEMCOMMENTS SET Comments = 'Bob''s best' WHERE GUID = '20'");
    Put(kAlice, shared::BuildItemInfoRequest({kSrv, "Alice", "20"}));
    const auto log = Drain();
    EXPECT_TRUE(Has(log, "Display Info Alice Sword"));
    const auto texts = alice.TextsOf(P::ItemInfo);
    ASSERT_EQ(texts.size(), 1u);
    const auto lines = shared::SplitLines(texts[0]);
    ASSERT_GE(lines.size(), 4u);
    // The first line names the owner as server and character joined by "-", though Alice asked.
    EXPECT_EQ(lines[0], "   " + kSrv + "-Bob");
    EXPECT_EQ(lines[1], "  Pack: 0 Slot:-2");
    // Here the name is the stored "Sword", without the material that search answers put before it.
    EXPECT_EQ(lines[2], "Sword");
    EXPECT_EQ(lines[3], "   MyComments: Bob's best");
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), ">Verbage") != lines.end());
}

} // namespace
