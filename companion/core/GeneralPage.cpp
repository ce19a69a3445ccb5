/*
 * Runs the general page's fixed reports and its three file exports. Each report is a caption with
 * SQL bound to the selected server; a lookup by caption hands the bound statement to the grid. The
 * exports first ask for a file, proposing a name stamped with the clock and the current view's
 * name in the Exports folder. They then write either CSV from a query or a trade list built from
 * the grid's items, write through a replacing file that is committed at the end, and report the
 * outcome in a message. Progress captions are shown every ten rows and cleared when the export
 * ends.
 */
#include "companion/core/GeneralPage.h"

#include <cstdio>

#include "companion/core/ColourTools.h"
#include "companion/core/ItemQueries.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/ReplacingFile.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::ColumnKind;
using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

const std::vector<TReport>& GeneralReports() {
    // The list is built once, on the first call, and shared afterwards. Every SQL text takes the
    // selected server through the :Server parameter, which ReportStatement binds.
    static const std::vector<TReport> reports = {
        {"Key Ring Counts", "select InvToonName,sum(keyCount),ItemName from inventory  where Server=:Server "
                            "and KeyCount>'0' group by "
                            "InvToonName,Itemname"},
        {"Items per pack",
         "select invtoonname,pack,count(ID) from inventory where Server=:Server group by invtoonname,pack"},
        {"Items per toon",
         "select InvToonName, Count(inventory.ID) as Cnt, (102+24*((select Count(*) from Inventory inv2 "
         "where "
         "(Inv2.Pack>-1 and  Inv2.Server=:Server and Inv2.InvToonName=Inventory.InvToonName and "
         "ItemClass=10) )))"
         "-Count(Inventory.ID) as FreeSpace, Sum(Inventory.Burden) as TotalItemBurden, Toons.mybu as "
         "BU_Percentage"
         " from inventory,Toons  where Inventory.Server=:Server and Toons.Server=Inventory.server and "
         "Toons.Toon=Inventory.Toon and Inventory.Pack>-1 and Inventory.EquippedSlots=0 and "
         "Inventory.ItemClass<>10 "
         "and Inventory.ItemClass<>38 group by Inventory.InvToonName,Toons.mybu order by FreeSpace DESC"},
        {"BU per toon",
         "select InvToonName, Sum(Inventory.Burden) as TotalItemBurden, Toons.mybu as BU_Percentage from "
         "inventory,Toons  where Inventory.Pack>-1 and Inventory.Server=:Server and "
         "Toons.Server=Inventory.server "
         "and Toons.Toon=Inventory.Toon group by Inventory.InvToonName,Toons.mybu order by BU_Percentage"},
        {"Full Salvage", "select count(Materialname),MaterialName,InvToonName from inventory where "
                         "Server=:Server and ItemName like "
                         "'%(100)%'  group by invtoonname,materialname order by MaterialName"},
        {"Comps", "Select Sum(Stack),ItemName,Toon from inventory where Server=:Server and ItemClass=12 "
                  "group by Toon,ItemName"},
        // Each total is a sub-select of the server's rows. MFK adds two sums; an empty side counts 0, so one
        // kind of key alone still gives a total.
        {"Wealth",
         "SELECT Distinct "
         " (SELECT sum(inventory.stack) FROM Inventory where Server=:Server and ITEMCLASS=12 and "
         "ItemName='Platinum Scarab') AS Platinum_Scarab,"
         " (SELECT sum(inventory.stack) FROM Inventory where Server=:Server and ITEMCLASS=12 and "
         "ItemName='Mana Scarab') AS Mana_Scarab,"
         " (SELECT sum(inventory.stack) FROM Inventory where Server=:Server and ITEMCLASS=7) AS Pyreal,"
         " (SELECT SUM(TheValue) FROM Inventory where Server=:Server and ITEMCLASS=15) AS Trade_Notes,"
         " (SELECT SUM(stack) FROM Inventory where Server=:Server and ITEMname='Small Olthoi Venom Sac') AS "
         "Venom,"
         " (SELECT SUM(stack) FROM Inventory where Server=:Server and ITEMname='Colosseum Coin') AS Colo,"
         " (SELECT SUM(stack) FROM Inventory where Server=:Server and ITEMname='Ancient Mhoire Coin') AS "
         "Mhoire,"
         " (SELECT SUM(stack) FROM Inventory where Server=:Server and ITEMname like 'A%nekshay Token') AS "
         "Anekshay,"
         "( COALESCE((SELECT SUM(TheUses) FROM Inventory where Server=:Server and ITEMCLASS=13 and "
         "TheUses>'0' and "
         "ItemName CONTAINING 'Mana Forge Key' ), 0) + COALESCE((select sum(keyCount) from inventory  where "
         "Server=:Server and ItemName='Black Coral Keyring' and KeyCount>'0'), 0)) As MFK"
         " from inventory"},
        {"Items Count", "select ItemName,count(ItemName) as Qty from inventory where Server=:Server and "
                        "stackmax=0 group by itemname "
                        "order by qty descending,itemname"},
        {"Items Stacked", "select ItemName,Sum(Stack) as Qty from inventory where Server=:Server and stack>0 "
                          "and stackmax>0 group by "
                          "itemname order by qty descending,itemname"},
        {"Items  Main Pack",
         "select invtoonname,count(ID) as Items from inventory where Pack=0 and EquippedSlots=0 and "
         "Inventory.ItemClass<>10 and Server=:Server group by invtoonname order by Items"},
        {"Stats Melee", "Select WieldReqName,Mastery,WieldReqAmount,min(WeaponDamage) as "
                        "MinWeaponDamage,max(WeaponDamage)  as "
                        "MaxWeaponDamage,min(MeleeD)  as MinMeleeD,Max(MeleeD)  as MaxMeleeD from inventory  "
                        "Where ItemClass=1 and "
                        " WeaponSkill >0 and WieldReqAmount>0 and Workmanship >= '0' and TinkerCount = '0' "
                        "and  Server=:Server "
                        "group by WieldReqName,Mastery,WieldReqAmount,WieldReqAmount"},
        {"Stats Missile",
         "Select WieldReqName,Mastery,WieldReqAmount,Min(DMWarMonster) as MinDMWarMonster,Max(DMWarMonster) "
         "as "
         "MaxDMWarMonster,min(WeaponDamageBonus) as MinDM,max(WeaponDamageBonus)  as MaxDM,min(MeleeD)  as "
         "MinMeleeD,Max(MeleeD)  as MaxMeleeD from inventory   Where WeaponSkill =47 and MissileType>0 and "
         "WieldReqAmount>0 and Workmanship >= '0' and TinkerCount = '0' and  Server=:Server group by "
         "WieldReqName,Mastery,WieldReqAmount,WieldReqAmount"},
        {"Stats Casters", "Select WieldReqName,Mastery,WieldReqAmount,Min(DMWarMonster) as "
                          "MinDMWarMonster,Max(DMWarMonster) as "
                          "MaxDMWarMonster,min(ManaCMod) as MinManaCMod,max(ManaCMod)  as "
                          "MaxManaCMod,min(MagicD) as MinMagicD,"
                          "max(MagicD)  as MaxMagicD,min(MeleeD)  as MinMeleeD,Max(MeleeD)  as MaxMeleeD "
                          "from inventory   Where "
                          "ItemClass=31 and WieldReqAmount>0 and Workmanship >= '0' and TinkerCount = '0' "
                          "and  Server=:Server group "
                          "by WieldReqName,Mastery,WieldReqAmount,WieldReqAmount"},
    };
    return reports;
}

