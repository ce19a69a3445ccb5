/*
 * Builds and parses the text payload of every channel message in both directions. Each builder
 * returns a TMessage of code plus text. Values pass through Field or Line so that a stray
 * separator byte or line break cannot reshape the payload. Each parser splits with ParseLines and
 * ParseFields and returns nothing when the text is too short for its fields. TSenderCaptions keeps
 * a map from sender to caption, and Apply updates it from heartbeat, hello and logout messages.
 */
#include "shared/MessageCatalogue.h"

#include "shared/TextHelpers.h"

namespace shared {

namespace {

constexpr std::string_view kFF("\xFF", 1);
constexpr std::string_view kCrLf("\r\n", 2);

// A value inside an FF-separated payload: a 0xFF would end it early and a line break would split the
// line it sits in, so both are replaced (as the record builders do).
std::string Field(std::string_view value) {
    // Works on a copy, one byte per byte, so the length is kept: "ab\r\nc" becomes "ab  c", and a
    // kFieldEnd byte becomes '?'.
    std::string out(value);
    for (char& ch : out) {
        if (ch == kFieldEnd) ch = '?';
        else if (ch == '\r' || ch == '\n') ch = ' ';
    }
    return out;
}

// A line of a lines payload: a line break inside it would make two lines.
std::string Line(std::string_view value) {
    // Only CR and LF are replaced, with spaces; FF bytes are kept, because a lines payload has no
    // field separator.
    std::string out(value);
    for (char& ch : out)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return out;
}

// Fields each followed by FF.
std::string Terminated(std::initializer_list<std::string_view> fields) {
    // Every field, including the last, ends with FF: {"A","B"} gives A FF B FF. ParseFields drops
    // the trailing empty field, so it reads back as two fields.
    std::string out;
    for (auto f : fields) {
        out += Field(f);
        out += kFF;
    }
    return out;
}

// Fields joined by FF, the last without one.
std::string Joined(std::initializer_list<std::string_view> fields) {
    // {"A","B"} gives A FF B with no trailing FF, and a single field gives just that field with no
    // FF at all.
    std::string out;
    bool first = true;
    for (auto f : fields) {
        if (!first) out += kFF;
        out += Field(f);
        first = false;
    }
    return out;
}

// Every line, including the last, ends with CR LF; an empty vector gives an empty text.
std::string LinesOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += Line(l);
        out += kCrLf;
    }
    return out;
}

// The text form comes from ItemToText, with the repair note passed through unchanged.
TMessage ItemMessage(uint8_t code, const InventoryInfo& item, const RecordRepairNote& note) {
    return {code, ItemToText(item, note)};
}

// Items and Wielded are copied raw here; LinesOf later passes every line through Line, so ids
// cannot add lines.
TMessage SlotListMessage(uint8_t code, const TSlotList& list, bool withWieldMarker) {
    std::vector<std::string> lines;
    lines.push_back(list.Server + ":" + list.OwnerId);
    lines.push_back(list.Container);
    lines.insert(lines.end(), list.Items.begin(), list.Items.end());
    // The "*" line is written only when both the flag and OwnInventory are set. ParseSlotList
    // sends every line after "*" to Wielded, so the marker must come before the wielded ids.
    if (withWieldMarker && list.OwnInventory) {
        lines.push_back("*");
        lines.insert(lines.end(), list.Wielded.begin(), list.Wielded.end());
    }
    return {code, LinesOf(lines)};
}

// Eight fields, each ending with FF. An empty MuleRule leaves two FFs at the end, which the split
// reads back as seven fields (see ParseMuleItemLines).
TMessage MuleMessage(uint8_t code, const std::vector<TMuleItem>& items) {
    std::string text;
    for (const auto& i : items) {
        text += Terminated({i.Guid, i.Chest, i.Container, i.OwnerId, i.ItemName, i.Holder, i.Other, i.MuleRule});
        text += kCrLf;
    }
    return {code, text};
}

TMessage SwitchWithNameMessage(uint8_t code, const TSwitchWithName& m) {
    // On becomes "Y" or "N"; ParseSwitchWithName treats anything but "Y" as off.
    return {code, Terminated({m.On ? "Y" : "N", m.Name})};
}

} // namespace

