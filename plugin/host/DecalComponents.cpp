/*
 * Binds the plugin to its host: it connects the host's services, owns the companion message
 * channel, the main timer, the configuration and the chat commands, and passes each timer tick
 * through an ordered step table to its own steps and to subsystems. StartComponents resets the
 * login state, installs shipped files, makes the channel, connects services, advises the hooks,
 * starts the subsystems and caches the routed ones. Timer1Timer walks TimerSteps in order, and a
 * step that returns true ends the tick; this keeps most steps waiting until LoginSteps has loaded
 * the configuration and InitUI has applied it to the panel and the subsystems. ShutDown sends
 * final statistics and a logout, unadvises the services and frees the subsystems before the
 * channel; the destructor calls it.
 */
#include "plugin/host/DecalComponents.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Processes.h"
#include "plugin/PluginEntry.h"
#include "plugin/automation/PacksModule.h"
#include "plugin/display/HudModule.h"
#include "plugin/host/ChatCommands.h"
#include "plugin/host/ChatText.h"
#include "plugin/host/ConfigControls.h"
#include "plugin/host/Coordinates.h"
#include "plugin/host/FlagGuard.h"
#include "plugin/host/FrmPlimoSQL.h"
#include "plugin/host/PluginFiles.h"
#include "plugin/host/ShippedData.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/IDRequestorModule.h"
#include "plugin/items/InventoryModule.h"
#include "plugin/items/ItemKnowledgeModules.h"
#include "shared/Collation.h"
#include "shared/DailyLog.h"
#include "shared/MessageCatalogue.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace fs = std::filesystem;
namespace msg = decal::msg;

namespace {
// The result number logged for a service the host could not give.
constexpr long kNoService = -2147467259; // E_FAIL
// One second in the units of Now(): the step table's "every 30 s" is 30 * kSecond, and the second
// and minute schedules add kSecond and 60 * kSecond.
constexpr uint64_t kSecond = 1000;

// The object a subsystem of that type owns, found by its getter; nullptr while the subsystem is not running.
template <class Module, class Object> Object* Owned(const TSubsystems& subsystems, Object& (Module::*get)()) {
    // Get yields null for a module that is not in the table or not running; otherwise the getter's
    // reference is turned into a pointer.
    Module* module = subsystems.Get<Module>();
    return module ? &(module->*get)() : nullptr;
}
} // namespace

// The context gets pointers to this hub's own members and lambdas that capture this, so subsystems
// reach the hub's operations only through the context; none of them may be used after the hub is
// gone.
TDecalComponents::TDecalComponents(platform::MessageTransport& transport, const platform::Clock& clock,
                                   TSubsystemTable subsystems)
    : transport_(transport), context_(clock), controls_(this), subsystems_(std::move(subsystems)) {
    context_.Controls = &controls_;
    context_.Panel = &panelHandlers_;
    context_.Subsystems = &subsystems_;
    context_.OnTimerEnabled = [this](bool on) { SetTimerEnabled(on); };
    context_.OnTimerInterval = [this](int ms) { SetTimerInterval(ms); };
    context_.OnLoadStats = [this] { LoadStats(); };
    context_.OnItemInformationRequest = [this](int32_t id) { ItemInformationRequest(id); };
    context_.OnItemContext = [this] { return InventoryContext(); };
    context_.OnAntiIdle = [this] { return AntiIdle(); };
}

// ShutDown returns at once when it has already run, so after an earlier ShutDown only the timer
// kill and the channel detach below do any work; exceptions are swallowed because a destructor
// must not throw.
TDecalComponents::~TDecalComponents() {
    try {
        ShutDown();
    } catch (...) {
    }
    SetTimerEnabled(false);
    // The window gives up its channel pointer before the members, classMsg_ among them, are
    // destroyed after this body.
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(nullptr);
}

// Each of these getters returns nullptr while its module is not running.
TInventory* TDecalComponents::InventoryClass() const {
    return Owned(subsystems_, &TInventoryModule::Tracker);
}
TIDRequestor* TDecalComponents::ClassIDRequestor() const {
    return Owned(subsystems_, &TIDRequestorModule::Requestor);
}
TVerbageClass* TDecalComponents::ClassVerbage() const {
    return Owned(subsystems_, &TVerbageModule::Verbage);
}
TMaxStatsClass* TDecalComponents::ClassMaxStats() const {
    return Owned(subsystems_, &TMaxStatsModule::Stats);
}
TUberGradeClass* TDecalComponents::UberGradeClass() const {
    return Owned(subsystems_, &TUberGradeModule::Grade);
}

// Called after subsystems_.Start so the cached pointers refer to running modules; FreeSubsystems
// sets them back to nullptr after Stop.
void TDecalComponents::FindRoutedSubsystems() {
    inventory_ = InventoryClass();
    idRequestor_ = ClassIDRequestor();
    classVerbage_ = ClassVerbage();
    packs_ = Owned(subsystems_, &TPacksModule::Packs);
}

// An old window loses the channel before it is replaced. Before StartComponents has made
// classMsg_, the new window is handed a null channel and gets the real one there.
void TDecalComponents::SetReceiveWindow(TfrmPlimoSQL* window) {
    if (receiveWindow_ != nullptr && receiveWindow_ != window) receiveWindow_->SetChannel(nullptr);
    receiveWindow_ = window;
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(classMsg_.get());
}

// ---------------------------------------------------------------- start-up

