#include "plugin/host/ChatCommands.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "plugin/host/Coordinates.h"
#include "plugin/host/DecalComponents.h"
#include "plugin/items/IDRequestor.h"
#include "plugin/items/Inventory.h"
#include "shared/MessageCatalogue.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- text work

bool CommandMatches(std::string_view text, std::string_view word) {
    return shared::StartsWithText(word, text);
}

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

std::string CommandArgument(std::string_view text, size_t fromCharacter) {
    if (fromCharacter == 0 || fromCharacter > text.size()) return {};
    return shared::Trim(text.substr(fromCharacter - 1));
}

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
    record.Description += "|" + name + "|" + destination;
}

void TChatCommands::ReportAtlasLocation(const decal::IWorldObject& object, shared::InventoryInfo record) {
    atlasItem_ = 0;
    try {
        const decal::IACHooks* hooks = hub_.ACHook;
        const auto landcell = hooks ? static_cast<uint32_t>(hooks->Landcell()) : 0u;
        ApplyAtlasLocation(record, object, landcell, hooks ? hooks->LocationX() : 0,
                           hooks ? hooks->LocationY() : 0);
    } catch (const std::exception& e) {
        hub_.WriteDebugLog(std::string("Atlas location ") + e.what());
    }
    hub_.SendToCompanion(shared::BuildAtlasItem(record));
    if (hub_.CompanionLinked())
        hub_.WTC("Atlas information sent.");
    else
        hub_.WTC("Lodemere is not running or you have Inventory turn off.");
}

// ---------------------------------------------------------------- commands

void TChatCommands::ProcessCommands(const std::string& text, bool& eat) {
    using Run = std::function<void(TChatCommands&, const std::string&)>;
    struct Command {
        std::vector<const char*> words;
        Run run;
        // Shorter texts do not count as this command.
        size_t minimumLength = 0;
    };
    const auto later = [](TChatCommands&, const std::string&) {};
    // In this order; every matching command runs. Those whose subsystem is not built yet are recognised and
    // eaten; their call is marked where it goes.
    static const std::vector<Command> commands = {
        {{"/Friends Load"}, later}, // friends list: LoadAll
        {{"/Plimo Help", "/Plimo", "//Help", "//?"}, [](TChatCommands& c, const std::string&) { c.Help(); }},
        {{"/Import Chef"}, later}, // crafting: import of the outside recipe file
        {{"/Mule"}, later},        // mule: empty its list, message 36, "Mule " + ToonName
        {{"/IDCHEST"}, later},     // pack contents: chest-and-corpse identify switch
        {{"/IDSTORAGE"}, later},   // pack contents: storage identify switch
        {{"/Start Lodemere"}, [](TChatCommands& c, const std::string&) { c.StartLodemere(); }},
        {{"/ShowStorageInfo"}, later}, // mule: storage information
        {{"/RunTo"}, [](TChatCommands& c, const std::string& t) { c.RunTo(t); }},
        {{"/Test"}, later},          // markers: TestText
        {{"/Primary"}, later},       // ties: primary tie from character 9
        {{"/Secondary"}, later},     // ties: secondary tie from character 11
        {{"/LsTie"}, later},         // ties: lifestone tie from character 7
        {{"/lifestone"}, later, 12}, // ties: lifestone from character 11
        {{"/ListTies"}, later},      // ties: ListTies
        {{"/StackThis"}, later},     // stacking: the name from character 11, or the selection
        {{"/SPLIT"}, later},         // crafting: SplitOne of the selection
        {{"/Vudezezuz"}, later},     // crafting: PairSingles of the selection
        {{"/Inventory"}, [](TChatCommands& c, const std::string&) { c.InventoryFullScan(); }},
        {{"/CheckInventory"}, [](TChatCommands& c, const std::string&) { c.InventoryQuickCheck(); }},
        {{"/SpellFilterExport"},
         [](TChatCommands& c, const std::string&) {
             c.hub_.SpellsTableCount = 0;
             c.SpellFilterExport();
         }},
        {{"//Debug"}, [](TChatCommands& c, const std::string&) { c.ToggleInventoryDebug(); }},
        {{"//WTCTest"}, [](TChatCommands& c, const std::string&) { c.ToggleWTCTest(); }},
        {{"/ScanAllegiance"}, later}, // allegiance: scan on or off
        {{"/ToonSwitch"}, later},     // character switching: the switch command
        {{"/PaperDoll"}, [](TChatCommands& c, const std::string& t) { c.PaperDoll(t); }},
        {{"/Atlas"}, [](TChatCommands& c, const std::string&) { c.Atlas(); }},
        {{"/Cycle"}, later}, // packs: worn-item cycling
        {{"/Play"}, [](TChatCommands& c, const std::string& t) { c.Play(t); }},
        {{"/Cram"}, later}, // cramming: toggle, empty the move queue, "Cramming stuff to side packs."
        {{"/PB"}, later},   // portal bot: its commands split at ","
    };
    try {
        for (const auto& command : commands) {
            if (text.size() < command.minimumLength) continue;
            if (std::none_of(command.words.begin(), command.words.end(),
                             [&](const char* word) { return CommandMatches(text, word); }))
                continue;
            eat = true;
            command.run(*this, text);
        }
    } catch (const std::exception& e) {
        hub_.WTC(std::string("Exception ProcessCommands ") + e.what());
    }
}

