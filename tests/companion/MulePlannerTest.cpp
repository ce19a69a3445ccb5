// The mule planner on the page fixture (server "Dark'Tide"): which items "Mark All" assigns to whom under a
// table of rule sets, that a second run after the moves plans nothing, that the other server's plan is left
// alone, the lists a plugin's mule query is answered with, "Add Mule" and protection.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "companion/core/MulePage.h"
#include "companion/core/ViewStore.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/PageFixture.h"

using namespace lodemere;
using namespace lodemere::db;
using pagetest::kOther;
using pagetest::kServer;

namespace {

// Each call runs in its own committed transaction and binds every parameter as text, so whatever
// the planner reads next already sees the change.
void Exec(FbConnection& c, const std::string& sql, const SqlParameters& params = {}) {
    FbTransaction tx(c);
    FbStatement st(tx, sql);
    for (const auto& [n, v] : params)
        st.SetText(n, v);
    st.Execute();
    tx.Commit();
}

// Two views share the filter ItemClass = 13, so two rules can match the same keys; the third
// matches ItemClass = 11. A failed ASSERT here returns only from this helper, not from the test.
void SaveViews(FbConnection& c) {
    TViewStore store(c);
    for (const auto& [name, filter] : std::vector<std::pair<std::string, std::string>>{
             {"Mule Keys", "ItemClass = 13"}, {"Mule Keys Too", "ItemClass = 13"}, {"Mule Gems", "ItemClass = 11"}})
        ASSERT_TRUE(store.SaveView({name, shared::LinesText({filter}), "", "", ""}));
}

// A MULES row as the tests write it: the view name goes into the Rule column, and an options value
// of "X" marks the rule as disabled.
struct TRuleRow {
    int seq;
    std::string toon, view, options;
};

// Every MULES row is deleted first, whatever its server, so each call leaves exactly the given
// rules, all on kServer.
void SetRules(FbConnection& c, const std::vector<TRuleRow>& rules) {
    Exec(c, "DELETE FROM MULES");
    for (const auto& r : rules)
        Exec(c, "INSERT INTO MULES (Seq,Server,Toon,Rule,Options) VALUES (:Seq,:Server,:Toon,:Rule,:Options)",
            {{"Seq", std::to_string(r.seq)}, {"Server", kServer}, {"Toon", r.toon}, {"Rule", r.view},
             {"Options", r.options}});
}

// The server's plan as "GUID>MuleTo" entries.
std::set<std::string> Plan(FbConnection& c, const std::string& server = kServer) {
    std::set<std::string> out;
    // The rows come back as "GUID|MuleTo", for example "8|Bob", and become "8>Bob"; the set
    // ignores row order.
    for (const auto& row : pagetest::Rows(c, "select GUID,MuleTo from MuleTo where Server=:Server", {{"Server", server}}))
        out.insert(row.substr(0, row.find('|')) + ">" + row.substr(row.find('|') + 1));
    return out;
}

// Moves an item of the server to a character's main pack.
void Move(FbConnection& c, const std::string& guid, const std::string& toon) {
    // Clearing Chest and naming the holder as server-toon puts the item in that character's main
    // pack, as if it had been handed over.
    Exec(c, "UPDATE INVENTORY set Toon=:Toon, InvToonName=:Holder, Chest='' where Server=:Server and GUID=:GUID",
        {{"Toon", toon}, {"Holder", kServer + "-" + toon}, {"Server", kServer}, {"GUID", guid}});
}

} // namespace