void TDecalComponents::StartComponents(decal::IPluginSite2* site) {
    // The login flags go back to their start so that LoginCompletionStep waits for a fresh login
    // portal and login.
    shuttingDown_ = false;
    loginPortalSeen_ = false;
    loggedIn_ = false;
    loginCheckAt_ = 0;
    Site = site;
    // site is dereferenced here and stored in Site for ConnectServices, so it must not be null.
    context_.System = &site->System();

    // folder is a reference into context_, so the assignment fills context_.ProgramFilesDir
    // directly.
    std::string& folder = context_.ProgramFilesDir;
    folder = PluginFolderFromRegistry(site->System().PluginRegistryFile(), kPluginClassId);
    // The error_code overloads keep directory and existence failures from throwing; the code never
    // examines the results.
    std::error_code ec;
    for (const char* sub : {"Dat/", "logs/", "Recipes/", "Config/", "PaperDoll/", "RiruveRav/"})
        fs::create_directories(folder + sub, ec);
    context_.DatDirectory = folder + "Dat/";
    context_.LogDirectory = folder + "logs/";
    // A new plugin folder gets the shipped files (rank titles, dye table, recipe book, buff list) at once.
    std::vector<std::string> failures;
    // Installed files and failures come back separately, and each one is logged on its own line.
    for (const auto& file : CopyMissingShippedFiles(ShippedDataFolder(), folder, &failures))
        WriteDebugLog("Installed " + file);
    for (const auto& failure : failures) WriteDebugLog("Could not install " + failure);
    // The companion is chosen in this order: a non-empty PLIMO_COMPANION variable; else the
    // installed program, when it was found and the plugin folder has no "lodemere" of its own;
    // else the plugin folder's "lodemere", even when it does not exist.
    if (const char* program = std::getenv("PLIMO_COMPANION"); program != nullptr && *program != '\0')
        CompanionProgram = program;
    else if (const std::string installed = InstalledProgram("lodemere");
             !fs::exists(folder + "lodemere", ec) && !installed.empty())
        CompanionProgram = installed;
    else
        CompanionProgram = folder + "lodemere";

    // The hub's own objects in their places among the subsystems; the subsystems themselves are made once
    // the services are connected, so each starts with what the host gives.
    classMsg_ = std::make_unique<shared::TLodemereMsgClass>(transport_, context_.Clock()); // 16
    // The channel starts enabled; InitUI later turns it on or off by the configuration and whether
    // the companion window exists.
    classMsg_->SetEnabled(true);
    context_.ClassMsg = classMsg_.get();
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(classMsg_.get());

    // Each start begins with an empty character list, empty held slot lists and a playlist freshly
    // read.
    toonIdsOnServer_ = std::make_unique<shared::TPWStringList>();
    chatCommands_ = std::make_unique<TChatCommands>(context_, *this);
    heldSlotLists_.clear();
    playList_.clear();
    // Each PlayList.dat line has the form "landblock|file"; LocationMusic looks them up by the
    // current landblock.
    if (fs::exists(context_.DatDirectory + "PlayList.dat", ec))
        playList_ = shared::SplitLines(shared::ReadFileToText(context_.DatDirectory + "PlayList.dat"));
    // Identity is cleared here and filled elsewhere; LoginCompletionStep holds back LoginSteps
    // until all four values are set and ToonNameID is no longer "0".
    ToonNameID = "0";
    ToonNameIDNum = 0;
    ToonName.clear();
    ToonServer.clear();

    // Services are connected before subsystems_.Start so that each subsystem begins with whatever
    // the host provides.
    ConnectServices();

    antiIdleAt_ = 0;
    // The hooks may be null; Advise is guarded so that a throw is logged and start-up continues.
    ACHook = site->Hooks();
    // The paper doll takes the game window here once it exists.
    WriteDebugLog("Connect ACHooks");
    try {
        if (ACHook != nullptr) ACHook->Advise(this);
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in ACHooks. Error ") + e.what());
    }

    // The panel handlers are registered and the subsystems started with the finished context; only
    // then can FindRoutedSubsystems find running modules.
    RegisterPanelHandlers();
    subsystems_.Start(context_);
    FindRoutedSubsystems();
    context_.SetWandUp(false);
}

// Each service is fetched inside its own try so that one failure leaves the rest to connect. A
// missing service is logged with kNoService and its pointer stays null; World, Echo and Render are
// advised with this hub, while the others are only stored.
void TDecalComponents::ConnectServices() {
    WriteDebugLog("Connect World");
    try {
        WorldFilter = Site->World();
        if (WorldFilter == nullptr) {
            WriteDebugLog("Connect World HRESULT=" + std::to_string(kNoService));
        } else {
            WorldFilter->Advise(this);
            WriteDebugLog("Connect World mapped ");
        }
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in Connect World. Error ") + e.what());
    }

    WriteDebugLog("Connect EchoFilter");
    try {
        EchoFilter = Site->Echo();
        if (EchoFilter == nullptr) {
            WriteDebugLog("Connect EchoFilter HRESULT=" + std::to_string(kNoService));
        } else {
            EchoFilter->Advise(this);
            WriteDebugLog("Connect EchoFilter done.");
        }
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in EchoFilter. Error ") + e.what());
    }

    WriteDebugLog("Connect CharacterStats");
    try {
        CharFilter = Site->CharacterStats();
        if (CharFilter == nullptr)
            WriteDebugLog("Connect CharacterStats HRESULT=" + std::to_string(kNoService));
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in CharacterStats. Error ") + e.what());
    }

    WriteDebugLog("Connect SpellFilter");
    try {
        SpellFilter = Site->Spells();
        // The log shows 0 when the filter exists and kNoService when it does not.
        WriteDebugLog("Attach SpellFilter " + std::to_string(SpellFilter ? 0 : kNoService));
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in SpellFilter. Error ") + e.what());
        WTC("Exception in Spellfilter");
    }

    WriteDebugLog("Connect d3dservice");
    try {
        D3D = Site->D3D();
        if (D3D == nullptr) WriteDebugLog("Connect d3dservice HRESULT=" + std::to_string(kNoService));
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in d3dservice. Error ") + e.what());
        WTC("Exception in d3dservice");
    }

    WriteDebugLog("Connect Render");
    try {
        RenderService = Site->Render();
        if (RenderService == nullptr) {
            WriteDebugLog("Connect Render Failure HRESULT=" + std::to_string(kNoService));
        } else {
            RenderService->Advise(this);
            WriteDebugLog("Connect Render mapped ");
        }
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in Connect Render. Error ") + e.what());
    }

    WriteDebugLog("Connect InputBuffer");
    try {
        InputBuffer = Site->CreateInputBuffer(decal::service::InputBufferClassId);
        WriteDebugLog("Attach InputBuffer " + std::to_string(InputBuffer ? 0 : kNoService));
        WriteDebugLog("Connect to comp InputBuffer");
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in InputBuffer. Error ") + e.what());
        WTC("Exception in InputBuffer");
    }
}

