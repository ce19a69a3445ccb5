// The logic beneath the main window's pages, on the small fixture inventory (server "Dark'Tide", names with
// apostrophes and double quotes): the rows each button puts into the grid, the files the exports write, the
// deletions, the character sheet, the inventory viewer and the version update at connect.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <set>

#include "companion/core/CharacterPage.h"
#include "companion/core/ConfigurationsPage.h"
#include "companion/core/DMFB.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/GeneralPage.h"
#include "companion/core/InventoryPage.h"
#include "companion/core/InventoryViewer.h"
#include "companion/core/ItemQueries.h"
#include "companion/core/QuickPage.h"
#include "companion/core/ReferenceData.h"
#include "companion/core/ReferencePage.h"
#include "companion/core/db/FbScript.h"
#include "plugin/items/MaxStatsClass.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/DbTestSupport.h"
#include "tests/companion/support/PageFixture.h"

using namespace lodemere;
using pagetest::kOther;
using pagetest::kServer;

namespace {

// The grid's rows as "a|b|c" lines (every row read).
std::vector<std::string> GridRows(db::SqlTableModel& grid) {
    // The model loads rows in batches, so everything is fetched before rowCount is relied on.
    grid.FetchAll();
    std::vector<std::string> out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        std::string line;
        for (int c = 0; c < grid.columnCount(); ++c)
            line += (c ? "|" : "") + grid.Text(r, c);
        out.push_back(line);
    }
    return out;
}

// The values of one column of the grid, sorted.
std::vector<std::string> GridColumn(db::SqlTableModel& grid, const std::string& column) {
    grid.FetchAll();
    std::vector<std::string> out;
    // A missing column gives -1, and the loop then yields an empty list.
    const int c = grid.ColumnIndex(column);
    for (int r = 0; r < grid.rowCount() && c >= 0; ++r)
        out.push_back(grid.Text(r, c));
    // Values sort as integers, with anything that is not a number counting as 0, so "6" comes
    // before "15".
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return shared::IntOrDefault(a, 0) < shared::IntOrDefault(b, 0);
    });
    return out;
}

// RFC 4180 records: fields split at commas outside double quotes, "" inside quotes is one quote, records end
// with CR LF. False when the text is not valid CSV (a quote in an unquoted field, an open quote at the end).
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& records) {
    records.clear();
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote to the field and skips the second.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            // A quote may open a field only at its start, and only once.
            if (!field.empty() || wasQuoted) return false;
            quoted = wasQuoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            // Nothing may follow a closing quote but a comma or CR LF.
            if (wasQuoted) return false;
            field += c;
        }
    }
    // The text must end right after a CR LF: an open quote, or a field or record still pending,
    // makes it invalid. For example, the line "a ""b""" comma 1 in quotes-and-CR-LF form gives one
    // record with the fields a "b" and 1.
    return !quoted && field.empty() && record.empty();
}

} // namespace

// ---------------------------------------------------------------- General

