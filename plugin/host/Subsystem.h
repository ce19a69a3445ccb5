#pragma once
// The shape of a plugin subsystem and the hub's table of them.
//
// A subsystem is one object with the hooks it needs; every hook has an empty default, so a subsystem
// overrides only what it uses. The hub creates the subsystems in the order of its table (PlimoSubsystems),
// starts each with the plugin context, calls their hooks from the game's events, the companion channel and
// its timer, and at shutdown stops them in the order of the shutdown list before it frees them. The timer
// table (TimerSteps) and the chat-command table name a subsystem by its name; while no subsystem of that name
// is in the table, its timer steps do nothing and its commands say in chat that it is not built yet.
//
// README.md, "Adding a subsystem", walks one subsystem from its table row to its test.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/host/PluginContext.h"
#include "plugin/host/decal/Message.h"
#include "plugin/host/decal/World.h"

namespace plimo {

class TAppConfig;

// A subsystem's name (the class name of its main object) and what the player calls it.
struct TSubsystemName {
    const char* Name;
    const char* Title;
};

// Every subsystem the timer and the commands name, built or not.
namespace sub {
inline constexpr TSubsystemName HudService{"THudService", "HUD windows"};
inline constexpr TSubsystemName Chief{"TChief", "crafting"};
inline constexpr TSubsystemName Inventory{"TInventory", "inventory tracker"};
inline constexpr TSubsystemName Verbage{"TVerbageClass", "vocabulary"};
inline constexpr TSubsystemName MaxStats{"TMaxStatsClass", "maximum stats"};
inline constexpr TSubsystemName UberGrade{"TUberGradeClass", "item grading"};
inline constexpr TSubsystemName Recover{"TRecoverClass", "vitals recovery"};
inline constexpr TSubsystemName Friends{"TFriendsClass", "friends list"};
inline constexpr TSubsystemName Packs{"TPackClass", "packs"};
inline constexpr TSubsystemName Markers{"TD3DClass", "3D markers"};
inline constexpr TSubsystemName SetPackContents{"TSetPackContentsClass", "pack contents"};
inline constexpr TSubsystemName IDRequestor{"TIDRequestor", "identify queue"};
inline constexpr TSubsystemName Ties{"TClassTies", "ties"};
inline constexpr TSubsystemName Counters{"TClassTheDeepCounter", "hand-in counters"};
inline constexpr TSubsystemName Colours{"TColorSystemClass", "dye colours"};
inline constexpr TSubsystemName ToonSwitch{"TClassToonSwitch", "character switching"};
inline constexpr TSubsystemName Allegiance{"TAllegianceInfo", "allegiance tracker"};
inline constexpr TSubsystemName Mule{"TMuleClass", "mule"};
inline constexpr TSubsystemName PaperDoll{"TPaperDollClass", "paper doll"};
inline constexpr TSubsystemName Buffing{"TClassBuffing", "buffing"};
inline constexpr TSubsystemName CycleItems{"TCycleItemsWearingClass", "worn-item cycling"};
inline constexpr TSubsystemName SpellCast{"TSpellCastClass", "spell casting"};
inline constexpr TSubsystemName PortalBot{"TRiruveRavClass", "portal bot"};
// Stacking, sorting and cramming with the move queue: the hub's own work, which joins as a subsystem.
inline constexpr TSubsystemName Stacking{"TStacking", "stacking"};
} // namespace sub

// One step of the hub's timer as a subsystem sees it.
struct TTick {
    const char* Step; // the step's number in the tick ("10")
    const char* What; // what the timer table says the step does
    uint64_t Now;     // the tick count the tick started at
};

class TSubsystem {
public:
    virtual ~TSubsystem() = default;