// Enabling does nothing while a timer is already set, without a host system or during shutdown, so
// repeated calls never add a second timer. The callback catches every exception so none escapes
// into the host's timer.
void TDecalComponents::SetTimerEnabled(bool enabled) {
    decal::IHostSystem* sys = System();
    if (enabled) {
        if (timer1_ != 0 || sys == nullptr || shuttingDown_) return;
        timer1_ = sys->SetTimer(timerInterval_, [this] {
            try {
                Timer1Timer();
            } catch (const std::exception& e) {
                WriteDebugLog(std::string("Exception in Timer1 ") + e.what());
            } catch (...) {
                WriteDebugLog("Exception in Timer1");
            }
        });
    } else if (timer1_ != 0) {
        // timer1_ is cleared before the kill, and 0 means no timer. When there is no system, the
        // id is dropped without a kill.
        const int id = timer1_;
        timer1_ = 0;
        if (sys != nullptr) sys->KillTimer(id);
    }
}

void TDecalComponents::SetTimerInterval(int ms) {
    // Non-positive and unchanged values are ignored. The interval is stored even without a running
    // timer, so the next SetTimerEnabled(true) uses it.
    if (ms <= 0 || ms == timerInterval_) return;
    timerInterval_ = ms;
    if (auto* sys = System(); sys != nullptr && timer1_ != 0) sys->SetTimerInterval(timer1_, ms);
}

// ---------------------------------------------------------------- the main timer

// Timer1Timer's steps in their order. A step names the hub's own work or the subsystem whose TimerStep runs
// there; a subsystem that is not in the table leaves its steps empty. Steps 1 and 2 (the re-entry guard and
// the character id) come before the table.
const std::vector<TDecalComponents::TTimerRow>& TDecalComponents::TimerSteps() {
    using T = TDecalComponents;
    // Tick rows run on every call; Second and Minute rows run only on ticks where secondDue_ or
    // minuteDue_ holds.
    constexpr auto Tick = TEvery::Tick, Second = TEvery::Second, Minute = TEvery::Minute;
    // Built once. Row order is the run order, and rows that share a label run in the order listed.
    // The rows labelled 3 and 4 come first so that InactiveStep can end the tick before any later
    // row runs.
    static const std::vector<TTimerRow> steps = {
        {"3", "login completion", Tick, &T::LoginCompletionStep, {}},
        {"4", "nothing more before the login has completed or while paused", Tick, &T::InactiveStep, {}},
        {"5", "character-switch follow-ups (scan, mule and paper-doll requests)", Tick, nullptr,
         sub::ToonSwitch},
        {"6", "companion messages", Tick, &T::CompanionMessagesStep, {}},
        {"7", "closing an open container", Tick, nullptr, sub::Stacking},
        {"7", "the character switch's pending step and command", Tick, nullptr, sub::ToonSwitch},
        {"8", "the character's statistics, every 30 s", Tick, &T::StatisticsStep, {}},
        {"9", "3D markers while the character is free (MarkerTick)", Tick, nullptr, sub::Markers},
        {"10", "portal bot (BotTick)", Tick, nullptr, sub::PortalBot},
        {"10", "worn-item cycling (CycleTick)", Tick, nullptr, sub::CycleItems},
        {"10", "paper doll (PaperDollTick)", Tick, nullptr, sub::PaperDoll},
        {"10", "identify requests", Tick, nullptr, sub::IDRequestor},
        {"10", "HUDs (Tick)", Tick, nullptr, sub::HudService},
        {"11", "identify progress", Second, nullptr, sub::Inventory},
        {"11", "hello and heartbeat to the companion", Second, &T::HeartbeatStep, {}},
        {"11", "allegiance heartbeat (CheckHeartBeat)", Second, nullptr, sub::Allegiance},
        {"11", "location music and location report", Second, &T::LocationStep, {}},
        {"12", "mule step (MuleTick)", Tick, nullptr, sub::Mule},
        {"13", "configuration saved", Minute, &T::SaveConfigStep, {}},
        {"13", "anti-idle while the portal bot is on", Minute, nullptr, sub::PortalBot},
        {"14", "item information of a new selection", Tick, &T::AutoInfoStep, {}},
        {"15", "cramming and the move queue", Tick, nullptr, sub::Stacking},
        {"16", "stacking", Tick, nullptr, sub::Stacking},
        {"17", "vitals recovery (RecoverTick)", Tick, nullptr, sub::Recover},
        {"18", "crafting (MakeTick)", Tick, nullptr, sub::Chief},
        {"19", "one pending friend name", Tick, nullptr, sub::Friends},
        {"19", "recent identify window", Tick, nullptr, sub::UberGrade},
    };
    return steps;
}

