/*
 * Fills an embedded test database with fixed inventory, characters, comments, spells and icons for
 * page tests, and runs a whole companion core on such a database. Insert builds each INSERT from a
 * column map. Item supplies the default columns and draws ContainerSlot from a per-holder counter
 * in nextSlot, which only FillPageFixture resets, so later fills continue the numbering. Session
 * writes the settings, builds and fills the database and starts the core; Context is created
 * lazily and is dropped before the core.
 */
#include "tests/companion/support/PageFixture.h"

#include <gtest/gtest.h>

#include <map>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/companion/support/DbTestSupport.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;
using namespace lodemere::db;

namespace pagetest {

namespace {
using Row = std::map<std::string, std::string>;

// Columns and parameters follow the map's key order. For example, {GUID:1, Server:S} into T gives
// "INSERT INTO T(GUID,Server) VALUES (:GUID,:Server)". Keys go into the SQL unquoted, so they must
// be plain column names. Every value is bound as text, and the value of Execute is ignored.
void Insert(FbTransaction& tx, const std::string& table, const Row& row) {
    std::string names, values;
    for (const auto& [k, v] : row) {
        names += (names.empty() ? "" : ",") + k;
        // The first entry gets a bare ":" and later entries ",:", so every parameter is named
        // after its column.
        values += (values.empty() ? ":" : ",:") + k;
    }
    FbStatement st(tx, "INSERT INTO " + table + "(" + names + ") VALUES (" + values + ")");
    for (const auto& [k, v] : row)
        st.SetText(k, v);
    st.Execute();
}

// The next slot of each holder's items.
std::map<std::string, int> nextSlot;

// An item of a holder with the values every test relies on; more overrides or adds columns.
Row Item(const std::string& guid, const std::string& server, const std::string& toon, const std::string& name,
         Row more = {}) {
    const std::string holder = server + "-" + toon;
    // The default slot takes the holder's counter and advances it even when more then overrides
    // ContainerSlot. Items in one braced list are built in order. So for O'Brien, items 1–5 get
    // slots 0–4, the sword (6) consumes 5 but shows -1, the salvage (7) consumes 6 but shows 0,
    // and the key (8) gets 7.
    Row r{{"GUID", guid},
          {"Server", server},
          {"Toon", toon},
          {"InvToonName", holder},
          {"ItemName", name},
          {"ItemClass", "8"},
          {"Pack", "0"},
          {"ContainerSlot", std::to_string(nextSlot[holder]++)},
          {"Container", "5000"},
          {"EquippedSlots", "0"},
          {"EquipableSlots", "0"},
          {"Stack", "1"},
          {"StackMax", "0"},
          {"Burden", "10"},
          {"KeyCount", "0"},
          {"TheUses", "0"},
          {"Chest", ""},
          {"Hook", ""},
          {"MaterialName", ""},
          {"SpellNames", ""},
          {"Coverage", "0"},
          {"Color1", "0"},
          {"Color2", "0"},
          {"Color3", "0"},
          {"Color4", "0"},
          {"Icon", "100"},
          {"IconOutline", "0"},
          {"IconUnderLay", "0"},
          {"IconOverLay", "0"},
          {"OwnerID", "77"},
          {"IDTime", "2024-01-02 03:04:05"}};
    // Keys in more replace defaults, and keys absent from the defaults, such as TheValue or
    // WeaponSkill, become extra columns.
    for (auto& [k, v] : more)
        r[k] = v;
    return r;
}

const std::string kChest = "Chest 1";
} // namespace

void FillPageFixture(FbConnection& connection) {
    // Slot counters start from zero at each fill, so a second fill in the same process gives the
    // same slots.
    nextSlot.clear();
    // All rows go in one transaction, committed once at the end.
    FbTransaction tx(connection);
    const std::string s = kServer;
    const std::vector<Row> items = {
        // O'Brien: a side pack, money, a wielded sword, salvage in the side pack, a key and a shirt.
        Item("1", s, "O'Brien", "Pack", {{"ItemClass", "10"}, {"Container", "5001"}}),
        Item("2", s, "O'Brien", "Platinum Scarab",
             {{"ItemClass", "12"},
              {"Stack", "5"},
              {"StackMax", "100"},
              {"Icon", "101"},
              {"IconOutline", "4"}}),
        Item("3", s, "O'Brien", "Mana Scarab",
             {{"ItemClass", "12"}, {"Stack", "3"}, {"StackMax", "100"}, {"Icon", "102"}}),
        Item("4", s, "O'Brien", "Pyreal",
             {{"ItemClass", "7"}, {"Stack", "1000"}, {"StackMax", "25000"}, {"Icon", "103"}}),
        Item("5", s, "O'Brien", "Trade Note (250,000)",
             {{"ItemClass", "15"}, {"TheValue", "250000"}, {"StackMax", "100"}}),
        Item("6", s, "O'Brien", "Long Sword \"Biter\"",
             {{"ItemClass", "1"},
              {"EquippedSlots", "1048576"},
              {"EquipableSlots", "1048576"},
              {"ContainerSlot", "-1"},
              {"WeaponSkill", "45"},
              {"WieldReqName", "Sword"},
              {"Mastery", "2"},
              {"WieldReqAmount", "300"},
              {"WeaponDamage", "40"},
              {"MeleeD", "1.1"},
              {"Workmanship", "7"},
              {"TinkerCount", "0"},
              {"Icon", "104"}}),
        Item("7", s, "O'Brien", "Salvage (100)",
             {{"ItemClass", "39"},
              {"MaterialName", "Iron"},
              {"Pack", "1"},
              {"ContainerSlot", "0"},
              {"Container", "5001"}}),
        Item("8", s, "O'Brien", "Mana Forge Key", {{"ItemClass", "13"}, {"TheUses", "2"}}),
        Item("9", s, "O'Brien", "Shirt", {{"ItemClass", "3"}, {"Coverage", "40"}, {"Color1", "5"}}),
        // Alice: keys, trophies, armour with legendary and epic spells, a caster and a ring.
        Item("10", s, "Alice", "Black Coral Keyring", {{"ItemClass", "13"}, {"KeyCount", "3"}}),
        Item("11", s, "Alice", "Small Olthoi Venom Sac", {{"Stack", "4"}, {"StackMax", "100"}}),
        Item("12", s, "Alice", "Colosseum Coin", {{"Stack", "7"}, {"StackMax", "100"}}),
        Item("13", s, "Alice", "A'nekshay Token", {{"Stack", "2"}, {"StackMax", "100"}}),
        Item("14", s, "Alice", "Ancient Mhoire Coin", {{"Stack", "1"}, {"StackMax", "100"}}),
        Item("15", s, "Alice", "Plate Hauberk",
             {{"ItemClass", "2"},
              {"Coverage", "7168"},
              {"ArmourLevel", "500"},
              {"Color1", "3"},
              {"Color2", "4"},
              {"SpellNames", "Legendary Strength, Epic Focus"}}),
        Item("16", s, "Alice", "Orb of O'Brien",
             {{"ItemClass", "31"},
              {"EquipableSlots", "16777216"},
              {"WieldReqName", "WarMagic"},
              {"Mastery", "1"},
              {"WieldReqAmount", "355"},
              {"DMWarMonster", "1.1"},
              {"ManaCMod", "1.05"},
              {"MagicD", "1.1"},
              {"MeleeD", "1.12"},
              {"Workmanship", "5"},
              {"TinkerCount", "0"}}),
        Item("17", s, "Alice", "Ring",
             {{"ItemClass", "4"}, {"EquipableSlots", "786432"}, {"SpellNames", "Major Strength"}}),
        // Bob: a bow, a key and a worn necklace.
        Item("18", s, "Bob", "Bow",
             {{"ItemClass", "9"},
              {"EquipableSlots", "4194304"},
              {"WeaponSkill", "47"},
              {"MissileType", "1"},
              {"WieldReqName", "Missile"},
              {"Mastery", "3"},
              {"WieldReqAmount", "375"},
              {"Workmanship", "6"},
              {"TinkerCount", "0"},
              {"DMWarMonster", "10"},
              {"WeaponDamageBonus", "1.2"},
              {"MeleeD", "1.05"}}),
        Item("19", s, "Bob", "Mana Forge Key", {{"ItemClass", "13"}, {"TheUses", "1"}}),
        Item("20", s, "Bob", "Necklace",
             {{"ItemClass", "4"},
              {"EquipableSlots", "32768"},
              {"EquippedSlots", "32768"},
              {"ContainerSlot", "-1"}}),
        // A storage chest with a pack inside, and a hook.
        Item("21", s, "Chest", "Storage",
             {{"ItemClass", "10"}, {"Chest", kChest}, {"Pack", "-10"}, {"Container", "7001"}}),
        Item("22", s, "Chest", "Gem of O'Brien",
             {{"ItemClass", "11"}, {"Chest", kChest}, {"Pack", "-10"}, {"Container", "7001"}}),
        Item("23", s, "Chest", "Salvage (100)",
             {{"ItemClass", "39"},
              {"MaterialName", "Steel"},
              {"Chest", kChest},
              {"Pack", "-11"},
              {"Container", "7002"}}),
        Item("24", s, "Chest", "Trophy", {{"Hook", "Hook 1"}, {"Pack", "-40"}, {"Container", "7100"}}),
        // The other server: the same item ids, one key alone.
        Item("2", kOther, "Carol", "Mana Forge Key", {{"ItemClass", "13"}, {"TheUses", "4"}}),
        Item("6", kOther, "Carol", "Long Sword \"Biter\"", {{"ItemClass", "1"}}),
    };
    for (const auto& i : items)
        Insert(tx, "INVENTORY", i);
    // Inside the packed TOONS fields below, "|" separates the values of one entry and this byte
    // ends each entry.
    const std::string fe = "\xFE";
    const auto toon = [&](const std::string& server, const std::string& name, const std::string& bu,
                          Row more = {}) {
        // Every character gets level 100 and GUID 500 unless more says otherwise.
        Row r{{"Server", server}, {"Toon", name}, {"MyBU", bu}, {"ToonLevel", "100"}, {"GUID", "500"}};
        for (auto& [k, v] : more)
            r[k] = v;
        Insert(tx, "TOONS", r);
    };
    toon(s, "O'Brien", "50",
         {{"Skills", "Sword|400|10|0|0|12|Spec|1" + fe + "Alchemy|200|5|3|0|0|Trained|1" + fe +
                         "Axe|100|0|0|0|0|Untrained|1" + fe + "Bow|380|10|0|0|20|Spec|1" + fe},
          {"Attributes", "Strength|100|10|200" + fe + "Endurance|90|10|190" + fe},
          {"Titles", "0001|Adventurer" + fe + "0002|Archer" + fe},
          {"Augs", "0DA|1|Reinforcement       |Reinforcement of the Lugians" + fe},
          {"FollowerInfo", "Alice|600|1|2|3|4|5|" + fe}});
    toon(s, "Alice", "20", {{"Titles", "0001|Adventurer" + fe}});
    toon(s, "Bob", "80");
    toon(kOther, "Carol", "10");
    // Includes an empty comment and the same GUID 6 on both servers, so comments must be told
    // apart by server.
    for (const auto& [server, guid, comment] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{s, "6", "my \"best\" blade"},
                                                                        {s, "15", "Alice's favourite"},
                                                                        {s, "3", ""},
                                                                        {kOther, "6", "Carol's"}})
        Insert(tx, "ITEMCOMMENTS", {{"Server", server}, {"GUID", guid}, {"Comments", comment}});
    tx.Commit();
}

