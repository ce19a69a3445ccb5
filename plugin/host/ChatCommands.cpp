/*
 * Turns the player's chat lines into plugin actions. ProcessCommands walks the fixed Commands
 * table in order; for every entry whose word matches, it marks the line as eaten and calls either
 * a member handler or BySubsystem. BySubsystem forwards the line to the named subsystem or
 * explains in chat why it cannot. The handlers here cover help, starting the companion, run-to,
 * the spell export, the paper doll, the atlas and the music play list, while the free functions do
 * the text work, keep the play list lines, build spell table rows and fill an atlas record.
 * Exceptions from any handler are caught in ProcessCommands and shown in the chat.
 */
#include "plugin/host/ChatCommands.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "plugin/host/Coordinates.h"
#include "plugin/host/DecalComponents.h"
#include "plugin/items/IDRequestorModule.h"
#include "shared/MessageCatalogue.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- text work

bool CommandMatches(std::string_view text, std::string_view word) {
    // Passes the command word first to shared::StartsWithText; ProcessCommands uses this as its
    // only test of whether a table entry applies.
    return shared::StartsWithText(word, text);
}

// Splits at every single blank, so neighbouring blanks give empty words and an empty text gives
// one empty word. Example: "/Play ADD song" gives three words, and "/Play  ON" gives "/Play", ""
// and "ON".
std::vector<std::string> CommandWords(std::string_view text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            words.emplace_back(text.substr(start));
            return words;
        }
        words.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

// fromCharacter counts from 1. Example: "/RunTo 12N, 34E" with 7 skips "/RunTo", and the trim
// removes the blank, leaving "12N, 34E". Zero, or a position past the end, gives an empty string.
std::string CommandArgument(std::string_view text, size_t fromCharacter) {
    if (fromCharacter == 0 || fromCharacter > text.size()) return {};
    return shared::Trim(text.substr(fromCharacter - 1));
}

// Shown line by line by Help; the text is for players and is never parsed.
const std::vector<std::string>& HelpLines() {
    static const std::vector<std::string> lines = {
        "\"/Friends Load\"      Add all friends to AC friends list",
        "/Runto [Coordinates] Points to Coordinates. leave empty to stop.",
        "/Primary Name        Stores location for primary tie.",
        "/Secondary Name      Stores location for secondary tie.",
        "/LsTie Name          Store location to lifestone tie.",
        "/LifeStone Name      Stores locaton for lifestone.",
        "/ListTies            Will list to screen current ties.",
        "/CheckInventory     Does what Quick button does.",
        "/Inventory          Does Full Scan of inventory.",
        "/StackThis          Stack currently selected item.",
        "/ScanAllegiance     Records names of all toons in an allegiance. Only works if toon can do "
        "/allegiance "
        "info command.",
        "/Mule               Uses inventory to mule items between toons.",
        "/Start Lodemere  Will start Lodemere.",
        "/Import Chef        This will xlate MakeIt Recipe file into Plimo. Put MakeIt Recipes.xml into "
        "Plimo "
        "\\Recipes\\Directory.",
        "/Play [ON/OFF/DEL] [ADD {music file name}.",
        "/Atlas              This will add selected item as new location to atlas but you have to find and "
        "fix in "
        "companion.",
        "/PB                 For help with portal bot commands.",
        "/Cram               Cram main pack into side packs.",
    };
    return lines;
}

// ---------------------------------------------------------------- the play list

int RemovePlayListLines(std::vector<std::string>& list, std::string_view landblock) {
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& line) { return line.rfind(landblock, 0) == 0; }),
               list.end());
    return static_cast<int>(before - list.size());
}

// Lines have the form landblock + "|" + file. Only the first line with the same landblock is
// replaced (true); otherwise one is appended (false).
bool PutPlayListLine(std::vector<std::string>& list, const std::string& landblock, const std::string& file) {
    const std::string key = landblock + "|";
    const std::string line = key + file;
    for (auto& existing : list) {
        if (existing.rfind(key, 0) == 0) {
            existing = line;
            return true;
        }
    }
    list.push_back(line);
    return false;
}

// ---------------------------------------------------------------- the spell table

std::string SpellSchoolNumber(std::string_view school) {
    const std::string text = shared::Trim(school);
    if (shared::ParseInt(text)) return text;
    static const std::pair<const char*, const char*> schools[] = {
        {"War", "1"}, {"Life", "2"}, {"Item", "3"}, {"Creature", "4"}, {"Void", "5"}};
    for (const auto& [name, number] : schools)
        if (shared::StartsWithText(name, text)) return number;
    return std::string(school);
}