// A call that arrives while a tick is running or during shutdown returns at once; the guard marks
// the tick busy while the rows run.
void TDecalComponents::Timer1Timer() {
    if (inTimer_ || shuttingDown_) return;
    TFlagGuard busy(inTimer_);
    const uint64_t now = Now();
    // Both flags are fixed once per tick. HeartbeatStep and SaveConfigStep move nextSecond_ and
    // nextMinute_ forward mid-tick, and the Second and Minute rows after them in the same tick
    // still run because these flags do not change.
    secondDue_ = now >= nextSecond_;
    minuteDue_ = now >= nextMinute_;
    context_.StackedThisTick = false;
    for (const TTimerRow& row : TimerSteps()) {
        if (shuttingDown_) return;
        if ((row.Every == TEvery::Second && !secondDue_) || (row.Every == TEvery::Minute && !minuteDue_))
            continue;
        // A step that returns true ends this tick; the rows after it wait for the next one.
        if (RunTimerStep(row, now)) return;
    }
}

// Own steps are called without a catch, so their exceptions reach the timer callback, which logs
// them and ends the tick. Subsystem steps are looked up by name, count as false when absent, and
// have their exceptions logged and treated as false, so later rows still run.
bool TDecalComponents::RunTimerStep(const TTimerRow& row, uint64_t now) {
    if (row.Own != nullptr) return (this->*row.Own)(now);
    TSubsystem* subsystem = subsystems_.Find(row.Subsystem.Name);
    if (subsystem == nullptr) return false;
    try {
        return subsystem->TimerStep({row.Step, row.What, now});
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in ") + row.Subsystem.Name + " " + e.what() + " ");
    } catch (...) {
        WriteDebugLog(std::string("Exception in ") + row.Subsystem.Name + " ");
    }
    return false;
}

// Runs only once a character id exists, the login portal has been seen and login has not yet
// completed. The first pass sets a check one second ahead: with the portal seen at now = 5000, the
// name is read at 6000 or later. "LoginNotComplete" pushes the check another second ahead. If the
// identity is not yet complete, nothing happens and the next tick checks again.
bool TDecalComponents::LoginCompletionStep(uint64_t now) {
    int32_t characterId = 0;
    try {
        characterId = CharFilter ? CharFilter->CharacterId() : 0;
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in Timer1:LoginStatus ") + e.what());
    }
    if (characterId == 0 || loggedIn_ || !loginPortalSeen_) return false;
    if (loginCheckAt_ == 0) loginCheckAt_ = now + kSecond;
    if (now < loginCheckAt_) return false;
    // CharFilter is not null here, since a non-zero character id can only come from it.
    const std::string name = CharFilter->Name();
    if (name == "LoginNotComplete") {
        loginCheckAt_ = now + kSecond;
    } else if (ToonNameIDNum != 0 && !shared::IsBlank(ToonName) && !shared::IsBlank(ToonServer) &&
               !shared::IsBlank(ToonNameID) && ToonNameID != "0") {
        LoginSteps(name);
    }
    return false;
}

// True before login, while paused or while shutting down, so every row after this one waits.
bool TDecalComponents::InactiveStep(uint64_t) {
    return !loggedIn_ || !pluginActive_ || shuttingDown_;
}

// Every message queued on the channel goes to MsgReceived. Shutdown is returned because a message
// may have started it, and the remaining rows must then not run.
bool TDecalComponents::CompanionMessagesStep(uint64_t) {
    if (classMsg_)
        shared::DrainPluginTick(*classMsg_,
                                [this](const std::string& sender, uint8_t code, const std::string& text) {
                                    MsgReceived(sender, code, text);
                                });
    return shuttingDown_;
}

// Runs once statsPending_ is set and statsDue_ has passed. Statistics go out only while the
// companion is linked, but the pending flag is cleared either way; statsDue_ then keeps the next
// run at least 30 s after this one.
bool TDecalComponents::StatisticsStep(uint64_t now) {
    if (!statsPending_ || now < statsDue_) return false;
    if (auto* sys = System()) sys->FocusGameWindow();
    if (CompanionLinked()) {
        try {
            LoadStats();
        } catch (...) {
        }
    }
    statsPending_ = false;
    statsDue_ = now + 30 * kSecond;
    return false;
}

// StartupCommunication runs first so the receive window's caption is set before the heartbeat
// carries it.
bool TDecalComponents::HeartbeatStep(uint64_t now) {
    StartupCommunication();
    if (receiveWindow_ != nullptr) SendToCompanion(shared::BuildHeartbeat(receiveWindow_->Caption()));
    nextSecond_ = now + kSecond;
    return false;
}

bool TDecalComponents::LocationStep(uint64_t) {
    LocationMusic();
    LocationReport();
    return false;
}

// The next minute is scheduled before saving, so a save that throws is retried a minute later
// rather than on every tick.
bool TDecalComponents::SaveConfigStep(uint64_t now) {
    nextMinute_ = now + 60 * kSecond;
    try {
        if (appConfig_) appConfig_->Save();
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in AppConfig Save ") + e.what());
    }
    return false;
}