TEST(GeneralReports, EveryReportReturnsTheRowsItShould) {
    // Each report runs on the fixture inventory of the selected server, and all of its rows are
    // compared.
    pagetest::Session s;
    TGeneralPage page(s.Context());
    const std::string o = kServer + "-O'Brien", a = kServer + "-Alice", b = kServer + "-Bob",
                      c = kServer + "-Chest";
    struct Case {
        const char* report;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"Key Ring Counts", {a + "|3|Black Coral Keyring"}},
        {"Items per pack",
         {a + "|0|8", b + "|0|3", c + "|-40|1", c + "|-11|1", c + "|-10|2", o + "|0|8", o + "|1|1"}},
        // 102 slots and 24 per carried pack, less the items in packs that are neither worn, packs nor foci.
        {"Items per toon", {o + "|7|119|70|50", b + "|2|100|20|80", a + "|8|94|80|20"}},
        {"BU per toon", {a + "|80|20", o + "|90|50", b + "|30|80"}},
        {"Full Salvage", {"1|Iron|" + o, "1|Steel|" + c}},
        {"Comps", {"3|Mana Scarab|O'Brien", "5|Platinum Scarab|O'Brien"}},
        {"Wealth", {"5|3|1000|250000|4|7|1|2|6"}},
        {"Items Stacked",
         {"Pyreal|1000", "Colosseum Coin|7", "Platinum Scarab|5", "Small Olthoi Venom Sac|4", "Mana Scarab|3",
          "A'nekshay Token|2", "Ancient Mhoire Coin|1", "Trade Note (250,000)|1"}},
        {"Items  Main Pack", {b + "|2", o + "|6", a + "|8"}},
        {"Stats Melee", {"Sword|2|300|40|40|1.1|1.1"}},
        {"Stats Missile", {"Missile|3|375|10|10|1.2|1.2|1.05|1.05"}},
        {"Stats Casters", {"WarMagic|1|355|1.1|1.1|1.05|1.05|1.1|1.1|1.12|1.12"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.report);
        ASSERT_TRUE(page.RunReport(k.report));
        auto rows = GridRows(s.Context().Grid());
        auto expected = k.rows;
        // Reports without an order are compared as sets.
        const std::string sql = s.Context().Grid().Sql();
        // Pos gives 0 when "order by" is absent from the lowered statement, and only then are both
        // sides sorted.
        if (shared::Pos("order by", shared::LowerAscii(sql)) == 0) {
            std::sort(rows.begin(), rows.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(s.Context().SqlBox().sql, sql); // the statement is in the SQL box
    }
    // Items Count is checked by its size and its first three rows only.
    ASSERT_TRUE(page.RunReport("Items Count"));
    const auto counted = GridRows(s.Context().Grid());
    ASSERT_EQ(counted.size(), 14u);
    EXPECT_EQ(counted[0], "Mana Forge Key|2");
    EXPECT_EQ(counted[1], "Salvage (100)|2");
    EXPECT_EQ(counted[2], "Black Coral Keyring|1");
    // No report may have shown a message.
    EXPECT_TRUE(s.Prompts().messages.empty()) << s.Prompts().LastMessage();
    // The twelve cases plus Items Count cover all 13 reports.
    EXPECT_EQ(GeneralReports().size(), 13u);
}

TEST(GeneralReports, OneKindOfKeyAloneStillGivesTheKeyTotal) {
    pagetest::Session s;
    // The other server holds only one kind of key. The Wealth row still shows the key total, 4,
    // while Pyreal is NULL because that server has none.
    s.Context().SetServerSelected(kOther);
    TGeneralPage page(s.Context());
    ASSERT_TRUE(page.RunReport("Wealth"));
    auto& grid = s.Context().Grid();
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.Text(0, grid.ColumnIndex("MFK")), "4");
    EXPECT_TRUE(grid.IsNull(0, grid.ColumnIndex("Pyreal")));
}

TEST(InventoryGrid, AFailingStatementSaysSoAndShowsEveryRowABlankSqlBoxToo) {
    pagetest::Session s;
    auto& ctx = s.Context();
    // The message must start with "SQL Exception ", and the grid falls back to every inventory
    // row, 26 in the fixture.
    EXPECT_FALSE(ctx.RunSqlBox("Select * from NoSuchTable"));
    EXPECT_EQ(s.Prompts().LastMessage().rfind("SQL Exception ", 0), 0u);
    EXPECT_EQ(ctx.Grid().Sql(), "Select * from inventory");
    EXPECT_EQ(GridRows(ctx.Grid()).size(), 26u);
    // A blank box runs the default statement, shown by the SQL the grid now holds.
    ASSERT_TRUE(ctx.RunSqlBox("  "));
    EXPECT_EQ(ctx.Grid().Sql(), "Select * from Inventory ");
    // A report's statement in the box keeps its server when "sql" is pressed again.
    TGeneralPage(ctx).RunReport("Key Ring Counts");
    // The report's statement is bound to the selected server, and running it again from the box
    // still returns its single row.
    ASSERT_TRUE(ctx.RunSqlBox(ctx.SqlBox().sql));
    EXPECT_EQ(ctx.Grid().rowCount(), 1);
    // The grid runs read-only: the SQL box cannot change the database.
    EXPECT_FALSE(ctx.RunSqlBox("DELETE FROM INVENTORY"));
    EXPECT_EQ(pagetest::Rows(s.Connection(), "SELECT COUNT(*) FROM INVENTORY"),
              std::vector<std::string>{"26"});
}

// ---------------------------------------------------------------- Quick

TEST(Quick, FilterTextAndRowsOfEachChoice) {
    pagetest::Session s;
    TQuickPage page(s.Context());
    ASSERT_TRUE(page.ChooseToon("All")); // every character of the server
    using P = BodyPart;
    struct Case {
        const char* what;
        TQuickChoice choice;
        std::vector<std::string> guids;
        const char* text; // checked when given
    };
    // Builds a choice with only its kind set; the cases below then switch on flags and body parts.
    const auto choice = [](std::string kind) {
        TQuickChoice c;
        c.kind = std::move(kind);
        return c;
    };
    auto armourChest = choice("Armour");
    armourChest.outerWear = true;
    armourChest.parts = {P::Chest};
    auto armourUnderChest = choice("Armour");
    armourUnderChest.underWear = true;
    armourUnderChest.parts = {P::Chest};
    auto armourHeadUnder = choice("Armour");
    armourHeadUnder.underWear = true;
    armourHeadUnder.parts = {P::Head};
    auto shirtExact = choice("Clothing");
    shirtExact.underWear = true;
    shirtExact.exactMatch = true;
    shirtExact.parts = {P::Chest, P::UpperArms};
    auto shirtPart = shirtExact;
    shirtPart.exactMatch = false;
    shirtPart.parts = {P::Chest};
    auto shirtWrongExact = shirtExact;
    shirtWrongExact.parts = {P::Chest};
    auto wearing = choice("All");
    wearing.wearing = true;
    auto wornMelee = choice("Melee Weapon");
    wornMelee.wearing = true;
    auto single = choice("All");
    single.singleColor = true;
    auto legendary = choice("All");
    legendary.legendary = true;
    auto epicArmour = choice("Armour");
    epicArmour.epic = true;
    auto major = choice("All");
    major.major = true;
    // A null text means only the rows are checked. Every filter ends with " Chest=''", which keeps
    // items stored in chests out of each choice. An exact match needs the coverage to equal all
    // the chosen parts together, so the shirt fails on the chest alone but matches it when the
    // match is not exact.
    const std::vector<Case> cases = {
        {"nothing chosen: every item outside chests",
         choice("All"),
         {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
          "12", "13", "14", "15", "16", "17", "18", "19", "20", "24"},
         " Chest=''  "},
        {"armour without a body part keeps its class",
         choice("Armour"),
         {"15"},
         "ItemClass=2 and  Chest=''  "},
        {"armour, outer wear, chest",
         armourChest,
         {"15"},
         "ItemClass=2 and BIN_AND(Coverage,1024)>0 and  Chest=''  "},
        {"armour, under wear, chest: the plate is outer wear", armourUnderChest, {}, nullptr},
        {"head has no under-wear bit", armourHeadUnder, {"15"}, "ItemClass=2 and  Chest=''  "},
        {"clothing, exact coverage", shirtExact, {"9"}, "ItemClass=3 and Coverage=40 and  Chest=''  "},
        {"clothing, one part of its coverage", shirtPart, {"9"}, nullptr},
        {"clothing, exact but not the whole coverage", shirtWrongExact, {}, nullptr},
        {"ring", choice("Ring"), {"17"}, "BIN_AND(EquipableSlots,786432)>0 and  Chest=''  "},
        {"necklace", choice("Necklace"), {"20"}, nullptr},
        {"wand", choice("Wand"), {"16"}, nullptr},
        {"missile weapon", choice("Missle Weapon"), {"18"}, nullptr},
        {"single slot", choice("Single Slot"), {"20"}, nullptr},
        {"worn", wearing, {"6", "20"}, nullptr},
        {"worn melee weapon", wornMelee, {"6"}, nullptr},
        {"single colour", single, {"9"}, nullptr},
        {"legendary", legendary, {"15"}, nullptr},
        {"epic armour", epicArmour, {"15"}, nullptr},
        {"major", major, {"17"}, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Apply reruns the grid and returns the filter text it built.
        const std::string text = page.Apply(k.choice);
        if (k.text) {
            EXPECT_EQ(text, k.text);
        }
        EXPECT_EQ(GridColumn(s.Context().Grid(), "GUID"), k.guids);
    }
    EXPECT_TRUE(QuickShowsCoverage("Clothing"));
    EXPECT_FALSE(QuickShowsCoverage("Shield"));
    EXPECT_TRUE(QuickShowsColours("Shield"));
    // Choosing one character narrows the grid to that character.
    ASSERT_TRUE(page.ChooseToon("O'Brien"));
    // After choosing a single character, only that character's items remain.
    EXPECT_EQ(GridColumn(s.Context().Grid(), "GUID"),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

// ---------------------------------------------------------------- exports

TEST(Exports, EachExportReadsBackAsValidCsv) {
    pagetest::Session s;
    TGeneralPage page(s.Context());
    const auto folder = s.Home() / "Exports";
    std::vector<std::vector<std::string>> records;

    // Every inventory row, text quoted with inner quotes doubled, numbers with ".".
    s.Prompts().files.push_back(folder / "all.csv");
    auto r = page.ExportInventory();
    ASSERT_TRUE(r.written) << r.error;
    EXPECT_EQ(s.Prompts().LastMessage(), "Save to " + (folder / "all.csv").string());
    // The request records the folder offered, the Exports folder of the home, and the extension.
    ASSERT_EQ(s.Prompts().fileRequests.size(), 1u);
    EXPECT_EQ(s.Prompts().fileRequests[0].folder, folder);
    EXPECT_EQ(s.Prompts().fileRequests[0].extension, "CSV");
    ASSERT_TRUE(ParseCsv(testsupport::ReadAll((folder / "all.csv").string()), records));
    ASSERT_EQ(records.size(), 27u); // header and 26 rows
    const auto& header = records[0];
    // The ID column is left out of the export.
    EXPECT_EQ(std::count(header.begin(), header.end(), "ID"), 0);
    // Every record has as many fields as the header, so quoting kept the commas inside fields.
    for (const auto& rec : records)
        ASSERT_EQ(rec.size(), header.size());
    const auto col = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (shared::SameText(header[i], name)) return i;
        return header.size();
    };
    std::set<std::string> names;
    for (size_t i = 1; i < records.size(); ++i)
        names.insert(records[i][col("ItemName")]);
    EXPECT_TRUE(names.count("Long Sword \"Biter\""));
    EXPECT_TRUE(names.count("A'nekshay Token"));
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i][col("GUID")] == "16") {
            // Decimal numbers are written with '.', as in 1.05.
            EXPECT_EQ(records[i][col("ManaCMod")], "1.05");
        }

    // The grid's rows and columns: a view of three columns on the server.
    ASSERT_TRUE(
        s.Context().RunGrid({"Select ItemName, GUID, MeleeD, ID from Inventory where Server=:Server and "
                             "MeleeD > 0 order by GUID",
                             {{"Server", kServer}}}));
    s.Prompts().files.push_back(folder / "current.csv");
    r = page.ExportCurrent();
    ASSERT_TRUE(r.written) << r.error;
    ASSERT_TRUE(ParseCsv(testsupport::ReadAll((folder / "current.csv").string()), records));
    // The current export takes the grid's columns, again without ID, with the header in upper case
    // and the rows in the grid's order.
    EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"ITEMNAME", "GUID", "MELEED"},
                                                              {"Orb of O'Brien", "16", "1.12"},
                                                              {"Bow", "18", "1.05"},
                                                              {"Long Sword \"Biter\"", "6", "1.1"}}));

    // The trade list: one identify line per item of the grid.
    s.Prompts().files.push_back(folder / "trade.txt");
    // The trade list writes one line per grid row, 3 here, and reports that count in rows.
    r = page.ExportTradeList();
    ASSERT_TRUE(r.written) << r.error;
    EXPECT_EQ(r.rows, 3u);
    EXPECT_EQ(s.Prompts().LastMessage(), "Saved to " + (folder / "trade.txt").string());
    const auto lines = shared::SplitLines(testsupport::ReadAll((folder / "trade.txt").string()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("Long Sword \"Biter\""), std::string::npos);

    // A cancelled dialog writes nothing.
    EXPECT_FALSE(page.ExportInventory().written);
}

