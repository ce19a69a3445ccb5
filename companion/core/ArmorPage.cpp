/*
 * Loads the wearable items of one server from the inventory tables and turns them into suit-search
 * items, reads a character's level and skills as wield limits, and turns a found suit into text, a
 * bound grid query or rows of move orders. The usual order is: ReadWearerLimits and SuitOwners
 * first, then LoadSuitItems, whose list becomes request.items. SuitSpellNames and SuitSetNames
 * collect choices from that list. SuitText, SuitGridStatement and PlanSuitMoves index
 * request.items by piece.item, so they need the request the suit was found from. Every database
 * function catches its exception and writes it to the connection's log instead of throwing.
 */
#include "companion/core/ArmorPage.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "companion/core/CharacterPage.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using namespace db;

namespace {

// Text is trimmed and parsed, and anything that is not a number gives 0. For example, an armour
// level stored as "NM" reads as 0.
int Int(const std::string& text) { return static_cast<int>(shared::IntOrDefault(shared::Trim(text), 0)); }

// "Loot Set: Soldier's[13]" -> "Soldier's"; other texts as they stand.
std::string SetName(const std::string& stored) {
    std::string s = shared::Trim(stored);
    // 10 is the length of "Loot Set: ".
    if (shared::StartsWithText("Loot Set: ", s)) s = s.substr(10);
    // A bracketed part is cut only when the text ends with ']', and the cut starts at the last
    // '['. A name with no bracket, such as "Adept's", stays as it is.
    if (const auto bracket = s.rfind('['); bracket != std::string::npos && !s.empty() && s.back() == ']')
        s = s.substr(0, bracket);
    return shared::Trim(s);
}

// The checks run in order of precedence: a chest, then a hook, then worn (any equipped slot), and
// otherwise the pack number. LoadSuitItems relies on the exact texts "worn" and "pack " to set
// onWearer.
std::string Where(const FbCursor& cur) {
    if (const auto chest = shared::Trim(cur.Text("Chest")); !chest.empty()) return "chest " + chest;
    if (const auto hook = shared::Trim(cur.Text("Hook")); !hook.empty()) return "hook " + hook;
    if (Int(cur.Text("EquippedSlots")) > 0) return "worn";
    return "pack " + std::to_string(Int(cur.Text("Pack")));
}

} // namespace

// With no matching row the limits stay at their defaults. After an exception, whatever was read
// before the failure is returned.
TWearerLimits ReadWearerLimits(FbConnection& connection, const std::string& server, const std::string& toon) {
    TWearerLimits limits;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "SELECT ToonLevel,Skills FROM Toons where Server=:Server and Toon=:Toon");
        st.SetText("Server", server);
        st.SetText("Toon", toon);
        FbCursor cur = st.Open();
        if (!cur.Next()) return limits;
        limits.level = Int(cur.Text("ToonLevel"));
        // Skill lines: name|id|base|buffed|training|..., separated by 0xFE.
        for (const auto& line : SplitListField(cur.Text("Skills"))) {
            const auto f = shared::SplitText(line, "|");
            if (f.size() < 5) continue;
            // Skills are keyed by id. Lines with fewer than five fields are skipped, and a
            // repeated id overwrites the earlier one. Example: "Name|12|200|250|3" stores skill 12
            // with 200, 250 and 3, which the checks below read as base, buffed and training.
            limits.skills[Int(f[1])] = {Int(f[2]), Int(f[3]), Int(f[4])};
        }
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("ReadWearerLimits: ") + e.what());
    }
    return limits;
}

// An ignore flag or an amount of 0 or less always passes, and so does any type not listed. For the
// skill types a missing skill fails. Example: type 2 with amount 300 against a base of 280 gives
// false.
bool MeetsWieldRequirement(const TWearerLimits& limits, int type, int amount, int attribute) {
    if (limits.ignore || amount <= 0) return true;
    const auto skill = limits.skills.find(attribute);
    switch (type) {
    case 1:
    case 7: return limits.level >= amount;
    case 2: return skill != limits.skills.end() && skill->second.base >= amount;
    case 0: return skill != limits.skills.end() && skill->second.buffed >= amount;
    case 8: return skill != limits.skills.end() && skill->second.training >= amount;
    default: return true;
    }
}