// ---------------------------------------------------------------- names and keys
std::string ServerToonKey(std::string_view server, std::string_view toon) {
    // Nothing is escaped. SplitServerToon splits at the first "-", so the key reads back the same
    // only when the server part has no "-"; a dash in the character part is fine.
    return std::string(server) + "-" + std::string(toon);
}

std::string PluginCaption(std::string_view server, std::string_view toon) {
    // CallerName takes the text after the first ':', which gives back the key built here.
    return std::string(kPluginWindowCaption) + ":" + ServerToonKey(server, toon);
}

TServerToon SplitServerToon(std::string_view key) {
    const size_t dash = key.find('-');
    // "Alpha-Bob" gives {"Alpha","Bob"}; "Bob" gives {"","Bob"}; "-Bob" also gives an empty
    // server.
    if (dash == std::string_view::npos) return {"", std::string(key)};
    return {std::string(key.substr(0, dash)), std::string(key.substr(dash + 1))};
}

std::string CallerName(std::string_view caption) {
    const size_t colon = caption.find(':');
    // "X:Alpha-Bob" gives "Alpha-Bob"; a caption without ':' is returned whole.
    return std::string(colon == std::string_view::npos ? caption : caption.substr(colon + 1));
}

// ---------------------------------------------------------------- shared shapes
TMessage BuildTextMessage(uint8_t code, std::string_view text) { return {code, std::string(text)}; }

TMessage BuildLinesMessage(uint8_t code, const std::vector<std::string>& lines) { return {code, LinesOf(lines)}; }

std::vector<std::string> ParseLines(std::string_view text) { return SplitLines(text); }

std::vector<std::string> ParseFields(std::string_view text) { return SplitText(text, kFF); }

// ParseYesNo accepts only the exact text "Y", so "y", "yes" or an empty text all read as false.
TMessage BuildYesNo(uint8_t code, bool on) { return {code, on ? "Y" : "N"}; }

bool ParseYesNo(std::string_view text) { return text == "Y"; }

// ---------------------------------------------------------------- plugin to companion
TMessage BuildHeartbeat(std::string_view caption) { return BuildTextMessage(ToCompanion::Heartbeat, caption); }
TMessage BuildHello(std::string_view caption) { return BuildTextMessage(ToCompanion::Hello, caption); }

TMessage BuildItemSeen(const InventoryInfo& item, const RecordRepairNote& note) {
    return ItemMessage(ToCompanion::ItemSeen, item, note);
}
TMessage BuildScanItem(const InventoryInfo& item, const RecordRepairNote& note) {
    return ItemMessage(ToCompanion::ScanItem, item, note);
}
TMessage BuildItemMoved(const InventoryInfo& item, const RecordRepairNote& note) {
    return ItemMessage(ToCompanion::ItemMoved, item, note);
}
TMessage BuildAtlasItem(const InventoryInfo& item, const RecordRepairNote& note) {
    return ItemMessage(ToCompanion::AtlasItem, item, note);
}
std::optional<InventoryInfo> ParseItem(std::string_view text) { return TextToItem(text); }

TMessage BuildScanStart(std::string_view serverToon) { return BuildTextMessage(ToCompanion::ScanStart, serverToon); }

// Joined is used here, so there is no trailing FF, unlike the Terminated payloads.
TMessage BuildItemGone(const TItemGone& m) { return {ToCompanion::ItemGone, Joined({m.InvToonName, m.Guid})}; }

std::optional<TItemGone> ParseItemGone(std::string_view text) {
    const auto f = ParseFields(text);
    // Fields after the second are ignored; only too few fields reject the message.
    if (f.size() < 2) return std::nullopt;
    return TItemGone{f[0], f[1]};
}

TMessage BuildContainerSlots(const TSlotList& list) {
    return SlotListMessage(ToCompanion::ContainerSlots, list, true);
}

TMessage BuildStorageSlots(const TSlotList& list) { return SlotListMessage(ToCompanion::StorageSlots, list, false); }

std::optional<TSlotList> ParseSlotList(std::string_view text) {
    const auto lines = ParseLines(text);
    // With fewer than two lines there is no container line. A first line without ':' leaves Server
    // and OwnerId empty but is not rejected.
    if (lines.size() < 2) return std::nullopt;
    TSlotList list;
    const size_t colon = lines[0].find(':');
    if (colon != std::string::npos) {
        list.Server = lines[0].substr(0, colon);
        list.OwnerId = lines[0].substr(colon + 1);
    }
    // Only the container line is trimmed; item ids are kept as read.
    list.Container = Trim(lines[1]);
    for (size_t i = 2; i < lines.size(); ++i) {
        // Once "*" is seen, every later line goes to Wielded, and a second "*" changes nothing.
        if (lines[i] == "*") list.OwnInventory = true;
        else (list.OwnInventory ? list.Wielded : list.Items).push_back(lines[i]);
    }
    return list;
}