// Twelve columns in a fixed order, which BuildSpellTable receives as they stand.
std::vector<std::string> SpellTableRow(const decal::SpellInfo& s) {
    return {std::to_string(s.id),
            s.name,
            s.description,
            SpellSchoolNumber(s.school),
            std::to_string(s.difficulty),
            std::to_string(s.family),
            std::to_string(s.manaCost),
            shared::FormatFloat(s.duration, "0.###"),
            std::to_string(s.flags),
            std::to_string(s.generation),
            std::to_string(s.type),
            std::to_string(s.speed)};
}

// ---------------------------------------------------------------- the atlas location

namespace {
// The first occurrence of needle, letter case ignored; npos when absent.
size_t FindText(const std::string& text, std::string_view needle) {
    // Both sides are upper-cased with shared::UpperAscii before the search, so " n" matches " N".
    const std::string upperText = shared::UpperAscii(text);
    return upperText.find(shared::UpperAscii(needle));
}

std::string AtlasNumber(double value) {
    return shared::FormatFloat(value, "000.00000");
}

// The sign inverted, with no "-" for zero.
double Negated(double value) {
    return value == 0 ? 0.0 : -value;
}
} // namespace

// The record's fields are reused as carriers: ProtAcid gets the object's north-south value
// negated, ProtBludgeon its east-west value, and UberGrade the character's landblock. An object
// without a location gives zeros. Only records of item class "14" go on to the destination and the
// "|name|destination" suffix of Description.
void ApplyAtlasLocation(shared::InventoryInfo& record, const decal::IWorldObject& object,
                        uint32_t characterLandcell, double characterX, double characterY) {
    int32_t landcell = 0;
    double x = 0, y = 0;
    double ns = 0, ew = 0;
    if (object.Location(landcell, x, y)) {
        ns = NorthSouth(static_cast<uint32_t>(landcell), y);
        ew = EastWest(static_cast<uint32_t>(landcell), x);
    }
    record.ProtAcid = AtlasNumber(Negated(ns));
    record.ProtBludgeon = AtlasNumber(ew);
    record.UberGrade = LandblockText(characterLandcell);
    if (shared::Trim(record.ItemClass) != "14") return;

    const std::string name = object.String(14);
    std::string destination = object.String(38);
    // Drops the blank before the first N, S, E and W, then reads the text between the first "("
    // and the next ")". Example: "(12.3 N, 45.6 E)" becomes "(12.3N, 45.6E)", whose two parts go
    // to CoordinatePairValues with the character's own position. When any step fails, the Cold and
    // Electrical fields keep their earlier values.
    if (!shared::IsBlank(destination)) {
        for (const char* hemisphere : {" N", " S", " E", " W"}) {
            const size_t at = FindText(destination, hemisphere);
            if (at != std::string::npos) destination.erase(at, 1);
        }
        const size_t open = destination.find('(');
        const size_t close = open == std::string::npos ? std::string::npos : destination.find(')', open);
        if (close != std::string::npos &&
            (destination.find("N,") != std::string::npos || destination.find("S,") != std::string::npos)) {
            const auto parts = shared::SplitText(destination.substr(open + 1, close - open - 1), ",");
            if (parts.size() == 2) {
                const auto values =
                    CoordinatePairValues(parts[0], parts[1], NorthSouth(characterLandcell, characterY),
                                         EastWest(characterLandcell, characterX));
                if (values) {
                    record.ProtCold = AtlasNumber(Negated(values->first));
                    record.ProtElectrical = AtlasNumber(values->second);
                }
            }
        }
    }
    // Appended even when the destination could not be read, with the cleaned text as it stands.
    record.Description += "|" + name + "|" + destination;
}

void TChatCommands::ReportAtlasLocation(const decal::IWorldObject& object, shared::InventoryInfo record) {
    // atlasItem_ is cleared first, so the pending atlas request is spent even when filling fails.
    // The record, filled as far as it got, is sent in any case, and the chat says whether the
    // companion is linked.
    atlasItem_ = 0;
    try {
        const decal::IACHooks* hooks = ctx_.ACHook;
        const auto landcell = hooks ? static_cast<uint32_t>(hooks->Landcell()) : 0u;
        ApplyAtlasLocation(record, object, landcell, hooks ? hooks->LocationX() : 0,
                           hooks ? hooks->LocationY() : 0);
    } catch (const std::exception& e) {
        ctx_.WriteDebugLog(std::string("Atlas location ") + e.what());
    }
    ctx_.SendToCompanion(shared::BuildAtlasItem(record));
    if (ctx_.CompanionLinked())
        ctx_.WTC("Atlas information sent.");
    else
        ctx_.WTC("Lodemere is not running or you have Inventory turn off.");
}