TEST(Exports, TheProposedNameCannotMakeAPath) {
    const platform::LocalDateTime t{2024, 3, 9, 7, 5, 2, 0};
    // The name starts with t as a two-digit year, month, day, hour, minute and second, followed by
    // the kind and the name. Slashes in the name become '_', so it cannot reach another folder;
    // the extension is added only when given.
    EXPECT_EQ(ExportFileName(t, "Inventory", "Mule/../x"), "240309070502InventoryMule_.._x");
    EXPECT_EQ(ExportFileName(t, "TradeCurrent", "", ".txt"), "240309070502TradeCurrent.txt");
    // The field is wrapped in quotes and its inner quotes are doubled, so the comma stays inside
    // it.
    EXPECT_EQ(CsvQuote("a \"b\", c"), "\"a \"\"b\"\", c\"");
}

// ---------------------------------------------------------------- Inventory page

TEST(InventoryPage, ItemViewDescriptionAndCommentEditedInPlace) {
    pagetest::Session s;
    auto& ctx = s.Context();
    TInventoryPage page(ctx);
    ASSERT_TRUE(
        ctx.RunGrid({"Select GUID, ItemName, Server from Inventory where GUID='6' order by Server", {}}));
    ASSERT_EQ(ctx.Grid().rowCount(), 2);
    // Without an ID column the row's own server decides.
    const auto other = page.ItemAtRow(1);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->item.Server, kOther);
    EXPECT_EQ(other->comment, "Carol's");
    auto shown = page.ItemAtRow(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->comment, "my \"best\" blade");
    // The description is HTML with quotes escaped, and it includes the comment.
    const std::string html = page.Description(*shown);
    EXPECT_NE(html.find("Long Sword &quot;Biter&quot;"), std::string::npos);
    EXPECT_NE(html.find("MyComments: my &quot;best&quot; blade"), std::string::npos);
    EXPECT_NE(html.find("<u>Required</u>"), std::string::npos);
    // Saving changes only this server's comment for GUID 6; the other server's comment stays.
    ASSERT_TRUE(page.SaveComment(*shown, "O'Brien's own"));
    EXPECT_EQ(page.ItemAtRow(0)->comment, "O'Brien's own");
    EXPECT_EQ(page.ItemAtRow(1)->comment, "Carol's");
    // An item without a comment row gets one.
    ASSERT_TRUE(ctx.RunGrid({"Select * from Inventory where Server=:S and GUID='18'", {{"S", kServer}}}));
    auto bow = page.ItemAtRow(0);
    // The bow has no comment row yet, so saving it creates one.
    ASSERT_TRUE(page.SaveComment(*bow, "spare"));
    EXPECT_EQ(page.ItemAtRow(0)->comment, "spare");
}

