#include "plugin/host/DecalComponents.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Processes.h"
#include "plugin/PluginEntry.h"
#include "plugin/host/ChatCommands.h"
#include "plugin/host/ChatText.h"
#include "plugin/host/Coordinates.h"
#include "plugin/host/FrmPlimoSQL.h"
#include "plugin/host/PluginFiles.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/IDRequestor.h"
#include "plugin/items/Inventory.h"
#include "plugin/items/MaxStatsClass.h"
#include "plugin/items/UberGradeClass.h"
#include "plugin/items/VerbageClass.h"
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
constexpr uint64_t kSecond = 1000;

// Clears a flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};
} // namespace

TDecalComponents::TDecalComponents(platform::MessageTransport& transport)
    : transport_(transport), controls_(this) {}

TDecalComponents::~TDecalComponents() {
    try {
        ShutDown();
    } catch (...) {
    }
    SetTimerEnabled(false);
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(nullptr);
}

uint64_t TDecalComponents::Now() const {
    auto* sys = System();
    return sys ? sys->Clock().TickCount() : platform::RealClock::Instance().TickCount();
}

void TDecalComponents::SetReceiveWindow(TfrmPlimoSQL* window) {
    if (receiveWindow_ != nullptr && receiveWindow_ != window) receiveWindow_->SetChannel(nullptr);
    receiveWindow_ = window;
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(classMsg_.get());
}

// ---------------------------------------------------------------- start-up

void TDecalComponents::StartComponents(decal::IPluginSite2* site) {
    shuttingDown_ = false;
    loginPortalSeen_ = false;
    loggedIn_ = false;
    loginCheckAt_ = 0;
    Site = site;

    programFilesDir_ = PluginFolderFromRegistry(site->System().PluginRegistryFile(), kPluginClassId);
    std::error_code ec;
    for (const char* folder : {"Dat/", "logs/", "Recipes/", "Config/", "PaperDoll/", "RiruveRav/"})
        fs::create_directories(programFilesDir_ + folder, ec);
    datDirectory_ = programFilesDir_ + "Dat/";
    logDirectory_ = programFilesDir_ + "logs/";
    if (const char* program = std::getenv("PLIMO_COMPANION"); program != nullptr && *program != '\0')
        CompanionProgram = program;
    else
        CompanionProgram = programFilesDir_ + "lodemere";

    // Subsystems in their fixed order. Each one not built yet has its place here:
    //  1 THudService, 2 TChief: added with their subsystems.
    inventory_ = std::make_unique<TInventory>([this](const shared::TMessage& m) { SendToCompanion(m); },
                                              [this] { return InventoryContext(); }); // 3
    inventory_->OnChat = [this](const std::string& text, int colour) { WTC(text, colour); };
    inventory_->OnDebugLog = [this](const std::string& text) { WriteDebugLog(text); };
    classVerbage_ = std::make_unique<TVerbageClass>();                                 // 4
    classMaxStats_ = std::make_unique<TMaxStatsClass>(datDirectory_ + "MaxStats.dat"); // 5
    classMaxStats_->OnSendMaxStats = [this](const std::string& entry) {
        SendToCompanion({shared::ToCompanion::MaxStatsEntry, entry});
    };
    classMaxStats_->OnWTC = [this](const std::string& text) { WTC(text); };
    classMaxStats_->OnLog = [this](const std::string& text) { WriteDebugLog(text); };
    classMaxStats_->OnWait = [this](int ms) {
        if (auto* sys = System()) sys->WaitWithMessages(ms);
    };
    uberGradeClass_ = std::make_unique<TUberGradeClass>(); // 6
    uberGradeClass_->ClassVerbage = classVerbage_.get();
    uberGradeClass_->ClassMaxStats = classMaxStats_.get();
    uberGradeClass_->OnWTC = [this](const std::string& text) { WTC(text); };
    uberGradeClass_->OnLog = [this](const std::string& text) { WriteDebugLog(text); };
    //  7 TRecoverClass, 8 TFriendsClass, 9 TPackClass, 10 TD3DClass: added with their subsystems.
    sortMoveList_ = std::make_unique<shared::TPWStringListData>(); // 11
    sortMoveIndex_ = 0;
    // 12 TSetPackContentsClass: added with it.
    // 13: the host's hooks and world are handed in once the services are connected.
    idRequestor_ = std::make_unique<TIDRequestor>(nullptr, nullptr, site->System().Clock());
    idRequestor_->UseIDQueueAdd = true;
    idRequestor_->NoIDArrowOrQuarrel = true;
    idRequestor_->ShowRequests = false;
    idRequestor_->OnChat = [this](const std::string& text, int colour) { WTC(text, colour); };
    idRequestor_->OnDebugLog = [this](const std::string& text) { WriteDebugLog(text); };
    inventory_->SetRequestor(idRequestor_.get());
    // 14 TClassTies, 15 TClassTheDeepCounter: added with them.
    classMsg_ = std::make_unique<shared::TLodemereMsgClass>(transport_, site->System().Clock()); // 16
    classMsg_->SetEnabled(true);
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(classMsg_.get());
    // 17 TColorSystemClass, 18 TClassToonSwitch, 19 TAllegianceInfo, 20 TMuleClass, 21 TPaperDollClass,
    // 22 TClassBuffing, 23 TCycleItemsWearingClass, 24 TSpellCastClass, 25 TRiruveRavClass: added with them.

    toonIdsOnServer_ = std::make_unique<shared::TPWStringList>();
    chatCommands_ = std::make_unique<TChatCommands>(*this);
    recentIds_.clear();
    previousIds_.clear();
    heldSlotLists_.clear();
    playList_.clear();
    if (fs::exists(datDirectory_ + "PlayList.dat", ec))
        playList_ = shared::SplitLines(shared::ReadFileToText(datDirectory_ + "PlayList.dat"));
    ToonNameID = "0";
    ToonNameIDNum = 0;
    ToonName.clear();
    ToonServer.clear();

    ConnectServices();

    antiIdleAt_ = 0;
    ACHook = site->Hooks();
    idRequestor_->SetHost(ACHook, WorldFilter);
    // The paper doll takes the game window here once it exists.
    WriteDebugLog("Connect ACHooks");
    try {
        if (ACHook != nullptr) ACHook->Advise(this);
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in ACHooks. Error ") + e.what());
    }
    SetWandUp(false);
}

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

