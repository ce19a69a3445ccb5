// The character queue on the page fixture: the answer to "which character next" over a table of queues and
// accounts, filling and clearing the queue from "Auto Toon Switching", and the account shown by the mule
// planner's "Show".
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "companion/core/DMSupportToonQueue.h"
#include "companion/core/MulePage.h"
#include "companion/core/ToonQueuePage.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/companion/support/PageFixture.h"

using namespace lodemere;
using namespace lodemere::db;
using pagetest::kOther;
using pagetest::kServer;

namespace {

void Exec(FbConnection& c, const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params = {}) {
    FbTransaction tx(c);
    FbStatement st(tx, sql);
    for (const auto& [n, v] : params) st.SetText(n, v);
    st.Execute();
    tx.Commit();
}

// Accounts of the fixture: O'Brien, Alice and Bob share one ("Dark'Tide-Alice", its first name in ordinal
// order), Zed of a second account on the same server, Carol on the other server. Bob_ and B%b are
// characters of a server whose name holds pattern characters.
void SetAccounts(FbConnection& c) {
    for (const auto& [toon, ref] : std::vector<std::pair<std::string, std::string>>{
             {"O'Brien", "Alice"}, {"Alice", "Alice"}, {"Bob", "Alice"}})
        Exec(c, "UPDATE TOONS SET ToonAccountRef=:Ref WHERE Server=:Server AND Toon=:Toon",
             {{"Ref", kServer + "-" + ref}, {"Server", kServer}, {"Toon", toon}});
    for (const auto& [server, toon, ref] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {kServer, "Zed", kServer + "-Zed"}, {"Dark_Tide", "Bob_", "Dark_Tide-Bob_"},
             {"Dark_Tide", "B%b", "Dark_Tide-B%b"}})
        Exec(c, "INSERT INTO TOONS (Server, Toon, ToonAccountRef) VALUES (:Server, :Toon, :Ref)",
             {{"Server", server}, {"Toon", toon}, {"Ref", ref}});
    Exec(c, "UPDATE TOONS SET ToonAccountRef='Other-Carol' WHERE Server='Other'");
}

// The queue helper over a transaction of its own, committed when done.
template <class F> void WithQueue(FbConnection& c, F work) {
    FbTransaction tx(c);
    std::map<std::string, std::unique_ptr<FbStatement>> statements;
    TDMSupportToonQueue q([&](const std::string& sql) -> FbStatement& {
        auto& st = statements[sql];
        if (!st) st = std::make_unique<FbStatement>(tx, sql);
        return *st;
    });
    work(q);
    tx.Commit();
}

std::string Answer(const shared::TNextToon& n) {
    std::string text = shared::BuildNextToonAnswer(n).Text;
    for (char& ch : text)
        if (ch == '\xFF') ch = '|';
    return text;
}

} // namespace