TMessage BuildStackChange(const TStackChange& m) {
    return {ToCompanion::StackChange, Joined({m.InvToonName, m.Guid, m.Stack, m.Value})};
}

std::optional<TStackChange> ParseStackChange(std::string_view text) {
    const auto f = ParseFields(text);
    if (f.size() < 4) return std::nullopt;
    return TStackChange{f[0], f[1], f[2], f[3]};
}

TMessage BuildPositionChange(const TPositionChange& m) {
    return {ToCompanion::PositionChange, Joined({m.InvToonName, m.Guid, m.Slot, m.Container, m.Pack})};
}

std::optional<TPositionChange> ParsePositionChange(std::string_view text) {
    const auto f = ParseFields(text);
    if (f.size() < 5) return std::nullopt;
    return TPositionChange{f[0], f[1], f[2], f[3], f[4]};
}

TMessage BuildItemCountRequest(std::string_view serverToon) {
    return BuildTextMessage(ToCompanion::ItemCount, serverToon);
}

TMessage BuildSearchRequest(const TSearchRequest& m) {
    return {ToCompanion::Search, Terminated({m.Server, m.Toon, m.Request})};
}

std::optional<TSearchRequest> ParseSearchRequest(std::string_view text) {
    const auto f = ParseFields(text);
    // Three fields are the minimum; more are ignored.
    if (f.size() < 3) return std::nullopt;
    return TSearchRequest{f[0], f[1], f[2]};
}

TMessage BuildItemInfoRequest(const TItemInfoRequest& m) {
    return {ToCompanion::ItemInfo, Joined({m.Server, m.Toon, m.Guid})};
}

std::optional<TItemInfoRequest> ParseItemInfoRequest(std::string_view text) {
    const auto f = ParseFields(text);
    if (f.size() < 3) return std::nullopt;
    return TItemInfoRequest{f[0], f[1], f[2]};
}

TMessage BuildMassPositions(const TMassPositions& m) {
    std::string packs;
    // Pack ids are joined by "," with no escaping. ParseMassPositions splits that line on ",", so
    // an id containing a comma reads back as several ids.
    for (size_t i = 0; i < m.PackIds.size(); ++i) packs += (i ? "," : "") + Line(m.PackIds[i]);
    // The three header lines are always written, even with no pack ids, so item lines always start
    // at line index 3 for the parser.
    std::string text = Line(m.Server) + std::string(kCrLf) + Line(m.InvToonName) + std::string(kCrLf) + packs +
                       std::string(kCrLf);
    for (const auto& i : m.Items) {
        text += Terminated({i.Guid, i.Slot, i.Container, i.Pack});
        text += kCrLf;
    }
    return {ToCompanion::MassPositions, text};
}

std::optional<TMassPositions> ParseMassPositions(std::string_view text) {
    const auto lines = ParseLines(text);
    if (lines.size() < 2) return std::nullopt;
    TMassPositions m;
    m.Server = lines[0];
    m.InvToonName = lines[1];
    // When the text has only two lines, PackIds stays empty.
    if (lines.size() > 2) m.PackIds = SplitText(lines[2], ",");
    for (size_t i = 3; i < lines.size(); ++i) {
        const auto f = ParseFields(lines[i]);
        // A single item line with fewer than four fields rejects the whole message, not just that
        // line.
        if (f.size() < 4) return std::nullopt;
        m.Items.push_back({f[0], f[1], f[2], f[3]});
    }
    return m;
}

TMessage BuildCharacterStats(const CharacterInfo& toon, const RecordRepairNote& note) {
    return {ToCompanion::CharacterStats, CharacterToText(toon, note)};
}

std::optional<CharacterInfo> ParseCharacterStats(std::string_view text) { return TextToCharacter(text); }

// Logout and Location have the same payload shape and differ only in their code; ParsePosition
// reads both.
TMessage BuildLogout(const TPosition& m) {
    return {ToCompanion::Logout, Terminated({m.LandBlock, m.NorthSouth, m.EastWest})};
}

