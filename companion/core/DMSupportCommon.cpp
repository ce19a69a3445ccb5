/*
 * Handles the tables that several kinds of message share: item pictures, a server's character ids,
 * the mule lists that join inventory rows to their MuleTo targets, and the MAXSTATS table of the
 * best weapon values seen. Every statement comes from statement_, so each SQL text is prepared
 * once and only its parameters are bound again on each call. Each cursor is read to its end before
 * the method returns. MuleList and MuleChestList share MuleRows and differ only in which column
 * the toon filters. StoreMaxStats merges an incoming entry with the stored row, keeping the larger
 * of each pair of values.
 */
#include "companion/core/DMSupportCommon.h"

#include <algorithm>

#include "companion/core/db/FbCursor.h"
#include "plugin/items/MaxStatsClass.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;

bool TDMSupportCommon::StoreItemImage(const std::string& itemId, const std::string& server,
                                      const std::string& picture) {
    // The id is trimmed before parsing, so " 42 " stores under 42. Text that does not parse, or
    // the id 0, stores nothing and answers false.
    const auto id = shared::ParseInt(shared::Trim(itemId));
    if (!id || *id == 0) return false;
    // MATCHING (ITEMID,Server) keeps one picture per item and server, and a later picture replaces
    // the earlier one.
    FbStatement& st = statement_("UPDATE OR INSERT INTO ITEMIMAGE(ITEMID,Server,bmp) Values ( :ID,:Server,:Bmp) "
                                 "MATCHING (ITEMID,Server)");
    st.SetInt64("ID", *id);
    st.SetText("Server", server);
    st.SetBlob("Bmp", picture);
    st.Execute();
    return true;
}

std::vector<std::string> TDMSupportCommon::ServerToonIds(const std::string& server) {
    // Collects the GUID of every TOONS row on the server, in the order the engine returns them.
    FbStatement& st = statement_("Select GUID FROM toons where Server=:Server");
    st.SetText("Server", server);
    std::vector<std::string> ids;
    FbCursor cur = st.Open();
    while (cur.Next()) ids.push_back(cur.Text("GUID"));
    return ids;
}

// The sql must declare :Server, plus :Toon when chest is true or :MuleTo when it is false,
// matching the SetText calls below.
std::vector<shared::TMuleItem> TDMSupportCommon::MuleRows(const std::string& sql, const std::string& server,
                                                          const std::string& toon, bool chest) {
    FbStatement& st = statement_(sql);
    st.SetText("Server", server);
    st.SetText(chest ? "Toon" : "MuleTo", toon);
    std::vector<shared::TMuleItem> items;
    FbCursor cur = st.Open();
    while (cur.Next()) {
        shared::TMuleItem m;
        m.Guid = cur.Text("GUID");
        m.Chest = cur.Text("Chest");
        m.Container = cur.Text("Container");
        m.OwnerId = cur.Text("OwnerID");
        m.ItemName = cur.Text("ItemName");
        // Salvage names get their material in front. For example, "Salvage" with MaterialName
        // "Iron" becomes "Iron Salvage".
        if (shared::StartsWithText("Salvage", m.ItemName)) m.ItemName = cur.Text("MaterialName") + " " + m.ItemName;
        m.Holder = cur.Text("Toon");
        // For a chest list, Other is the row's mule target. Otherwise it is the toon passed in,
        // which the query already matched against MuleTo.
        m.Other = chest ? cur.Text("MuleTo") : toon;
        m.MuleRule = cur.Text("MuleRule");
        items.push_back(std::move(m));
    }
    return items;
}

// Items on the server whose mule target is toon but which another toon still holds.
std::vector<shared::TMuleItem> TDMSupportCommon::MuleList(const std::string& server, const std::string& toon) {
    return MuleRows("Select Inventory.GUID, Inventory.Chest, Inventory.Container, Inventory.OwnerID, "
                    "Inventory.ItemName, Inventory.MaterialName, Inventory.Toon, MuleTo.MuleTo, MuleTo.MuleRule "
                    "from inventory,MuleTo where Inventory.Server=:Server and MuleTo.Server=Inventory.Server and "
                    "MuleTo.GUID=Inventory.GUID and MuleTo.MuleTo=:MuleTo and MuleTo.MuleTo<>Inventory.Toon",
                    server, toon, false);
}

// Items that toon holds but which are marked for a different toon.
std::vector<shared::TMuleItem> TDMSupportCommon::MuleChestList(const std::string& server, const std::string& toon) {
    return MuleRows("Select Inventory.GUID, Inventory.Chest, Inventory.Container, Inventory.OwnerID, "
                    "Inventory.ItemName, Inventory.MaterialName, Inventory.Toon, MuleTo.MuleTo, MuleTo.MuleRule "
                    "from inventory,MuleTo where Inventory.Server=:Server and MuleTo.Server=Inventory.Server and "
                    "Inventory.GUID=MuleTo.GUID and Inventory.Toon=:Toon and MuleTo.MuleTo<>Inventory.Toon",
                    server, toon, true);
}

