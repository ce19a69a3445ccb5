#pragma once
// TDecalComponents: the plugin's hub, one per login. It owns the plugin's subsystems (a table of them in
// their creation order, Subsystem.h), the wrappers of the host's services and panel controls, and the plugin
// context it hands to every subsystem. It runs the main timer (Timer1Timer, a table of numbered steps) that
// completes the login and drives every periodic job, routes the game's events and the companion's messages
// to the subsystems, links to the companion and tears everything down in a fixed order. Everything runs on
// the host's user-interface thread.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin/host/AppConfig.h"
#include "plugin/host/PanelControls.h"
#include "plugin/host/PluginContext.h"
#include "plugin/host/Subsystem.h"
#include "plugin/host/decal/PluginSite.h"
#include "plugin/items/ItemMapper.h"
#include "shared/CharacterInfo.h"
#include "shared/LodemereMsgClass.h"
#include "shared/PWStringList.h"

namespace platform {
class MessageTransport;
}

namespace plimo {

class TChatCommands;
class TInventory;
class TVerbageClass;
class TMaxStatsClass;
class TUberGradeClass;
class TIDRequestor;
class TPackClass;
class TfrmPlimoSQL;

class TDecalComponents final : public decal::IWorldEvents,
                               public decal::IEchoEvents,
                               public decal::IHooksEvents,
                               public decal::IRenderEvents,
                               public IPanelEventReceiver {
public:
    // transport carries the companion channel and clock is the host's; both outlive the hub. subsystems is
    // the table of subsystems this hub creates at start-up (PlimoSubsystems unless a test gives another).
    TDecalComponents(platform::MessageTransport& transport, const platform::Clock& clock,
                     TSubsystemTable subsystems = PlimoSubsystems());
    ~TDecalComponents() override;
    TDecalComponents(const TDecalComponents&) = delete;
    TDecalComponents& operator=(const TDecalComponents&) = delete;

    // ---- life cycle
    void StartComponents(decal::IPluginSite2* site);
    void ShutDown();
    // Timer1: 1000 ms on the host's timer.
    void SetTimerEnabled(bool enabled);
    bool TimerEnabled() const { return timer1_ != 0; }
    // Timer1's interval in ms: 1000, and 100 while the move queue of stacking and sorting is worked off.
    void SetTimerInterval(int ms);
    int TimerInterval() const { return timerInterval_; }
    void Timer1Timer();
    // The receiving window whose caption this hub keeps and whose messages go to its channel.
    void SetReceiveWindow(TfrmPlimoSQL* window);

    // ---- what the subsystems are handed: outputs, companion, clock, services, character, configuration
    TPluginContext& Context() { return context_; }
    const TPluginContext& Context() const { return context_; }

    // ---- properties
    const std::string& ProgramFilesDir() const { return context_.ProgramFilesDir; }
    const std::string& LogDirectory() const { return context_.LogDirectory; }
    const std::string& DatDirectory() const { return context_.DatDirectory; }
    intptr_t ACWindowhandle = 0;
    std::unique_ptr<decal::IInputBuffer> InputBuffer;
    std::string Version;
    bool PluginActive() const { return pluginActive_; }
    // Writes "Active." or "Paused." to chat.
    void SetPluginActive(bool active);
    bool ShuttingDown() const { return context_.ShuttingDown; }
    bool LoggedIn() const { return context_.LoggedIn; }
    bool LoginPortalSeen() const { return loginPortalSeen_; }
    std::string& ToonSwitch = context_.ToonSwitch;
    int AllegianceSize() const { return context_.AllegianceSize; }
    shared::TPWStringList* ToonIdsOnServer() { return toonIdsOnServer_.get(); }
    bool PlaySound() const { return playSound_; }
    void SetPlaySound(bool on);
    // The companion's spell table size (its answer 42); -1 until known.
    int SpellsTableCount = -1;
    // Location music: lines landblock + "|" + music file, saved as DatDirectory + "PlayList.dat".
    std::vector<std::string>& PlayList() { return playList_; }
    // The companion program: the plugin folder + "lodemere" unless $PLIMO_COMPANION names another.
    std::string CompanionProgram;

    // Subsystems under their own names (nullptr while not built, not started or after shutdown).
    TSubsystems& Subsystems() { return subsystems_; }
    TInventory* InventoryClass() const;
    TIDRequestor* ClassIDRequestor() const;
    TVerbageClass* ClassVerbage() const;
    TMaxStatsClass* ClassMaxStats() const;
    TUberGradeClass* UberGradeClass() const;
    TAppConfig* AppConfigClass() const { return appConfig_.get(); }
    shared::TLodemereMsgClass* ClassMsg() const { return classMsg_.get(); }
    TPanelControls& Controls() { return controls_; }
    TPanelHandlers& PanelHandlers() { return panelHandlers_; }
    TChatCommands* ChatCommands() const { return chatCommands_.get(); }
    const std::vector<std::string>& HeldSlotLists() const { return heldSlotLists_; }
    // The augmentation number remembered from the last augmentation message ("" when none).
    const std::string& AugmentationNumber() const { return augmentationNumber_; }

    // ---- the world as the routing sees it
    // -1 when the world does not know the object; else its container, or that container's own container
    // when the world knows one (an item in a side pack belongs to the character).
    int32_t ObjectOwner(int32_t id);
    // In one of the character's packs, or worn.
    bool IsOnCharacter(const decal::IWorldObject& object);
    // The first carried object of that name (stars in the name match any text), else the first one in
    // the world; 0 when none.
    int32_t FindObjectByName(const std::string& name);
    // What item records of this character are built with.
    ItemContext InventoryContext();
    // Typed chat commands ("/..."); eat keeps the line from the game.
    void ProcessCommands(const std::string& text, bool& eat);

    // ---- logs and chat (the context's outputs)
    void WriteDebugLog(const std::string& text) const { context_.WriteDebugLog(text); }
    void WriteDailyLog(const std::string& baseName, const std::string& text) const;
    void WTC(const std::string& text, int colour = 13) { context_.WTC(text, colour); }
    void WTCUntrimmed(const std::string& text, int colour = 13) { context_.WTCUntrimmed(text, colour); }
    void WTCTest(const std::string& text) { context_.WTCTest(text); }
    // Types text into the game's chat parser, in pieces the game accepts.
    void WTS(const std::string& text);
    void SendKey(char key);
    std::string SpellName(int32_t spellId);
    void ItemInformationRequest(int32_t objectId);
    void Tell(int32_t objectId, const std::string& text);
    // Starts the companion program in the background; false when it could not be started.
    bool StartCompanion();
    void LoadStats();
    int BurdenFigure();
    // Runs the anti-idle check; true when it fired.
    bool AntiIdle();

    // ---- the companion channel (every send of the plugin goes through here)
    bool CompanionLinked() const { return context_.CompanionLinked(); }
    void SetCompanionLinked(bool on);
    bool CompanionWindowExists() const;
    void SendToCompanion(const shared::TMessage& message) { context_.SendToCompanion(message); }
    // What the plugin does with a message of the companion.
    void MsgReceived(const std::string& sender, uint8_t code, const std::string& text);
    void StartupCommunication();
    void InitUI();

    // ---- panel events: the configuration line paired with the control, then the handlers registered for it
    void ControlEvent(TControlWrapper& control, const TPanelEvent& event) override;

    // ---- host events
    void OnCreateObject(decal::IWorldObject& object) override;
    void OnChangeObject(decal::IWorldObject& object, int changeKind) override;
    void OnReleaseObject(decal::IWorldObject& object) override;
    void OnEchoServer(const decal::IMessage2& message) override;
    void OnChatParserIntercept(const std::string& text, bool& eat) override;
    void OnChatTextIntercept(const std::string& text, int colour, int target, bool& eat) override;
    void OnStatusTextIntercept(const std::string& text, bool& eat) override;
    void OnChatClickIntercept(const std::string& text, int32_t id, bool& eat) override;
    void OnDeviceLost() override;
    // A message of the game window, from the plugin object's sink; eat keeps it from the game.
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat);

private:
    // One numbered step of Timer1Timer: the hub's own work or the TimerStep of the named subsystem; true
    // ends the tick. Steps marked Second or Minute run only on the tick that passes NextSecond or NextMinute.
    enum class TEvery { Tick, Second, Minute };
    struct TTimerRow {
        const char* Step;
        const char* What;
        TEvery Every;
        bool (TDecalComponents::*Own)(uint64_t now);
        TSubsystemName Subsystem;
    };
    static const std::vector<TTimerRow>& TimerSteps();
    bool RunTimerStep(const TTimerRow& row, uint64_t now);
    // The hub's own timer steps.
    bool LoginCompletionStep(uint64_t now);
    bool InactiveStep(uint64_t now);
    bool CompanionMessagesStep(uint64_t now);
    bool StatisticsStep(uint64_t now);
    bool HeartbeatStep(uint64_t now);
    bool LocationStep(uint64_t now);
    bool SaveConfigStep(uint64_t now);
    bool AutoInfoStep(uint64_t now);