void TDecalComponents::SetTimerEnabled(bool enabled) {
    auto* sys = System();
    if (enabled) {
        if (timer1_ != 0 || sys == nullptr || shuttingDown_) return;
        timer1_ = sys->SetTimer(1000, [this] {
            try {
                Timer1Timer();
            } catch (const std::exception& e) {
                WriteDebugLog(std::string("Exception in Timer1 ") + e.what());
            } catch (...) {
                WriteDebugLog("Exception in Timer1");
            }
        });
    } else if (timer1_ != 0) {
        const int id = timer1_;
        timer1_ = 0;
        if (sys != nullptr) sys->KillTimer(id);
    }
}

// ---------------------------------------------------------------- the main timer

void TDecalComponents::Timer1Timer() {
    if (inTimer_ || shuttingDown_) return;
    FlagGuard busy(inTimer_);
    const uint64_t now = Now();

    // Login completion.
    int32_t characterId = 0;
    try {
        characterId = CharFilter ? CharFilter->CharacterId() : 0;
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in Timer1:LoginStatus ") + e.what());
    }
    if (characterId != 0 && !loggedIn_ && loginPortalSeen_) {
        if (loginCheckAt_ == 0) loginCheckAt_ = now + kSecond;
        if (now >= loginCheckAt_) {
            const std::string name = CharFilter->Name();
            if (name == "LoginNotComplete") {
                loginCheckAt_ = now + kSecond;
            } else if (ToonNameIDNum != 0 && !shared::IsBlank(ToonName) && !shared::IsBlank(ToonServer) &&
                       !shared::IsBlank(ToonNameID) && ToonNameID != "0") {
                LoginSteps(name);
            }
        }
    }
    if (!loggedIn_ || !pluginActive_ || shuttingDown_) return;

    // 5. Character-switch follow-ups (scan, mule, paper doll requests): added with the character switching.

    // 6. Companion messages.
    if (classMsg_)
        shared::DrainPluginTick(*classMsg_,
                                [this](const std::string& sender, uint8_t code, const std::string& text) {
                                    MsgReceived(sender, code, text);
                                });
    if (shuttingDown_) return;

    // 7. Closing an open container (stacking) and the character switch's pending step and command: added with
    //    stacking and the character switching; each ends the tick when it acts.

    // 8. The character's statistics, 30 s after the login and every 30 s after.
    if (statsPending_ && now >= statsDue_) {
        if (auto* sys = System()) sys->FocusGameWindow();
        if (CompanionLinked()) {
            try {
                LoadStats();
            } catch (...) {
            }
        }
        statsPending_ = false;
        statsDue_ = now + 30 * kSecond;
    }

    // 9. 3D markers (MarkerTick) while the character is free: added with the markers.
    // 10. Portal bot (BotTick), worn-item cycling (CycleTick), paper doll (PaperDollTick): added with them.
    if (idRequestor_) idRequestor_->Tick();
    // HUDs (Tick): added with the HUD service.

    // 11. Once a second.
    if (now >= nextSecond_) {
        IdentifyProgress();
        StartupCommunication();
        if (receiveWindow_ != nullptr) SendToCompanion(shared::BuildHeartbeat(receiveWindow_->Caption()));
        nextSecond_ = now + kSecond;
        if (inventory_ && inventory_->Debug && WorldFilter != nullptr)
            WriteDebugLog("Inventory Count=" + std::to_string(inventory_->InventoryIDList().Count()) + " " +
                          std::to_string(WorldFilter->ByContainer(ToonNameIDNum).size()));
        // The allegiance heartbeat (CheckHeartBeat): added with the allegiance tracker.
        LocationMusic();
        LocationReport();
    }

    // 12. Mule step: added with the mule.

    // 13. Once a minute.
    if (now >= nextMinute_) {
        nextMinute_ = now + 60 * kSecond;
        try {
            if (appConfig_) appConfig_->Save();
        } catch (const std::exception& e) {
            WriteDebugLog(std::string("Exception in AppConfig Save ") + e.what());
        }
        // Anti-idle while the portal bot is on: added with the portal bot.
    }

    // 14. Item information of a new selection.
    if (auto* box = controls_.Checkbox("checkboxInventoryAutoInfo");
        box != nullptr && box->Checked() && ACHook) {
        const int32_t selection = ACHook->CurrentSelection();
        if (selection != lastSelection_) {
            lastSelection_ = selection;
            ItemInformationRequest(selection);
        }
    }

    // 15-18. Cramming, the move queue, stacking, vitals recovery and crafting: added with their subsystems.

    // 19.
    TimerEventsMisc();
}