// Does not reset nextSlot, so slots continue from whatever the last fill left. After
// FillPageFixture, Alice's items 10–17 hold slots 0–7, so the Steel Helm gets 8.
void FillSuitFixture(FbConnection& connection) {
    FbTransaction tx(connection);
    const std::string s = kServer;
    const auto armour = [&](const char* guid, const char* toon, const char* name, const char* coverage,
                            const char* level, const char* spells, Row more = {}) {
        // emplace keeps an ItemClass already in more, which is why the Pants stay class 3.
        // Coverage, level and spells always overwrite.
        more.emplace("ItemClass", "2");
        more["Coverage"] = coverage;
        more["ArmourLevel"] = level;
        more["SpellNames"] = spells;
        return Item(guid, s, toon, name, more);
    };
    const auto jewel = [&](const char* guid, const char* toon, const char* name, const char* mask,
                           const char* spells, Row more = {}) {
        // As with armour, an ItemClass given in more wins. The shield's ArmourLevel and wield
        // columns pass through untouched.
        more.emplace("ItemClass", "4");
        more["EquipableSlots"] = mask;
        more["SpellNames"] = spells;
        return Item(guid, s, toon, name, more);
    };
    const Row soldiers{{"SetNumber", "Loot Set: Soldier's[13]"}};
    Row chest{{"Chest", kChest}, {"Pack", "-10"}, {"Container", "7001"}};
    // The chest piece carries the same set number as the soldier pieces, so the set spans
    // characters and the chest.
    chest["SetNumber"] = soldiers.at("SetNumber");
    const std::vector<Row> items = {
        armour("30", "Alice", "Steel Helm", "16384", "400", "Legendary Willpower", soldiers),
        armour("31", "Bob", "Leather Gauntlets", "32768", "300", "Epic Coordination", soldiers),
        armour("32", "Chest", "Plate Sollerets", "65536", "420", "Major Invulnerability", chest),
        armour("33", "O'Brien", "Chain Leggings", "768", "380", "Legendary Impenetrability"),
        armour("34", "Bob", "Bracers", "8192", "350", "Epic Strength"),
        armour("35", "Alice", "Robe of the Sage", "16128", "150", "Legendary Focus"),
        jewel("36", "Bob", "Gold Ring", "786432", "Legendary Endurance"),
        jewel("37", "O'Brien", "Jade Bracelet", "196608", "Epic Willpower"),
        jewel("38", "Chest", "Cloak of Ages", "134217728", "Legendary Coordination",
              {{"Hook", "Hook 1"}, {"Pack", "-40"}, {"Container", "7100"}}),
        jewel("39", "Alice", "Heavy Kite Shield", "2097152", "Legendary Strength",
              {{"ArmourLevel", "500"}, {"WieldReqType", "7"}, {"WieldReqAmount", "200"}}),
        armour("40", "Bob", "Pants", "6", "20", "Major Focus", {{"ItemClass", "3"}}),
    };
    for (const auto& i : items)
        Insert(tx, "INVENTORY", i);
    tx.Commit();
}