// Keys: 8 on O'Brien, 10 on Alice, 19 on Bob; gem 22 lies in a chest.
TEST(MulePlanner, MarkAllCaseTable) {
    struct Case {
        const char* name;
        std::vector<TRuleRow> rules;
        bool protectOBrien;
        std::set<std::string> plan;
    };
    // All cases run in one session, so each expected plan also checks that a run replaces the
    // previous case's plan, down to the empty plan of the last case. With Bob alone on Mule Keys,
    // keys 8 and 10 go to Bob, and 19 stays because Bob already holds it.
    const std::vector<Case> cases = {
        {"a rule whose view was deleted is skipped",
         {{2, "Bob", "Mule Gone", ""}, {1, "Bob", "Mule Keys", ""}}, false, {"8>Bob", "10>Bob"}},
        {"a rule marked X takes no part", {{1, "Alice", "Mule Keys", "X"}, {2, "Bob", "Mule Keys", ""}}, false,
         {"8>Bob", "10>Bob"}},
        {"a chest item is assigned even to the rule's own mule", {{1, "O'Brien", "Mule Gems", ""}}, false,
         {"22>O'Brien"}},
        {"protected items are left out", {{1, "Bob", "Mule Keys", ""}}, true, {"10>Bob"}},
        {"the lowest Seq wins; items on any matching mule stay",
         {{2, "Alice", "Mule Keys", ""}, {1, "Bob", "Mule Keys Too", ""}}, false, {"8>Bob"}},
        {"the lowest Seq wins the other way round",
         {{1, "Alice", "Mule Keys", ""}, {2, "Bob", "Mule Keys Too", ""}}, false, {"8>Alice"}},
        {"no rules plan nothing", {}, false, {}},
    };
    pagetest::Session s;
    auto& c = s.Connection();
    SaveViews(c);
    Exec(c, "INSERT INTO MuleTo (GUID,Server,MuleTo,MuleRule) VALUES ('2',:Server,'Carol','Mule Keys')",
        {{"Server", kOther}});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SetRules(c, k.rules);
        // Protection is set or cleared in every case, so the protected case cannot leak into the
        // cases after it.
        if (k.protectOBrien)
            ASSERT_TRUE(ProtectCharacter(c, kServer, kServer + "-O'Brien"));
        else
            ASSERT_TRUE(UnprotectCharacter(c, kServer + "-O'Brien"));
        std::vector<std::string> progress;
        const auto r = MarkAllMules(c, kServer, [&](const std::string& p) { progress.push_back(p); });
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(Plan(c), k.plan);
        EXPECT_EQ(r.assigned, static_cast<int>(k.plan.size()));
        // One progress message per rule not marked X, including a rule whose view is gone: the
        // first case has two rules and two messages, even though it plans only with Mule Keys.
        EXPECT_EQ(progress.size(), static_cast<size_t>(std::count_if(k.rules.begin(), k.rules.end(), [](auto& r) {
                      return r.options != "X";
                  })));
        EXPECT_EQ(Plan(c, kOther), std::set<std::string>{"2>Carol"}) << "another server's plan is its own";
    }
}

TEST(MulePlanner, ARuleWhoseViewTheDatabaseRefusesIsSkippedAndTheOthersArePlanned) {
    pagetest::Session s;
    auto& c = s.Connection();
    SaveViews(c);
    // The filter names a column the table lacks, so the database rejects the view when the planner
    // runs it; the run still succeeds and reports the view as skipped.
    ASSERT_TRUE(TViewStore(c).SaveView({"Mule Broken", shared::LinesText({"(NoSuchColumn = 1)"}), "", "", ""}));
    SetRules(c, {{1, "Bob", "Mule Keys", ""}, {2, "Alice", "Mule Broken", ""}});
    const auto r = MarkAllMules(c, kServer);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.skipped, std::vector<std::string>{"Mule Broken"});
    EXPECT_EQ(Plan(c), (std::set<std::string>{"8>Bob", "10>Bob"}));
}

TEST(MulePlanner, TwoRunsWithTheMovesBetweenAreStableAndTheMuleQueryIsAnsweredFromThePlan) {
    pagetest::Session s;
    auto& c = s.Connection();
    SaveViews(c);
    // Key 10 is already on Alice and 19 on Bob, both matching mules, so only 8 and the chest gem
    // 22 move.
    SetRules(c, {{1, "Alice", "Mule Keys", ""}, {2, "Bob", "Mule Keys Too", ""}, {3, "O'Brien", "Mule Gems", ""}});
    ASSERT_TRUE(MarkAllMules(c, kServer).ok);
    EXPECT_EQ(Plan(c), (std::set<std::string>{"8>Alice", "22>O'Brien"}));

    // What a plugin of Alice is sent (message 36) and what O'Brien hands over.
    const auto pickup = MulePickupItems(c, kServer, "Alice");
    ASSERT_EQ(pickup.size(), 1u);
    EXPECT_EQ(pickup[0].Guid, "8");
    EXPECT_EQ(pickup[0].Holder, "O'Brien");
    EXPECT_EQ(pickup[0].MuleRule, "Mule Keys");
    EXPECT_EQ(MuleItemLine(pickup[0]), "Mana Forge Key on O'Brien Rule:Mule Keys");
    const auto gems = MulePickupItems(c, kServer, "O'Brien");
    ASSERT_EQ(gems.size(), 1u);
    EXPECT_EQ(MuleItemLine(gems[0]), "Gem of O'Brien in Chest 1 Rule:Mule Gems");
    // The gem planned for O'Brien comes from his own chest, so his drop list holds only key 8,
    // bound for Alice.
    const auto drop = MuleDropItems(c, kServer, "O'Brien");
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].Other, "Alice");
    const std::string show = MuleShowHtml(c, kServer);
    EXPECT_NE(show.find("Toons that need to mule."), std::string::npos);
    EXPECT_NE(show.find("&nbsp;Mana Forge Key on O'Brien Rule:Mule Keys<br>"), std::string::npos) << show;

    // Once the moves are done, every matching item sits on its rule's mule, so the rerun assigns
    // nothing and clears the old plan.
    Move(c, "8", "Alice");
    Move(c, "22", "O'Brien");
    const auto again = MarkAllMules(c, kServer);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.assigned, 0);
    EXPECT_TRUE(Plan(c).empty());
    EXPECT_TRUE(MulePickupItems(c, kServer, "Alice").empty());
}