void TDecalComponents::LoginSteps(const std::string& characterName) {
    const uint64_t now = Now();
    // 1. The account's characters in ordinal order.
    std::vector<std::string> names;
    for (const auto& n : CharFilter->AccountCharacters())
        if (!shared::IsBlank(n)) names.push_back(n);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return shared::OrdinalCompare(a, b) < 0; });
    ToonAccountRef = CharFilter->Server() + "-" + (names.empty() ? std::string() : names.front());
    // The sorted list goes to the character switching once it exists.

    // 2.
    WTC("*Logging In " + characterName);
    SetWandUp(false);
    wandDownAt_ = now;

    // 3.
    try {
        appConfig_ =
            std::make_unique<TAppConfig>(programFilesDir_, TAppConfig::CharacterKey(ToonName, ToonServer),
                                         [this](const std::string& line) { WriteDebugLog(line); });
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
    WriteDebugLog("Installation: " + programFilesDir_);
    WriteDebugLog("AppDataPath: " + TAppConfig::CommonAppDataFolder());
    WriteDebugLog("Documents: " + TAppConfig::CommonDocumentsFolder());
    // 6. (The colour system's two load steps come before and after this with the colour system.)
    statsDue_ = now + 30 * kSecond;
    statsPending_ = true;
    if (auto* sys = System()) sys->FocusGameWindow();
    pluginActive_ = true;
    loggedIn_ = true;
    // 7. The paper-doll capture values go to the paper doll once it exists.
    // 8.
    std::error_code ec;
    fs::remove(programFilesDir_ + "RiruveRav/PortalToonSwitch.tmp", ec);
    fs::remove(programFilesDir_ + "Config/ToonSwitch.txt", ec);
    // 9.
    StartupCommunication();
}