// Only while the auto-info checkbox is ticked. A request goes out once per change of selection,
// since lastSelection_ remembers the last one asked about.
bool TDecalComponents::AutoInfoStep(uint64_t) {
    if (!Ticked("checkboxInventoryAutoInfo") || ACHook == nullptr) return false;
    const int32_t selection = ACHook->CurrentSelection();
    if (selection != lastSelection_) {
        lastSelection_ = selection;
        ItemInformationRequest(selection);
    }
    return false;
}

// The character names are sorted with OrdinalCompare, with blank names left out. ToonAccountRef is
// the server, a dash and the first name: on server "S" with "Zed" and "Abe", it is "S-Abe"; with
// no names, it is "S-".
void TDecalComponents::LoginSteps(const std::string& characterName) {
    const uint64_t now = Now();
    // 1. The account's characters in ordinal order.
    std::vector<std::string> names;
    for (const auto& n : CharFilter->AccountCharacters())
        if (!shared::IsBlank(n)) names.push_back(n);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return shared::OrdinalCompare(a, b) < 0; });
    ToonAccountRef = CharFilter->Server() + "-" + (names.empty() ? std::string() : names.front());
    // The sorted list goes to the character switching (its ConfigApplied).
    context_.AccountToons = names;

    // 2.
    WTC("*Logging In " + characterName);
    // Login puts the wand down and records when.
    context_.SetWandUp(false);
    context_.WandDownAt = now;

    // 3.
    try {
        // The configuration is keyed by character name and server. If it throws, appConfig_ keeps
        // its previous value, which is null on a first login; InitUI then throws "no configuration
        // is loaded", and that is logged too.
        appConfig_ = std::make_unique<TAppConfig>(
            ProgramFilesDir(), TAppConfig::CharacterKey(ToonName, ToonServer), context_.DebugLogOutput());
        context_.AppConfigClass = appConfig_.get();
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in AppConfig ") + e.what());
    }
    // 4.
    try {
        InitUI();
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in InitUI ") + e.what());
    }
    // 5.
    WriteDebugLog("Installation: " + ProgramFilesDir());
    WriteDebugLog("AppDataPath: " + TAppConfig::CommonAppDataFolder());
    WriteDebugLog("Documents: " + TAppConfig::CommonDocumentsFolder());
    // 6. (The colour system's two load steps come before and after this with the colour system.)
    statsDue_ = now + 30 * kSecond;
    statsPending_ = true;
    if (auto* sys = System()) sys->FocusGameWindow();
    // These two flags open the rows after InactiveStep from the next tick on, and loggedIn_ keeps
    // LoginCompletionStep from calling LoginSteps again.
    pluginActive_ = true;
    loggedIn_ = true;
    // 7. The paper-doll capture values go to the paper doll once it exists.
    // 8.
    std::error_code ec;
    // Leftover files from a character switch are removed; the error_code keeps a missing file from
    // throwing.
    fs::remove(ProgramFilesDir() + "RiruveRav/PortalToonSwitch.tmp", ec);
    fs::remove(ProgramFilesDir() + "Config/ToonSwitch.txt", ec);
    // 9.
    StartupCommunication();
}

// A report goes out only when the landblock changes. lastLandblock_ is updated after the send, so
// a send that throws is repeated the next second. Every exception is swallowed.
void TDecalComponents::LocationReport() {
    try {
        if (ACHook == nullptr) return;
        const auto landcell = static_cast<uint32_t>(ACHook->Landcell());
        const std::string landblock = LandblockText(landcell);
        if (landblock == lastLandblock_) return;
        SendToCompanion(
            shared::BuildLocation({landblock, CoordinateNumber(NorthSouth(landcell, ACHook->LocationY())),
                                   CoordinateNumber(EastWest(landcell, ACHook->LocationX()))}));
        lastLandblock_ = landblock;
    } catch (...) {
    }
}

// Playlist lines are matched by prefix: rfind at position 0 is a starts-with test. With key
// "0123", the line "0123|  song.wav" gives the trimmed file "song.wav". An unlisted landblock
// stops any playing sound. A missing file returns with musicKey_ already set, so it is not tried
// again until the landblock changes.
void TDecalComponents::LocationMusic() {
    if (!playSound_) return;
    try {
        auto* sys = System();
        if (ACHook == nullptr || sys == nullptr) return;
        const std::string key = LandblockText(static_cast<uint32_t>(ACHook->Landcell()));
        if (key == musicKey_) return;
        musicKey_ = key;
        std::string file;
        bool listed = false;
        for (const auto& line : playList_) {
            if (line.rfind(key + "|", 0) == 0) {
                file = shared::Trim(std::string_view(line).substr(key.size() + 1));
                listed = true;
                break;
            }
        }
        if (!listed) {
            if (!musicFile_.empty()) {
                try {
                    sys->StopSound();
                } catch (const std::exception& e) {
                    WTC(std::string("Exception myPlaySoundOff ") + e.what());
                }
            }
            musicFile_.clear();
            return;
        }
        if (file == musicFile_) return;
        std::error_code ec;
        if (!fs::exists(file, ec)) return;
        try {
            if (!musicFile_.empty()) sys->StopSound();
            sys->PlaySoundFile(file);
            // musicFile_ changes only after the sound has started, so a failed play leaves it at
            // the previous file.
            musicFile_ = file;
        } catch (const std::exception& e) {
            WTC(std::string("Exception myPlaySound. ") + e.what());
        }
    } catch (const std::exception& e) {
        WTC(std::string("exception PlaySoundProcess ") + e.what());
    }
}