TEST(InventoryPage, DeleteToonAsksWithTheCountAndAChestItemDeletesThatChestOnly) {
    pagetest::Session s;
    auto& ctx = s.Context();
    TInventoryPage page(ctx);
    // Counts rows in the database directly, not through the grid.
    const auto count = [&](const std::string& where) {
        return pagetest::Rows(s.Connection(), "SELECT COUNT(*) FROM INVENTORY WHERE " + where)[0];
    };
    ASSERT_TRUE(ctx.RunGrid({"Select * from Inventory where Server=:S order by GUID", {{"S", kServer}}}));
    // Finds the grid row for a GUID after reading all rows, or returns -1.
    const auto rowOf = [&](const std::string& guid) {
        auto& g = ctx.Grid();
        g.FetchAll();
        for (int r = 0; r < g.rowCount(); ++r)
            if (g.Text(r, g.ColumnIndex("GUID")) == guid) return r;
        return -1;
    };
    // A chest item: the chest's own three rows, never the hook or another holder.
    auto gem = page.ItemAtRow(rowOf("22"));
    ASSERT_TRUE(gem);
    // One queued Yes answers the confirmation; with none queued, the answer is No.
    s.Prompts().confirms.push_back(true);
    ASSERT_TRUE(page.DeleteToon(*gem));
    EXPECT_EQ(s.Prompts().questions.back(),
              "Confirmation: Delete all 3 items of the chest Chest 1 of Dark'Tide?");
    EXPECT_EQ(count("Chest='Chest 1'"), "0");
    EXPECT_EQ(count("Hook='Hook 1'"), "1");
    // The grid is rerun after the delete, so the chest's rows are gone from it too.
    EXPECT_EQ(ctx.Grid().rowCount(), 21); // refreshed
    // A character: No changes nothing, Yes deletes its rows only.
    auto plate = page.ItemAtRow(rowOf("15"));
    ASSERT_TRUE(plate);
    // No confirmation is queued, so the answer is No and nothing is deleted.
    EXPECT_FALSE(page.DeleteToon(*plate));
    EXPECT_EQ(s.Prompts().questions.back(), "Confirmation: Delete all 8 items of Dark'Tide-Alice?");
    // The apostrophe in the server name is doubled inside the SQL literal.
    EXPECT_EQ(count("InvToonName='Dark''Tide-Alice'"), "8");
    s.Prompts().confirms.push_back(true);
    ASSERT_TRUE(page.DeleteToon(*plate));
    EXPECT_EQ(count("InvToonName='Dark''Tide-Alice'"), "0");
    EXPECT_EQ(count("InvToonName='Dark''Tide-Bob'"), "3");
}

