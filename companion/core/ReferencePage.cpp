/*
 * Reads and writes the reference tables behind the title and maximum-stats pages, each call in its
 * own transaction on the caller's connection. ListTitles and SearchTitleHolders are read-only
 * queries that swallow database errors and return the rows gathered so far. SearchTitleHolders
 * uses EarnedTitleIds to parse each character's stored title list, then splits the requested ids
 * into earned and missing. ImportMaxStats loads a MaxStats.dat table and hands its rows to
 * TDMSupportCommon inside one write transaction, committing only after every row was stored.
 */
#include "companion/core/ReferencePage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "companion/core/CharacterPage.h"
#include "companion/core/DMSupportCommon.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "plugin/items/ItemText.h"
#include "plugin/items/MaxStatsClass.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

std::vector<TTitleRow> ListTitles(db::FbConnection& connection, const std::string& containing) {
    std::vector<TTitleRow> rows;
    // Any database error ends the read quietly, so the caller gets the rows fetched before it,
    // possibly none.
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        // A blank text drops the whole filter clause, so the :Text parameter exists, and is bound,
        // only when the text is not blank.
        const bool all = shared::IsBlank(containing);
        FbStatement st(
            tx, std::string("Select TitleID, TitleName, RelatedQuests, PatchAdded, Retired, FlagFor from "
                            "TITLES where TitleID is not null") +
                    (all ? ""
                         : " and (TitleName CONTAINING :Text or RelatedQuests CONTAINING :Text or "
                           "FlagFor CONTAINING :Text)") +
                    " order by TitleName");
        // Trimmed, so " bow " searches for "bow".
        if (!all) st.SetText("Text", shared::Trim(containing));
        FbCursor cur = st.Open();
        while (cur.Next())
            rows.push_back({static_cast<int>(cur.Int64("TitleID")), cur.Text("TitleName"),
                            cur.Text("RelatedQuests"), cur.Text("PatchAdded"), cur.Text("Retired"),
                            cur.Text("FlagFor")});
    } catch (const std::exception&) {
    }
    return rows;
}

std::vector<int> EarnedTitleIds(const std::string& titlesField) {
    std::vector<int> ids;
    for (const auto& line : SplitListField(titlesField)) {
        const auto cells = shared::SplitText(line, "|");
        if (cells.empty()) continue;
        // Only the first cell of a line counts; a line whose first cell does not parse adds
        // nothing.
        if (const auto id = plimo::ParseHexWord(shared::Trim(cells[0]))) ids.push_back(*id);
    }
    return ids;
}

std::vector<TTitleHolder> SearchTitleHolders(db::FbConnection& connection, const std::string& server,
                                             const std::vector<int>& titleIds) {
    std::vector<TTitleHolder> holders;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "Select Toon, Titles from TOONS where Server=:Server order by Toon");
        st.SetText("Server", server);
        FbCursor cur = st.Open();
        while (cur.Next()) {
            const auto earnedIds = EarnedTitleIds(cur.Text("Titles"));
            // A set for lookup only; an id repeated in titleIds is still sorted into a list once
            // per repeat.
            const std::set<int> earned(earnedIds.begin(), earnedIds.end());
            TTitleHolder h;
            h.toon = cur.Text("Toon");
            for (int id : titleIds)
                (earned.count(id) ? h.earned : h.missing).push_back(id);
            holders.push_back(std::move(h));
        }
    } catch (const std::exception&) {
    }
    // The sort is stable, so characters with equal earned counts keep the query's order by Toon,
    // giving "most earned, then by name".
    std::stable_sort(holders.begin(), holders.end(), [](const TTitleHolder& a, const TTitleHolder& b) {
        return a.earned.size() > b.earned.size();
    });
    return holders;
}

TBoundSql MaxStatsStatement() {
    return {"Select WeaponSkill, Mastery, WieldReqAmount, MaxDMWarMonster, MaxModMeleeD, MaxModMagicD, "
            "MaxManaCBonus, MaxMaxDamage, MaxDamageBonus from MAXSTATS order by WeaponSkill, Mastery, "
            "WieldReqAmount",
            {}};
}

int ImportMaxStats(db::FbConnection& connection, const std::filesystem::path& file,
                   const plimo::TVerbageClass& verbage, const platform::Clock& clock) {
    std::error_code ec;
    // A missing file and a failed load both answer -1 before any transaction is opened.
    if (!std::filesystem::exists(file, ec)) return -1;
    plimo::TMaxStatsClass table(clock, file.string());
    if (!table.Load()) return -1;
    const auto rows = table.ImportRows();
    try {
        FbTransaction tx(connection);
        std::map<std::string, std::unique_ptr<FbStatement>> statements;
        // Statements are cached by their SQL text, so each distinct statement is prepared once
        // within the transaction however many rows use it.
        TDMSupportCommon common(
            [&](const std::string& sql) -> FbStatement& {
                auto& st = statements[sql];
                if (!st) st = std::make_unique<FbStatement>(tx, sql);
                return *st;
            },
            verbage);
        for (const auto& r : rows) {
            // The key joins skill, mastery and wield requirement with a trailing bar, for example
            // "Sword|2|300|".
            const std::string key =
                r.WeaponSkill + "|" + r.Mastery + "|" + std::to_string(r.WieldReqAmount) + "|";
            common.StoreMaxStats({key, plimo::MaxStatsEntryText(r.Max)});
        }
        // The cached statements are released while the transaction is still open, before it
        // commits.
        statements.clear();
        tx.Commit();
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("ImportMaxStats: ") + e.what());
        return -1;
    }
    // Answers the rows read from the file, not how many stored values changed.
    return static_cast<int>(rows.size());
}

} // namespace lodemere
