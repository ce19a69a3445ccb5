#pragma once
// TDecalComponents: the plugin's hub, one per login. It owns every plugin subsystem and the wrappers of the
// host's services and panel controls, holds the character's identity, runs the main timer (Timer1Timer)
// that completes the login and drives every periodic job, links to the companion and tears everything
// down in a fixed order. Everything runs on the host's user-interface thread.
//
// Subsystems are created in StartComponents and freed in ShutDown in one fixed order; each one that is not
// built yet has its place marked in both lists and in the timer's steps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/AppConfig.h"
#include "plugin/host/PanelControls.h"
#include "plugin/host/decal/PluginSite.h"
#include "plugin/items/ItemMapper.h"
#include "shared/CharacterInfo.h"
#include "shared/LodemereMsgClass.h"
#include "shared/PWStringList.h"
#include "shared/PWStringListData.h"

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
class TfrmPlimoSQL;

// What the companion said about the automatic jobs of this character (messages 31, 32, 33, 38, 46). The
// character switching acts on them; until it does they are only kept.
struct TCompanionJobs {
    bool AutoInventory = false;
    bool AutoSwitch = false;
    std::string SwitchTarget; // "TOON" + position or "EXITACCOUNT"; empty while none was given
    bool AutoMule = false;
    std::string MuleName;
    bool AutoPaperDoll = false;
    std::string PaperDollName;
};