    decal::IHostSystem* System() const { return context_.System; }
    uint64_t Now() const { return context_.Now(); }
    void ConnectServices();
    void LoginSteps(const std::string& characterName);
    void FindRoutedSubsystems();
    void OnGameEvent(const decal::IMessage2& message);
    void OnLoginCharacter(const decal::IMessage2& message);
    void OnContainerContents(const decal::IMessage2& message);
    void OnObjectCreated(const decal::IMessage2& message);
    void OnAugmentation(const decal::IMessage2& message);
    void OnAnimation(const decal::IMessage2& message);
    void OnGameAction(const decal::IMessage2& message);
    void OnObjectPlaced(const decal::IMessage2& message);
    void OnTitles(const decal::IMessage2& message);
    void OnObjectWielded(const decal::IMessage2& message);
    // One of the character's packs (the pack list of TPackClass); false while there is none.
    bool IsCharacterPack(int32_t id);
    void OnIdentifyAnswer(const decal::IMessage2& message);
    // Grading of an identified item: the grade into its record and the chat lines of the "Ubers" page.
    void GradeIdentified(shared::InventoryInfo& item, const decal::IWorldObject& object, bool queued);
    // Message 20 for one of the character's containers as the world now holds it.
    void SendSlotListOf(int32_t container);
    // Whether the container is the open storage or a container inside it.
    bool InOpenStorage(int32_t container);
    // The slot lists of the open storage and of every container inside it, leaving out an object that is
    // going away: the companion then holds the storage's slots as the game has them and drops what left it.
    void SendStorageSlots(int32_t leaving = 0);
    int ObjectClassOf(int32_t id);
    bool Ticked(const char* role) const;
    void LocationMusic();
    void LocationReport();
    bool SendHeldSlotLists();
    void FreeSubsystems();
    void RegisterPanelHandlers();
    // A control's change as if the player made it: its configuration line, then its handlers.
    void ChangeEvent(const std::string& role);
    void ApplyConfigToPanel();
    void SetCheckbox(const char* role, bool checked);
    void CompanionHintLines(bool unableLine);
    shared::CharacterInfo BuildCharacterInfo();
    void checkboxInventoryEnableChange();

