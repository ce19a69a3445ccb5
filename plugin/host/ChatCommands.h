#pragma once
// TChatCommands: the player drives the plugin by typing commands into the game's chat line. Every typed text
// that begins with "/" comes here; each command whose word the text begins with (letter case ignored) runs,
// in the fixed order of one table, and the text is eaten so that the game never sees it. A row runs the
// commands' own work or the ChatCommand hook of the subsystem it names; while that subsystem is not built,
// the row answers one chat line saying so. It also owns the two reports that commands start: the atlas
// location of a selected object (message 41) and the spell export (42 and 43).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host/PluginContext.h"
#include "plugin/host/Subsystem.h"
#include "plugin/host/decal/Spells.h"
#include "plugin/host/decal/World.h"
#include "shared/InventoryInfo.h"

namespace plimo {

class TDecalComponents;

// ---- text work of the commands
// True when text begins with word, letter case ignored.
bool CommandMatches(std::string_view text, std::string_view word);
// The words of a command: split at every single blank, so two blanks give an empty word between them.
std::vector<std::string> CommandWords(std::string_view text);
// The text from the 1-based character position on, trimmed; empty when the text is shorter.
std::string CommandArgument(std::string_view text, size_t fromCharacter);
// The lines "/Plimo Help" writes, in order.
const std::vector<std::string>& HelpLines();

// ---- the play list: lines landblock + "|" + music file
// Removes every line that starts with the landblock; answers how many went.
int RemovePlayListLines(std::vector<std::string>& list, std::string_view landblock);
// landblock + "|" + file replaces the first line that starts with landblock + "|", or is appended; true when
// it replaced one.
bool PutPlayListLine(std::vector<std::string>& list, const std::string& landblock, const std::string& file);

// ---- the spell table (message 42)
// The school as the companion's school number (War 1, Life 2, Item 3, Creature 4, Void 5) when the text names
// one of them or is a number already; otherwise the text unchanged.
std::string SpellSchoolNumber(std::string_view school);
// One spell's twelve values in the table's order: id, name, description, school, difficulty, family, mana,
// duration, flags, generation, type, speed.
std::vector<std::string> SpellTableRow(const decal::SpellInfo& spell);

// ---- the atlas location
// Where the atlas item stands, written over fields of its item record: the object's map position (north-south
// negated) in ProtAcid and ProtBludgeon, the character's landblock in UberGrade, and for a portal (class 14)
// its destination from string 38 in ProtCold and ProtElectrical (north-south negated) and strings 14 and 38
// added to the description. Unreadable parts are left as they are.
void ApplyAtlasLocation(shared::InventoryInfo& record, const decal::IWorldObject& object,
                        uint32_t characterLandcell, double characterX, double characterY);

// The line a command answers while its subsystem is not built: "/Mule: not built yet (mule)."
std::string NotBuiltLine(std::string_view word, const TSubsystemName& subsystem);
// The line of a subsystem that could not start: "/Mule: could not start (mule): " + why + "."
std::string NotStartedLine(std::string_view word, const TSubsystemName& subsystem, const std::string& why);

class TChatCommands {
public:
    // ctx is what every command reaches the plugin through; hub keeps the location music, the companion
    // program and the spell table's count.
    TChatCommands(TPluginContext& ctx, TDecalComponents& hub) : ctx_(ctx), hub_(hub) {}
    TChatCommands(const TChatCommands&) = delete;
    TChatCommands& operator=(const TChatCommands&) = delete;

    // Runs every command the text begins with; eat is set for each one handled and left alone otherwise.
    // An error stops the commands later in the list and is written to chat.
    void ProcessCommands(const std::string& text, bool& eat);

    // The spell table and the character's known spells go to the companion: the table (42) only when the
    // companion has told its count and that count differs, the known spells (43) always. A spell whose values
    // cannot all be read is left out and counted.
    void SpellFilterExport();
    // Spells of the last export left out because their values could not be read.
    int SpellsLeftOut() const { return spellsLeftOut_; }

    // The object whose identify answer becomes an atlas location; 0 for none.
    int32_t AtlasItem() const { return atlasItem_; }
    bool IsAtlasItem(int32_t id) const { return atlasItem_ != 0 && id == atlasItem_; }
    // The atlas item's identify answer has filled record: it goes to the companion as an atlas location and
    // the atlas item is cleared.
    void ReportAtlasLocation(const decal::IWorldObject& object, shared::InventoryInfo record);

private:
    // One row of the command table: its words, who runs it (the commands' own work, else the subsystem),
    // and the shortest text that counts as it.
    struct TCommand {
        std::vector<const char*> Words;
        void (TChatCommands::*Own)(const std::string& text);
        TSubsystemName Subsystem;
        size_t MinimumLength = 0;
    };
    static const std::vector<TCommand>& Commands();
    // The subsystem's ChatCommand hook for the row, or the not-built line.
    void BySubsystem(const TCommand& command, const std::string& text);

    void Help(const std::string& text);
    void StartLodemere(const std::string& text);
    void RunTo(const std::string& text);
    void SpellExportCommand(const std::string& text);
    void ToggleWTCTest(const std::string& text);
    void PaperDoll(const std::string& text);
    void Atlas(const std::string& text);
    void Play(const std::string& text);
    void SavePlayList();
    std::string CurrentLandblock() const;

    TPluginContext& ctx_;
    TDecalComponents& hub_;
    int32_t atlasItem_ = 0;
    int spellsLeftOut_ = 0;
};

} // namespace plimo
