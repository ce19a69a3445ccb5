// The work thread's handlers for a plugin's session and its character: heartbeat, hello and logout, the
// option questions, the next character, the characters of a server, the character record, its location
// and an outside tool's character dump.
#include <algorithm>
#include <cctype>

#include "companion/core/WorkRoutes.h"
#include "companion/core/WorkTexts.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

// Every heartbeat updates the sender table. The caller named in the text becomes the current
// character, which CharacterDump later uses as its starting name.
void Heartbeat(TWorkContext& w) {
    w.state.senders.Apply(w.message);
    w.state.currentToon = shared::CallerName(w.message.Text);
}

void Hello(TWorkContext& w) {
    w.state.senders.Apply(w.message);
    // Options are read once, so each reply and its log line within this answer agree.
    const TWorkOptions o = w.Options();
    // n refers to lastCaller, which is only replaced at the end, so the log lines below name the
    // caller of the previous Hello.
    const std::string& n = w.state.lastCaller;
    w.Log("Start " + TimeText(w.clock) + " " + n + " " + CutForLog(w.message.Text));
    // Replies go out in a fixed order: auto switch, auto scan, auto mule, paper doll giver, spell
    // count, then the max stats table.
    w.Reply(shared::BuildAutoSwitch(o.AutoToonSwitching));
    w.Log(std::string("AutoToonSwitch ") + n + " " + (o.AutoToonSwitching ? "Y" : "N"));
    w.Reply(shared::BuildAutoScan(o.AutoFullScan));
    w.Log(std::string("AutoFullScan ") + n + " " + (o.AutoFullScan ? "Y" : "N"));
    w.Reply(shared::BuildAutoMule({o.AutoMule, o.ToonToGiveoverChest}));
    w.Log("AutoMule " + n + " " + o.ToonToGiveoverChest);
    w.Reply(shared::BuildPaperDollGiver({o.PaperDollGiver, o.PaperDollGiveToToonName}));
    w.Reply(shared::BuildSpellCount(w.dm.SpellCount()));
    w.Reply(shared::BuildMaxStatsTable(w.dm.ClassDMSupportCommon().MaxStatsEntries()));
    w.state.lastCaller = shared::CallerName(w.message.Text);
}

void CharacterDump(TWorkContext& w) {
    w.LogText();
    // The character named in the dump replaces the current one, even when the dump has no lines.
    const auto dump = ReadAugmentationDump(shared::ParseLines(w.message.Text), w.state.currentToon, w.verbage);
    w.state.currentToon = dump.character;
    if (dump.lines.empty()) return;
    std::string text;
    for (const auto& line : dump.lines) text += line + "\r\n";
    // The character's name comes from the dump: keep only what is safe in a file name.
    std::string safe;
    // Each byte that is not a letter, digit, hyphen or space becomes "_". For example, "A/B" is
    // written to AugsA_B.txt in the home folder.
    for (char c : dump.character)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ' ') ? c : '_';
    const auto file = w.state.home / ("Augs" + safe + ".txt");
    if (!shared::WriteTextToFile(file.string(), text)) w.Log("Unable to write " + file.string());
}

void CharacterStats(TWorkContext& w) {
    w.LogText();
    const auto toon = shared::ParseCharacterStats(w.message.Text);
    // Text that does not parse is logged and dropped. A parsed record with a blank name is dropped
    // without a log line. One with a blank server is logged and dropped.
    if (!toon) {
        w.Log("Bad character text from " + w.caption + "; nothing stored");
        return;
    }
    w.Log("Char " + toon->Toon);
    if (shared::IsBlank(toon->Toon)) return;
    if (shared::IsBlank(toon->Server)) {
        w.Log("ooops missing server name.");
        return;
    }
    w.dm.StoreCharacter(*toon);
}

void Logout(TWorkContext& w) {
    const std::string name = shared::CallerName(w.caption);
    const auto fields = shared::ParseFields(w.message.Text);
    // A logout text with exactly three fields logs its second and third fields as the position.
    // Any other text logs question marks plus the text cut for the log.
    if (fields.size() == 3)
        w.Log("Logout " + name + " " + fields[1] + " " + fields[2]);
    else
        w.Log("Logout " + name + " NS ? EW ? " + CutForLog(w.message.Text));
    // The sender table is updated only after the logout is logged.
    w.state.senders.Apply(w.message);
}

void AutoScanQuery(TWorkContext& w) { w.Reply(shared::BuildAutoScan(w.Options().AutoFullScan)); }

void AutoSwitchQuery(TWorkContext& w) { w.Reply(shared::BuildAutoSwitch(w.Options().AutoToonSwitching)); }

void NextToon(TWorkContext& w) {
    // The trimmed message text is the key the toon queue uses to choose the next switch.
    const std::string key = shared::Trim(w.message.Text);
    const shared::TMessage message =
        shared::BuildNextToonAnswer(w.dm.ClassDMSupportToonQueue().NextToonSwitch(key));
    std::string shown = message.Text;
    // 0xFF bytes are shown as spaces only in the log line; the reply keeps them.
    std::replace(shown.begin(), shown.end(), '\xFF', ' ');
    w.Log("* Toon Switch. " + shown);
    w.Reply(message);
}

void Noop(TWorkContext&) {}

void ServerToons(TWorkContext& w) {
    const auto ids = w.dm.ClassDMSupportCommon().ServerToonIds(shared::SplitServerToon(w.message.Text).Server);
    // An empty id list sends no reply at all.
    if (!ids.empty()) w.Reply(shared::BuildServerToonsAnswer(ids));
}

void Location(TWorkContext& w) {
    const std::string name = shared::CallerName(w.caption);
    const auto p = shared::ParsePosition(w.message.Text);
    if (!p) {
        w.Log("Location " + name + " NS ? EW ? " + CutForLog(w.message.Text));
        return;
    }
    w.Log("Location " + name + " " + p->NorthSouth + " " + p->EastWest);
    // The caller's caption supplies both the server and the character under which the location is
    // stored.
    const auto key = shared::SplitServerToon(name);
    w.dm.SetCharacterLocation(key.Toon, key.Server, p->LandBlock, p->NorthSouth, p->EastWest);
}

} // namespace

std::vector<TWorkRoute> CharacterRoutes() {
    // Pairs each message kind with its handler. The flags after a handler are given only on some
    // routes; the others keep the route type's defaults.
    return {
        {C::Heartbeat, Heartbeat},
        {C::Hello, Hello},
        {C::CharacterDump, CharacterDump, false, true},
        {C::CharacterStats, CharacterStats, false, true},
        {C::Logout, Logout},
        {C::AutoScanQuery, AutoScanQuery, true},
        {C::AutoSwitchQuery, AutoSwitchQuery, true},
        {C::NextToon, NextToon, true},
        {C::Noop, Noop, true},
        {C::ServerToons, ServerToons, true},
        {C::Location, Location, false, true},
    };
}

} // namespace lodemere