    platform::MessageTransport& transport_;
    TPluginContext context_;
    TfrmPlimoSQL* receiveWindow_ = nullptr;
    TPanelControls controls_;
    TPanelHandlers panelHandlers_;
    TSubsystems subsystems_;

    // The context's services and character under the names the hub's own code uses.
    decal::IPluginSite2*& Site = context_.Site;
    decal::IACHooks*& ACHook = context_.ACHook;
    decal::IWorld*& WorldFilter = context_.WorldFilter;
    decal::IEcho2*& EchoFilter = context_.EchoFilter;
    decal::ICharacterStats*& CharFilter = context_.CharFilter;
    decal::ISpells*& SpellFilter = context_.SpellFilter;
    decal::ID3DService*& D3D = context_.D3D;
    decal::IRenderService*& RenderService = context_.RenderService;
    std::string& ToonNameID = context_.ToonNameID;
    int32_t& ToonNameIDNum = context_.ToonNameIDNum;
    std::string& ToonName = context_.ToonName;
    std::string& ToonServer = context_.ToonServer;
    std::string& ToonAccountRef = context_.ToonAccountRef;
    int& ActionStance = context_.ActionStance;
    bool& shuttingDown_ = context_.ShuttingDown;
    bool& loggedIn_ = context_.LoggedIn;

    bool pluginActive_ = false;
    bool loginPortalSeen_ = false;
    bool inTimer_ = false;
    bool playSound_ = false;
    int timer1_ = 0;
    int timerInterval_ = 1000;
    uint64_t loginCheckAt_ = 0;
    uint64_t statsDue_ = 0;
    bool statsPending_ = false;
    uint64_t nextSecond_ = 0, nextMinute_ = 0;
    // Whether this tick passed NextSecond and NextMinute (decided when the tick starts).
    bool secondDue_ = false, minuteDue_ = false;
    uint64_t antiIdleAt_ = 0;
    int32_t lastSelection_ = 0;
    std::string lastLandblock_;
    std::string musicKey_, musicFile_;
    std::string augmentationNumber_;

    // The character record's parts the hub keeps from game events.
    std::vector<std::string> augLines_, titleLines_;
    std::string titleCurrent_;
    int64_t masteryMelee_ = 0, masteryRange_ = 0;

    // The hub's own objects, created at start-up around the subsystems.
    std::unique_ptr<shared::TLodemereMsgClass> classMsg_;
    std::unique_ptr<shared::TPWStringList> toonIdsOnServer_;
    std::unique_ptr<TAppConfig> appConfig_;
    std::unique_ptr<TChatCommands> chatCommands_;
    std::vector<std::string> heldSlotLists_, playList_;
    // Items placed into the open storage whose identify answer is still to come: the companion files the
    // answer at its slot and moves the rows after it down, so the storage's slot lists follow the answer.
    std::set<int32_t> storageArrivals_;

    // The subsystems the routing calls by their operations' names, found in the table once it has started
    // (nullptr when the table has none).
    TInventory* inventory_ = nullptr;
    TIDRequestor* idRequestor_ = nullptr;
    TVerbageClass* classVerbage_ = nullptr;
    TPackClass* packs_ = nullptr;
};

} // namespace plimo