TEST(InventoryPage, DeleteGuidKeepsTheSameIdOnAnotherServerAndAllShowsCommentedItems) {
    pagetest::Session s;
    auto& ctx = s.Context();
    TInventoryPage page(ctx);
    // Lists the items of the selected server that have a comment, here GUIDs 6 and 15.
    ASSERT_TRUE(page.ShowAllCommented());
    EXPECT_EQ(GridColumn(ctx.Grid(), "GUID"), (std::vector<std::string>{"6", "15"}));
    auto sword = page.ItemAtRow(0);
    ASSERT_TRUE(sword);
    // Only this server's GUID 6 is deleted, and the grid is rerun without it.
    ASSERT_TRUE(page.DeleteGuid(*sword));
    EXPECT_EQ(pagetest::Rows(s.Connection(), "SELECT Server FROM INVENTORY WHERE GUID='6'"),
              std::vector<std::string>{kOther});
    EXPECT_EQ(GridColumn(ctx.Grid(), "GUID"), (std::vector<std::string>{"15"}));
}

// ---------------------------------------------------------------- Character Information

TEST(CharacterSheet, SkillRegroupingTable) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> regrouped;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        // sixth value 10 or more: "+"; else fourth above 0: "-"; the rest as they are; each group sorted.
        {{"Sword|400|10|0|0|12|Spec|1", "Alchemy|200|5|3|0|0|Trained|1", "Axe|100|0|0|0|0|Untrained|1",
          "Bow|380|10|0|0|20|Spec|1", "Cooking|150|0|2|0|10|Trained|1"},
         {"+Bow|380|10|0|0|20|Spec|1", "+Cooking|150|0|2|0|10|Trained|1", "+Sword|400|10|0|0|12|Spec|1",
          "-Alchemy|200|5|3|0|0|Trained|1", "Axe|100|0|0|0|0|Untrained|1"}},
        // Values that are no numbers, and lines too short, belong to the rest.
        {{"Zed|x|x|x|x|x", "Short|1"}, {"Short|1", "Zed|x|x|x|x|x"}},
        {{"Loyalty|50|0|0.5|0|9.9|Trained"}, {"-Loyalty|50|0|0.5|0|9.9|Trained"}},
    };
    // In the last case, 0.5 is above 0 and 9.9 is below 10, so fractional values are compared as
    // numbers and the skill gets "-".
    for (const auto& k : cases)
        EXPECT_EQ(RegroupSkills(k.lines), k.regrouped);
    // The empty cell after the final '|' is dropped.
    EXPECT_EQ(CharacterLineCells("Alice|600|1|"), (std::vector<std::string>{"Alice", "600", "1"}));
}

TEST(CharacterSheet, ASheetOfTheFixture) {
    pagetest::Session s;
    // The sheet is looked up by server and the bare character name.
    const auto sheet = LoadCharacterSheet(s.Connection(), kServer, "O'Brien");
    ASSERT_TRUE(sheet.found);
    // Skills come back regrouped, so a "+" skill leads.
    EXPECT_EQ(sheet.skills.front(), "+Bow|380|10|0|0|20|Spec|1");
    EXPECT_EQ(sheet.skills.size(), 4u);
    // Each title reads as a zero-padded four-digit number, then '|', then the name.
    EXPECT_EQ(sheet.titles, (std::vector<std::string>{"0001|Adventurer", "0002|Archer"}));
    EXPECT_EQ(sheet.attributes.size(), 2u);
    EXPECT_EQ(sheet.followers.size(), 1u);
    EXPECT_EQ(sheet.augs.size(), 1u);
    // Values are name/value pairs, and the name is found without regard to case.
    const auto level = std::find_if(sheet.values.begin(), sheet.values.end(),
                                    [](const auto& v) { return shared::SameText(v.first, "ToonLevel"); });
    ASSERT_NE(level, sheet.values.end());
    EXPECT_EQ(level->second, "100");
    EXPECT_FALSE(LoadCharacterSheet(s.Connection(), kServer, "Nobody").found);
}

// ---------------------------------------------------------------- Reference