// ---------------------------------------------------------------- commands

std::string NotBuiltLine(std::string_view word, const TSubsystemName& subsystem) {
    // Shown when the subsystem is neither running nor recorded as having failed to start.
    return std::string(word) + ": not built yet (" + subsystem.Title + ").";
}

// Carries the reason the subsystem list recorded for the failed start.
std::string NotStartedLine(std::string_view word, const TSubsystemName& subsystem, const std::string& why) {
    return std::string(word) + ": could not start (" + subsystem.Title + "): " + why + ".";
}

// In this order; every matching command runs.
const std::vector<TChatCommands::TCommand>& TChatCommands::Commands() {
    using C = TChatCommands;
    static const std::vector<TCommand> commands = {
        {{"/Friends Load"}, nullptr, sub::Friends},
        {{"/Plimo Help", "/Plimo", "//Help", "//?"}, &C::Help, {}},
        {{"/Import Chef"}, nullptr, sub::Chief},
        {{"/Mule"}, nullptr, sub::Mule},
        {{"/IDCHEST"}, nullptr, sub::SetPackContents},
        {{"/IDSTORAGE"}, nullptr, sub::SetPackContents},
        {{"/Start Lodemere"}, &C::StartLodemere, {}},
        {{"/ShowStorageInfo"}, nullptr, sub::Mule},
        {{"/RunTo"}, &C::RunTo, {}},
        {{"/Test"}, nullptr, sub::Markers},
        {{"/Primary"}, nullptr, sub::Ties},
        {{"/Secondary"}, nullptr, sub::Ties},
        {{"/LsTie"}, nullptr, sub::Ties},
        {{"/lifestone"}, nullptr, sub::Ties, 12},
        {{"/ListTies"}, nullptr, sub::Ties},
        {{"/StackThis"}, nullptr, sub::Stacking},
        {{"/SPLIT"}, nullptr, sub::Chief},
        {{"/Vudezezuz"}, nullptr, sub::Chief},
        {{"/Inventory"}, nullptr, sub::Inventory},
        {{"/CheckInventory"}, nullptr, sub::Inventory},
        {{"/SpellFilterExport"}, &C::SpellExportCommand, {}},
        {{"//Debug"}, nullptr, sub::Inventory},
        {{"//WTCTest"}, &C::ToggleWTCTest, {}},
        {{"/ScanAllegiance"}, nullptr, sub::Allegiance},
        {{"/ToonSwitch"}, nullptr, sub::ToonSwitch},
        {{"/PaperDoll"}, &C::PaperDoll, {}},
        {{"/Atlas"}, &C::Atlas, {}},
        {{"/Cycle"}, nullptr, sub::CycleItems},
        {{"/Play"}, &C::Play, {}},
        {{"/Cram"}, nullptr, sub::Stacking},
        {{"/PB"}, nullptr, sub::PortalBot},
    };
    return commands;
}

// eat is set on the first match and never cleared here. An exception stops the remaining entries,
// and its message goes to the chat.
void TChatCommands::ProcessCommands(const std::string& text, bool& eat) {
    try {
        for (const auto& command : Commands()) {
            if (text.size() < command.MinimumLength) continue;
            if (std::none_of(command.Words.begin(), command.Words.end(),
                             [&](const char* word) { return CommandMatches(text, word); }))
                continue;
            eat = true;
            if (command.Own != nullptr)
                (this->*command.Own)(text);
            else
                BySubsystem(command, text);
        }
    } catch (const std::exception& e) {
        ctx_.WTC(std::string("Exception ProcessCommands ") + e.what());
    }
}

// Three outcomes: a running subsystem gets the entry's first word and the whole line; a subsystem
// that failed to start gets its reason shown; otherwise the player learns it is not built. Without
// a subsystem list the not-built message is shown.
void TChatCommands::BySubsystem(const TCommand& command, const std::string& text) {
    if (TSubsystem* subsystem = ctx_.Subsystems ? ctx_.Subsystems->Find(command.Subsystem.Name) : nullptr)
        subsystem->ChatCommand(command.Words.front(), text);
    else if (const auto why = ctx_.Subsystems ? ctx_.Subsystems->StartFailure(command.Subsystem.Name) : std::nullopt)
        ctx_.WTC(NotStartedLine(command.Words.front(), command.Subsystem, *why));
    else
        ctx_.WTC(NotBuiltLine(command.Words.front(), command.Subsystem));
}