TEST(MulePlanner, AddMuleTakesTheNextSeqAndRefusesPlaceholders) {
    pagetest::Session s;
    auto& c = s.Connection();
    SaveViews(c);
    // AddMule returns an empty string on success and an error text otherwise; placeholders and a
    // view that does not exist are all refused and add no rule.
    EXPECT_NE(AddMule(c, kServer, "Pick a Toon", "Mule Keys"), "");
    EXPECT_NE(AddMule(c, kServer, "Bob", kMuleViewsPlaceholder), "");
    EXPECT_NE(AddMule(c, "Pick a Server", "Bob", "Mule Keys"), "");
    EXPECT_NE(AddMule(c, kServer, "Bob", "Mule Nowhere"), "");
    EXPECT_TRUE(ListMuleRules(c, kServer, false).empty());
    EXPECT_EQ(AddMule(c, kServer, "O'Brien", "Mule Keys"), "");
    EXPECT_EQ(AddMule(c, kServer, "Bob", "Mule Gems"), "");
    auto rules = ListMuleRules(c, kServer, false);
    ASSERT_EQ(rules.size(), 2u);
    // Seq is handed out in turn, O'Brien 1 and Bob 2, and the unfiltered list comes back highest
    // Seq first.
    EXPECT_EQ(rules[0].seq, 2);
    EXPECT_EQ(rules[0].toon, "Bob");
    EXPECT_EQ(rules[1].seq, 1);
    EXPECT_EQ(rules[1].toon, "O'Brien");
    // With true, the list leaves out the rule marked X, and the mule characters then name only
    // O'Brien.
    EXPECT_TRUE(SetMuleOptions(c, kServer, rules[0], "X"));
    EXPECT_EQ(ListMuleRules(c, kServer, true).size(), 1u);
    EXPECT_EQ(ListMuleCharacters(c, kServer), std::vector<std::string>{"O'Brien"});
    EXPECT_TRUE(RemoveMule(c, kServer, rules[1]));
    EXPECT_TRUE(ListMuleRules(c, kServer, true).empty());
    // The names come back sorted.
    EXPECT_EQ(MuleViewNames(c), (std::vector<std::string>{"Mule Gems", "Mule Keys", "Mule Keys Too"}));
}

TEST(MulePlanner, ProtectionCoversItemsOutsideChestsAndUnprotectRemovesAll) {
    pagetest::Session s;
    auto& c = s.Connection();
    const std::string key = kServer + "-O'Brien";
    EXPECT_EQ(ProtectionText(c, key), "not Protected.");
    ASSERT_TRUE(ProtectCharacter(c, kServer, key));
    // Nine inventory rows of O'Brien are recorded as protected, and the status text then starts
    // with "Protected on ".
    EXPECT_EQ(pagetest::Rows(c, "select count(*) from MuleProtect where InvToonName=:K", {{"K", key}}),
              std::vector<std::string>{"9"});
    EXPECT_EQ(ProtectionText(c, key).rfind("Protected on ", 0), 0u);
    // The Chest key is protected like any character, but only items outside a chest are recorded.
    ASSERT_TRUE(ProtectCharacter(c, kServer, kServer + "-Chest"));
    EXPECT_EQ(pagetest::Rows(c, "select count(*) from MuleProtect where InvToonName=:K", {{"K", kServer + "-Chest"}}),
              std::vector<std::string>{"1"}) << "only the hook's trophy lies outside the chest";
    // Unprotecting removes all of the character's protection rows, so the text returns to the
    // unprotected wording.
    ASSERT_TRUE(UnprotectCharacter(c, key));
    EXPECT_EQ(ProtectionText(c, key), "not Protected.");
}