TEST(Reference, TitleGroupsAndMaxStatsImport) {
    pagetest::Session s;
    // ListTitles filters the titles by the given name text.
    const auto titles = ListTitles(s.Connection(), "Archer");
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front().name, "Archer");
    // Gives, for each character of the server, which of titles 1 and 2 it has earned and which it
    // lacks; here the order follows how many it has earned.
    const auto holders = SearchTitleHolders(s.Connection(), kServer, {1, 2});
    ASSERT_EQ(holders.size(), 3u);
    EXPECT_EQ(holders[0].toon, "O'Brien");
    EXPECT_EQ(holders[0].earned, (std::vector<int>{1, 2}));
    EXPECT_EQ(holders[1].toon, "Alice");
    EXPECT_EQ(holders[1].missing, (std::vector<int>{2}));
    EXPECT_EQ(holders[2].toon, "Bob");
    EXPECT_EQ(holders[2].earned.size(), 0u);

    // A MaxStats.dat of the plugin: its entries join the table, an entry already there keeps the higher best.
    const auto file = s.Home() / "MaxStats.dat";
    {
        // The file is written through the plugin's own table class, so it is in the plugin's
        // format; the block ends before the import reads it.
        plimo::TMaxStatsClass table(platform::RealClock::Instance(), file.string());
        plimo::MaxStatsRow a{"Sword", "2", 300, {}};
        a.Max.MAXdamage = 45;
        plimo::MaxStatsRow b{"WarMagic", "1", 355, {}};
        b.Max.DMWarMonster = 12;
        table.LoadFromCompanion(plimo::MaxStatsTablePayload({a, b}));
        ASSERT_TRUE(table.Save());
    }
    db::FbConnection& c = s.Connection();
    // Sword already has a best damage of 50. The file's 45 is lower, so 50 stays.
    c.ExecuteImmediate(
        "INSERT INTO MAXSTATS (WeaponSkill, Mastery, WieldReqAmount, MaxMaxDamage) VALUES ('Sword', '2', "
        "300, 50)");
    // Returns the number of entries read from the file, 2.
    EXPECT_EQ(ImportMaxStats(c, file, s.Context().Verbage(), platform::RealClock::Instance()), 2);
    EXPECT_EQ(pagetest::Rows(c, MaxStatsStatement().sql),
              (std::vector<std::string>{"Sword|2|300|0|0|0|0|50|0", "WarMagic|1|355|12|0|0|0|0|0"}));
    // A missing file gives -1.
    EXPECT_EQ(ImportMaxStats(c, s.Home() / "missing.dat", s.Context().Verbage(), platform::RealClock::Instance()), -1);
}

// ---------------------------------------------------------------- inventory viewer

TEST(InventoryViewer, CellMappingPacksWornItemsAndContainersLeftOut) {
    pagetest::Session s;
    TInventoryViewer v(s.Connection());
    v.ShowViewer(kServer, "O'Brien");
    // ShowViewer starts in the wearing view, which lists worn items only.
    ASSERT_TRUE(v.Wearing());
    ASSERT_EQ(v.Entries().size(), 1u); // the wielded sword
    EXPECT_EQ(v.Entries()[0].name, "Long Sword \"Biter\"");
    // Pack 0 is the main pack.
    v.ChoosePack(0);
    // The side pack is a container and the sword is worn: the main pack shows six items.
    std::vector<std::string> names;
    for (const auto& e : v.Entries())
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Platinum Scarab", "Mana Scarab", "Pyreal",
                                               "Trade Note (250,000)", "Mana Forge Key", "Shirt"}));
    EXPECT_EQ(v.Entries()[0].icon, 101);
    EXPECT_EQ(v.Entries()[0].outline, 4);
    // The grid keeps at least 20 rows even with six entries, and EntryAt(column, row) gives -1
    // outside the entries.
    EXPECT_EQ(v.RowCount(), 20);
    // Column c of row r holds entry c + r * 6 - 1; column 0 is the row number.
    EXPECT_EQ(v.EntryAt(1, 0), 0);
    EXPECT_EQ(v.EntryAt(6, 0), 5);
    EXPECT_EQ(v.EntryAt(0, 0), -1);
    EXPECT_EQ(v.EntryAt(1, 1), -1); // a seventh item would be here
    v.ChoosePack(1);
    ASSERT_EQ(v.Entries().size(), 1u);
    EXPECT_EQ(v.Entries()[0].name, "Iron Salvage (100)");
    v.ChoosePack(3);
    EXPECT_TRUE(v.Entries().empty());
    EXPECT_EQ(v.RowCount(), 20);
    EXPECT_EQ(v.EntryAt(1, 0), -1);
    // This is the same 119 as this character's row in the Items per toon report.
    EXPECT_EQ(v.FreeSpaceText(), "FreeSpace= 119");
    // Characters come first, then each chest as "Chest " followed by its name.
    EXPECT_EQ(v.NameChoices(), (std::vector<std::string>{"Alice", "Bob", "O'Brien", "Chest Chest 1"}));
}