void TChatCommands::Help(const std::string&) {
    for (const auto& line : HelpLines())
        ctx_.WTC(line);
}

// Nothing is done when the companion window already exists. After a successful start, the link is
// marked and the inventory checkbox is ticked.
void TChatCommands::StartLodemere(const std::string&) {
    if (hub_.CompanionWindowExists()) {
        ctx_.WTC("Lodemere is already running.");
        return;
    }
    // A start that failed has said so; the link stays as it was.
    if (!hub_.StartCompanion()) return;
    ctx_.WTC("Starting Lodemere.");
    hub_.SetCompanionLinked(true);
    ctx_.SetCheckbox("checkboxInventoryEnable", true);
}

void TChatCommands::RunTo(const std::string& text) {
    // The edit box gets the text after "/RunTo " before the markers subsystem is called.
    if (auto* edit = ctx_.Controls ? ctx_.Controls->Edit("EditRunTo") : nullptr)
        edit->SetText(CommandArgument(text, 7));
    // The markers take the edit box's text as the run-to point (an empty text clearing it).
    if (TSubsystem* markers = ctx_.Subsystems ? ctx_.Subsystems->Find(sub::Markers.Name) : nullptr)
        markers->ChatCommand("/RunTo", text);
}

void TChatCommands::SpellExportCommand(const std::string&) {
    // With the count reset to 0, the table upload in SpellFilterExport is skipped and the count
    // stays 0; only the known-spell list is sent.
    hub_.SpellsTableCount = 0;
    SpellFilterExport();
}

void TChatCommands::ToggleWTCTest(const std::string&) {
    // Flips the context flag and reports the new state.
    ctx_.WTCTestActive = !ctx_.WTCTestActive;
    ctx_.WTC(std::string("WTCTest is ") + (ctx_.WTCTestActive ? "True" : "False"));
}

void TChatCommands::PaperDoll(const std::string& text) {
    // Fewer than two words shows the usage lines; anything more is forwarded as a /PaperDoll
    // command to its subsystem through a one-off table entry.
    const auto words = CommandWords(text);
    if (words.size() < 2) {
        ctx_.WTC("/PaperDoll GameX GameY width height filename");
        ctx_.WTC("/PaperDoll SET GameX GameY width height");
        ctx_.WTC(
            "/PaperDoll Receiver  Toon should be naked and no caster/shield. Use SET above to adjust images "
            "taken.");
        ctx_.WTC("/PaperDoll Giver     Toon should not be wield shield.");
        return;
    }
    // SET of the capture values, a capture into a file, and the Receiver and Giver roles.
    BySubsystem({{"/PaperDoll"}, nullptr, sub::PaperDoll}, text);
}

void TChatCommands::Atlas(const std::string&) {
    // Nothing happens without hooks or a selection. atlasItem_ keeps the selection until
    // ReportAtlasLocation clears it, and the identification request goes to the requestor module
    // when one is present.
    if (ctx_.ACHook == nullptr) return;
    const int32_t selection = ctx_.ACHook->CurrentSelection();
    if (selection == 0) return;
    atlasItem_ = selection;
    if (auto* requestor = ctx_.Subsystems->Get<TIDRequestorModule>())
        requestor->Requestor().Request(selection);
}

std::string TChatCommands::CurrentLandblock() const {
    // Throws without hooks; in Play that throw ends the command, and ProcessCommands reports it in
    // the chat.
    if (ctx_.ACHook == nullptr) throw std::runtime_error("no game hooks");
    return LandblockText(static_cast<uint32_t>(ctx_.ACHook->Landcell()));
}

void TChatCommands::SavePlayList() {
    // Written into DatDirectory, one line per entry; a failed write is only logged.
    const std::string file = ctx_.DatDirectory + "PlayList.dat";
    if (!shared::WriteTextToFile(file, shared::LinesText(hub_.PlayList())))
        ctx_.WriteDebugLog("Could not save " + file);
}

