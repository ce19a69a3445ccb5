/*
 * Defines the companion's tables and brings an existing database up to them. SchemaTables lists
 * each table's columns and the statements to run after creating it, and CreationScript turns one
 * entry into a script with an ID generator, a primary key and the two date triggers from
 * TriggerScript. CheckTables creates any missing table, then runs numbered upgrade steps that add
 * columns, indexes and triggers and widen narrow columns, each through Try, which logs a failing
 * statement and goes on. The catalogue helpers read the RDB$ system tables, each in a read-only
 * transaction of its own, and SchemaIsCurrent uses them to let a check end early.
 */
#include "companion/core/DatabaseSchema.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbScript.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"

namespace lodemere {

using db::FbConnection;
using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

namespace {

std::string Upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 valid for toupper; the catalogue holds
    // unquoted names in upper case, so every lookup compares uppercased names.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The two date columns the triggers from TriggerScript fill; every definition below carries both,
// some spelling out their own types.
std::vector<std::string> Stamps() { return {"CREATE_DATE DATE", "Mod_Date DATE"}; }

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each entry gives a table name, its columns without ID, which CreationScript adds, and statements
// run only right after that table is created. Columns added by CheckTables' upgrades, such as
// DCS's HUE or INVENTORY's SpecialProps2, are not listed, so a new database gets them from the
// upgrade steps.
std::vector<TableDefinition> BuildTables() {
    std::vector<TableDefinition> t;
    t.push_back({"INVENTORY",
                 Join(Stamps(),
                      {"INVTOONNAME VARCHAR(40)", "ARMOURLEVEL INTEGER", "BURDEN INTEGER", "CONTAINER INTEGER",
                       "PACK INTEGER", "CONTAINERSLOT INTEGER", "COVERAGE INTEGER", "CREATOR VARCHAR(20)",
                       "DESCRIPTION VARCHAR(254)", "DMWARTYPE INTEGER", "DMWARMONSTER FLOAT", "GUID VARCHAR(20)",
                       "ICON INTEGER", "IMBUE VARCHAR(30)", "IMBUEID VARCHAR(10)", "INSCRIPTION VARCHAR(254)",
                       "INSCRIPTIONAUTHOR VARCHAR(30)", "ITEMCATEGORY INTEGER", "ITEMNAME VARCHAR(50)",
                       "ITEMTYPE INTEGER", "LASTTINKERER VARCHAR(30)", "MANA INTEGER", "MANACMOD FLOAT",
                       "MANAMAX INTEGER", "MANARATE FLOAT", "MELEED FLOAT", "MAGICD FLOAT", "MISSLED FLOAT",
                       "MATERIALID INTEGER", "MATERIALNAME VARCHAR(50)", "PROTACID FLOAT", "PROTBLUDGEON FLOAT",
                       "PROTCOLD FLOAT", "PROTELECTRICAL FLOAT", "PROTFIRE FLOAT", "PROTPIERCING FLOAT",
                       "PROTSLASHING FLOAT", "RANGE INTEGER", "REQLORE INTEGER", "REQRACE INTEGER", "REQRANK INTEGER",
                       "REQSKILL INTEGER", "REQSKILLLEVEL VARCHAR(10)", "REQSKILLNAME VARCHAR(40)",
                       "SLAYER VARCHAR(40)", "SLAYERID INTEGER", "SPELLCRAFT INTEGER",
                       "SPELLDESCRIPTIONS VARCHAR(254)", "SPELLNAMES VARCHAR(254)", "STACK INTEGER",
                       "STACKMAX INTEGER", "TINKERCOUNT INTEGER", "THEUSES INTEGER", "USESMAX INTEGER",
                       "THEVALUE INTEGER", "WEAPONATTACKMOD FLOAT", "WEAPONDAMAGE INTEGER",
                       "WEAPONVARIANCE VARCHAR(10)", "WEAPONDAMAGEBONUS FLOAT", "WEAPONDAMAGERANGE FLOAT",
                       "WEAPONDAMAGETYPE VARCHAR(15)", "WEAPONDEFMOD FLOAT", "WEAPONSKILL INTEGER",
                       "WEAPONSPEED INTEGER", "WIELDREQAMOUNT INTEGER", "WIELDREQATTRIBUTE INTEGER",
                       "WIELDREQNAME VARCHAR(20)", "WIELDREQTYPE INTEGER", "WORKMANSHIP FLOAT",
                       "WORKMANSHIPDIVISOR INTEGER", "UBERGRADE VARCHAR(30)", "HOOK VARCHAR(18)", "CHEST VARCHAR(18)",
                       "KEYCOUNT INTEGER", "IDTIME VARCHAR(20)", "RARE VARCHAR(10)", "TOON VARCHAR(40)",
                       "SERVER VARCHAR(30)", "SETNUMBER VARCHAR(35)", "OWNERID INTEGER", "ITEMCLASS INTEGER",
                       "ItemLevel bigint", "ItemXP bigint", "ItemXPMax bigint"}),
                 {}});
    t.push_back({"VIEWS",
                 {"ViewName VARCHAR(40)", "ViewFilter BLOB", "ViewDisplay BLOB", "ViewOrderBy BLOB", "Comments BLOB",
                  "Create_Date TIMESTAMP", "Mod_Date TIMESTAMP"},
                 {}});
    t.push_back({"Icons", Join(Stamps(), {"ICON INTEGER", "BMP blob"}), {}});
    t.push_back({"ItemComments", {"SERVER VARCHAR(30)", "GUID VARCHAR(20)", "COMMENTS blob", "CREATE_DATE DATE", "Mod_Date DATE"}, {}});
    t.push_back({"TOONS",
                 {"SERVER VARCHAR(30)", "Toon VARCHAR(40)", "GUID bigint", "ToonLevel bigint", "MyBU bigint",
                  "XP bigint", "UnXP bigint", "XPNextLvl bigint", "SkillPoints bigint", "Health bigint",
                  "Stamina bigint", "Mana bigint", "MonarchName VARCHAR(40)", "MonarchGUID bigint",
                  "MonarchRANK bigint", "Patron VARCHAR(40)", "Rank bigint", "Gender VARCHAR(20)", "Race VARCHAR(20)",
                  "Deaths bigint", "VassalCount bigint", "Followers bigint", "MonarchFollowers bigint",
                  "NumberofSpells bigint", "NumberofAugs bigint", "Strength bigint", "Endurance bigint",
                  "Quickness bigint", "Coordination bigint", "Focus bigint", "Self bigint", "Skills blob",
                  "Attributes blob", "Augs blob", "FollowerInfo blob", "Titles blob", "Comments BLOB",
                  "LandBlock varchar(5)", "LatNS FLOAT", "LngEW FLOAT", "TitleCurrent bigint", "CREATE_DATE DATE",
                  "Mod_Date DATE"},
                 {}});
    t.push_back({"TOONQUEUE",
                 Join(Stamps(), {"ToonAccountRef VARCHAR(40)", "ServerToonName VARCHAR(40)", "Options VARCHAR(40)"}),
                 {}});
    t.push_back({"DCS",
                 {"RGB INTEGER", "Status INTEGER", "color INTEGER", "Model INTEGER", "Mtrl INTEGER", "Texture INTEGER",
                  "RGBDefault INTEGER", "RGBPicked INTEGER", "Index2 INTEGER", "ColorRange INTEGER",
                  "TextureOld INTEGER", "TextureNew INTEGER", "ColorName VARCHAR(30)", "CREATE_DATE DATE",
                  "Mod_Date DATE"},
                 {}});
    t.push_back({"PALETTES", Join(Stamps(), {"Palette INTEGER", "BMP blob"}), {}});
    t.push_back({"MULES",
                 {"Seq Integer", "SERVER VARCHAR(30)", "TOON VARCHAR(40)", "Rule VARCHAR(40)", "Options varchar(30)",
                  "CREATE_DATE DATE", "Mod_Date DATE"},
                 {}});
    t.push_back({"MULEPROTECT",
                 {"INVTOONNAME VARCHAR(40)", "GUID VARCHAR(20)", "ITEMNAME VARCHAR(50)", "CREATE_DATE DATE",
                  "Mod_Date DATE"},
                 {}});
    t.push_back({"TITLES",
                 {"TitleID INTEGER", "TitleName VARCHAR(60)", "RelatedQuests VARCHAR(60)", "PatchAdded VARCHAR(60)",
                  "Retired CHAR(1)", "FlagFor VARCHAR(60)", "CREATE_DATE DATE", "Mod_Date DATE"},
                 {"CREATE INDEX TitleID_IDX1 ON TITLES (TITLEID);", "CREATE INDEX TitleName_IDX2 ON TITLES (TITLENAME);"}});
    t.push_back({"ATLAS",
                 {"Atlasid INTEGER", "Latitude DECIMAL(5,5)", "Longitude DECIMAL(5,5)", "Restrictions VARCHAR(200)",
                  "Name VARCHAR(60)", "AtlasType VARCHAR(20)", "Imgsrc VARCHAR(30)", "Hyperlink VARCHAR(100)",
                  "Arrival_latitude DECIMAL(5,5)", "Arrival_longitude DECIMAL(5,5)", "Description BLOB",
                  "Monsters BLOB", "Dungeon_id VARCHAR(5)", "Retired VARCHAR(1)", "Settlement VARCHAR(30)",
                  "Tod_req VARCHAR(1)", "PK_req VARCHAR(3)", "CREATE_DATE DATE", "Mod_Date DATE"},
                 {"CREATE INDEX AtlasID_IDX1 ON Atlas (AtlasID);"}});
    t.push_back({"SPELLS",
                 {"SpellName VARCHAR(45)", "SpellSchool INTEGER", "SpellID INTEGER", "Difficulty INTEGER",
                  "SpellVersion INTEGER", "SpellType INTEGER", "SpellDescript VARCHAR(220)", "Flags INTEGER",
                  "EffectOnCaster INTEGER", "EffectOnTarget INTEGER", "Effect INTEGER", "Component INTEGER",
                  "CREATE_DATE DATE", "Mod_Date DATE"},
                 {"CREATE INDEX SpellsID_IDX1 ON Spells (SpellID);", "CREATE INDEX SpellsNames_IDX1 ON Spells (SpellName);"}});
    t.push_back({"SPELLSKNOWN",
                 {"ToonName VARCHAR(40)", "SpellID INTEGER", "SpellName VARCHAR(45)", "CREATE_DATE DATE",
                  "Mod_Date DATE"},
                 {"CREATE INDEX SpellsKnown_IDX1 ON SpellsKnown (ToonName);"}});
    t.push_back({"BOTBUFFING",
                 {"TAG VARCHAR(2)", "lvl6Name VARCHAR(45)", "lvl7Name VARCHAR(45)", "Lvl7SpellID INTEGER",
                  "CREATE_DATE DATE", "Mod_Date DATE"},
                 {}});
    t.push_back({"VERSIONS", {"APPLICATION VARCHAR(40)", "Version VARCHAR(20)", "CREATE_DATE DATE", "Mod_Date DATE"}, {}});
    t.push_back({"ITEMIMAGE", Join(Stamps(), {"ITEMID INTEGER", "SERVER VARCHAR(30)", "BMP blob"}),
                 {"CREATE INDEX ITEMIMAGEID_IDX1 ON ITEMIMAGE (ITEMID);"}});
    std::vector<std::string> pd = Stamps();
    pd.insert(pd.end(), {"Model Integer", "MaterialID Integer"});
    // Four colour slots of five columns each, Color1 to Color4, ColorRange1 to ColorRange4 and so
    // on, 20 columns in all.
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        pd.insert(pd.end(), {"Color" + n + " Integer", "ColorRange" + n + " Integer", "TextureIndex" + n + " Integer",
                             "TextureOld" + n + " Integer", "TextureNew" + n + " Integer"});
    }
    pd.insert(pd.end(), {"GUID Integer", "BMP blob"});
    t.push_back({"PDIMAGES", pd,
                 {"CREATE INDEX PDIMAGESID_IDX1 ON PDIMAGES (MODEL);",
                  "CREATE INDEX PDIMAGESID_IDX2 ON PDIMAGES (MaterialID);",
                  "CREATE INDEX PDIMAGESID_IDX3 ON PDIMAGES (Color1);"}});
    t.push_back({"MAXSTATS",
                 {"WeaponSkill VARCHAR(10)", "Mastery VARCHAR(10)", "WieldReqAmount integer", "MaxDMWarMonster FLOAT",
                  "MaxModMeleeD FLOAT", "MaxModMagicD FLOAT", "MaxManaCBonus FLOAT", "MaxMaxDamage FLOAT",
                  "MaxDamageBonus FLOAT", "CREATE_DATE DATE", "Mod_Date DATE"},
                 {}});
    t.push_back({"MULETO",
                 {"GUID VARCHAR(20)", "Server VARCHAR(30)", "MuleTo VARCHAR(40)", "MuleRule VARCHAR(40)",
                  "CREATE_DATE DATE", "Mod_Date DATE"},
                 {}});
    // The receive journal's stored mark of each companion home (one row per journal).
    t.push_back({"RECEIVEMARKS", Join(Stamps(), {"JournalID VARCHAR(40) NOT NULL", "StoredSeq BIGINT"}),
                 {"CREATE UNIQUE INDEX ReceiveMarks_IDX1 ON RECEIVEMARKS (JournalID);"}});
    // Keys that companions sharing one database server hold while they store a new row of something all
    // of them may store (an item in a shared chest, a colour row, the spell table): a row is added and
    // removed in the storing transaction, so another's insert of the same key waits for it. Always empty.
    t.push_back({"STORELOCKS", Join(Stamps(), {"LockKey VARCHAR(80) NOT NULL"}),
                 {"CREATE UNIQUE INDEX StoreLocks_IDX1 ON STORELOCKS (LockKey);"}});
    return t;
}

// Runs one DDL statement on its own; a failure is expected often (the object exists) and only logged.
bool Try(FbConnection& connection, const std::string& sql, const TableCheckHooks& hooks) {
    // RunScript takes the multi-statement texts of CreationScript and TriggerScript as well as
    // single statements.
    try {
        db::RunScript(connection, sql);
        return true;
    } catch (const std::exception& e) {
        if (!connection.IsOpen()) throw;  // the link is gone: stop the check
        // The failing statement and the error text go to the log; most callers ignore the result
        // and go on.
        if (hooks.log) hooks.log("Table check: " + sql + " -> " + e.what());
        return false;
    }
}

void Caption(const TableCheckHooks& hooks, const std::string& text) {
    if (hooks.caption) hooks.caption(text);
}

// Adds a column when the table lacks it.
void AddIfMissing(FbConnection& c, const std::string& table, const std::string& column, const std::string& type,
                  const TableCheckHooks& hooks) {
    // If the column lookup fails, TableColumns answers empty, so the column counts as missing and
    // the ALTER is tried; should the column exist after all, that ALTER fails and is logged.
    if (!ColumnExists(c, table, column)) Try(c, "ALTER TABLE " + table + " ADD " + column + " " + type + ";", hooks);
}

// Widens a column to a type that holds every value the records carry, only when it is narrower now, so the
// table's format does not change on every check.
void Widen(FbConnection& c, const std::string& table, const std::string& column, const std::string& typeName,
           int length, const std::string& type, const TableCheckHooks& hooks) {
    // Column names come back upper case, hence the uppercased match. A column the table lacks is
    // left alone, and a present one is altered only when its type name differs or its length is
    // below the wanted one. DESCRIPTION created as VARCHAR(254) reports VARYING with a length
    // below 2000 and becomes VARCHAR(2000); the next check finds 2000 and does nothing.
    for (const auto& col : TableColumns(c, table)) {
        if (col.name != Upper(column)) continue;
        if (col.typeName == typeName && col.length >= length) return;
        Try(c, "ALTER TABLE " + table + " ALTER COLUMN " + column + " TYPE " + type + ";", hooks);
        return;
    }
}

// The upgrades that hold the companion's own data in full: a 64-bit flag word, object ids above 2^31, and
// descriptions and spell lists longer than 254 bytes. Widening keeps every stored value readable.
void WidenColumns(FbConnection& c, const TableCheckHooks& hooks) {
    Widen(c, "INVENTORY", "DESCRIPTION", "VARYING", 2000, "VARCHAR(2000)", hooks);
    Widen(c, "INVENTORY", "SPELLDESCRIPTIONS", "VARYING", 2000, "VARCHAR(2000)", hooks);
    Widen(c, "INVENTORY", "SPELLNAMES", "VARYING", 2000, "VARCHAR(2000)", hooks);
    // For integer columns the type name decides: a column not yet reported as INT64 is altered,
    // and the length 8 holds for any INT64.
    Widen(c, "INVENTORY", "CONTAINER", "INT64", 8, "BIGINT", hooks);
    Widen(c, "INVENTORY", "OWNERID", "INT64", 8, "BIGINT", hooks);
    Widen(c, "ITEMIMAGE", "ITEMID", "INT64", 8, "BIGINT", hooks);
    Widen(c, "PDIMAGES", "GUID", "INT64", 8, "BIGINT", hooks);
    // Older databases added this column as INTEGER while newer ones create it as BIGINT.
    Widen(c, "TOONS", "TITLECURRENT", "INT64", 8, "BIGINT", hooks);
    // Last, so that its presence marks a current database.
    Widen(c, "INVENTORY", "SPECIALPROPS2", "INT64", 8, "BIGINT", hooks);
}

} // namespace