TEST(InventoryViewer, AChestShowsAllItsItemsPastTheFirstHundredAndTwenty) {
    pagetest::Session s;
    // Adds 130 items to a new chest.
    pagetest::AddChestItems(s.Connection(), "Big Chest", 130);
    TInventoryViewer v(s.Connection());
    v.ShowViewer(kServer, "O'Brien");
    v.ChooseName("Chest Big Chest");
    EXPECT_FALSE(v.Wearing());
    EXPECT_EQ(v.Pack(), 0);
    ASSERT_EQ(v.Entries().size(), 130u);
    // 130 items at six per row need 22 rows, more than the minimum of 20.
    EXPECT_EQ(v.RowCount(), 22);
    EXPECT_EQ(v.EntryAt(1, 1), 6); // the seventh item: row 2, column 1
    // Entry 129 is column 4 of row 21, since 4 + 21 × 6 - 1 = 129; column 5 would be 130, past the
    // end.
    EXPECT_EQ(v.EntryAt(4, 21), 129);
    EXPECT_EQ(v.EntryAt(5, 21), -1);
    v.ChoosePack(1); // the packs inside the chest
    EXPECT_EQ(v.Entries().size(), 65u);
    v.ChooseName("Chest Chest 1");
    // Chest 1 has three inventory rows, and leaving out the storage row itself leaves 2.
    ASSERT_EQ(v.Entries().size(), 2u); // the storage itself is left out
    EXPECT_EQ(v.MemoLines().size(), 2u);
}

TEST(InventoryViewer, CommentsAreReadAndSavedUnderTheViewersServer) {
    pagetest::Session s;
    // The main window selects the other server, but the viewer must use kServer, the server given
    // to ShowViewer.
    s.Context().SetServerSelected(kOther); // the main window's server is another one
    TInventoryViewer v(s.Connection());
    v.ShowViewer(kServer, "O'Brien");
    // Select(column, row): column 1 of row 0 is the first entry, the worn sword.
    ASSERT_TRUE(v.Select(1, 0));
    EXPECT_EQ(v.SelectedName(), "Long Sword \"Biter\"");
    EXPECT_EQ(v.Comment(), "my \"best\" blade");
    // Column 2 lies past the single worn item, so the call fails and the sword stays selected.
    EXPECT_FALSE(v.Select(2, 0)); // no item there: the selection stays
    v.EditComment("renamed");
    // Changing pack writes the edited comment under the viewer's server only.
    v.ChoosePack(0); // leaving saves the change
    EXPECT_EQ(ReadItemComment(s.Connection(), kServer, "6"), "renamed");
    EXPECT_EQ(ReadItemComment(s.Connection(), kOther, "6"), "Carol's");
    // In the main pack, column 2 of row 0 is entry 1, whose GUID is 3.
    ASSERT_TRUE(v.Select(2, 0));
    v.EditComment("many");
    // Moving to another item saves the pending comment first; the selection is now entry 0, the
    // Platinum Scarab.
    ASSERT_TRUE(v.Select(1, 0)); // selecting another item saves it too
    EXPECT_EQ(ReadItemComment(s.Connection(), kServer, "3"), "many");
    ASSERT_TRUE(v.SelectedItem());
    EXPECT_EQ(v.SelectedItem()->ItemName, "Platinum Scarab");
}

// ---------------------------------------------------------------- Configurations

TEST(ConfigurationsPage, OrphanCommentsAreListedThenDeletedWhenConfirmed) {
    pagetest::Session s;
    auto& c = s.Connection();
    // Adds an orphan on this server and one on 'Other'.
    c.ExecuteImmediate(
        "INSERT INTO ITEMCOMMENTS (Server, GUID, Comments) VALUES ('Dark''Tide', '999', 'lost one')");
    c.ExecuteImmediate("INSERT INTO ITEMCOMMENTS (Server, GUID, Comments) VALUES ('Other', '998', 'theirs')");
    TConfigurationsPage page(s.Context());
    QStringList info;
    // ItemInfoSet replaces the info lines and ItemInfoAdded appends one.
    QObject::connect(&s.Context(), &TPageContext::ItemInfoSet, [&](const QString& t) { info = {t}; });
    QObject::connect(&s.Context(), &TPageContext::ItemInfoAdded, [&](const QString& t) { info.append(t); });
    // With no answer queued, the page lists only the selected server's orphans and deletes
    // nothing.
    EXPECT_EQ(page.CleanOrphanComments(), 0u); // No
    EXPECT_EQ(info, (QStringList{"1 comments lost.", "1 [999] lost one"}));
    s.Prompts().confirms.push_back(true);
    // Yes deletes the one orphan; the other server's orphan stays.
    EXPECT_EQ(page.CleanOrphanComments(), 1u);
    EXPECT_EQ(s.Prompts().LastMessage(), "Done.");
    EXPECT_EQ(pagetest::Rows(c, "SELECT COUNT(*) FROM ITEMCOMMENTS WHERE GUID IN ('998', '999')"),
              std::vector<std::string>{"1"});
    // ChangeDialect returns the dialect and reports it in a message.
    EXPECT_EQ(page.ChangeDialect(), 3);
    EXPECT_EQ(s.Prompts().LastMessage(), "Dialect 3");
}