void TChatCommands::Help() {
    for (const auto& line : HelpLines())
        hub_.WTC(line);
}

void TChatCommands::StartLodemere() {
    if (hub_.CompanionWindowExists()) {
        hub_.WTC("Lodemere is already running.");
        return;
    }
    // A start that failed has said so; the link stays as it was.
    if (!hub_.StartCompanion()) return;
    hub_.WTC("Starting Lodemere.");
    hub_.SetCompanionLinked(true);
    if (auto* box = hub_.Controls().Checkbox("checkboxInventoryEnable")) box->SetChecked(true);
}

void TChatCommands::RunTo(const std::string& text) {
    if (auto* edit = hub_.Controls().Edit("EditRunTo")) edit->SetText(CommandArgument(text, 7));
    // markers: SetRunTo with the edit box's text, an empty text clearing the target
}

void TChatCommands::InventoryFullScan() {
    hub_.InventoryFullScan();
}

void TChatCommands::InventoryQuickCheck() {
    hub_.InventoryQuickCheck();
}

void TChatCommands::ToggleInventoryDebug() {
    auto* inventory = hub_.InventoryClass();
    if (inventory == nullptr) return;
    inventory->Debug = !inventory->Debug;
    hub_.WTC(std::string("Debug is ") + (inventory->Debug ? "True" : "False"));
}

void TChatCommands::ToggleWTCTest() {
    hub_.WTCTestActive = !hub_.WTCTestActive;
    hub_.WTC(std::string("WTCTest is ") + (hub_.WTCTestActive ? "True" : "False"));
}

void TChatCommands::PaperDoll(const std::string& text) {
    const auto words = CommandWords(text);
    if (words.size() < 2) {
        hub_.WTC("/PaperDoll GameX GameY width height filename");
        hub_.WTC("/PaperDoll SET GameX GameY width height");
        hub_.WTC(
            "/PaperDoll Receiver  Toon should be naked and no caster/shield. Use SET above to adjust images "
            "taken.");
        hub_.WTC("/PaperDoll Giver     Toon should not be wield shield.");
        return;
    }
    // paper doll: SET of the capture values, a capture into a file, and the Receiver and Giver roles
}

void TChatCommands::Atlas() {
    if (hub_.ACHook == nullptr) return;
    const int32_t selection = hub_.ACHook->CurrentSelection();
    if (selection == 0) return;
    atlasItem_ = selection;
    if (auto* requestor = hub_.ClassIDRequestor()) requestor->Request(selection);
}