TMessage BuildLocation(const TPosition& m) {
    return {ToCompanion::Location, Terminated({m.LandBlock, m.NorthSouth, m.EastWest})};
}

std::optional<TPosition> ParsePosition(std::string_view text) {
    const auto f = ParseFields(text);
    // Unlike the other parsers, this one requires exactly three fields, so an extra field also
    // rejects the text.
    if (f.size() != 3) return std::nullopt;
    return TPosition{f[0], f[1], f[2]};
}

TMessage BuildAutoScanQuery() { return {ToCompanion::AutoScanQuery, ""}; }
TMessage BuildAutoSwitchQuery() { return {ToCompanion::AutoSwitchQuery, ""}; }
TMessage BuildNextToonRequest(std::string_view serverToon) { return BuildTextMessage(ToCompanion::NextToon, serverToon); }
TMessage BuildMuleQuery(std::string_view serverToon) { return BuildTextMessage(ToCompanion::MuleQuery, serverToon); }
TMessage BuildServerToonsRequest(std::string_view serverToon) {
    return BuildTextMessage(ToCompanion::ServerToons, serverToon);
}
TMessage BuildNoop(std::string_view text) { return BuildTextMessage(ToCompanion::Noop, text); }
TMessage BuildCharacterDump(const std::vector<std::string>& lines) {
    return BuildLinesMessage(ToCompanion::CharacterDump, lines);
}

// Rows are written with however many fields they hold; the twelve-field shape is not checked on
// either side.
TMessage BuildSpellTable(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (const auto& f : row) {
            text += Field(f);
            text += kFF;
        }
        text += kCrLf;
    }
    return {ToCompanion::SpellTable, text};
}

std::vector<std::vector<std::string>> ParseSpellTable(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    // Nothing is validated here: an empty text gives no rows, and a short row is returned as it
    // is.
    for (const auto& line : ParseLines(text)) rows.push_back(ParseFields(line));
    return rows;
}

TMessage BuildKnownSpells(const std::vector<TKnownSpell>& spells) {
    std::string text;
    for (const auto& s : spells) {
        text += Terminated({s.ServerToon, s.SpellId});
        text += kCrLf;
    }
    return {ToCompanion::KnownSpells, text};
}

std::optional<std::vector<TKnownSpell>> ParseKnownSpells(std::string_view text) {
    std::vector<TKnownSpell> spells;
    for (const auto& line : ParseLines(text)) {
        const auto f = ParseFields(line);
        // Any line with fewer than two fields rejects the whole list.
        if (f.size() < 2) return std::nullopt;
        spells.push_back({f[0], f[1]});
    }
    return spells;
}

std::optional<TMessage> BuildPaperDoll(const TPaperDoll& m) {
    // Ids longer than 30 bytes are refused. "ABC" becomes ABC followed by 27 blanks, and the
    // picture bytes follow unchanged.
    if (m.ItemId.size() > kPaperDollIdWidth) return std::nullopt;
    return TMessage{ToCompanion::PaperDoll, PadRight(m.ItemId, kPaperDollIdWidth) + m.Picture};
}

TPaperDoll ParsePaperDoll(std::string_view text) {
    // A text shorter than 30 bytes is read entirely as the id, with an empty picture. The id is
    // trimmed, but the picture keeps every byte.
    const std::string_view id = text.substr(0, std::min(text.size(), kPaperDollIdWidth));
    return {Trim(id), std::string(text.substr(id.size()))};
}

// Key and Data are joined with no separator; the key's own trailing "|" marks where the data
// starts.
TMessage BuildMaxStatsEntry(const TMaxStatsEntry& m) { return {ToCompanion::MaxStatsEntry, Line(m.Key) + Line(m.Data)}; }

std::optional<TMaxStatsEntry> ParseMaxStatsEntry(std::string_view text) {
    // Needs at least 9 parts, three for the key and six values. Example: "a|b|c|1|2|3|4|5|6|"
    // gives Key "a|b|c|" and Data "1|2|3|4|5|6|".
    const auto parts = SplitText(text, "|");
    if (parts.size() < 9) return std::nullopt;
    TMaxStatsEntry m;
    // Each part gets its "|" back, so parts beyond the ninth are all added to Data.
    for (size_t i = 0; i < parts.size(); ++i) (i < 3 ? m.Key : m.Data) += parts[i] + "|";
    return m;
}