// Each item's GUID is 9000+i. Even i goes to pack -11 and odd i to pack -10, and the explicit slot
// is i. For count 3 this gives 9000 (-11, slot 0), 9001 (-10, 1) and 9002 (-11, 2). The Chest
// holder's counter still advances by count.
void AddChestItems(FbConnection& connection, const std::string& chest, int count) {
    FbTransaction tx(connection);
    for (int i = 0; i < count; ++i)
        Insert(tx, "INVENTORY",
               Item(std::to_string(9000 + i), kServer, "Chest", "Chest Gem " + std::to_string(i),
                    {{"Chest", chest},
                     {"Pack", i % 2 ? "-10" : "-11"},
                     {"Container", "8000"},
                     {"ContainerSlot", std::to_string(i)}}));
    tx.Commit();
}

// Builds a 32×32, 24-bit uncompressed BMP. It has a 14-byte file header and a 40-byte info header,
// so pixels start at 54. Each row is 96 bytes, already a multiple of four, so no padding is
// needed, and the total is 54 + 3072 = 3126 bytes. A frameWidth of 0 gives no frame, and 16 or
// more fills every pixel with frameColour.
std::string IconBitmap(unsigned rgb, unsigned frameColour, int frameWidth) {
    constexpr int kSize = 32;
    constexpr int kRow = kSize * 3;
    const auto u32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [](std::string& out, uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    std::string bmp = "BM";
    // The file size, then a zero reserved field, then the offset of the pixel data.
    u32(bmp, 54 + kRow * kSize);
    u32(bmp, 0);
    u32(bmp, 54);
    u32(bmp, 40);
    // The positive height makes the rows bottom-up. That does not matter here, because the frame
    // is symmetric.
    u32(bmp, kSize);
    u32(bmp, kSize);
    // One plane at 24 bits per pixel, no compression, and the pixel data size.
    u16(bmp, 1);
    u16(bmp, 24);
    u32(bmp, 0);
    u32(bmp, kRow * kSize);
    u32(bmp, 2835);
    u32(bmp, 2835);
    u32(bmp, 0);
    u32(bmp, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool frame =
                x < frameWidth || y < frameWidth || x >= kSize - frameWidth || y >= kSize - frameWidth;
            const unsigned c = frame ? frameColour : rgb;
            // Bytes are taken lowest first, so an rgb of 0x123456 is written as 0x56, 0x34, 0x12.
            bmp += static_cast<char>(c & 0xFF); // blue, green, red
            bmp += static_cast<char>((c >> 8) & 0xFF);
            bmp += static_cast<char>((c >> 16) & 0xFF);
        }
    return bmp;
}

// One prepared statement is rebound for each icon, every row gets ImageType 0, and all rows are
// committed together.
void StoreIcons(FbConnection& connection, const std::vector<std::pair<int, std::string>>& icons) {
    FbTransaction tx(connection);
    FbStatement st(tx, "INSERT INTO ICONS (Icon, ImageType, BMP) VALUES (:Icon, 0, :BMP)");
    for (const auto& [icon, bmp] : icons) {
        st.SetInt64("Icon", icon);
        st.SetBlob("BMP", bmp);
        st.Execute();
    }
    tx.Commit();
}

// Each row becomes its column texts joined by "|", so columns 1 and "a" give "1|a". Parameters are
// bound as text by name, in a read-only transaction.
std::vector<std::string> Rows(FbConnection& connection, const std::string& sql,
                              const std::vector<std::pair<std::string, std::string>>& params) {
    std::vector<std::string> out;
    FbTransaction tx(connection, TxMode::ReadOnly);
    FbStatement st(tx, sql);
    for (const auto& [n, v] : params)
        st.SetText(n, v);
    FbCursor cur = st.Open();
    while (cur.Next()) {
        std::string line;
        for (size_t i = 0; i < cur.ColumnCount(); ++i)
            line += (i ? "|" : "") + cur.Text(i);
        out.push_back(line);
    }
    return out;
}

namespace {
// The i-th value of a row is bound to the statement's i-th parameter name, so each row must list
// its values in the SQL's parameter order. All rows share one transaction.
void InsertRows(FbConnection& c, const std::string& sql, const std::vector<std::vector<std::string>>& rows) {
    FbTransaction tx(c);
    FbStatement st(tx, sql);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            st.SetText(st.ParameterNames().at(i), row[i]);
        st.Execute();
    }
    tx.Commit();
}

} // namespace