void TChatCommands::Play(const std::string& text) {
    const auto words = CommandWords(text);
    // Fewer than two words shows the usage. Exactly two words act on ON, OFF and DEL, matched
    // case-sensitively, and any other second word does nothing.
    if (words.size() < 2) {
        ctx_.WTC("/Play ON/OFF");
        ctx_.WTC("/Play ADD MusicFileName");
        ctx_.WTC("/Play DEL");
        return;
    }
    if (words.size() == 2) {
        if (words[1] == "ON") {
            hub_.SetPlaySound(true);
            ctx_.WTC("Play is on now.");
        } else if (words[1] == "OFF") {
            hub_.SetPlaySound(false);
            ctx_.WTC("Play is off now.");
        } else if (words[1] == "DEL") {
            // DEL removes every entry of the character's current landblock.
            const std::string landblock = CurrentLandblock();
            // The music stops while the list changes and comes back only when the player had it on.
            const bool playing = hub_.PlaySound();
            hub_.SetPlaySound(false);
            RemovePlayListLines(hub_.PlayList(), landblock);
            SavePlayList();
            ctx_.WTC("Play deleted");
            hub_.SetPlaySound(playing);
        }
        return;
    }
    // With three or more words only ADD proceeds. The file name is taken from character 10, right
    // after "/Play ADD ", so it may contain blanks.
    if (words[1] != "ADD") return;
    const std::string file = CommandArgument(text, 10);
    const std::string landblock = CurrentLandblock();
    // Shown before the file check, so a missing or empty file name is echoed and then ignored.
    ctx_.WTC("ck play list. " + landblock + "|" + file);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return;
    // As with DEL, sound is off while the list changes and is restored to its earlier state after
    // the save.
    const bool playing = hub_.PlaySound();
    hub_.SetPlaySound(false);
    const bool replaced = PutPlayListLine(hub_.PlayList(), landblock, file);
    ctx_.WTC(std::string(replaced ? "Replaced music to play. " : "Added to play list. ") + landblock + "|" +
             fs::path(file).filename().string());
    SavePlayList();
    hub_.SetPlaySound(playing);
}

// ---------------------------------------------------------------- the spell export

void TChatCommands::SpellFilterExport() {
    // Nothing is done without a spell filter; without a character filter, no spell is listed as
    // known.
    if (ctx_.SpellFilter == nullptr) return;
    std::vector<int32_t> knownIds;
    if (ctx_.CharFilter != nullptr) knownIds = ctx_.CharFilter->KnownSpells();
    // Sorted so each lookup below can use binary_search.
    std::sort(knownIds.begin(), knownIds.end());
    const std::string serverToon = shared::ServerToonKey(ctx_.ToonServer, ctx_.ToonName);

    std::vector<std::vector<std::string>> table;
    std::vector<shared::TKnownSpell> known;
    // spellsLeftOut_ counts the spells of this run only.
    spellsLeftOut_ = 0;
    for (const int32_t id : ctx_.SpellFilter->AllIds()) {
        // A spell the character knows is listed as known whether or not its details can be read.
        if (std::binary_search(knownIds.begin(), knownIds.end(), id))
            known.push_back({serverToon, std::to_string(id)});
        try {
            const auto spell = ctx_.SpellFilter->ById(id);
            if (!spell) throw std::runtime_error("not in the spell table");
            table.push_back(SpellTableRow(*spell));
        } catch (const std::exception& e) {
            // Half a row would overwrite the companion's good values with empty ones; the spell is left out.
            ++spellsLeftOut_;
            ctx_.WriteDebugLog("error SpellFilterExport " + std::to_string(id) + " " + e.what());
        }
    }
    if (spellsLeftOut_ > 0)
        ctx_.WTC("error SpellFilterExport: " + std::to_string(spellsLeftOut_) +
                 " spells could not be read and are left out.");

    // The table is uploaded only when an earlier count is recorded and differs from this one.
    // Example: 6000 recorded and 6012 read now uploads the table and records 6012, while a
    // recorded 0 uploads nothing. The known-spell list is sent every time.
    const int count = static_cast<int>(table.size());
    if (hub_.SpellsTableCount > 0 && hub_.SpellsTableCount != count) {
        ctx_.SendToCompanion(shared::BuildSpellTable(table));
        ctx_.WTC("Uploading spells info. We had " + std::to_string(hub_.SpellsTableCount) + " and now have " +
                 std::to_string(count));
        hub_.SpellsTableCount = count;
    }
    ctx_.SendToCompanion(shared::BuildKnownSpells(known));
}

} // namespace plimo