const std::vector<TableDefinition>& SchemaTables() {
    // Built once on first use; a function-local static is initialised only once even with
    // concurrent callers, and the list is then only read.
    static const std::vector<TableDefinition> tables = BuildTables();
    return tables;
}

std::string TriggerScript(const std::string& name) {
    const std::string table = Upper(name);
    std::string s;
    // SET TERM makes # the terminator so the semicolons inside the trigger bodies do not end the
    // CREATE TRIGGER statements, and the last line switches it back.
    s += "SET AUTODDL ON;\nSET TERM #;\n";
    s += "/* Trigger: " + table + "_BU */\n";
    // The BU trigger stamps Mod_Date on each update. The BI trigger fills ID from the table's
    // generator and CREATE_DATE only when the insert leaves them null, so explicit values are
    // kept.
    s += "CREATE TRIGGER " + table + "_BU FOR " + table + "\nBEFORE UPDATE AS\nBEGIN\n  NEW.Mod_Date = 'now';\nEND#\n";
    s += "/* Trigger: " + table + "_BI */\n";
    s += "CREATE TRIGGER " + table + "_BI FOR " + table + "\nBEFORE INSERT AS\nBEGIN\n";
    s += "    IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_" + table + "_ID,1);\n";
    s += "    IF (NEW.CREATE_DATE IS NULL) THEN NEW.CREATE_DATE = 'now';\nEND#\n";
    s += "SET TERM ;#\n";
    return s;
}