// Each table is filled and committed by its own InsertRows call. Several O'Brien rows share
// SpellID 0 and differ only by name.
void FillSpellFixture(FbConnection& c) {
    const std::string kKey = kServer + "-O'Brien";
    InsertRows(c, "INSERT INTO SPELLS (SpellID,SpellName,SpellSchool,Component,SpellDescript) VALUES (:I,:N,:S,:C,:D)",
           {{"2645", "Portal Recall", "3", "0", "Recalls you."},
            {"1635", "Lifestone Recall", "3", "0", "Recalls you to your lifestone."},
            {"2941", "Ulgrim's Recall", "3", "0", "Ulgrim's place."},
            {"1787", "Ring of Flame", "1", "0", "A ring."},
            {"1785", "Ring of Frost", "1", "0", "A ring."},
            {"27", "Flame Bolt I", "1", "1", "A bolt of fire."},
            {"28", "Frost Bolt I", "1", "1", "A bolt of frost."},
            {"29", "Acid Bolt I", "1", "1", "Nobody knows it."},
            {"3000", "Fellowship Strength", "4", "6", "Enhances the fellowship strength of all."}});
    InsertRows(c, "INSERT INTO BOTBUFFING (TAG,lvl6Name,lvl7Name) VALUES (:T,:L6,:L7)",
           {{"0", "Strength Self", "Might of the Lugians"},
            {"1", "Endurance Self", "Toughness of the Lugians"},
            {"2", "Strength Other", "Might of the Lugians Other"}});
    InsertRows(c, "INSERT INTO SPELLSKNOWN (ToonName,SpellID,SpellName) VALUES (:T,:I,:N)",
           {{kKey, "2645", "Portal Recall"},
            {kKey, "2941", "Ulgrim's Recall"},
            {kKey, "1787", "Ring of Flame"},
            {kKey, "27", "Flame Bolt I"},
            {kKey, "0", "Strength Self I"},
            {kKey, "0", "Might of the Lugians"},
            {kKey, "0", "Incantation of Endurance Self"},
            {kServer + "-Alice", "27", "Flame Bolt I"},
            {kServer + "-Alice", "28", "Frost Bolt I"}});
}