// Turning off stops a playing sound. Turning on clears both keys, so the next LocationMusic looks
// up the current landblock again and starts its music.
void TDecalComponents::SetPlaySound(bool on) {
    if (!on && playSound_ && !musicFile_.empty()) {
        try {
            if (auto* sys = System()) sys->StopSound();
        } catch (const std::exception& e) {
            WTC(std::string("Exception myPlaySoundOff ") + e.what());
        }
    }
    if (on) {
        musicKey_.clear();
        musicFile_.clear();
    }
    playSound_ = on;
}

// Acts at most once per 300000 units of Now(), which is 300 s by kSecond, and returns true only
// when it has acted. antiIdleAt_ is 0 after start, so the first action comes once now exceeds
// 300000.
bool TDecalComponents::AntiIdle() {
    const uint64_t now = Now();
    if (now - antiIdleAt_ <= 300000) return false;
    antiIdleAt_ = now;
    if (ACHook != nullptr) ACHook->SetIdleTime(3000000);
    return true;
}

// ---------------------------------------------------------------- character state

void TDecalComponents::SetPluginActive(bool active) {
    pluginActive_ = active;
    WTC(active ? "Active." : "Paused.");
}

// Without the integer property, the burden percent is returned as it is. Otherwise it is divided
// by 1 + 0.2n and rounded: b = 150 and n = 2 give 150 / 1.4 = 107.14, plus 0.5, truncated to 107.
int TDecalComponents::BurdenFigure() {
    if (CharFilter == nullptr) return 0;
    const int b = CharFilter->BurdenPercent();
    const int64_t n = CharFilter->IntProperty(230, INT64_MIN);
    if (n == INT64_MIN) return b;
    return static_cast<int>(b / (1 + 0.2 * static_cast<double>(n)) + 0.5);
}

// ---------------------------------------------------------------- logs and chat

void TDecalComponents::WriteDailyLog(const std::string& baseName, const std::string& text) const {
    shared::WriteDailyLog(baseName, text, context_.Clock());
}

void TDecalComponents::WTS(const std::string& text) {
    context_.WTS(text);
}

void TDecalComponents::SendKey(char key) {
    context_.SendKey(key);
}

// Returns an empty name when there is no spell filter, when the id is unknown, or when the lookup
// throws.
std::string TDecalComponents::SpellName(int32_t spellId) {
    try {
        if (SpellFilter == nullptr) return {};
        const auto spell = SpellFilter->ById(spellId);
        return spell ? spell->name : std::string();
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in FindSpellName. Error ") + e.what());
        return {};
    }
}

// The request carries the server, the character name and the object id as text.
void TDecalComponents::ItemInformationRequest(int32_t objectId) {
    // The item-information HUD waits hidden and empty for the answer.
    if (auto* huds = subsystems_.Get<THudModule>()) huds->ItemInformationRequested();
    SendToCompanion(shared::BuildItemInfoRequest({ToonServer, ToonName, std::to_string(objectId)}));
}

// Sends "@tell Name, text" through the chat parser; nothing is sent when a service is missing or
// the object has no name.
void TDecalComponents::Tell(int32_t objectId, const std::string& text) {
    if (WorldFilter == nullptr || ACHook == nullptr) return;
    auto* o = WorldFilter->Object(objectId);
    const std::string name = o ? o->Name() : std::string();
    if (!shared::IsBlank(name)) ACHook->InvokeChatParser("@tell " + name + ", " + text);
}

// A negative pid means the start failed; the failure goes both to the debug log and to chat.
bool TDecalComponents::StartCompanion() {
    const int pid = platform::StartDetached(CompanionProgram, {});
    if (pid < 0) {
        WriteDebugLog("Error in starting Lodemere. " + CompanionProgram);
        WTC("Error in starting Lodemere. " + CompanionProgram);
        return false;
    }
    if (auto* sys = System()) sys->FocusGameWindow();
    return true;
}

// ---------------------------------------------------------------- statistics