void TDecalComponents::IdentifyProgress() {
    if (!idRequestor_ || !inventory_) return;
    const int count = idRequestor_->IDCount();
    if (count > 0) {
        identifyMeterMax_ = std::max(identifyMeterMax_, count);
        SetMeter(identifyMeterMax_, count);
    } else {
        identifyMeterMax_ = 0;
        SetMeter(-1, 0);
    }
    if (inventory_->ProgressTick()) {
        // The character switching is told the scan is done (InventoryDone) once it exists.
    }
}

void TDecalComponents::SetMeter(int maximum, int position) {
    auto* meter = controls_.Progress("InventoryMeter");
    if (meter == nullptr) return;
    if (maximum >= 0) meter->SetMaxValue(maximum);
    meter->SetValue(position);
}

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
            musicFile_ = file;
        } catch (const std::exception& e) {
            WTC(std::string("Exception myPlaySound. ") + e.what());
        }
    } catch (const std::exception& e) {
        WTC(std::string("exception PlaySoundProcess ") + e.what());
    }
}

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

bool TDecalComponents::AntiIdle() {
    const uint64_t now = Now();
    if (now - antiIdleAt_ <= 300000) return false;
    antiIdleAt_ = now;
    if (ACHook != nullptr) ACHook->SetIdleTime(3000000);
    return true;
}

void TDecalComponents::TimerEventsMisc() {
    try {
        if (shuttingDown_) return;
        // One pending friend name ("/Friends Add " + name): added with the friends list.
        const uint64_t now = Now();
        if (now >= nextIdWindow_) {
            previousIds_ = recentIds_;
            recentIds_.clear();
            nextIdWindow_ = now + 20 * kSecond;
        }
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in TimerEventsMisc ") + e.what() + " ");
    }
}

bool TDecalComponents::RecentIdTest(const std::string& id) {
    const bool seen = std::find(recentIds_.begin(), recentIds_.end(), id) != recentIds_.end() ||
                      std::find(previousIds_.begin(), previousIds_.end(), id) != previousIds_.end();
    if (std::find(recentIds_.begin(), recentIds_.end(), id) == recentIds_.end()) recentIds_.push_back(id);
    return seen;
}

// ---------------------------------------------------------------- character state

void TDecalComponents::SetPluginActive(bool active) {
    pluginActive_ = active;
    WTC(active ? "Active." : "Paused.");
}

void TDecalComponents::ApplyCombatRule() {
    if (ACHook == nullptr) return;
    const int state = ACHook->CombatMode();
    if (wandUp_ && state != 8)
        ACHook->SetCombatMode(8);
    else if (!wandUp_ && state == 8 && Now() > wandDownAt_)
        ACHook->SetCombatMode(1);
}

bool TDecalComponents::WandUp() {
    ApplyCombatRule();
    return wandUp_;
}

void TDecalComponents::SetWandUp(bool up) {
    wandUp_ = up;
    if (up) wandDownAt_ = Now() + 3000;
    ApplyCombatRule();
}

int TDecalComponents::BurdenFigure() {
    if (CharFilter == nullptr) return 0;
    const int b = CharFilter->BurdenPercent();
    const int64_t n = CharFilter->IntProperty(230, INT64_MIN);
    if (n == INT64_MIN) return b;
    return static_cast<int>(b / (1 + 0.2 * static_cast<double>(n)) + 0.5);
}

// ---------------------------------------------------------------- logs and chat

void TDecalComponents::WriteDebugLog(const std::string& text) const {
    auto* sys = System();
    AppendDebugLog(programFilesDir_, text, sys ? sys->Clock() : platform::RealClock::Instance());
}

void TDecalComponents::WriteDailyLog(const std::string& baseName, const std::string& text) const {
    auto* sys = System();
    shared::WriteDailyLog(baseName, text, sys ? sys->Clock() : platform::RealClock::Instance());
}

void TDecalComponents::WTCUntrimmed(const std::string& text, int colour) {
    auto* sys = System();
    const platform::LocalDateTime now = sys ? sys->Clock().Now() : platform::RealClock::Instance().Now();
    WriteDebugLog("[ " + shared::FormatDateTime(now, "yymmdd") + "  " + shared::FormatDateTime(now, "hh:nn") +
                  "] " + " " + text);
    if (ACHook != nullptr) ACHook->AddChatText("[Plimo] " + text, colour == 6 ? 15 : colour, 0);
}

