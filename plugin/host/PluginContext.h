#pragma once
// TPluginContext: what every subsystem of the plugin is handed when it starts. It says where to write (chat
// and the debug log), how to reach the companion, what time it is, which host services are connected, who
// the character is, what the configuration holds, and where the other subsystems and the panel are. The
// hub owns one per login and keeps it current; a subsystem keeps a reference to it and never outlives it.
// Its members keep the names the rest of the plugin knows them by (ToonName, WorldFilter, Bzy, WandUp).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "plugin/host/decal/PluginSite.h"
#include "plugin/items/ItemMapper.h"
#include "shared/MessageCatalogue.h"

namespace shared {
class TLodemereMsgClass;
}

namespace plimo {

class TAppConfig;
class TPanelControls;
class TPanelHandlers;
class TSubsystems;

// Where a class writes: chat lines (text, colour) and debug-log lines. Every class of a subsystem takes
// these two under these names; unset ones drop the line.
using TChatOutput = std::function<void(const std::string& text, int colour)>;
using TDebugLogOutput = std::function<void(const std::string& text)>;

class TPluginContext {
public:
    explicit TPluginContext(const platform::Clock& clock) : clock_(clock) {}
    TPluginContext(const TPluginContext&) = delete;
    TPluginContext& operator=(const TPluginContext&) = delete;

    // ---- outputs
    // "[Plimo] " + text trimmed in chat (colour 6 shows as 15), stamped into the debug log first.
    void WTC(const std::string& text, int colour = 13) const;
    // The same with the text as it stands.
    void WTCUntrimmed(const std::string& text, int colour = 13) const;
    // Only while WTCTestActive: WTC and a plain debug-log line.
    void WTCTest(const std::string& text) const;
    // One plain line in the day's debug log of the plugin folder.
    void WriteDebugLog(const std::string& text) const;
    // The two outputs as a class of a subsystem takes them (its OnChat and OnDebugLog).
    TChatOutput ChatOutput() const;
    TDebugLogOutput DebugLogOutput() const;
    // Types text into the game's chat parser as if the player had, in pieces the game accepts (WTS).
    void WTS(const std::string& text) const;

    // ---- the companion
    // Sends through the message channel; nothing goes while the link is off or before the channel exists.
    void SendToCompanion(const shared::TMessage& message) const;
    bool CompanionLinked() const;
    shared::TLodemereMsgClass* ClassMsg = nullptr;

    // ---- time: the host's clock; every tick count and date the plugin reads comes from it
    const platform::Clock& Clock() const { return clock_; }
    uint64_t Now() const { return clock_.TickCount(); }

    // ---- folders (each with a trailing "/"; set at start-up)
    std::string ProgramFilesDir, LogDirectory, DatDirectory;

    // ---- the game window's keys
    // Brings the window titled "Asheron's Call" to the top and presses the character's key with Control held.
    void SendKey(char key) const;

    // ---- the world and the panel as most subsystems read them
    // The object's class as the world filter knows it; 0 when it does not.
    int ObjectClassOf(int32_t id) const;
    // The panel's checkbox is bound and ticked.
    bool Ticked(const std::string& role) const;
    // Ticks or unticks the panel's checkbox (nothing while unbound).
    void SetCheckbox(const std::string& role, bool checked) const;

    // ---- the host's services; nullptr for one the host could not give
    decal::IPluginSite2* Site = nullptr;
    decal::IHostSystem* System = nullptr;
    decal::IACHooks* ACHook = nullptr;
    decal::IWorld* WorldFilter = nullptr;
    decal::IEcho2* EchoFilter = nullptr;
    decal::ICharacterStats* CharFilter = nullptr;
    decal::ISpells* SpellFilter = nullptr;
    decal::ID3DService* D3D = nullptr;
    decal::IRenderService* RenderService = nullptr;

    // ---- the character as the game has told it so far
    std::string ToonNameID = "0";
    int32_t ToonNameIDNum = 0;
    std::string ToonName, ToonServer, ToonAccountRef;

    // ---- state the hub keeps and the subsystems read
    bool LoggedIn = false;
    bool ShuttingDown = false;
    // The vitals recovery reported busy on the last tick.
    bool Bzy = false;
    // Stacking handled a stack in this tick (its step 16); the vitals recovery and the crafter then wait.
    bool StackedThisTick = false;
    // The last stance of an animation of the character.
    int ActionStance = 0;
    // The member count of the character's allegiance, from the game's allegiance message.
    int AllegianceSize = 0;
    // Run-to points may be set from chat text.
    bool AcceptGreenTextRunTo = false;
    bool WTCTestActive = false;
    // Keep the character in magic combat mode: reading and writing apply the combat-mode rule (magic while
    // up; peace once it is down and 3 seconds have passed since it went up).
    bool WandUp();
    void SetWandUp(bool up);
    // Until this tick count the wand stays up after it went down.
    uint64_t WandDownAt = 0;

    // ---- the character's configuration; nullptr until the login has completed
    TAppConfig* AppConfigClass = nullptr;

    // ---- the panel: the bound controls (nullptr while unbound) and the table of their handlers
    TPanelControls* Controls = nullptr;
    TPanelHandlers* Panel = nullptr;

    // ---- the other subsystems
    TSubsystems* Subsystems = nullptr;

    // ---- the hub's own work a subsystem may ask for (the hub sets these; unset ones do nothing)
    std::function<void(bool)> OnTimerEnabled;
    std::function<void(int)> OnTimerInterval;
    std::function<void()> OnLoadStats;
    std::function<void(int32_t)> OnItemInformationRequest;
    std::function<ItemContext()> OnItemContext;
    std::function<bool()> OnAntiIdle;
    std::function<void(const std::string&)> OnRunCommand;
    // Timer1 on or off.
    void SetTimerEnabled(bool on) const {
        if (OnTimerEnabled) OnTimerEnabled(on);
    }
    // Timer1's interval: 1000 ms, 100 ms while the move queue of stacking and sorting is worked off.
    void SetTimerInterval(int ms) const {
        if (OnTimerInterval) OnTimerInterval(ms);
    }
    // The character record to the companion (message 29), then the spell export.
    void LoadStats() const {
        if (OnLoadStats) OnLoadStats();
    }
    // The companion is asked for what it knows of the object (message 25).
    void ItemInformationRequest(int32_t objectId) const {
        if (OnItemInformationRequest) OnItemInformationRequest(objectId);
    }
    // Runs one of the plugin's own chat commands ("/ToonSwitch TOON3") as if the player had typed it.
    void RunCommand(const std::string& text) const {
        if (OnRunCommand) OnRunCommand(text);
    }
    // The hub's five-minute anti-idle check; true on the tick it fired.
    bool AntiIdle() const { return OnAntiIdle ? OnAntiIdle() : false; }
    // What item records of this character are built with: names, packs, services, clock, vocabulary.
    ItemContext InventoryContext() const { return OnItemContext ? OnItemContext() : ItemContext{}; }

private:
    // The debug-log stamp and text, then shown in chat.
    void ChatLine(const std::string& text, const std::string& shown, int colour) const;
    void ApplyCombatRule();

    const platform::Clock& clock_;
    bool wandUp_ = false;
};

} // namespace plimo