shared::CharacterInfo TDecalComponents::BuildCharacterInfo() {
    if (CharFilter == nullptr) throw std::runtime_error("no character statistics");
    auto& s = *CharFilter;
    shared::CharacterInfo c;
    c.Server = s.Server();
    c.Toon = s.Name();
    c.GUID = std::to_string(s.CharacterId());
    c.ToonLevel = std::to_string(s.Level());
    c.MyBU = std::to_string(BurdenFigure());
    c.XP = std::to_string(s.TotalXP());
    c.UnXP = std::to_string(s.UnassignedXP());
    c.Health = std::to_string(s.VitalMax(1));
    c.Stamina = std::to_string(s.VitalMax(2));
    c.Mana = std::to_string(s.VitalMax(3));
    c.MonarchName = s.MonarchName();
    c.Patron = s.PatronName();
    c.Rank = std::to_string(s.Rank());
    c.Gender = s.Gender();
    c.Race = s.Race();
    c.Deaths = std::to_string(s.Deaths());
    c.Followers = std::to_string(s.Followers());
    const auto known = s.KnownSpells();
    c.NumberofSpells = std::to_string(known.size());
    c.NumberofAugs = std::to_string(augLines_.size());
    std::string* attributes[6] = {&c.Strength,     &c.Endurance, &c.Quickness,
                                  &c.Coordination, &c.Focus,     &c.Self};
    static const char* attributeNames[6] = {"Strength",     "Endurance", "Quickness",
                                            "Coordination", "Focus",     "Self"};
    std::vector<std::string> attributeLines;
    for (int i = 0; i < 6; ++i) {
        *attributes[i] = std::to_string(s.AttributeBuffed(i + 1));
        attributeLines.push_back(std::string(attributeNames[i]) + "|" +
                                 std::to_string(s.AttributeBase(i + 1)) + "|" +
                                 std::to_string(s.AttributeBuffed(i + 1)) + "|" +
                                 std::to_string(s.AttributeBuffed(i + 1) - s.AttributeBase(i + 1)));
    }
    static const char* vitalNames[3] = {"Health", "Stamina", "Mana"};
    for (int i = 0; i < 3; ++i)
        attributeLines.push_back(std::string(vitalNames[i]) + "|" + std::to_string(s.VitalCurrent(i + 1)) +
                                 "|" + std::to_string(s.VitalMax(i + 1)));
    static const char* trainingNames[4] = {"Unusable", "Untrained", "Trained", "Specialized"};
    std::vector<std::string> skillLines;
    for (const auto& skill : s.Skills()) {
        // Skills with ids outside 1 to 255 are skipped, and a training value outside 0 to 3 is
        // shown as "Unknown".
        if (skill.id < 1 || skill.id > 255) continue;
        const char* training =
            skill.training >= 0 && skill.training <= 3 ? trainingNames[skill.training] : "Unknown";
        skillLines.push_back(skill.name + "|" + std::to_string(skill.id) + "|" + std::to_string(skill.base) +
                             "|" + std::to_string(skill.buffed) + "|" + std::to_string(skill.training) + "|" +
                             std::to_string(skill.buffed - skill.base) + "|" + training + "|0");
    }
    // Each line is followed by the \xFE separator, including the last, so an empty list gives an
    // empty field.
    auto listField = [](const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines)
            out += l + "\xFE";
        return out;
    };
    c.Skills = listField(skillLines);
    c.Attributes = listField(attributeLines);
    c.Augs = listField(augLines_);
    c.Titles = listField(titleLines_);
    c.TitleCurrent = titleCurrent_;
    // Location fields stay empty without the hooks; mastery texts stay empty while the verbage
    // subsystem is not running.
    if (ACHook != nullptr) {
        const auto landcell = static_cast<uint32_t>(ACHook->Landcell());
        c.LandBlock = LandblockText(landcell);
        c.LatNS = CoordinateNumber(NorthSouth(landcell, ACHook->LocationY()));
        c.LngEW = CoordinateNumber(EastWest(landcell, ACHook->LocationX()));
    }
    c.ToonAccountRef = ToonAccountRef;
    if (classVerbage_) {
        c.MasteryMelee = classVerbage_->MasteryText(std::to_string(masteryMelee_));
        c.MasteryRange = classVerbage_->MasteryText(std::to_string(masteryRange_));
    }
    return c;
}

void TDecalComponents::LoadStats() {
    // stage records how far the work got before an exception: "1" while the record is built, "11"
    // while it is sent, "12" during the spell export.
    std::string stage = "1";
    try {
        const shared::CharacterInfo c = BuildCharacterInfo();
        stage = "11";
        SendToCompanion(shared::BuildCharacterStats(c));
        stage = "12";
        if (chatCommands_) chatCommands_->SpellFilterExport();
    } catch (const std::exception& e) {
        WriteDebugLog("Exception in LoadStats. " + stage + " " + e.what());
    }
}

// ---------------------------------------------------------------- the companion

void TDecalComponents::SetCompanionLinked(bool on) {
    if (classMsg_) classMsg_->SetEnabled(on);
}

// Any exception from the transport counts as no companion window.
bool TDecalComponents::CompanionWindowExists() const {
    try {
        return transport_.WindowExists(shared::kCompanionWindowTitle);
    } catch (...) {
        return false;
    }
}

// Held lists are sent in order and sending stops at the first failure, which is logged daily once
// a log base name is set. Only the delivered prefix is erased: with three held and the second
// failing, sent is 1 and two stay for the next try. Returns true when at least one was sent.
bool TDecalComponents::SendHeldSlotLists() {
    if (heldSlotLists_.empty() || !CompanionLinked()) return false;
    size_t sent = 0;
    for (; sent < heldSlotLists_.size(); ++sent) {
        if (!classMsg_->SendToTitle(shared::kCompanionWindowTitle, shared::ToCompanion::ContainerSlots,
                                    heldSlotLists_[sent])) {
            const std::string base = classMsg_->LogBaseName();
            if (!shared::IsBlank(base)) WriteDailyLog(base, "Failed to communicate with Lodemere");
            break;
        }
    }
    heldSlotLists_.erase(heldSlotLists_.begin(), heldSlotLists_.begin() + static_cast<std::ptrdiff_t>(sent));
    return sent > 0;
}

// The caption is built from server and name. When it differs from the window's caption (on the
// first login, or after a switch), the hello and the three requests go out once for the new
// caption. HeartbeatStep calls this every second, which is how held slot lists keep being retried.
void TDecalComponents::StartupCommunication() {
    try {
        if (receiveWindow_ == nullptr || shared::IsBlank(ToonName)) return;
        const std::string caption = shared::PluginCaption(ToonServer, ToonName);
        if (receiveWindow_->Caption() != caption) {
            receiveWindow_->SetCaption(caption);
            SendToCompanion(shared::BuildHello(caption));
            SendToCompanion(shared::BuildAutoScanQuery());
            SendToCompanion(shared::BuildAutoSwitchQuery());
            SendToCompanion(shared::BuildServerToonsRequest(shared::ServerToonKey(ToonServer, ToonName)));
        }
        // Slot lists held back before the login portal go as soon as the link is on, and leave the list only
        // once delivered.
        SendHeldSlotLists();
    } catch (...) {
        WTC("Exception in StartupCommunication");
    }
}