void TDecalComponents::WTC(const std::string& text, int colour) {
    auto* sys = System();
    const platform::LocalDateTime now = sys ? sys->Clock().Now() : platform::RealClock::Instance().Now();
    WriteDebugLog("[ " + shared::FormatDateTime(now, "yymmdd") + "  " + shared::FormatDateTime(now, "hh:nn") +
                  "] " + " " + text);
    if (ACHook != nullptr) ACHook->AddChatText("[Plimo] " + shared::Trim(text), colour == 6 ? 15 : colour, 0);
}

void TDecalComponents::WTCTest(const std::string& text) {
    if (!WTCTestActive) return;
    WTC(text, 13);
    WriteDebugLog(text);
}

void TDecalComponents::WTS(const std::string& text) {
    try {
        if (ACHook == nullptr) return;
        for (const auto& piece : ChatPieces(text))
            ACHook->InvokeChatParser(piece);
    } catch (const std::exception& e) {
        WTC(std::string("Error WTS() ") + e.what());
        WriteDebugLog(std::string("Exception in WTS: ") + e.what());
        WriteDebugLog("*" + text + "*");
    }
}

void TDecalComponents::SendKey(char key) {
    auto* sys = System();
    if (sys == nullptr) return;
    const intptr_t window = sys->FindWindowByTitle("Asheron's Call");
    if (window != 0) sys->BringToFront(window);
    // The host's key press has no Control modifier; the key goes alone.
    sys->KeyPress(static_cast<unsigned char>(shared::UpperAscii(std::string(1, key))[0]), false);
}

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

void TDecalComponents::ItemInformationRequest(int32_t objectId) {
    // The item-information HUD is cleared and hidden here once it exists.
    SendToCompanion(shared::BuildItemInfoRequest({ToonServer, ToonName, std::to_string(objectId)}));
}

void TDecalComponents::Tell(int32_t objectId, const std::string& text) {
    if (WorldFilter == nullptr || ACHook == nullptr) return;
    auto* o = WorldFilter->Object(objectId);
    const std::string name = o ? o->Name() : std::string();
    if (!shared::IsBlank(name)) ACHook->InvokeChatParser("@tell " + name + ", " + text);
}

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
        if (skill.id < 1 || skill.id > 255) continue;
        const char* training =
            skill.training >= 0 && skill.training <= 3 ? trainingNames[skill.training] : "Unknown";
        skillLines.push_back(skill.name + "|" + std::to_string(skill.id) + "|" + std::to_string(skill.base) +
                             "|" + std::to_string(skill.buffed) + "|" + std::to_string(skill.training) + "|" +
                             std::to_string(skill.buffed - skill.base) + "|" + training + "|0");
    }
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

bool TDecalComponents::CompanionLinked() const {
    return classMsg_ && classMsg_->Enabled();
}

void TDecalComponents::SetCompanionLinked(bool on) {
    if (classMsg_) classMsg_->SetEnabled(on);
}

bool TDecalComponents::CompanionWindowExists() const {
    try {
        return transport_.WindowExists(shared::kCompanionWindowTitle);
    } catch (...) {
        return false;
    }
}

void TDecalComponents::SendToCompanion(const shared::TMessage& message) {
    if (classMsg_) classMsg_->Send(message);
}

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
    if (auto* box = controls_.Checkbox(role)) box->SetChecked(checked);
}