namespace {
// Reads the six Max columns of the cursor's current row, each rounded.
plimo::MaxStatValues RowValues(const FbCursor& cur) {
    plimo::MaxStatValues v;
    // Single-precision columns give back 22.7000007629395 for 22.7; values are compared and sent rounded.
    v.DMWarMonster = plimo::RoundedStatValue(cur.Double("MaxDMWarMonster"));
    v.MODmeleeD = plimo::RoundedStatValue(cur.Double("MaxModMeleeD"));
    v.MODmagicD = plimo::RoundedStatValue(cur.Double("MaxModMagicD"));
    v.ManaCBonus = plimo::RoundedStatValue(cur.Double("MaxManaCBonus"));
    v.MAXdamage = plimo::RoundedStatValue(cur.Double("MaxMaxDamage"));
    v.DamageBonus = plimo::RoundedStatValue(cur.Double("MaxDamageBonus"));
    return v;
}
} // namespace

std::vector<shared::TMaxStatsEntry> TDMSupportCommon::MaxStatsEntries() {
    FbStatement& st = statement_("Select * from MAXSTATS");
    std::vector<shared::TMaxStatsEntry> entries;
    FbCursor cur = st.Open();
    while (cur.Next()) {
        shared::TMaxStatsEntry e;
        // The key joins WeaponSkill, Mastery and WieldReqAmount. Data carries the rounded values,
        // so a later StoreMaxStats can parse the pair back into a row.
        e.Key = plimo::MaxStatsKindKey(cur.Text("WeaponSkill"), cur.Text("Mastery"), cur.Text("WieldReqAmount"));
        e.Data = plimo::MaxStatsEntryText(RowValues(cur));
        entries.push_back(std::move(e));
    }
    return entries;
}

bool TDMSupportCommon::StoreMaxStats(const shared::TMaxStatsEntry& entry) {
    // Key and Data are joined into one text and parsed as a single update.
    plimo::MaxStatsRow row = plimo::ParseMaxStatsUpdate(entry.Key + entry.Data);
    {
        // The braces end the lookup's cursor before the write runs.
        FbStatement& find = statement_("Select * from MAXSTATS where WeaponSkill=:WeaponSkill and Mastery=:Mastery "
                                       "and WieldReqAmount=:WieldReqAmount");
        find.SetText("WeaponSkill", row.WeaponSkill);
        find.SetText("Mastery", row.Mastery);
        find.SetInt64("WieldReqAmount", row.WieldReqAmount);
        FbCursor cur = find.Open();
        // When a row already exists, each value becomes the larger of the new and stored one. For
        // example, stored MaxModMeleeD 0.15 and new 0.12 writes 0.15, while new 0.18 writes 0.18.
        // With no row, the parsed values are written as they are.
        if (cur.Next()) {
            const plimo::MaxStatValues old = RowValues(cur);
            auto& m = row.Max;
            m.DMWarMonster = std::max(m.DMWarMonster, old.DMWarMonster);
            m.MODmeleeD = std::max(m.MODmeleeD, old.MODmeleeD);
            m.MODmagicD = std::max(m.MODmagicD, old.MODmagicD);
            m.ManaCBonus = std::max(m.ManaCBonus, old.ManaCBonus);
            m.MAXdamage = std::max(m.MAXdamage, old.MAXdamage);
            m.DamageBonus = std::max(m.DamageBonus, old.DamageBonus);
        }
    }
    // Upserts on the three key columns, so each skill, mastery and wield requirement has exactly
    // one row.
    FbStatement& st = statement_(
        "UPDATE OR INSERT INTO MAXSTATS (WeaponSkill,Mastery,WieldReqAmount,MaxDMWarMonster, MaxModMeleeD, "
        "MaxModMagicD, MaxManaCBonus, MaxMaxDamage, MaxDamageBonus) Values(:WeaponSkill,:Mastery,:WieldReqAmount,"
        ":MaxDMWarMonster, :MaxModMeleeD, :MaxModMagicD, :MaxManaCBonus, :MaxMaxDamage, :MaxDamageBonus) "
        "MATCHING (WeaponSkill,Mastery,WieldReqAmount)");
    st.SetText("WeaponSkill", row.WeaponSkill);
    st.SetText("Mastery", row.Mastery);
    st.SetInt64("WieldReqAmount", row.WieldReqAmount);
    st.SetDouble("MaxDMWarMonster", row.Max.DMWarMonster);
    st.SetDouble("MaxModMeleeD", row.Max.MODmeleeD);
    st.SetDouble("MaxModMagicD", row.Max.MODmagicD);
    st.SetDouble("MaxManaCBonus", row.Max.ManaCBonus);
    st.SetDouble("MaxMaxDamage", row.Max.MAXdamage);
    st.SetDouble("MaxDamageBonus", row.Max.DamageBonus);
    st.Execute();
    // Returns true whenever Execute returns.
    return true;
}

} // namespace lodemere