void TDecalComponents::CompanionHintLines(bool unableLine) {
    WTC(unableLine ? "Unable to turn inventory on. You really need to start Lodemere before getting IG!"
                   : "You really should start Lodemere before getting IG!");
    WTC("You could use command \"/Start Lodemere\"  to start it.");
}

void TDecalComponents::SetCheckbox(const char* role, bool checked) {
    context_.SetCheckbox(role, checked);
}

// appConfig_ is dereferenced, so a configuration must be loaded; InitUI checks this first.
// ThroughChange controls are set off and then, when the flag is set, on, each time through the
// change event, so their handlers see the transition even when the control was already on. Other
// Apply kinds are skipped.
void TDecalComponents::ApplyConfigToPanel() {
    using A = TConfigControl::TApply;
    for (const TConfigControl& pair : ConfigControls()) {
        if (pair.Apply == A::Set) {
            ShowConfigOnControl(pair, controls_, *appConfig_);
        } else if (pair.Apply == A::ThroughChange) {
            // First off, then on when the flag is set, each time through the control's change event.
            const bool on = appConfig_->Flag(pair.Flag);
            SetCheckbox(pair.Role, false);
            ChangeEvent(pair.Role);
            if (on) {
                SetCheckbox(pair.Role, true);
                ChangeEvent(pair.Role);
            }
        }
    }
}

// The companion link follows the configuration: off when inventory is disabled; on, with its
// checkbox ticked, when the companion window exists; otherwise the hint lines are shown and it
// stays off.
void TDecalComponents::InitUI() {
    if (!appConfig_) throw std::runtime_error("no configuration is loaded");
    // 1. The HUD service makes its HUDs when the configuration is applied (step 6), since they stand where
    //    the configuration puts them.
    // 2.
    ApplyConfigToPanel();
    // 3. The companion link.
    if (!appConfig_->Flag(cfg::InventoryEnabled)) {
        SetCompanionLinked(false);
    } else if (CompanionWindowExists()) {
        SetCompanionLinked(true);
        SetCheckbox("checkboxInventoryEnable", true);
    } else {
        CompanionHintLines(false);
        SetCompanionLinked(false);
    }
    // 4.
    if (classMsg_) classMsg_->SetLogBaseName(LogDirectory() + "Plimo");
    // 5.
    if (appConfig_->Flag(cfg::AcceptGreenTextRunTo)) {
        context_.AcceptGreenTextRunTo = true;
        SetCheckbox("CheckboxAcceptGreenTextRunTo", true);
    }
    // 6. Every subsystem takes the configuration (the ties load theirs, the portal bot its saved state).
    const TAppConfig& config = *appConfig_;
    subsystems_.ForEach(context_, "ConfigApplied", [&config](TSubsystem& s) { s.ConfigApplied(config); });
}

// ---------------------------------------------------------------- shutdown

void TDecalComponents::FreeSubsystems() {
    // The shutdown list: ToonIdsOnServer, then the subsystems in their stop order (the move queue of
    // stacking first). The message channel and the internal lists go after every subsystem has stopped, so a
    // stopping one may still send.
    toonIdsOnServer_.reset();
    // The cached pointers are cleared after Stop, because the modules they point into have
    // stopped.
    subsystems_.Stop(context_);
    inventory_ = nullptr;
    idRequestor_ = nullptr;
    classVerbage_ = nullptr;
    packs_ = nullptr;
    // The channel leaves the receive window before it goes, so no message reaches it afterwards.
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(nullptr);
    context_.ClassMsg = nullptr;
    classMsg_.reset();
    chatCommands_.reset();
    playList_.clear();
}

// Runs once, since a second call returns at once. The timer is killed first so that no tick runs
// during shutdown. Final statistics and the logout go out only while linked; the logout uses the
// lettered CoordinateText form, where the location report uses plain numbers.
void TDecalComponents::ShutDown() {
    if (shuttingDown_) return;
    SetTimerEnabled(false);
    if (CompanionLinked()) {
        try {
            LoadStats();
        } catch (...) {
        }
        try {
            if (ACHook != nullptr) {
                const auto landcell = static_cast<uint32_t>(ACHook->Landcell());
                SendToCompanion(shared::BuildLogout(
                    {LandblockText(landcell), CoordinateText(NorthSouth(landcell, ACHook->LocationY()), true),
                     CoordinateText(EastWest(landcell, ACHook->LocationX()), false)}));
            }
        } catch (...) {
        }
    }
    SetCompanionLinked(false);
    // Set only after the last sends, since several steps check shuttingDown_ and return at once.
    shuttingDown_ = true;
    // From here on ShuttingDown is the HUD service's stop flag: every HUD operation returns at once.

    WriteDebugLog("shutdown Plimo ");
    WriteDebugLog("shutdown nilproc");
    // All four unadvises share one try, so a throw skips those that come after it; the exception
    // is logged.
    try {
        if (EchoFilter) EchoFilter->Unadvise(this);
        if (WorldFilter) WorldFilter->Unadvise(this);
        if (RenderService) RenderService->Unadvise(this);
        if (ACHook) ACHook->Unadvise(this);
        WriteDebugLog("shutdown Plimo finished ");
    } catch (...) {
        WriteDebugLog("shutdown exception nilproc");
    }

    WriteDebugLog("shutdown Plimo Cleanup");
    try {
        FreeSubsystems();
        WriteDebugLog("shutdown Plimo Cleanup Done.");
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in ShutDown: ") + e.what());
    }

    WriteDebugLog("release hook");
    // The hook pointer is cleared last, after the subsystems that may use it have stopped.
    ACHook = nullptr;
    WriteDebugLog("release hook done.");
}

} // namespace plimo