// The rows are ordered by Toon and GUID, so the same data gives the same item order and the same
// indices. Rows whose coverage and slots give no placement are dropped. An exception clears the
// whole list, so the caller gets either every item or none.
std::vector<TSuitItem> LoadSuitItems(FbConnection& connection, const std::string& server, const std::string& wearer,
                                     const std::vector<std::string>& owners, const TWearerLimits& limits) {
    std::vector<TSuitItem> items;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "SELECT GUID,ItemName,Toon,Chest,Hook,Pack,EquippedSlots,EquipableSlots,Coverage,"
                           "ArmourLevel,SpellNames,SetNumber,WieldReqType,WieldReqAmount,WieldReqAttribute "
                           "FROM Inventory where Server=:Server and (Coverage>0 or EquipableSlots>0) "
                           "order by Toon,GUID");
        st.SetText("Server", server);
        FbCursor cur = st.Open();
        while (cur.Next()) {
            TSuitItem item;
            item.owner = cur.Text("Toon");
            // An empty owners list means every owner is kept.
            if (!owners.empty() && std::find(owners.begin(), owners.end(), item.owner) == owners.end()) continue;
            item.placements = SuitPlacements(cur.Int64("Coverage"), cur.Int64("EquipableSlots"));
            if (item.placements.empty()) continue;
            item.guid = cur.Text("GUID");
            item.name = cur.Text("ItemName");
            item.where = Where(cur);
            for (const auto& s : shared::SplitText(cur.Text("SpellNames"), ","))
                if (auto name = shared::Trim(s); !name.empty()) item.spells.push_back(name);
            item.set = SetName(cur.Text("SetNumber"));
            // Armour that does not parse, and any negative value, becomes 0.
            item.armour = std::max(0, Int(cur.Text("ArmourLevel")));
            // Only the wearer's worn and pack items count as on the wearer. The wearer's chest and
            // hook items do not, so PlanSuitMoves still plans moves for them.
            item.onWearer = item.owner == wearer && (item.where == "worn" || item.where.rfind("pack ", 0) == 0);
            item.wearable = MeetsWieldRequirement(limits, Int(cur.Text("WieldReqType")),
                                                  Int(cur.Text("WieldReqAmount")), Int(cur.Text("WieldReqAttribute")));
            items.push_back(std::move(item));
        }
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("LoadSuitItems: ") + e.what());
        items.clear();
    }
    return items;
}

std::vector<std::string> SuitOwners(FbConnection& connection, const std::string& server) {
    std::vector<std::string> owners;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "SELECT DISTINCT Toon FROM Inventory where Server=:Server and "
                           "(Coverage>0 or EquipableSlots>0) order by Toon");
        st.SetText("Server", server);
        FbCursor cur = st.Open();
        while (cur.Next()) owners.push_back(cur.Text("Toon"));
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("SuitOwners: ") + e.what());
    }
    return owners;
}

// The std::set removes duplicates and returns the names in sorted order.
std::vector<std::string> SuitSpellNames(const std::vector<TSuitItem>& items) {
    std::set<std::string> names;
    for (const auto& i : items) names.insert(i.spells.begin(), i.spells.end());
    return {names.begin(), names.end()};
}

std::vector<std::string> SuitSetNames(const std::vector<TSuitItem>& items) {
    std::set<std::string> names;
    for (const auto& i : items)
        if (!i.set.empty()) names.insert(i.set);
    return {names.begin(), names.end()};
}

std::string SuitText(const TSuitRequest& request, const TSuit& suit) {
    std::string out;
    for (const auto& piece : suit.pieces) {
        const auto& item = request.items[piece.item];
        out += SlotMaskText(piece.mask) + ": " + item.name + " (" + item.owner + ", " + item.where + ")";
        if (!item.spells.empty()) {
            out += " [";
            for (size_t k = 0; k < item.spells.size(); ++k) out += (k ? ", " : "") + item.spells[k];
            out += "]";
        }
        out += "\r\n";
    }
    // Each of the three coverage lists prints "none" when it is empty.
    const auto coverage = SuitSpellCoverage(request, suit);
    const auto list = [](const std::vector<std::string>& names) {
        std::string s;
        for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
        return s.empty() ? std::string("none") : s;
    };
    char points[32];
    std::snprintf(points, sizeof points, "%.2f", suit.score.SpellPoints());
    out += "Spells covered: " + list(coverage.covered) + "\r\n";
    out += "Spells partly covered: " + list(coverage.partly) + "\r\n";
    out += "Spells missing: " + list(coverage.missing) + "\r\n";
    out += "Spell points: " + std::string(points) + "  Set bonus: " + (suit.score.set ? "yes" : "no") +
           "  Armour: " + std::to_string(suit.score.armour) + "  Moves: " + std::to_string(suit.score.moves) + "\r\n";
    return out;
}