std::optional<TBoundSql> ReportStatement(const std::string& caption, const std::string& server) {
    // The search is linear and the first caption that matches exactly wins, including case and
    // spacing. "Items  Main Pack", with two spaces, must be asked for in that exact form. An
    // unknown caption gives nullopt.
    for (const auto& r : GeneralReports())
        if (caption == r.caption) return TBoundSql{r.sql, {{"Server", server}}};
    return std::nullopt;
}

std::string CsvQuote(const std::string& text) {
    // Inner quotes are doubled, so a"b is written as "a""b".
    return "\"" + shared::ReplaceAll(text, "\"", "\"\"") + "\"";
}

std::string ExportFileName(const platform::LocalDateTime& now, const std::string& kind,
                           const std::string& viewName, const std::string& extension) {
    char stamp[32];
    // Each field is two digits: the year modulo 100, then month, day, hour, minute and second,
    // giving twelve digits. For example, hour 9 becomes "09". The 32-byte buffer leaves room for
    // fields outside their usual ranges.
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.year % 100, now.month, now.day,
                  now.hour, now.minute, now.second);
    std::string view = viewName;
    // Slashes, backslashes and NUL in the view name become underscores, so the name cannot point
    // into another folder. The name is the stamp, then kind, view and extension; with kind
    // "Inventory" and an empty extension it ends in the view name.
    for (char& c : view)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return stamp + kind + view + extension;
}