void TDecalComponents::ApplyConfigToPanel() {
    const TAppConfig& c = *appConfig_;
    // The crafting page goes through its own handler: first off, then on when the flag is set.
    SetCheckbox("checkboxChiefEnable", false);
    checkboxChiefEnableChange();
    if (c.Flag(cfg::ChiefEnable)) {
        SetCheckbox("checkboxChiefEnable", true);
        checkboxChiefEnableChange();
    }
    const std::pair<const char*, int> methods[] = {{"ChoiceChiefHealVia", cfg::HealVia},
                                                   {"ChoiceChiefStaminaVia", cfg::StaminaVia},
                                                   {"ChoiceChiefManaVia", cfg::ManaVia}};
    for (const auto& [role, line] : methods)
        if (auto* choice = controls_.Choice(role))
            choice->SetSelected(static_cast<int>(shared::IntOrDefault(shared::Trim(c.ReadMethod(line)), 0)));
    const std::pair<const char*, TConfigFlag> boxes[] = {
        {"checkboxUbersEnable", cfg::UbersEnable},
        {"checkboxUbersMajor", cfg::UbersMajor},
        {"checkboxUbersEpic", cfg::UbersEpic},
        {"checkboxUbersLegendary", cfg::UbersLegendary},
        {"checkboxShowIDInfo", cfg::ShowIDInfo},
        {"checkboxShowGradeInfo", cfg::ShowGradeInfo},
        // These also switch the matching marker option once the markers exist.
        {"CheckboxRareBrillTimerEnable", cfg::RareBrillTimerEnabled},
        {"CheckboxRunTo", cfg::RunTo},
        {"CheckboxCritters", cfg::Critters},
        {"CheckboxCrittersShowHealth", cfg::CrittersShowHealth},
        {"CheckboxPPLShowHealth", cfg::PPLShowHealth},
        {"CheckboxPPLShowVulns", cfg::PPLShowVulns},
        {"CheckboxCrittersShowVulns", cfg::CrittersShowVulns},
        {"CheckboxFellow", cfg::Fellow},
        {"CheckboxPPL", cfg::PPL},
        {"checkboxSpam", cfg::Spam},
        {"checkboxShowMax", cfg::ShowMax},
        {"checkboxClickToFind", cfg::ShowClickToFind},
        {"checkboxClickForInfo", cfg::ClickForInfo},
    };
    for (const auto& [role, flag] : boxes)
        SetCheckbox(role, c.Flag(flag));
    const std::pair<const char*, int> numbers[] = {
        {"EditBelowHealthQTY", cfg::BelowHealth},   {"EditUntilHealthQTY", cfg::UntilHealth},
        {"EditBelowStaminaQTY", cfg::BelowStamina}, {"EditUntilStaminaQTY", cfg::UntilStamina},
        {"EditBelowManaQTY", cfg::BelowMana},       {"EditUntilManaQTY", cfg::UntilMana}};
    for (const auto& [role, line] : numbers)
        if (auto* edit = controls_.Edit(role)) edit->SetText(std::to_string(c.ReadNumber(line)));
}

void TDecalComponents::InitUI() {
    if (!appConfig_) throw std::runtime_error("no configuration is loaded");
    // 1. The HUD service takes the site here once it exists.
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
    if (classMsg_) classMsg_->SetLogBaseName(logDirectory_ + "Plimo");
    // 5.
    if (appConfig_->Flag(cfg::AcceptGreenTextRunTo)) {
        AcceptGreenTextRunTo = true;
        SetCheckbox("CheckboxAcceptGreenTextRunTo", true);
    }
    // 6. The ties (LoadTies) and the portal bot's saved state ("RiruveRav/RiruveRavStatus.dat" reading "Y"):
    //    added with the ties and the portal bot.
}

// ---------------------------------------------------------------- shutdown

void TDecalComponents::FreeSubsystems() {
    // In this order: the move queue, ToonIdsOnServer, TChief, TInventory, TRecoverClass, TFriendsClass,
    // TPackClass, TSetPackContentsClass, TIDRequestor, TClassTies, TClassTheDeepCounter, the message channel,
    // TUberGradeClass, TVerbageClass, TMaxStatsClass, TColorSystemClass, TClassToonSwitch, TAllegianceInfo,
    // TMuleClass, TPaperDollClass, TClassBuffing, TCycleItemsWearingClass, TSpellCastClass, TRiruveRavClass,
    // the internal lists, THudService, TD3DClass. Those not built yet join in their place.
    sortMoveList_.reset();
    toonIdsOnServer_.reset();
    inventory_.reset();
    idRequestor_.reset();
    // The channel leaves the receive window before it goes, so no message reaches it afterwards.
    if (receiveWindow_ != nullptr) receiveWindow_->SetChannel(nullptr);
    classMsg_.reset();
    uberGradeClass_.reset();
    classVerbage_.reset();
    classMaxStats_.reset();
    chatCommands_.reset();
    recentIds_.clear();
    previousIds_.clear();
    playList_.clear();
}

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
    shuttingDown_ = true;
    // The HUD service's stop flag goes on here once it exists.

    WriteDebugLog("shutdown Plimo ");
    WriteDebugLog("shutdown nilproc");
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
    ACHook = nullptr;
    WriteDebugLog("release hook done.");
}

} // namespace plimo