// The settings hold the embedded login and the selected server before the database is made in the
// home.
Session::Session() : home_(dir_.Path() / "home") {
    {
        TCompanionSettings settings(home_);
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetServerSelected(kServer);
    }
    const std::string db = (home_ / "AsheronCall.FDB").string();
    // The filling connection is closed at the end of its scope, before the core opens the same
    // file.
    worktest::MakeCompanionDatabase(db);
    {
        FbConnection c;
        c.Open(db, dbtest::EmbeddedCredentials());
        FillPageFixture(c);
    }
    TCompanionCore::Options o;
    o.home = home_;
    o.transport = &transport_;
    core_ = std::make_unique<TCompanionCore>(o, platform::RealClock::Instance());
    core_->SetPrompts(&prompts_);
    // Start and one Tick are expected to leave the core connected to the filled database.
    EXPECT_TRUE(core_->Start());
    core_->Tick();
    EXPECT_TRUE(core_->Connected());
}

TPageContext& Session::Context() {
    // Built on first use and kept for the life of the session.
    if (!context_) context_ = std::make_unique<TPageContext>(*core_, prompts_);
    return *context_;
}

Session::~Session() {
    // The context is dropped before the core it was built on.
    context_.reset();
    // CloseQuery is asked up to 500 times, with a 10 ms pause each (a WaitFor that is never true),
    // about 5 s in all. The core is destroyed after that whether or not it agreed.
    for (int i = 0; i < 500 && !core_->CloseQuery(); ++i)
        testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(10));
    core_.reset();
}

} // namespace pagetest