bool TGeneralPage::RunReport(const std::string& caption) {
    const auto statement = ReportStatement(caption, context_.ServerSelected());
    // RunGrid is called only when the caption was found. The result is false for an unknown
    // caption and otherwise whatever RunGrid returns.
    return statement && context_.RunGrid(*statement);
}

std::optional<std::filesystem::path> TGeneralPage::AskFile(const std::string& title, const std::string& kind,
                                                           const std::string& extension) {
    TFileRequest request;
    request.mode = FileChoice::Save;
    request.title = title;
    // Exports are proposed in an Exports folder below the settings' home folder.
    request.folder = context_.Core().Settings().Home() / "Exports";
    request.proposedName =
        ExportFileName(context_.Core().Clock().Now(), kind, context_.Views().Current().name, extension);
    request.extension = "CSV";
    return context_.Prompts().ChooseFile(request);
}

TExportResult TGeneralPage::WriteCsv(const std::filesystem::path& file, const std::string& sql,
                                     const SqlParameters& params, bool blobsQuoted) {
    TExportResult result;
    result.file = file;
    // The output stays uncommitted until Commit at the end of the method. That call sets
    // result.written, even when an exception stopped the rows part-way.
    shared::TReplacingFile out(file.string());
    if (!out.IsOpen()) {
        result.error = "Unable to write " + file.string();
        return result;
    }
    // The total only feeds the progress captions; it stays 0 when the count query returns no row.
    std::uint64_t total = 0;
    try {
        FbTransaction tx(context_.Connection(), TxMode::ReadOnly);
        {
            // The caller's query is wrapped as a derived table so the same parameters count its
            // rows. The count runs in the same read-only transaction as the rows.
            FbStatement count(tx, "SELECT COUNT(*) FROM (" + sql + ") ROWS_TO_WRITE");
            for (const auto& [n, v] : params)
                count.SetText(n, v);
            FbCursor c = count.Open();
            if (c.Next()) total = static_cast<std::uint64_t>(c.Int64(size_t{0}));
        }
        FbStatement st(tx, sql);
        for (const auto& [n, v] : params)
            st.SetText(n, v);
        FbCursor cur = st.Open();
        std::vector<size_t> columns;
        std::string header;
        // The ID column is left out, matched without regard to case. Blob columns are dropped
        // unless blobsQuoted is set. The kept indices drive every row, so the header and the data
        // keep the same columns.
        for (size_t i = 0; i < cur.ColumnCount(); ++i) {
            if (shared::SameText(cur.ColumnName(i), "ID")) continue;
            if (cur.Kind(i) == ColumnKind::Blob && !blobsQuoted) continue;
            columns.push_back(i);
            header += (header.empty() ? "" : ",") + cur.ColumnName(i);
        }
        out.Write(header + "\r\n");
        while (cur.Next()) {
            std::string line;
            bool any = false;
            // Text and blob values are quoted and doubled; other kinds are written as the cursor's
            // text, unquoted. The flag records whether any kept value is non-empty.
            for (size_t k = 0; k < columns.size(); ++k) {
                const size_t i = columns[k];
                const std::string value = cur.Text(i);
                any = any || !value.empty();
                const ColumnKind kind = cur.Kind(i);
                if (k > 0) line += ",";
                line += (kind == ColumnKind::Text || kind == ColumnKind::Blob) ? CsvQuote(value) : value;
            }
            // A row whose kept values are all empty is neither written nor counted.
            if (!any) continue; // blank lines are not written
            out.Write(line + "\r\n");
            ++result.rows;
            // Progress is shown every tenth row, for example "Writing 20 of 57".
            if (result.rows % 10 == 0)
                context_.ShowProgress("Writing " + std::to_string(result.rows) + " of " +
                                      std::to_string(total));
        }
    } catch (const std::exception& e) {
        // The message replaces the result's error. Rows written before the failure still go to
        // Commit below.
        result.error = e.what();
    }
    // The final count is shown after the loop, also after an error.
    context_.ShowProgress("Writing " + std::to_string(result.rows) + " of " + std::to_string(total));
    result.written = out.Commit();
    // A failed commit is reported only when no earlier error is already held.
    if (!result.written && result.error.empty()) result.error = "Unable to write " + file.string();
    return result;
}

TExportResult TGeneralPage::WriteInventoryCsv(const std::filesystem::path& file) {
    // This exports the whole INVENTORY table for all servers, with no parameters and without blob
    // columns.
    return WriteCsv(file, "Select * FROM INVENTORY", {}, false);
}