// ---------------------------------------------------------------- companion to plugin
TMessage BuildAccepted() { return {ToPlugin::Accepted, ""}; }
TMessage BuildSpecial(std::string_view text) { return BuildTextMessage(ToPlugin::Special, text); }
TMessage BuildItemCountAnswer(std::string_view count) { return BuildTextMessage(ToPlugin::ItemCount, count); }

TMessage BuildSearchResult(const std::vector<TFoundItem>& items) {
    std::string text;
    for (const auto& i : items) {
        text += Terminated({i.Icon, i.Name, i.Toon, i.Guid, i.Container, i.OwnerId});
        text += kCrLf;
    }
    return {ToPlugin::SearchResult, text};
}

std::optional<std::vector<TFoundItem>> ParseSearchResult(std::string_view text) {
    std::vector<TFoundItem> items;
    for (const auto& line : ParseLines(text)) {
        const auto f = ParseFields(line);
        // A line with fewer than six fields rejects the whole result; an empty text gives an empty
        // list.
        if (f.size() < 6) return std::nullopt;
        items.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return items;
}

TMessage BuildItemInfoAnswer(const std::vector<std::string>& lines) { return BuildLinesMessage(ToPlugin::ItemInfo, lines); }
TMessage BuildNeedIds(const std::vector<std::string>& ids) { return BuildLinesMessage(ToPlugin::NeedIds, ids); }
TMessage BuildAutoScan(bool on) { return BuildYesNo(ToPlugin::AutoScan, on); }
TMessage BuildAutoSwitch(bool on) { return BuildYesNo(ToPlugin::AutoSwitch, on); }

std::string NextToonTarget(const TNextToon& m) {
    switch (m.What) {
    // Position 3 gives "TOON3"; the position is written without any range check.
    case TNextToon::Kind::Toon: return "TOON" + std::to_string(m.Position);
    case TNextToon::Kind::ExitAccount: return "EXITACCOUNT";
    case TNextToon::Kind::Next: break;
    }
    // Reached for Kind::Next and for any value outside the enum.
    return "NEXT";
}

TMessage BuildNextToonAnswer(const TNextToon& m) {
    // The bare "NEXT" carries no job or key, so those fields are lost for this kind.
    if (m.What == TNextToon::Kind::Next) return {ToPlugin::NextToon, "NEXT"};
    return {ToPlugin::NextToon, Joined({NextToonTarget(m), m.Job, m.Key})};
}

std::optional<TNextToon> ParseNextToonAnswer(std::string_view text) {
    // Only the exact text "NEXT" gives the default value: Kind Next, Position 0, empty job and
    // key.
    if (text == "NEXT") return TNextToon{};
    // SplitText drops an empty last field, so an answer with empty job and key still has its target.
    auto f = ParseFields(text);
    if (f.empty()) return std::nullopt;
    // Padding to three fields makes f[1] and f[2] always valid, so a bare "EXITACCOUNT" yields an
    // empty job and key.
    f.resize(std::max<size_t>(f.size(), 3));
    TNextToon m;
    m.Job = f[1];
    m.Key = f[2];
    if (f[0] == "EXITACCOUNT") {
        m.What = TNextToon::Kind::ExitAccount;
        return m;
    }
    if (f[0].rfind("TOON", 0) == 0) {
        // Plain decimal digits only: the number picks a slot on the selection screen.
        const std::string_view digits = std::string_view(f[0]).substr(4);
        // Allowing at most six digits keeps the value at or below 999999, so stoi cannot overflow
        // an int.
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        m.Position = std::stoi(std::string(digits));
        // "TOON0" is rejected; "TOON07" gives 7.
        if (m.Position < 1) return std::nullopt;
        m.What = TNextToon::Kind::Toon;
        return m;
    }
    // Any other first field is rejected, including "NEXT" when it is followed by other fields.
    return std::nullopt;
}

TMessage BuildMuleList(const std::vector<TMuleItem>& items) { return MuleMessage(ToPlugin::MuleList, items); }
TMessage BuildMuleChestList(const std::vector<TMuleItem>& items) { return MuleMessage(ToPlugin::MuleChestList, items); }

std::vector<TMuleItem> ParseMuleItemLines(std::string_view text, std::vector<std::string>& rejected) {
    std::vector<TMuleItem> items;
    for (const auto& line : ParseLines(text)) {
        auto f = ParseFields(line);
        // The line is kept as it was received so the caller can report it.
        if (f.size() < 7) { // an empty mule rule at the end is dropped by the split
            rejected.push_back(line);
            continue;
        }
        // Fills a missing mule rule with an empty text and cuts off any fields beyond the eighth.
        f.resize(8);
        items.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
    return items;
}

std::optional<std::vector<TMuleItem>> ParseMuleItems(std::string_view text) {
    std::vector<std::string> rejected;
    auto items = ParseMuleItemLines(text, rejected);
    // A single bad line rejects the whole list; use ParseMuleItemLines to keep the good lines.
    if (!rejected.empty()) return std::nullopt;
    return items;
}

TMessage BuildAutoMule(const TSwitchWithName& m) { return SwitchWithNameMessage(ToPlugin::AutoMule, m); }
TMessage BuildPaperDollGiver(const TSwitchWithName& m) { return SwitchWithNameMessage(ToPlugin::PaperDollGiver, m); }

std::optional<TSwitchWithName> ParseSwitchWithName(std::string_view text) {
    auto f = ParseFields(text);
    if (f.empty()) return std::nullopt;
    // "Y" alone gives On true with an empty name; any first field other than "Y" gives off.
    f.resize(std::max<size_t>(f.size(), 2));
    return TSwitchWithName{f[0] == "Y", f[1]};
}

TMessage BuildServerToonsAnswer(const std::vector<std::string>& ids) {
    return BuildLinesMessage(ToPlugin::ServerToons, ids);
}

// Written in decimal; ParseSpellCount reads it back through ParseInt.
TMessage BuildSpellCount(int64_t count) { return {ToPlugin::SpellCount, std::to_string(count)}; }
std::optional<int64_t> ParseSpellCount(std::string_view text) { return ParseInt(text); }

TMessage BuildMaxStatsTable(const std::vector<TMaxStatsEntry>& entries) {
    std::string keys, data;
    for (const auto& e : entries) {
        // Field replaces line breaks and kFieldEnd bytes in each value, so no value can add a line
        // or the FF that divides keys from data. Keys and data stay in the same order.
        keys += Field(e.Key) + std::string(kCrLf);
        data += Field(e.Data) + std::string(kCrLf);
    }
    return {ToPlugin::MaxStatsTable, keys + std::string(kFF) + data};
}

std::optional<std::vector<TMaxStatsEntry>> ParseMaxStatsTable(std::string_view text) {
    // Splits at the first kFieldEnd. Example: k1 CRLF k2 CRLF FF d1 CRLF d2 CRLF gives two entries
    // {k1,d1} and {k2,d2}.
    const size_t ff = text.find(kFieldEnd);
    if (ff == std::string_view::npos) return std::nullopt;
    const auto keys = ParseLines(text.substr(0, ff));
    const auto data = ParseLines(text.substr(ff + 1));
    // Pairing is by position, so a count mismatch rejects the whole table instead of shifting
    // entries.
    if (keys.size() != data.size()) return std::nullopt;
    std::vector<TMaxStatsEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], data[i]});
    return entries;
}

// ---------------------------------------------------------------- senders
bool TSenderCaptions::Apply(const TMsgInfo& message) {
    // Heartbeat and hello report true even when the caption was already stored. Logout reports
    // true only if the sender was known. Other codes leave the table untouched.
    switch (message.Code) {
    case ToCompanion::Heartbeat:
    case ToCompanion::Hello: Remember(message.Sender, message.Text); return true;
    case ToCompanion::Logout: {
        const bool known = captions_.count(message.Sender) != 0;
        Forget(message.Sender);
        return known;
    }
    default: return false;
    }
}

// Replaces any caption the sender announced earlier.
void TSenderCaptions::Remember(uint32_t sender, const std::string& caption) { captions_[sender] = caption; }

// Erasing an unknown sender does nothing.
void TSenderCaptions::Forget(uint32_t sender) { captions_.erase(sender); }

std::string TSenderCaptions::Caption(uint32_t sender) const {
    const auto it = captions_.find(sender);
    // Unknown senders get kUnknownCaption, so answers to them reach no window.
    return it == captions_.end() ? kUnknownCaption : it->second;
}

} // namespace shared