std::string CreationScript(const TableDefinition& table) {
    const std::string name = Upper(table.name);
    // The generator is created before the table and its triggers, since the BI trigger's GEN_ID
    // call names it.
    std::string s = "CREATE GENERATOR GEN_" + name + "_ID;\n";
    // ID comes first in every table and becomes its primary key PK_<NAME>; the definition's
    // columns follow in their listed order.
    s += "CREATE TABLE " + name + " (\n    ID INTEGER NOT NULL";
    for (const auto& c : table.columns) s += ",\n    " + c;
    s += "\n);\n";
    s += "ALTER TABLE " + name + " ADD CONSTRAINT PK_" + name + " PRIMARY KEY (ID);\n";
    s += TriggerScript(name);
    return s;
}

bool TableExists(FbConnection& connection, const std::string& table) {
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        // A table exists when the catalogue holds at least one field for it. An error also answers
        // false, so CheckTables then tries to create the table and logs the failure if it does
        // exist.
        FbStatement st(tx, "SELECT COUNT(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName");
        st.SetText("TableName", Upper(table));
        FbCursor cur = st.Open();
        return cur.Next() && cur.Int64(size_t{0}) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<ColumnInfo> TableColumns(FbConnection& connection, const std::string& table) {
    std::vector<ColumnInfo> out;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx,
                       "SELECT RF.RDB$FIELD_NAME AS FIELD, T.RDB$TYPE_NAME AS TYPENAME, F.RDB$FIELD_LENGTH AS FLENGTH, "
                       "F.RDB$FIELD_SCALE AS FSCALE, F.RDB$FIELD_SUB_TYPE AS BLOBTYPE "
                       "FROM RDB$RELATION_FIELDS RF "
                       "JOIN RDB$FIELDS F ON RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME "
                       "JOIN RDB$TYPES T ON F.RDB$FIELD_TYPE = T.RDB$TYPE AND T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE' "
                       "WHERE RF.RDB$RELATION_NAME = :TableName ORDER BY RF.RDB$FIELD_POSITION");
        st.SetText("TableName", Upper(table));
        FbCursor cur = st.Open();
        while (cur.Next()) {
            ColumnInfo c;
            // The catalogue's name columns are fixed-width and padded with spaces, hence the
            // trimming before any comparison.
            c.name = cur.Text("FIELD");
            c.typeName = cur.Text("TYPENAME");
            while (!c.name.empty() && c.name.back() == ' ') c.name.pop_back();
            while (!c.typeName.empty() && c.typeName.back() == ' ') c.typeName.pop_back();
            // Length is the catalogue's field length, and scale and sub-type are copied for
            // callers; Widen uses only name, type name and length.
            c.length = static_cast<int>(cur.Int64("FLENGTH"));
            c.scale = static_cast<int>(cur.Int64("FSCALE"));
            c.subType = static_cast<int>(cur.Int64("BLOBTYPE"));
            out.push_back(std::move(c));
        }
    } catch (const std::exception&) {
        // Any error empties the list, so ColumnExists answers false and Widen does nothing.
        out.clear();
    }
    return out;
}