TExportResult TGeneralPage::WriteCurrentCsv(const std::filesystem::path& file) {
    const auto& grid = context_.Grid();
    // With nothing in the grid, no file is opened; the result carries only the error, with an
    // empty file and written false.
    if (!grid.HasQuery() || grid.Sql().empty()) {
        TExportResult r;
        r.error = "The grid shows nothing.";
        return r;
    }
    // The grid's effective SQL and parameters are reused, and blob columns are kept, quoted.
    return WriteCsv(file, grid.EffectiveSql(), grid.Params(), true);
}

TExportResult TGeneralPage::WriteTradeList(const std::filesystem::path& file) {
    TExportResult result;
    result.file = file;
    const auto& grid = context_.Grid();
    shared::TReplacingFile out(file.string());
    // The file is opened before the grid is checked. A file that cannot be opened is reported
    // first; otherwise the error says the grid is empty.
    if (!out.IsOpen() || !grid.HasQuery() || grid.Sql().empty()) {
        result.error = out.IsOpen() ? "The grid shows nothing." : "Unable to write " + file.string();
        return result;
    }
    auto& grader = context_.Grader();
    const std::string server = context_.ServerSelected();
    try {
        FbTransaction tx(context_.Connection(), TxMode::ReadOnly);
        FbStatement st(tx, grid.EffectiveSql());
        for (const auto& [n, v] : grid.Params())
            st.SetText(n, v);
        FbCursor cur = st.Open();
        // IndexOf gives a negative index for a missing column, which the checks below rely on.
        const int idColumn = cur.IndexOf("ID"), guidColumn = cur.IndexOf("GUID"),
                  serverColumn = cur.IndexOf("Server");
        while (cur.Next()) {
            std::optional<shared::InventoryInfo> item;
            // The row's ID is tried first. The GUID is used only when there is no ID column or the
            // ID finds no item, and it is looked up on the row's Server column or on the selected
            // server.
            if (idColumn >= 0) item = ReadItemById(context_.Connection(), cur.Text(size_t(idColumn)));
            if (!item && guidColumn >= 0) {
                const std::string rowServer = serverColumn >= 0 ? cur.Text(size_t(serverColumn)) : server;
                item = ReadItemByGuid(context_.Connection(), rowServer, cur.Text(size_t(guidColumn)));
            }
            // Rows whose item cannot be read are skipped and not counted.
            if (!item) continue;
            std::string line = shared::Trim(grader.IdentifyInfoText(*item));
            std::vector<int64_t> colours;
            // Color1 to Color4 are trimmed and parsed in that order; text that is not a number
            // counts as 0.
            for (const auto* c : {&item->Color1, &item->Color2, &item->Color3, &item->Color4})
                colours.push_back(shared::IntOrDefault(shared::Trim(*c), 0));
            const std::string text = context_.Colours().Dcs().ColorSystem().DescribeColours(colours);
            // The colour part is appended only when the colour system describes something.
            if (!text.empty()) line += " Colors: " + text;
            out.Write(line + "\r\n");
            ++result.rows;
            if (result.rows % 10 == 0) context_.ShowProgress("Writing " + std::to_string(result.rows));
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    // Here only written is set from Commit; a failed commit adds no error text.
    result.written = out.Commit();
    return result;
}

TExportResult TGeneralPage::ExportInventory() {
    const auto file = AskFile("Export Inventory", "Inventory", "");
    // A cancelled file choice returns a default result with no message or progress change.
    if (!file) return {};
    auto r = WriteInventoryCsv(*file);
    context_.ShowProgress("");
    // The message uses only written, so a CSV commit that succeeded after an exception still reads
    // as saved.
    context_.Prompts().Message(r.written ? "Save to " + file->string() : "Exception " + r.error);
    return r;
}

TExportResult TGeneralPage::ExportCurrent() {
    const auto file = AskFile("Export Current", "InventoryCurrent", "");
    if (!file) return {};
    auto r = WriteCurrentCsv(*file);
    context_.ShowProgress("");
    context_.Prompts().Message(r.written ? "Save to " + file->string() : "Exception " + r.error);
    return r;
}

TExportResult TGeneralPage::ExportTradeList() {
    const auto file = AskFile("Export Trade List", "TradeCurrent", ".txt");
    if (!file) return {};
    auto r = WriteTradeList(*file);
    context_.ShowProgress("");
    // The trade list counts as saved only when it was committed and no exception was recorded.
    context_.Prompts().Message(r.written && r.error.empty() ? "Saved to " + file->string()
                                                            : "Exception " + r.error);
    return r;
}

} // namespace lodemere