class TDecalComponents final : public decal::IWorldEvents,
                               public decal::IEchoEvents,
                               public decal::IHooksEvents,
                               public decal::IRenderEvents {
public:
    // transport carries the companion channel; it outlives the hub.
    explicit TDecalComponents(platform::MessageTransport& transport);
    ~TDecalComponents() override;
    TDecalComponents(const TDecalComponents&) = delete;
    TDecalComponents& operator=(const TDecalComponents&) = delete;

    // ---- life cycle
    void StartComponents(decal::IPluginSite2* site);
    void ShutDown();
    // Timer1: 1000 ms on the host's timer.
    void SetTimerEnabled(bool enabled);
    bool TimerEnabled() const { return timer1_ != 0; }
    void Timer1Timer();
    // The receiving window whose caption this hub keeps and whose messages go to its channel.
    void SetReceiveWindow(TfrmPlimoSQL* window);

    // ---- properties
    const std::string& ProgramFilesDir() const { return programFilesDir_; }
    const std::string& LogDirectory() const { return logDirectory_; }
    const std::string& DatDirectory() const { return datDirectory_; }
    decal::IPluginSite2* Site = nullptr;
    intptr_t ACWindowhandle = 0;
    decal::IACHooks* ACHook = nullptr;
    decal::IWorld* WorldFilter = nullptr;
    decal::IEcho2* EchoFilter = nullptr;
    decal::ICharacterStats* CharFilter = nullptr;
    decal::ISpells* SpellFilter = nullptr;
    decal::ID3DService* D3D = nullptr;
    decal::IRenderService* RenderService = nullptr;
    std::unique_ptr<decal::IInputBuffer> InputBuffer;
    std::string ToonNameID = "0";
    int32_t ToonNameIDNum = 0;
    std::string ToonName, ToonServer, ToonAccountRef, Version;
    bool PluginActive() const { return pluginActive_; }
    // Writes "Active." or "Paused." to chat.
    void SetPluginActive(bool active);
    // Reading and writing apply the combat-mode rule.
    bool WandUp();
    void SetWandUp(bool up);
    bool Bzy = false;
    int ActionStance = 0;
    bool ShuttingDown() const { return shuttingDown_; }
    bool LoggedIn() const { return loggedIn_; }
    bool LoginPortalSeen() const { return loginPortalSeen_; }
    bool AcceptGreenTextRunTo = false;
    std::string ToonSwitch;
    int AllegianceSize = 0;
    shared::TPWStringListData* SortMoveList() { return sortMoveList_.get(); }
    bool SortMoveListAllowStacking = false;
    bool WTCTestActive = false;
    shared::TPWStringList* ToonIdsOnServer() { return toonIdsOnServer_.get(); }
    bool PlaySound() const { return playSound_; }
    void SetPlaySound(bool on);
    // The companion's spell table size (its answer 42); -1 until known.
    int SpellsTableCount = -1;
    // Location music: lines landblock + "|" + music file, saved as DatDirectory + "PlayList.dat".
    std::vector<std::string>& PlayList() { return playList_; }
    // The companion program: the plugin folder + "lodemere" unless $PLIMO_COMPANION names another.
    std::string CompanionProgram;

    // Subsystems (nullptr while not created or after shutdown).
    TInventory* InventoryClass() const { return inventory_.get(); }
    TIDRequestor* ClassIDRequestor() const { return idRequestor_.get(); }
    TVerbageClass* ClassVerbage() const { return classVerbage_.get(); }
    TMaxStatsClass* ClassMaxStats() const { return classMaxStats_.get(); }
    TUberGradeClass* UberGradeClass() const { return uberGradeClass_.get(); }
    TAppConfig* AppConfigClass() const { return appConfig_.get(); }
    shared::TLodemereMsgClass* ClassMsg() const { return classMsg_.get(); }
    TPanelControls& Controls() { return controls_; }
    TChatCommands* ChatCommands() const { return chatCommands_.get(); }
    const std::vector<std::string>& HeldSlotLists() const { return heldSlotLists_; }
    TCompanionJobs CompanionJobs;
    // The augmentation number remembered from the last augmentation message ("" when none).
    const std::string& AugmentationNumber() const { return augmentationNumber_; }

    // ---- the world as the routing sees it
    // -1 when the world does not know the object; else its container, or that container's own container
    // when the world knows one (an item in a side pack belongs to the character).
    int32_t ObjectOwner(int32_t id);
    // The character's packs in pack order: the character itself (the main pack), then its side packs.
    std::vector<int32_t> PackList();
    bool IsCharacterPack(int32_t id);
    // In one of the character's packs, or worn.
    bool IsOnCharacter(const decal::IWorldObject& object);
    // The first carried object of that name (stars in the name match any text), else the first one in
    // the world; 0 when none.
    int32_t FindObjectByName(const std::string& name);
    // What item records of this character are built with.
    ItemContext InventoryContext();
    void InventoryFullScan();
    void InventoryQuickCheck();
    // Typed chat commands ("/..."); eat keeps the line from the game.
    void ProcessCommands(const std::string& text, bool& eat);

    // ---- logs and chat
    void WriteDebugLog(const std::string& text) const;
    void WriteDailyLog(const std::string& baseName, const std::string& text) const;
    // "[Plimo] " + text trimmed in chat (colour 6 shows as 15), stamped into the debug log first.
    void WTC(const std::string& text, int colour = 13);
    void WTCUntrimmed(const std::string& text, int colour = 13);
    void WTCTest(const std::string& text);
    // Types text into the game's chat parser, in pieces the game accepts.
    void WTS(const std::string& text);
    void SendKey(char key);
    std::string SpellName(int32_t spellId);
    void ItemInformationRequest(int32_t objectId);
    void Tell(int32_t objectId, const std::string& text);
    // Starts the companion program in the background; false when it could not be started.
    bool StartCompanion();
    void LoadStats();
    bool RecentIdTest(const std::string& id);
    int BurdenFigure();
    // Runs the anti-idle check; true when it fired.
    bool AntiIdle();

    // ---- the companion channel (every send of the plugin goes through here)
    bool CompanionLinked() const;
    void SetCompanionLinked(bool on);
    bool CompanionWindowExists() const;
    void SendToCompanion(const shared::TMessage& message);
    // What the plugin does with a message of the companion.
    void MsgReceived(const std::string& sender, uint8_t code, const std::string& text);
    void StartupCommunication();
    void InitUI();

    // ---- panel events (PanelHandlers.cpp)
    void ControlEvent(TControlWrapper& control, TControlEvent event, int column, int row);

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

private:
    decal::IHostSystem* System() const { return Site ? &Site->System() : nullptr; }
    uint64_t Now() const;
    void ConnectServices();
    void LoginSteps(const std::string& characterName);
    void OnGameEvent(const decal::IMessage2& message);
    void OnLoginCharacter(const decal::IMessage2& message);
    void OnContainerContents(const decal::IMessage2& message);
    void OnObjectCreated(const decal::IMessage2& message);
    void OnAugmentation(const decal::IMessage2& message);
    void OnAnimation(const decal::IMessage2& message);
    void OnGameAction(const decal::IMessage2& message);
    void OnObjectPlaced(const decal::IMessage2& message);
    void OnTitles(const decal::IMessage2& message);
    void OnIdentifyAnswer(const decal::IMessage2& message);
    // Grading of an identified item: the grade into its record and the chat lines of the "Ubers" page.
    void GradeIdentified(shared::InventoryInfo& item, const decal::IWorldObject& object, bool queued);
    // Message 20 for one of the character's containers as the world now holds it.
    void SendSlotListOf(int32_t container);
    int ObjectClassOf(int32_t id);
    bool Ticked(const char* role) const;
    void SetMeter(int maximum, int position);
    void ShowSearchResult(const std::string& text);
    void ApplyCombatRule();
    void IdentifyProgress();
    void LocationMusic();
    void LocationReport();
    void TimerEventsMisc();
    bool SendHeldSlotLists();
    void FreeSubsystems();
    void ApplyConfigToPanel();
    void SetCheckbox(const char* role, bool checked);
    void CompanionHintLines(bool unableLine);
    shared::CharacterInfo BuildCharacterInfo();

    // panel handlers, named after control and event
    void checkboxChiefEnableChange();
    void ChoiceChiefGroupChange();
    void ChoiceFormulaChange();
    void ChoiceFavoriteChange();
    void ButtonChiefMakeItAccepted();
    void ButtonChiefMakeItCanceled();
    void ButtonChiefStepAccepted();
    void ButtonChiefCheckAccepted();
    void ButtonChiefPauseAccepted();
    void ButtonChiefAbortAccepted();
    void ButtonChiefAddQueueAccepted();
    void ButtonAddFavoriteAccepted();
    void ButtonDelFavoriteAccepted();
    void ButtonChiefLoadXMLAccepted();
    void ButtonChiefSaveXMLAccepted();
    void VitalsEditChange(const char* role, int line);
    void VitalsChoiceChange(const char* role, int line);
    void FlagBoxChange(const char* role, const TConfigFlag& flag);
    void CheckboxRunToChange();
    void CheckboxCrittersChange();
    void CheckboxCrittersShowHealthChange();
    void CheckboxPPLShowHealthChange();
    void CheckboxCrittersShowVulnsChange();
    void CheckboxPPLShowVulnsChange();
    void CheckboxPPLChange();
    void CheckboxRareBrillTimerEnableChange();
    void CheckboxAcceptGreenTextRunToChange();
    void ButtonRunToAccepted();
    void checkboxInventoryEnableChange();
    void buttonInventorySearchAccepted();
    void TheInventoryItemsChange(int row);
    void buttonInventoryInfoOnSelectedAccepted();
    void buttonInvUpdateFullAccepted();
    void buttonInvQuickCheckAccepted();
    void ButtonChiefStackItAccepted();
    void ButtonChiefSortSalvageAccepted();
    void ButtonSortTornPiecesAccepted();
    void ChoiceToonNameDropDown();
    void ChoiceToonNameChange();
    void TieEditChange(const char* role);

    platform::MessageTransport& transport_;
    TfrmPlimoSQL* receiveWindow_ = nullptr;
    TPanelControls controls_;

    std::string programFilesDir_, logDirectory_, datDirectory_;
    bool pluginActive_ = false;
    bool wandUp_ = false;
    bool shuttingDown_ = false;
    bool loginPortalSeen_ = false;
    bool loggedIn_ = false;
    bool inTimer_ = false;
    bool playSound_ = false;
    int timer1_ = 0;
    uint64_t loginCheckAt_ = 0;
    uint64_t statsDue_ = 0;
    bool statsPending_ = false;
    uint64_t nextSecond_ = 0, nextMinute_ = 0, nextIdWindow_ = 0;
    uint64_t antiIdleAt_ = 0, wandDownAt_ = 0;
    int32_t lastSelection_ = 0;
    std::string lastLandblock_;
    std::string musicKey_, musicFile_;
    int identifyMeterMax_ = 0;
    std::string augmentationNumber_;
    // Status lines of crafting: the last "Using the " line and whether failures are being counted.
    std::string lastUsingText_;
    bool failureCounting_ = false;
    // The search list takes clicks only once an answer has filled it, and one click at a time.
    bool searchListReady_ = false, searchClickBusy_ = false;

    // The character record's parts the hub keeps from game events.
    std::vector<std::string> augLines_, titleLines_;
    std::string titleCurrent_;
    int64_t masteryMelee_ = 0, masteryRange_ = 0;

    // Subsystems and lists, in creation order (see StartComponents).
    std::unique_ptr<TInventory> inventory_;
    std::unique_ptr<TVerbageClass> classVerbage_;
    std::unique_ptr<TMaxStatsClass> classMaxStats_;
    std::unique_ptr<TUberGradeClass> uberGradeClass_;
    std::unique_ptr<shared::TPWStringListData> sortMoveList_;
    int sortMoveIndex_ = 0;
    bool sortMoveWaiting_ = false;
    std::unique_ptr<TIDRequestor> idRequestor_;
    std::unique_ptr<shared::TLodemereMsgClass> classMsg_;
    std::unique_ptr<shared::TPWStringList> toonIdsOnServer_;
    std::unique_ptr<TAppConfig> appConfig_;
    std::unique_ptr<TChatCommands> chatCommands_;
    std::vector<std::string> recentIds_, previousIds_, heldSlotLists_, playList_;
};

} // namespace plimo
