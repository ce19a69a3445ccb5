// The spell lists on a small fixture: the character "O'Brien" of the server "Dark'Tide" (apostrophes in the
// key), the recall, ring, fellowship, school and buff statements with "Known" on and off, the search, the
// master list and the template update that leaves what characters know alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "companion/core/DMFB.h"
#include "companion/core/SpellsPage.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/companion/support/DbTestSupport.h"
#include "tests/companion/support/PageFixture.h"

using namespace lodemere;
using namespace lodemere::db;
using pagetest::kServer;

namespace {

// The SpellsKnown key of the fixture character: the server, a hyphen and the name, apostrophes
// kept, as used by the count in the template test.
const std::string kKey = kServer + "-O'Brien";


// One column of a statement's rows, sorted.
std::vector<std::string> Column(FbConnection& c, const std::optional<TBoundSql>& s, const std::string& column) {
    // A missing statement fails the expectation but returns an empty list instead of dereferencing
    // the empty optional.
    EXPECT_TRUE(s.has_value());
    if (!s) return {};
    std::vector<std::string> out;
    FbTransaction tx(c, TxMode::ReadOnly);
    // Each named parameter of the bound statement is set as text before the cursor opens.
    FbStatement st(tx, s->sql);
    for (const auto& [n, v] : s->params)
        st.SetText(n, v);
    auto cur = st.Open();
    while (cur.Next())
        out.push_back(cur.Text(column));
    // Sorted so that the comparison ignores the statement's row order.
    std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST(SpellsPage, EveryListWithKnownOnAndOffForACharacterWithAnApostrophe) {
    pagetest::Session s;
    auto& c = s.Connection();
    pagetest::FillSpellFixture(c);
    // One id cache serves every call, including the one made after a new recall is inserted.
    TSpellIdCache cache;
    struct Case {
        SpellList list;
        std::string school, level;
        bool known;
        std::string column;
        Names names;
        std::string exportKind;
    };
    // "Spell Level" is the unpicked level; the recall list ignores it, while a school list refuses
    // it, as the message check after the loop shows.
    const std::vector<Case> cases = {
        {SpellList::Recalls, "", "Spell Level", false, "SpellName", {"Lifestone Recall"}, "Recalls"},
        {SpellList::Recalls, "", "Spell Level", true, "SpellName", {"Portal Recall", "Ulgrim's Recall"}, "Recalls"},
        {SpellList::Rings, "", "", false, "SpellName", {"Ring of Frost"}, "Rings"},
        {SpellList::Rings, "", "", true, "SpellName", {"Ring of Flame"}, "Rings"},
        {SpellList::Fellow, "", "", false, "SpellName", {"Fellowship Strength"}, "FellowShip"},
        // Only spells some character knows: Acid Bolt I is known by nobody.
        {SpellList::School, "War", "I", false, "SpellName", {"Frost Bolt I"}, "WarI"},
        {SpellList::School, "War", "I", true, "SpellName", {"Flame Bolt I"}, "WarI"},
        {SpellList::School, "", "I", true, "lvl6Name", {"Strength Self"}, "BotBuffingI"},
        {SpellList::Self, "War", "I", false, "lvl6Name", {"Endurance Self"}, "BotBuffingI"},
        {SpellList::Other, "", "I", false, "lvl6Name", {"Strength Other"}, "BotBuffingI"},
        {SpellList::Self, "", "VII", true, "lvl6Name", {"Strength Self"}, "BotBuffingVII"},
        {SpellList::Self, "", "VIII", true, "lvl6Name", {"Endurance Self"}, "BotBuffingVIII"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.exportKind + (k.known ? " known" : " needed"));
        // Request fields in order: server, character, school, level, list and whether known or
        // still-needed spells are listed.
        const auto a = SpellsStatement(c, cache, {kServer, "O'Brien", k.school, k.level, k.list, k.known});
        // An empty message means a statement was built.
        EXPECT_EQ(a.message, "");
        EXPECT_EQ(Column(c, a.statement, k.column), k.names);
        EXPECT_EQ(a.exportKind, k.exportKind);
    }
    // A school list with the level placeholder returns a prompt instead of a statement.
    EXPECT_EQ(SpellsStatement(c, cache, {kServer, "O'Brien", "War", "Spell Level", SpellList::School, false}).message,
              "You need to pick a spell level.");
    EXPECT_EQ(SpellsStatement(c, cache, {kServer, "Pick a Toon", "", "I", SpellList::Rings, false}).message,
              "You need to pick a toon first.");
    // A character with no learned spells gets no statement and a message that names its
    // server-and-name key.
    const auto bob = SpellsStatement(c, cache, {kServer, "Bob", "", "I", SpellList::Rings, false});
    EXPECT_FALSE(bob.statement);
    EXPECT_EQ(bob.message, "Did not find any spells learned by Dark'Tide-Bob. Maybe you need to login on that toon "
                           "to acquire that information.");

    // A recall the plugin sends later is found then: only found ids are kept.
    c.ExecuteImmediate("INSERT INTO SPELLS (SpellID,SpellName,SpellSchool,Component) "
                       "VALUES (1636,'Lifestone Sending',3,0)");
    // The spell inserted after the earlier calls is listed now, so ids missing earlier are looked
    // up again.
    const auto later = SpellsStatement(c, cache, {kServer, "O'Brien", "", "", SpellList::Recalls, false});
    EXPECT_EQ(Column(c, later.statement, "SpellName"), (Names{"Lifestone Recall", "Lifestone Sending"}));
}

TEST(SpellsPage, FindMasterListAndTheTemplateUpdate) {
    pagetest::Session s;
    auto& c = s.Connection();
    pagetest::FillSpellFixture(c);
    // The name search matches a fragment that contains an apostrophe.
    EXPECT_EQ(Column(c, FindSpellsStatement(SpellFind::Name, "Ulgrim's"), "SpellID"), Names{"2941"});
    EXPECT_EQ(Column(c, FindSpellsStatement(SpellFind::Description, "bolt of"), "SpellID"), (Names{"27", "28"}));
    // The id search trims the surrounding spaces.
    EXPECT_EQ(Column(c, FindSpellsStatement(SpellFind::Id, " 1787 "), "SpellName"), Names{"Ring of Flame"});
    // Id text that is not a plain number yields no statement at all.
    EXPECT_FALSE(FindSpellsStatement(SpellFind::Id, "1 or 1=1"));
    // The fixture's spell table holds nine spells.
    EXPECT_EQ(Column(c, AllSpellsStatement(), "SpellID").size(), 9u);

    // The master list: every known spell once, even one that two characters know.
    EXPECT_EQ(UpdateMasterSpellList(c), 8);
    EXPECT_EQ(UpdateMasterSpellList(c), 0);
    // Equal row and distinct-name counts show that a spell known by two characters was added once.
    EXPECT_EQ(pagetest::Rows(c, "select count(*), count(distinct SpellName) from SpellsKnown where ToonName='^1^2'"),
              Names{"8|8"});

    // "Update" replaces the template's rows only: the buff list and the master list.
    const auto templ = std::filesystem::path(c.Target().path).parent_path() / "Start.FDB";
    if (!std::filesystem::exists(templ)) {
        ASSERT_TRUE(TDMFB::BuildTemplateDatabase(templ.string(), dbtest::EmbeddedCredentials()));
    }
    s.Core().DataModule().ImportSpellsFromTemplate();
    // The character's seven learned spells are untouched by the import.
    EXPECT_EQ(pagetest::Rows(c, "select count(*) from SpellsKnown where ToonName=:K", {{"K", kKey}}), Names{"7"});
    // The master rows now come from the template, which lacks this spell.
    EXPECT_EQ(pagetest::Rows(c, "select count(*) from SpellsKnown where ToonName='^1^2' and SpellName='Strength Self I'"),
              Names{"0"});
    // The buff list's fixture row is replaced as well.
    EXPECT_EQ(pagetest::Rows(c, "select count(*) from BotBuffing where lvl6Name='Strength Other'"), Names{"0"});
}