std::string TChatCommands::CurrentLandblock() const {
    if (hub_.ACHook == nullptr) throw std::runtime_error("no game hooks");
    return LandblockText(static_cast<uint32_t>(hub_.ACHook->Landcell()));
}

void TChatCommands::SavePlayList() {
    const std::string file = hub_.DatDirectory() + "PlayList.dat";
    if (!shared::WriteTextToFile(file, shared::LinesText(hub_.PlayList())))
        hub_.WriteDebugLog("Could not save " + file);
}

void TChatCommands::Play(const std::string& text) {
    const auto words = CommandWords(text);
    if (words.size() < 2) {
        hub_.WTC("/Play ON/OFF");
        hub_.WTC("/Play ADD MusicFileName");
        hub_.WTC("/Play DEL");
        return;
    }
    if (words.size() == 2) {
        if (words[1] == "ON") {
            hub_.SetPlaySound(true);
            hub_.WTC("Play is on now.");
        } else if (words[1] == "OFF") {
            hub_.SetPlaySound(false);
            hub_.WTC("Play is off now.");
        } else if (words[1] == "DEL") {
            const std::string landblock = CurrentLandblock();
            hub_.SetPlaySound(false);
            RemovePlayListLines(hub_.PlayList(), landblock);
            SavePlayList();
            hub_.WTC("Play deleted");
            hub_.SetPlaySound(true);
        }
        return;
    }
    if (words[1] != "ADD") return;
    const std::string file = CommandArgument(text, 10);
    const std::string landblock = CurrentLandblock();
    hub_.WTC("ck play list. " + landblock + "|" + file);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return;
    hub_.SetPlaySound(false);
    const bool replaced = PutPlayListLine(hub_.PlayList(), landblock, file);
    hub_.WTC(std::string(replaced ? "Replaced music to play. " : "Added to play list. ") + landblock + "|" +
             fs::path(file).filename().string());
    SavePlayList();
    hub_.SetPlaySound(true);
}

// ---------------------------------------------------------------- the spell export

void TChatCommands::SpellFilterExport() {
    if (hub_.SpellFilter == nullptr) return;
    std::vector<int32_t> knownIds;
    if (hub_.CharFilter != nullptr) knownIds = hub_.CharFilter->KnownSpells();
    std::sort(knownIds.begin(), knownIds.end());
    const std::string serverToon = shared::ServerToonKey(hub_.ToonServer, hub_.ToonName);

    std::vector<std::vector<std::string>> table;
    std::vector<shared::TKnownSpell> known;
    spellsLeftOut_ = 0;
    for (const int32_t id : hub_.SpellFilter->AllIds()) {
        // A spell the character knows is listed as known whether or not its details can be read.
        if (std::binary_search(knownIds.begin(), knownIds.end(), id))
            known.push_back({serverToon, std::to_string(id)});
        try {
            const auto spell = hub_.SpellFilter->ById(id);
            if (!spell) throw std::runtime_error("not in the spell table");
            table.push_back(SpellTableRow(*spell));
        } catch (const std::exception& e) {
            // Half a row would overwrite the companion's good values with empty ones; the spell is left out.
            ++spellsLeftOut_;
            hub_.WriteDebugLog("error SpellFilterExport " + std::to_string(id) + " " + e.what());
        }
    }
    if (spellsLeftOut_ > 0)
        hub_.WTC("error SpellFilterExport: " + std::to_string(spellsLeftOut_) +
                 " spells could not be read and are left out.");

    const int count = static_cast<int>(table.size());
    if (hub_.SpellsTableCount > 0 && hub_.SpellsTableCount != count) {
        hub_.SendToCompanion(shared::BuildSpellTable(table));
        hub_.WTC("Uploading spells info. We had " + std::to_string(hub_.SpellsTableCount) + " and now have " +
                 std::to_string(count));
        hub_.SpellsTableCount = count;
    }
    hub_.SendToCompanion(shared::BuildKnownSpells(known));
}

} // namespace plimo
