#pragma once
// Every message of the channel: its code, a builder that makes its text and a parser that reads it.
// Both deliverables use these, so no payload is ever assembled or taken apart by hand elsewhere.
//
// Payload notation: FF is the byte 0xFF; "lines" are lines each followed by CR LF; server-character is
// server + "-" + character; a caption is "Plimo SQL:" + server-character. Parsers return nothing for a
// text that lacks what the message needs; the caller reports it and stores nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/CharacterInfo.h"
#include "shared/InventoryInfo.h"
#include "shared/LodemereMsgClass.h"

namespace shared {

// Codes the plugin sends to the companion.
namespace ToCompanion {
enum : uint8_t {
    Heartbeat = 0,        // caption
    Hello = 1,            // caption
    CharacterDump = 9,    // lines of an outside tool's character dump
    ItemSeen = 17,        // item text
    ScanStart = 18,       // server-character
    ItemGone = 19,        // server-character FF item id
    ContainerSlots = 20,  // slot list
    StackChange = 21,     // server-character FF id FF stack FF value
    PositionChange = 22,  // server-character FF id FF slot FF container FF pack
    ItemCount = 23,       // server-character
    Search = 24,          // server FF character FF search text FF
    ItemInfo = 25,        // server FF character FF item id
    ScanItem = 26,        // item text
    MassPositions = 27,   // slot synchronisation of all carried items
    CharacterStats = 29,  // character text
    Logout = 30,          // landblock FF north-south FF east-west FF
    AutoScanQuery = 31,   // empty
    AutoSwitchQuery = 32, // empty
    NextToon = 33,        // server-character
    Noop = 34,            // accepted, no effect
    ItemMoved = 35,       // item text
    MuleQuery = 36,       // server-character
    StorageSlots = 39,    // slot list of a storage chest
    ServerToons = 40,     // server-character
    AtlasItem = 41,       // item text
    SpellTable = 42,      // lines of 12 fields
    KnownSpells = 43,     // lines: server-character FF spell id FF
    Location = 44,        // landblock FF north-south FF east-west FF
    PaperDoll = 45,       // item id padded to 30, then the picture's bytes
    MaxStatsEntry = 47,   // maximum-stats key + six values each followed by "|"
};
}

// Codes the companion sends to a plugin.
namespace ToPlugin {
enum : uint8_t {
    Accepted = 2,
    Special = 11,        // any text, from the companion's test window
    ItemCount = 23,
    SearchResult = 24,
    ItemInfo = 25,
    NeedIds = 28,
    AutoScan = 31,
    AutoSwitch = 32,
    NextToon = 33,
    MuleList = 36,
    MuleChestList = 37,
    AutoMule = 38,
    ServerToons = 40,
    SpellCount = 42,
    PaperDollGiver = 46,
    MaxStatsTable = 47,
};
}

// ---------------------------------------------------------------- names and keys
inline constexpr const char* kPluginWindowCaption = "Plimo SQL"; // before the character is known
inline constexpr const char* kUnknownCaption = "INVALID";        // matches no window

// server + "-" + character
std::string ServerToonKey(std::string_view server, std::string_view toon);
// "Plimo SQL:" + server + "-" + character
std::string PluginCaption(std::string_view server, std::string_view toon);

struct TServerToon {
    std::string Server, Toon;
    bool operator==(const TServerToon&) const = default;
};
// Splits at the first "-"; without one the server is empty and the whole text is the character.
TServerToon SplitServerToon(std::string_view key);
// The caller's name in a caption: the text after the first ":" (the whole text when there is none).
std::string CallerName(std::string_view caption);

// ---------------------------------------------------------------- shared payload shapes
// Texts whose payload is a single text: a caption, a server-character key, a number or free text.
TMessage BuildTextMessage(uint8_t code, std::string_view text);

// Lines (each followed by CR LF) and their reading (CR, LF or CR LF end a line).
TMessage BuildLinesMessage(uint8_t code, const std::vector<std::string>& lines);
std::vector<std::string> ParseLines(std::string_view text);

// A text of FF-separated fields and its reading (a trailing FF adds no empty field).
std::vector<std::string> ParseFields(std::string_view text);

// "Y" or "N".
TMessage BuildYesNo(uint8_t code, bool on);
bool ParseYesNo(std::string_view text);

// ---------------------------------------------------------------- plugin to companion
TMessage BuildHeartbeat(std::string_view caption);
TMessage BuildHello(std::string_view caption);

// 17, 26, 35, 41: an item's text form.
TMessage BuildItemSeen(const InventoryInfo& item, const RecordRepairNote& note = {});
TMessage BuildScanItem(const InventoryInfo& item, const RecordRepairNote& note = {});
TMessage BuildItemMoved(const InventoryInfo& item, const RecordRepairNote& note = {});
TMessage BuildAtlasItem(const InventoryInfo& item, const RecordRepairNote& note = {});
std::optional<InventoryInfo> ParseItem(std::string_view text);

TMessage BuildScanStart(std::string_view serverToon);

struct TItemGone {
    std::string InvToonName, Guid;
    bool operator==(const TItemGone&) const = default;
};
TMessage BuildItemGone(const TItemGone& m);
std::optional<TItemGone> ParseItemGone(std::string_view text);

// 20 and 39: the ids of the items in one container, in slot order. For the character's own inventory
// (OwnInventory) the carried items come first, then a line "*", then the equipped items; the "*" line is
// there also when nothing is equipped. The first line is server + ":" + the character's id.
struct TSlotList {
    std::string Server, OwnerId, Container;
    std::vector<std::string> Items;
    bool OwnInventory = false;
    std::vector<std::string> Wielded;
    bool operator==(const TSlotList&) const = default;
};
TMessage BuildContainerSlots(const TSlotList& list);
TMessage BuildStorageSlots(const TSlotList& list); // never has a "*" line
// The server is the first line's text before its first ":" (empty when there is none); the container is
// trimmed. Nothing when the text has fewer than two lines.
std::optional<TSlotList> ParseSlotList(std::string_view text);

struct TStackChange {
    std::string InvToonName, Guid, Stack, Value;
    bool operator==(const TStackChange&) const = default;
};
TMessage BuildStackChange(const TStackChange& m);
std::optional<TStackChange> ParseStackChange(std::string_view text);

struct TPositionChange {
    std::string InvToonName, Guid, Slot, Container, Pack;
    bool operator==(const TPositionChange&) const = default;
};
TMessage BuildPositionChange(const TPositionChange& m);
std::optional<TPositionChange> ParsePositionChange(std::string_view text);

TMessage BuildItemCountRequest(std::string_view serverToon);

struct TSearchRequest {
    std::string Server, Toon, Request; // a request beginning "View " or "ViewHot " names a saved view
    bool operator==(const TSearchRequest&) const = default;
};
TMessage BuildSearchRequest(const TSearchRequest& m);
std::optional<TSearchRequest> ParseSearchRequest(std::string_view text);

struct TItemInfoRequest {
    std::string Server, Toon, Guid;
    bool operator==(const TItemInfoRequest&) const = default;
};
TMessage BuildItemInfoRequest(const TItemInfoRequest& m);
std::optional<TItemInfoRequest> ParseItemInfoRequest(std::string_view text);

// 27: server; server-character; the pack ids joined by ","; then id FF slot FF container FF pack FF
// for every carried item.
struct TItemPosition {
    std::string Guid, Slot, Container, Pack;
    bool operator==(const TItemPosition&) const = default;
};
struct TMassPositions {
    std::string Server, InvToonName;
    std::vector<std::string> PackIds;
    std::vector<TItemPosition> Items;
    bool operator==(const TMassPositions&) const = default;
};
TMessage BuildMassPositions(const TMassPositions& m);
std::optional<TMassPositions> ParseMassPositions(std::string_view text);

TMessage BuildCharacterStats(const CharacterInfo& toon, const RecordRepairNote& note = {});
std::optional<CharacterInfo> ParseCharacterStats(std::string_view text);

// 30 and 44: landblock FF north-south FF east-west FF. Parsing needs exactly three fields.
struct TPosition {
    std::string LandBlock, NorthSouth, EastWest;
    bool operator==(const TPosition&) const = default;
};
TMessage BuildLogout(const TPosition& m);
TMessage BuildLocation(const TPosition& m);
std::optional<TPosition> ParsePosition(std::string_view text);

TMessage BuildAutoScanQuery();
TMessage BuildAutoSwitchQuery();
TMessage BuildNextToonRequest(std::string_view serverToon);
TMessage BuildMuleQuery(std::string_view serverToon);
TMessage BuildServerToonsRequest(std::string_view serverToon);
TMessage BuildCharacterDump(const std::vector<std::string>& lines);
TMessage BuildNoop(std::string_view text); // 34: accepted, no effect

// 42: one line per spell: 12 fields each followed by FF (id, name, then ten values of the host's filter).
TMessage BuildSpellTable(const std::vector<std::vector<std::string>>& rows);
std::vector<std::vector<std::string>> ParseSpellTable(std::string_view text);

// 43: one line per known spell: server-character FF spell id FF.
struct TKnownSpell {
    std::string ServerToon, SpellId;
    bool operator==(const TKnownSpell&) const = default;
};
TMessage BuildKnownSpells(const std::vector<TKnownSpell>& spells);
std::optional<std::vector<TKnownSpell>> ParseKnownSpells(std::string_view text);

// 45: the item id right-padded with blanks to 30 bytes, then the picture's bytes as they are.
inline constexpr size_t kPaperDollIdWidth = 30;
struct TPaperDoll {
    std::string ItemId, Picture;
    bool operator==(const TPaperDoll&) const = default;
};
// Nothing when the id does not fit in 30 bytes (it would run into the picture).
std::optional<TMessage> BuildPaperDoll(const TPaperDoll& m);
TPaperDoll ParsePaperDoll(std::string_view text);

// 47 (plugin): one maximum-stats entry, the key (kind "|" mastery "|" wield amount "|") followed by the
// data (six values each followed by "|").
struct TMaxStatsEntry {
    std::string Key, Data;
    bool operator==(const TMaxStatsEntry&) const = default;
};
TMessage BuildMaxStatsEntry(const TMaxStatsEntry& m);
// Nothing unless the text has the three key parts and six values.
std::optional<TMaxStatsEntry> ParseMaxStatsEntry(std::string_view text);

// ---------------------------------------------------------------- companion to plugin
TMessage BuildAccepted();
TMessage BuildSpecial(std::string_view text);
TMessage BuildItemCountAnswer(std::string_view count);

// 24: one line per found item: icon FF item name FF character FF item id FF container FF owner FF.
struct TFoundItem {
    std::string Icon, Name, Toon, Guid, Container, OwnerId;
    bool operator==(const TFoundItem&) const = default;
};
TMessage BuildSearchResult(const std::vector<TFoundItem>& items);
// Nothing when a line has fewer than six fields.
std::optional<std::vector<TFoundItem>> ParseSearchResult(std::string_view text);

TMessage BuildItemInfoAnswer(const std::vector<std::string>& lines);
TMessage BuildNeedIds(const std::vector<std::string>& ids);
TMessage BuildAutoScan(bool on);
TMessage BuildAutoSwitch(bool on);

// 33: "TOON" + 1-based position FF job FF key, or "EXITACCOUNT" FF job FF key, or "NEXT".
struct TNextToon {
    enum class Kind { Toon, ExitAccount, Next };
    Kind What = Kind::Next;
    int Position = 0; // for Toon
    std::string Job, Key;
    bool operator==(const TNextToon&) const = default;
};
TMessage BuildNextToonAnswer(const TNextToon& m);
// Nothing for any other text (the plugin ignores it).
std::optional<TNextToon> ParseNextToonAnswer(std::string_view text);
// The plugin's switch target: the answer's first field ("TOON3", "EXITACCOUNT", "NEXT").
std::string NextToonTarget(const TNextToon& m);

// 36 and 37: one line per item: id, chest, container, owner id, item name, holder, the other character
// (the mule target for 36, the character it is assigned to for 37), mule rule; each followed by FF.
struct TMuleItem {
    std::string Guid, Chest, Container, OwnerId, ItemName, Holder, Other, MuleRule;
    bool operator==(const TMuleItem&) const = default;
};
TMessage BuildMuleList(const std::vector<TMuleItem>& items);
TMessage BuildMuleChestList(const std::vector<TMuleItem>& items);
std::optional<std::vector<TMuleItem>> ParseMuleItems(std::string_view text);
// The same, keeping the good lines: each line with fewer than seven fields goes to rejected instead.
std::vector<TMuleItem> ParseMuleItemLines(std::string_view text, std::vector<std::string>& rejected);

// 38 and 46: "Y" or "N" FF name FF.
struct TSwitchWithName {
    bool On = false;
    std::string Name;
    bool operator==(const TSwitchWithName&) const = default;
};
TMessage BuildAutoMule(const TSwitchWithName& m);
TMessage BuildPaperDollGiver(const TSwitchWithName& m);
std::optional<TSwitchWithName> ParseSwitchWithName(std::string_view text);

// 40: the ids of the characters stored for the server, one per line.
TMessage BuildServerToonsAnswer(const std::vector<std::string>& ids);

TMessage BuildSpellCount(int64_t count);
std::optional<int64_t> ParseSpellCount(std::string_view text);

// 47 (companion): the whole maximum-stats table: all keys as lines, FF, all data texts as lines.
TMessage BuildMaxStatsTable(const std::vector<TMaxStatsEntry>& entries);
// Nothing when the FF is missing or the two parts differ in length.
std::optional<std::vector<TMaxStatsEntry>> ParseMaxStatsTable(std::string_view text);

// ---------------------------------------------------------------- the companion's table of senders
// Which caption each plugin (by process id) announced: heartbeats (0) and hellos (1) set it, a logout (30)
// removes it. Answers go to the asking sender's caption; an unknown sender's caption is "INVALID".
class TSenderCaptions {
public:
    // Applies what a received message says about its sender; true when the table changed.
    bool Apply(const TMsgInfo& message);
    void Remember(uint32_t sender, const std::string& caption);
    void Forget(uint32_t sender);
    std::string Caption(uint32_t sender) const;
    size_t Count() const { return captions_.size(); }

private:
    std::map<uint32_t, std::string> captions_;
};

} // namespace shared