TEST(ConfigurationsPage, LoadStartDatabaseAsksFirstThenReplacesTheDatabaseAndReceivesAgain) {
    pagetest::Session s;
    TConfigurationsPage page(s.Context());
    // A grid query is open on the database that is about to be replaced.
    s.Context().RunGrid({"Select * from Inventory", {}});
    // No leaves the database and its 26 rows as they were.
    EXPECT_FALSE(page.LoadStartDatabase()); // No
    EXPECT_EQ(pagetest::Rows(s.Connection(), "SELECT COUNT(*) FROM INVENTORY"),
              std::vector<std::string>{"26"});
    s.Prompts().confirms.push_back(true);
    // Yes replaces it with the empty start database and reconnects.
    ASSERT_TRUE(page.LoadStartDatabase());
    EXPECT_TRUE(s.Core().Connected());
    EXPECT_EQ(pagetest::Rows(s.Connection(), "SELECT COUNT(*) FROM INVENTORY"),
              std::vector<std::string>{"0"});
    // The work thread follows the new database name.
    ASSERT_NE(s.Core().WorkThread(), nullptr);
    EXPECT_EQ(s.Core().WorkThread()->DataBaseName(), s.Core().DataBaseName());
}

// ---------------------------------------------------------------- version update at connect

TEST(VersionUpdate, TheOldestSchemaIsUpgradedAndGetsItsVersionUpdateAtConnect) {
    testsupport::TempDir dir;
    TCompanionSettings settings(dir.Path() / "home");
    settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
    const std::string path = (dir.Path() / "data" / "AsheronCall.FDB").string();
    std::filesystem::create_directories(dir.Path() / "data");
    {
        db::FbConnection old;
        old.Create(path, dbtest::EmbeddedCredentials());
        // Builds a database from the oldest schema script, plus a user view that the update must
        // keep.
        db::RunScript(old, testsupport::ReadAll(std::string(PLM_TEST_DATA_DIR) + "/OldestSchema.sql"));
        old.ExecuteImmediate("INSERT INTO VIEWS (ViewName) VALUES ('Mine')");
    }
    // The template beside it was built by an older version, which shipped no titles yet.
    const std::string templ = (dir.Path() / "data" / "Start.FDB").string();
    ASSERT_TRUE(TDMFB::BuildTemplateDatabase(templ, dbtest::EmbeddedCredentials()));
    {
        db::FbConnection t;
        t.Open(templ, dbtest::EmbeddedCredentials());
        t.ExecuteImmediate("DELETE FROM TITLES");
        // The template's stored version is set below any real one, so the connect is expected to
        // rebuild it.
        t.ExecuteImmediate("UPDATE VERSIONS SET Version = '0.0.0.1'");
    }
    settings.SetDataBaseName(path);
    std::vector<std::string> messages;
    // The question callback answers No to everything and the fourth callback collects messages.
    // The update still runs, as the checks below expect.
    TDMFB dm(settings, {{},
                        [](const std::string&, const std::string&) { return false; },
                        {},
                        [&](const std::string& m) { messages.push_back(m); },
                        {}});
    ASSERT_TRUE(dm.ConnectDatabase().connected);
    auto& c = dm.Connection();
    EXPECT_TRUE(SchemaIsCurrent(c));
    // A single message announces the update.
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "Need To do Updates. This can take awhile. 5 to 30 minutes depending on work needed."});
    // The template was built again for this version and its reference data came in.
    EXPECT_EQ(dm.ReadStoredVersion(TDMFB::kApplication), TDMFB::ProgramVersion());
    EXPECT_EQ(pagetest::Rows(c, "SELECT COUNT(*) FROM VIEWS WHERE ViewName CONTAINING '+'"),
              std::vector<std::string>{std::to_string(CoreViews().size())});
    EXPECT_EQ(pagetest::Rows(c, "SELECT COUNT(*) FROM VIEWS WHERE ViewName = 'Mine'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(pagetest::Rows(c, "SELECT COUNT(*) FROM TITLES"),
              std::vector<std::string>{std::to_string(ReferenceTitles().size())});
    // The next connect finds the database current: no message, no update.
    dm.Disconnect();
    ASSERT_TRUE(dm.ConnectDatabase().connected);
    // The second connect adds no message.
    EXPECT_EQ(messages.size(), 1u);
}

TEST(VersionUpdate, InViewModeTheUserMayDeclineAndOnlyTheVersionIsRecorded) {
    testsupport::TempDir dir;
    TCompanionSettings settings(dir.Path() / "home");
    settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
    const std::string path = (dir.Path() / "AsheronCall.FDB").string();
    {
        db::FbConnection old;
        old.Create(path, dbtest::EmbeddedCredentials());
        db::RunScript(old, testsupport::ReadAll(std::string(PLM_TEST_DATA_DIR) + "/OldestSchema.sql"));
    }
    settings.SetDataBaseName(path);
    std::vector<std::string> asked;
    // The fifth callback returning true puts the data module in view mode, where the update is
    // offered as a question.
    TDMFB dm(settings, {{},
                        [&](const std::string& t, const std::string& q) {
                            asked.push_back(t + ": " + q);
                            return false;
                        },
                        {},
                        {},
                        [] { return true; }});
    ASSERT_TRUE(dm.ConnectDatabase().connected);
    // The test records each question as title, ": ", then the question text.
    EXPECT_EQ(asked, std::vector<std::string>{"Confirmation: New Version.\r\n\r\nDo you wish to update?"});
    EXPECT_EQ(dm.ReadStoredVersion(TDMFB::kApplication), TDMFB::ProgramVersion());
    // Declining records the version but imports no reference data: the query runs, but TITLES is
    // empty.
    EXPECT_EQ(pagetest::Rows(dm.Connection(), "SELECT COUNT(*) FROM TITLES"), std::vector<std::string>{"0"});
}