TEST(ToonQueue, NextCharacterAnswersOverATableOfQueues) {
    pagetest::Session s;
    auto& c = s.Connection();
    SetAccounts(c);
    const std::string a = kServer + "-Alice", b = kServer + "-Bob", o = kServer + "-O'Brien", z = kServer + "-Zed";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> queue; // key, job
        std::string finished;
        std::string answer;
        size_t left;
    };
    const Case cases[] = {
        // The account's characters in ordinal order: Alice 1, Bob 2, O'Brien 3.
        {"next of the account by its place", {{a, "MULE"}, {b, "MULE"}, {o, "MULE"}}, a, "TOON2|MULE|" + b, 2},
        {"every job of the finished one leaves",
         {{o, "FULLINVENTORY"}, {o, "MULE"}, {b, "PD"}}, o, "TOON2|PD|" + b, 1},
        {"the last of the account leaves it for the next account", {{o, "MULE"}, {z, "MULE"}}, o,
         "EXITACCOUNT|MULE|" + z, 1},
        {"an empty queue", {{o, "MULE"}}, o, "EXITACCOUNT||", 0},
        {"a character never queued still names its account's first", {{z, "PD"}, {o, "MULE"}}, b,
         "TOON3|MULE|" + o, 2},
        {"a queued name missing from its account", {{kServer + "-Ghost", "MULE"}}, a, "EXITACCOUNT|MULE|" + kServer + "-Ghost", 1},
        {"a whole name: Bob is not Bo", {{kServer + "-Bo", "MULE"}}, a, "EXITACCOUNT|MULE|" + kServer + "-Bo", 1},
    };
    for (const auto& k : cases) {
        WithQueue(c, [&](TDMSupportToonQueue& q) {
            ASSERT_TRUE(q.ClearToonQueue());
            for (const auto& [key, job] : k.queue) q.QueueToon(key, job);
        });
        std::string got;
        WithQueue(c, [&](TDMSupportToonQueue& q) { got = Answer(q.NextToonSwitch(k.finished)); });
        EXPECT_EQ(got, k.answer) << k.what;
        EXPECT_EQ(pagetest::Rows(c, "SELECT ServerToonName FROM ToonQueue").size(), k.left) << k.what;
    }

    // A queued character whose account lists it no more (its row now names another account): "NEXT".
    WithQueue(c, [&](TDMSupportToonQueue& q) {
        ASSERT_TRUE(q.ClearToonQueue());
        q.QueueToon(b, "MULE");
    });
    Exec(c, "UPDATE TOONS SET ToonAccountRef=:Ref WHERE Server=:Server AND Toon='Bob'",
         {{"Ref", kServer + "-Zed"}, {"Server", kServer}});
    std::string got;
    WithQueue(c, [&](TDMSupportToonQueue& q) { got = Answer(q.NextToonSwitch(a)); });
    EXPECT_EQ(got, "NEXT");

    // The characters of a server: a prefix of the reference, never a pattern.
    WithQueue(c, [&](TDMSupportToonQueue& q) {
        EXPECT_EQ(q.ToonsOfServer("Dark_Tide"), (std::vector<std::string>{"B%b", "Bob_"}));
        EXPECT_EQ(q.ToonsOfServer("Dark%"), std::vector<std::string>{});
        EXPECT_EQ(q.ToonsOfServer(""), std::vector<std::string>{});
        EXPECT_EQ(q.ToonsOfAccount(kServer, "Zed"), (std::vector<std::string>{"Bob", "Zed"}));
        EXPECT_EQ(q.AccountOfToon(kServer, "Nobody"), "");
    });
}

TEST(ToonQueue, AutoToonSwitchingFillsTheQueueInOneGoAndClearsItOnlyWhenAsked) {
    pagetest::Session s;
    auto& c = s.Connection();
    SetAccounts(c);
    s.Context().SetServerSelected(kServer);
    TToonQueuePage page(s.Context());

    // No job checked: the user is told, nothing is queued.
    EXPECT_FALSE(page.AutoToonSwitchingClicked(true, {}));
    EXPECT_EQ(s.Prompts().LastMessage(), TToonQueuePage::kNoJob);

    // All characters of the server in ordinal order, each with the checked jobs in their order.
    s.Prompts().confirms = {true};
    ASSERT_TRUE(page.AutoToonSwitchingClicked(true, {true, true, false}));
    const std::string p = kServer + "-";
    EXPECT_EQ(page.QueuedEntries(),
              (std::vector<std::string>{p + "Alice FULLINVENTORY", p + "Alice MULE", p + "Bob FULLINVENTORY",
                                        p + "Bob MULE", p + "O'Brien FULLINVENTORY", p + "O'Brien MULE",
                                        p + "Zed FULLINVENTORY", p + "Zed MULE"}));
    EXPECT_EQ(pagetest::Rows(c, "SELECT DISTINCT ToonAccountRef FROM ToonQueue"),
              (std::vector<std::string>{p + "Alice", p + "Zed"}));

    // A rebuild that the database refuses half way (no paper-doll job may be stored) leaves the old queue.
    c.ExecuteImmediate("ALTER TABLE TOONQUEUE ADD CONSTRAINT NoPaperDoll CHECK (Options <> 'PD')");
    s.Prompts().confirms = {true};
    EXPECT_FALSE(page.AutoToonSwitchingClicked(true, {true, false, true}));
    EXPECT_EQ(page.QueuedEntries().size(), 8u);

    // Unchecked and answered No: the queue stays; Yes: it is empty.
    s.Prompts().confirms = {false};
    EXPECT_FALSE(page.AutoToonSwitchingClicked(false, {}));
    EXPECT_EQ(page.QueuedEntries().size(), 8u);
    s.Prompts().confirms = {true};
    EXPECT_TRUE(page.AutoToonSwitchingClicked(false, {}));
    EXPECT_TRUE(page.QueuedEntries().empty());
    EXPECT_EQ(s.Prompts().questions.back(), "Auto Toon Switching: Clear all toons queued?");

    // The mule planner's "Show" names each character's account.
    EXPECT_EQ(AccountOfToon(c, kServer, "Bob"), p + "Alice");
    EXPECT_EQ(AccountOfToon(c, kOther, "Carol"), "Other-Carol");
}