// Each GUID is bound as a named parameter (G0, G1, ...) instead of being written into the SQL.
// Example: two pieces give "GUID in (:G0,:G1) order by ItemName". An empty suit gets a single
// empty literal so the IN list stays valid SQL.
TBoundSql SuitGridStatement(const std::string& server, const TSuitRequest& request, const TSuit& suit) {
    TBoundSql b{"Select * from Inventory where Server=:Server and GUID in (", {{"Server", server}}};
    if (suit.pieces.empty()) b.sql += "''";
    for (size_t k = 0; k < suit.pieces.size(); ++k) {
        const std::string name = "G" + std::to_string(k);
        b.sql += (k ? ",:" : ":") + name;
        b.params.emplace_back(name, request.items[suit.pieces[k].item].guid);
    }
    b.sql += ") order by ItemName";
    return b;
}

// Everything runs in one writable transaction that is committed only after every piece is written.
// For each piece not already on the wearer, the GUID's existing MuleTo row is deleted before the
// new one is inserted, so each GUID has at most one row. On an exception the commit is never
// reached, ok stays false, and the counts and hand-over lines are reset.
TSuitPlan PlanSuitMoves(FbConnection& connection, const std::string& server, const std::string& wearer,
                        const TSuitRequest& request, const TSuit& suit) {
    TSuitPlan plan;
    try {
        FbTransaction tx(connection);
        FbStatement clear(tx, "Delete From MuleTo where Server=:Server and GUID=:GUID");
        FbStatement assign(tx, "INSERT INTO MuleTo (MuleTo,Server,MuleRule,GUID,Create_Date) "
                               "Values(:MuleTo,:Server,:MuleRule,:GUID,CURRENT_DATE)");
        FbStatement account(tx, "Select ToonAccountRef from Toons where Server=:Server and Toon=:Toon");
        // One prepared statement serves every lookup. It returns the trimmed account reference, or
        // an empty string when the character has no row.
        const auto accountOf = [&](const std::string& toon) {
            account.SetText("Server", server);
            account.SetText("Toon", toon);
            FbCursor cur = account.Open();
            return cur.Next() ? shared::Trim(cur.Text("ToonAccountRef")) : std::string();
        };
        const std::string wearerAccount = accountOf(wearer);
        for (const auto& piece : suit.pieces) {
            const auto& item = request.items[piece.item];
            if (item.onWearer) continue;
            // Hand-over lines are added only for other characters, never for the chest, and only
            // when both accounts are known and differ. If the wearer's account is unknown, no
            // hand-over lines are written at all.
            if (item.owner != wearer && item.owner != "Chest" && !wearerAccount.empty())
                if (const auto theirs = accountOf(item.owner); !theirs.empty() && theirs != wearerAccount)
                    plan.handOvers.push_back(item.owner + " hands " + item.name + " to " + wearer +
                                             " (another account: log " + item.owner + " in beside " + wearer + ")");
            clear.SetText("Server", server);
            clear.SetText("GUID", item.guid);
            clear.Execute();
            assign.SetText("MuleTo", wearer);
            assign.SetText("Server", server);
            assign.SetText("MuleRule", kSuitMuleRule);
            assign.SetText("GUID", item.guid);
            assign.Execute();
            ++plan.planned;
        }
        tx.Commit();
        plan.ok = true;
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("PlanSuitMoves: ") + e.what());
        plan.error = e.what();
        plan.planned = 0;
        plan.handOvers.clear();
    }
    return plan;
}

} // namespace lodemere