    // Created and given the context, which outlives the subsystem. Register the panel handlers of the
    // subsystem's controls here (ctx.Panel).
    virtual void Start(TPluginContext& ctx) { (void)ctx; }
    // A step of the hub's timer that names this subsystem; true ends the tick.
    virtual bool TimerStep(const TTick& tick) {
        (void)tick;
        return false;
    }
    // A world object changed (kind 1: its container or slot, 0: its size or stack), before the hub's own
    // handling; true asks for a tick of the timer at once (a move the subsystem awaited has its answer).
    virtual bool ObjectChanged(const decal::IWorldObject& object, int changeKind) {
        (void)object, (void)changeKind;
        return false;
    }
    // The client lets go of a world object, before the hub's own handling.
    virtual void ObjectReleased(const decal::IWorldObject& object) { (void)object; }
    // Every message of the server (echo filter), after the hub's own handling of it.
    virtual void ServerMessage(const decal::IMessage2& message) { (void)message; }
    // Chat and status lines of the game; setting eat keeps the line from the chat window.
    virtual void ChatText(const std::string& text, int colour, int target, bool& eat) {
        (void)text, (void)colour, (void)target, (void)eat;
    }
    virtual void StatusText(const std::string& text, bool& eat) { (void)text, (void)eat; }
    // A click on a text of the chat window; setting eat keeps the game from acting on it.
    virtual void ChatClick(const std::string& text, bool& eat) { (void)text, (void)eat; }
    // A message of the game window (mouse, keys) before the game sees it; setting eat keeps it from the game.
    virtual void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) {
        (void)message, (void)wParam, (void)lParam, (void)eat;
    }
    // The render device was lost: what the subsystem draws over the game must be made again.
    virtual void DeviceLost() {}
    // A message of the companion, after the hub's own handling of it.
    virtual void CompanionMessage(uint8_t code, const std::string& text) { (void)code, (void)text; }
    // The login has completed and the character's configuration is on the panel.
    virtual void ConfigApplied(const TAppConfig& config) { (void)config; }
    // A chat command of the command table that names this subsystem; word is the row's first word.
    virtual void ChatCommand(std::string_view word, const std::string& text) { (void)word, (void)text; }
    // Shutdown: the game's events no longer arrive; save what must be saved. The object is freed after every
    // subsystem has stopped.
    virtual void Stop() {}
};

// A row of the hub's subsystem table.
struct TSubsystemRow {
    TSubsystemName Name;
    // The subsystem's place in the shutdown list (see PlimoSubsystems).
    int StopOrder;
    std::function<std::unique_ptr<TSubsystem>()> Make;
};
using TSubsystemTable = std::vector<TSubsystemRow>;

// The plugin's subsystems in their creation order.
const TSubsystemTable& PlimoSubsystems();

// The hub's subsystems: created and started in table order, stopped in stop order, freed with the hub in
// reverse creation order. Once stopped they are no longer found, but a hook still running (one that waited
// while the host delivered the logout) returns into a live object.
class TSubsystems {
public:
    explicit TSubsystems(TSubsystemTable table) : table_(std::move(table)) {}
    TSubsystems(const TSubsystems&) = delete;
    TSubsystems& operator=(const TSubsystems&) = delete;
    ~TSubsystems();

    // Creates and starts every subsystem of the table. One that fails to start is logged and left out.
    void Start(TPluginContext& ctx);
    // Stops every subsystem in stop order (errors logged); from now on none is found or called.
    void Stop(const TPluginContext& ctx);
    bool Stopped() const { return stopped_; }

    // The running subsystem of that name; nullptr when it is not built, not started or stopped.
    TSubsystem* Find(std::string_view name) const;
    // Why the subsystem of that name could not start; nothing when it started or is not in the table.
    std::optional<std::string> StartFailure(std::string_view name) const;
    // The running subsystem of that type; nullptr when there is none.
    template <class T> T* Get() const {
        if (stopped_) return nullptr;
        for (const auto& live : live_)
            if (auto* s = dynamic_cast<T*>(live.object.get())) return s;
        return nullptr;
    }
    // Calls f on every live subsystem in creation order; an error in one is logged as
    // "Exception in " + where + " " + name + " " + message and the others still run.
    void ForEach(const TPluginContext& ctx, const char* where,
                 const std::function<void(TSubsystem&)>& f) const;

private:
    struct Live {
        TSubsystemName name;
        int stopOrder;
        std::unique_ptr<TSubsystem> object;
    };
    TSubsystemTable table_;
    std::vector<Live> live_;
    std::vector<std::unique_ptr<TSubsystem>> failed_;
    // The subsystems that could not start, with the reason.
    std::vector<std::pair<std::string, std::string>> failures_;
    bool stopped_ = false;
};

} // namespace plimo