bool ColumnExists(FbConnection& connection, const std::string& table, const std::string& column) {
    const std::string want = Upper(column);
    for (const auto& c : TableColumns(connection, table))
        if (c.name == want) return true;
    return false;
}

bool TriggerExists(FbConnection& connection, const std::string& table, const std::string& trigger) {
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        // Only the table's user triggers, those with system flag 0, are read; each name is
        // uppercased and trimmed like the wanted one.
        FbStatement st(tx, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME = :TableName");
        st.SetText("TableName", Upper(table));
        FbCursor cur = st.Open();
        const std::string want = Upper(trigger);
        while (cur.Next()) {
            std::string name = Upper(cur.Text(size_t{0}));
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (name == want) return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

bool RecreateTriggers(FbConnection& connection, const std::string& table) {
    const TableCheckHooks quiet;
    // Both triggers are dropped first with quiet hooks, so a missing trigger logs nothing, though
    // a lost connection still throws out of Try.
    Try(connection, "DROP TRIGGER " + table + "_BU", quiet);
    Try(connection, "DROP TRIGGER " + table + "_BI", quiet);
    try {
        // The new triggers come from the same script that new tables get; false means they could
        // not be created.
        db::RunScript(connection, TriggerScript(table));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DropTableObjects(FbConnection& connection, const std::string& table) {
    const TableCheckHooks quiet;
    // The table goes first, then its triggers and generator. Each drop is tried on its own without
    // logging, so objects left over from a partial earlier drop are still removed.
    Try(connection, "DROP TABLE " + table, quiet);
    Try(connection, "DROP TRIGGER " + table + "_BI", quiet);
    Try(connection, "DROP TRIGGER " + table + "_BU", quiet);
    Try(connection, "DROP GENERATOR GEN_" + table + "_ID", quiet);
}

bool DeleteAllRows(FbConnection& connection, const std::string& table) {
    // The table name is one of the schema's own, never outside input.
    try {
        // Runs directly on the connection, not in an FbTransaction of this code; an error answers
        // false.
        connection.ExecuteImmediate("DELETE FROM " + table);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {
bool IndexExists(FbConnection& connection, const std::string& index) {
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :IndexName");
        st.SetText("IndexName", Upper(index));
        FbCursor cur = st.Open();
        // True when RDB$INDICES has the name, whatever table the index is on.
        return cur.Next() && cur.Int64(size_t{0}) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The item comments that hold any text, so a search reads those and not one comment row per item.
constexpr const char* kCommentTextIndex = "ITEMCOMMENTS_IDX2";
} // namespace

bool SchemaIsCurrent(FbConnection& connection) {
    // Each test is one of the later upgrades of CheckTables; the first one missing answers false,
    // and the full check then runs.
    if (!ColumnExists(connection, "MULETO", "MuleRule")) return false;
    if (!TableExists(connection, "RECEIVEMARKS")) return false;
    if (!TableExists(connection, "STORELOCKS")) return false;
    if (!IndexExists(connection, kCommentTextIndex)) return false;
    // The answer rests on SpecialProps2. If it is absent, or still not INT64 because WidenColumns
    // has not finished, the schema is not current, which is why WidenColumns widens it last.
    for (const auto& c : TableColumns(connection, "INVENTORY"))
        if (c.name == "SPECIALPROPS2") return c.typeName == "INT64";
    return false;
}

void CheckTables(FbConnection& c, bool quickExit, const TableCheckHooks& hooks) {
    Caption(hooks, "Lodemere --STANDBY TABLE CHECK");
    std::error_code ec;
    bool droppedToons = false;
    // A marker file asks for the character table to be rebuilt. TOONS is dropped with its triggers
    // and generator and the marker removed, with file errors going to ec rather than being thrown;
    // the loop below creates the table again.
    if (!hooks.dropToonsMarker.empty() && std::filesystem::exists(hooks.dropToonsMarker, ec)) {
        DropTableObjects(c, "TOONS");
        std::filesystem::remove(hooks.dropToonsMarker, ec);
        droppedToons = true;
    }
    // A dropped character table must be created again below, so the quick exit does not apply then.
    if (quickExit && !droppedToons && SchemaIsCurrent(c)) {
        Caption(hooks, "Lodemere --STANDBY TABLE CHECK DONE");
        return;
    }
    Caption(hooks, "Lodemere --DATABASE UPDATING");
    // Only tables missing from the catalogue are created, and their afterCreate statements, such
    // as indexes, run only when that creation succeeded, never for an existing table.
    for (const auto& table : SchemaTables()) {
        if (TableExists(c, table.name)) continue;
        if (!Try(c, CreationScript(table), hooks)) continue;
        for (const auto& statement : table.afterCreate) Try(c, statement, hooks);
    }

    // 1
    AddIfMissing(c, "INVENTORY", "SetNumber", "VARCHAR(30)", hooks);
    // Every numbered step runs on each full check. AddIfMissing tests first, while plain Try
    // statements such as the two type changes and the CREATE INDEX lines fail and are logged once
    // they are already applied.
    AddIfMissing(c, "INVENTORY", "Toon", "VARCHAR(40)", hooks);
    AddIfMissing(c, "INVENTORY", "Server", "VARCHAR(30)", hooks);
    Try(c, "ALTER TABLE INVENTORY ALTER COLUMN REQSKILLNAME TYPE VARCHAR(40);", hooks);
    Try(c, "ALTER TABLE INVENTORY ALTER COLUMN WEAPONDAMAGETYPE TYPE VARCHAR(15);", hooks);
    AddIfMissing(c, "INVENTORY", "OwnerID", "INTEGER", hooks);
    // 2
    AddIfMissing(c, "VIEWS", "Comments", "BLOB", hooks);
    // 3
    static const char* const inventoryIndexes[] = {"SERVER",    "Toon",          "GUID",
                                                    "ItemName",  "InvToonName",   "Container",
                                                    "ContainerSlot", "ArmourLevel", "WieldReqAmount"};
    // Creates Inventory_IDX1 to Inventory_IDX9; the bound 9 is the array's length, so a new name
    // needs both changed.
    for (int i = 0; i < 9; ++i)
        Try(c, "CREATE INDEX Inventory_IDX" + std::to_string(i + 1) + " ON INVENTORY (" + inventoryIndexes[i] + ");", hooks);
    Try(c, "CREATE INDEX Icons_IDX1 ON ICONS (ICON);", hooks);
    Try(c, "CREATE INDEX ItemComments_IDX1 ON ITEMCOMMENTS (GUID);", hooks);
    // An expression index on the comment blob's byte length; SchemaIsCurrent looks for it by this
    // name.
    Try(c, std::string("CREATE INDEX ") + kCommentTextIndex + " ON ITEMCOMMENTS COMPUTED BY (octet_length(Comments));",
        hooks);
    // 4
    AddIfMissing(c, "TOONS", "FollowerInfo", "BLOB", hooks);
    AddIfMissing(c, "TOONS", "LandBlock", "VARCHAR(5)", hooks);
    AddIfMissing(c, "TOONS", "LatNS", "float", hooks);
    AddIfMissing(c, "TOONS", "LngEW", "float", hooks);
    // 5
    AddIfMissing(c, "INVENTORY", "ItemXP", "bigint", hooks);
    AddIfMissing(c, "INVENTORY", "ItemXPMax", "bigint", hooks);
    AddIfMissing(c, "INVENTORY", "ItemLevel", "bigint", hooks);
    // 6
    AddIfMissing(c, "TOONS", "Titles", "BLOB", hooks);
    // Added as INTEGER here and widened to BIGINT in the last step, matching the BIGINT that a new
    // TOONS table gets.
    AddIfMissing(c, "TOONS", "TitleCurrent", "INTEGER", hooks);
    // 7
    if (!TriggerExists(c, "INVENTORY", "INVENTORY_BU")) {
        for (const char* table : {"Toons", "INVENTORY", "VIEWS", "ICONS", "ITEMCOMMENTS"})
            if (!RecreateTriggers(c, table) && hooks.log) hooks.log("Oops");
    }
    // 8
    for (const char* col : {"EquipableSlots", "Color1", "Color2", "Color3", "Color4"})
        AddIfMissing(c, "INVENTORY", col, "INTEGER", hooks);
    AddIfMissing(c, "TOONS", "TOONACCOUNTREF", "VARCHAR(40)", hooks);
    AddIfMissing(c, "INVENTORY", "MODEL", "INTEGER", hooks);
    // Adds TEXTUREINDEX1, TEXTUREOLD1, TEXTURENEW1 and COLORRANGE1 and so on up to 4, 16 columns
    // in all.
    for (int i = 1; i <= 4; ++i)
        for (const char* base : {"TEXTUREINDEX", "TEXTUREOLD", "TEXTURENEW", "COLORRANGE"})
            AddIfMissing(c, "INVENTORY", base + std::to_string(i), "INTEGER", hooks);
    // 9
    if (!ColumnExists(c, "DCS", "COLORRANGE")) {
        Try(c, "ALTER TABLE DCS ADD COLORRANGE INTEGER;", hooks);
        Try(c, "ALTER TABLE DCS ADD TEXTUREOLD INTEGER;", hooks);
        Try(c, "ALTER TABLE DCS ADD TEXTURENEW INTEGER;", hooks);
        Try(c, "ALTER TABLE DCS ADD COLORNAME VARCHAR(30);", hooks);
    }
    // Likewise HUE stands for the three columns ComputeHls fills; a new DCS table gets them here
    // too, since BuildTables does not list them.
    if (!ColumnExists(c, "DCS", "HUE")) {
        Try(c, "ALTER TABLE DCS ADD HUE INTEGER;", hooks);
        Try(c, "ALTER TABLE DCS ADD LUMINANCE INTEGER;", hooks);
        Try(c, "ALTER TABLE DCS ADD SATURATION INTEGER;", hooks);
    }
    // 10
    Widen(c, "INVENTORY", "SetNumber", "VARYING", 60, "VARCHAR(60)", hooks);
    Try(c, "CREATE INDEX MuleProtect_IDX1 ON MULEPROTECT (GUID);", hooks);
    // 11
    for (const char* col : {"MissileType", "EquippedSlots", "SpecialProps", "IconUnderLay", "IconOverLay", "IconOutline"})
        AddIfMissing(c, "INVENTORY", col, "INTEGER", hooks);
    AddIfMissing(c, "ICONS", "ImageType", "INTEGER", hooks);
    AddIfMissing(c, "ATLAS", "PK_req", "VARCHAR(3)", hooks);
    AddIfMissing(c, "INVENTORY", "ItemLevelMax", "INTEGER", hooks);
    AddIfMissing(c, "INVENTORY", "CleaveType", "INTEGER", hooks);
    AddIfMissing(c, "TOONS", "MasteryMelee", "VARCHAR(20)", hooks);
    AddIfMissing(c, "TOONS", "MasteryRange", "VARCHAR(20)", hooks);
    AddIfMissing(c, "INVENTORY", "Mastery", "VARCHAR(20)", hooks);
    // Added as INTEGER and widened to BIGINT by WidenColumns at the end, the change
    // SchemaIsCurrent looks for.
    AddIfMissing(c, "INVENTORY", "SpecialProps2", "INTEGER", hooks);
    // 12
    AddIfMissing(c, "MULES", "Seq", "INTEGER", hooks);
    // INVENTORY's MULETO column is dropped when present, and the MULETO table's MuleRule column is
    // added next.
    if (ColumnExists(c, "INVENTORY", "MULETO")) Try(c, "ALTER TABLE INVENTORY DROP MULETO", hooks);
    AddIfMissing(c, "MULETO", "MuleRule", "VARCHAR(40)", hooks);
    // 13
    WidenColumns(c, hooks);
    Caption(hooks, "Lodemere --TABLE CHECK DONE");
}

} // namespace lodemere
