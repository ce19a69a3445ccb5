/*
 * Simulates the game client and its server around a plugin: it loads the plugin from a shared
 * library or a factory, and answers the plugin through service objects (world, stats, spells,
 * hooks, system, site) that read SimGame's state. Each plugin request is written to the recorder,
 * and actions the server has to answer are queued through Request or the scheduler. Server
 * messages go out through SendServer to the echo sinks the plugin registered, after world sinks
 * get their own events. Login adds the character to the world, starts the plugin and only then
 * queues the timed login messages, so the plugin's sinks are in place to receive them. Logout,
 * Shutdown and a second Login stop the plugin and drop its sinks before the character leaves the
 * world.
 */
#include "sim/SimGame.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "plugin/PluginEntry.h"
#include "plugin/host/decal/GameMessages.h"
#include "sim/Bitmap.h"
#include "sim/SimServices.h"

namespace acsim {

using plimo::decal::IMessage2;
using plimo::decal::MessageMember;
namespace msg = plimo::decal::msg;
namespace k = plimo::decal::keys;

// ---------------------------------------------------------------- plugin library

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    // RTLD_NOW resolves every symbol while loading, so an unresolved import fails here with
    // dlerror's reason rather than at a later call. RTLD_LOCAL keeps the library's symbols out of
    // the global lookup used by other loads.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load plugin: ") + dlerror());
    create_ = dlsym(handle_, plimo::kCreateSymbol);
    destroy_ = dlsym(handle_, plimo::kDestroySymbol);
    register_ = dlsym(handle_, plimo::kRegisterSymbol);
    unregister_ = dlsym(handle_, plimo::kUnregisterSymbol);
    // Register and unregister are optional, and their wrappers answer -1 when they are missing.
    // Create and destroy are required. The handle is closed before throwing, so a failed
    // construction leaves nothing loaded.
    if (create_ == nullptr || destroy_ == nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
        throw std::runtime_error("the plugin library has no plugin entry points: " + path);
    }
}

PluginLibrary::~PluginLibrary() {
    // The library stays loaded for the life of the process, as a plug-in host keeps it: its timers and
    // process-wide state may outlive every plugin object.
}

// The untyped symbol address is cast to the entry point's function type. A plugin created here
// must be handed back to Destroy of the same library.
plimo::decal::IPlugin2* PluginLibrary::Create() { return reinterpret_cast<PlimoCreatePluginFn>(create_)(); }

void PluginLibrary::Destroy(plimo::decal::IPlugin2* plugin) { reinterpret_cast<PlimoDestroyPluginFn>(destroy_)(plugin); }

int PluginLibrary::Register(const std::string& iniFile) {
    if (register_ == nullptr) return -1;
    // Passes the library's path as it was loaded, which after UsePlugin is the copy or link inside
    // the plugin folder.
    return reinterpret_cast<PlimoRegisterFn>(register_)(iniFile.c_str(), path_.c_str());
}

int PluginLibrary::Unregister(const std::string& iniFile) {
    if (unregister_ == nullptr) return -1;
    return reinterpret_cast<PlimoUnregisterFn>(unregister_)(iniFile.c_str());
}

// ---------------------------------------------------------------- services

SimGame::Services::Services(SimGame& game)
    : game_(game), world_(std::make_unique<WorldServiceImpl>(game)), echo_(std::make_unique<EchoServiceImpl>()),
      stats_(std::make_unique<StatsServiceImpl>(game)), spells_(std::make_unique<SpellServiceImpl>(game)),
      d3d_(std::make_unique<D3DImpl>(game)), render_(std::make_unique<RenderImpl>(game)), hooks_(std::make_unique<HooksImpl>(game)),
      system_(std::make_unique<SystemImpl>(game)), site_(std::make_unique<SiteImpl>(game, *this)) {}

SimGame::Services::~Services() = default;

plimo::decal::IPluginSite2& SimGame::Services::Site2() { return *site_; }

// Run after the plugin's Terminate, so no sink of a destroyed plugin is called again. Window
// message sinks are dropped as well.
void SimGame::Services::DropSinks() {
    world_->sinks.Clear();
    echo_->sinks.Clear();
    hooks_->sinks.Clear();
    render_->sinks.Clear();
    messageSinks.clear();
}

size_t SimGame::Services::SinkCount() const {
    // Counts only the four event-sink lists. Window message sinks are not included in the number
    // that StopPlugin reports.
    return world_->sinks.Size() + echo_->sinks.Size() + hooks_->sinks.Size() + render_->sinks.Size();
}

namespace {
// The client knows what stands within its view: the character's landblock and the eight around it.
bool WithinView(const SimObject& o, const SimCharacter* current) {
    // Objects without a landcell, inside a container or wielded count as in view, and so does
    // every object while no character is logged in. The landcell's top byte is the landblock's
    // column and the next byte its row. For example, here 0xA9B4.... and there 0xAAB3.... give dx
    // = -1 and dy = 1, which is in view, while 0xABB4.... gives dx = -2, which is not.
    if (current == nullptr || o.landcell == 0 || o.container != 0 || o.wielder != 0) return true;
    const auto here = static_cast<uint32_t>(current->landcell), there = static_cast<uint32_t>(o.landcell);
    const int dx = static_cast<int>(here >> 24) - static_cast<int>(there >> 24);
    const int dy = static_cast<int>((here >> 16) & 0xFF) - static_cast<int>((there >> 16) & 0xFF);
    return std::abs(dx) <= 1 && std::abs(dy) <= 1;
}

// Anything carried by another character is hidden, wherever it is. The current character is
// skipped, so its own items stay visible.
bool VisibleTo(SimWorld& world, const SimObject& o, const SimCharacter* current) {
    for (const auto& c : world.Characters()) {
        if (current != nullptr && c->id == current->id) continue;
        if (world.IsCarriedBy(o, *c)) return false;
    }
    return WithinView(o, current);
}

bool IsCreatureOrPlayer(const SimObject& o) {
    return o.objectClass == plimo::decal::object_class::Monster || o.objectClass == plimo::decal::object_class::Player;
}
} // namespace

plimo::decal::IWorldObject* SimGame::Services::WorldServiceImpl::Object(int32_t id) {
    SimObject* o = game_.world_.Object(id);
    // Outside the game screen every lookup fails, so a plugin sees only what the client would.
    if (o == nullptr || game_.screen_ != Screen::InGame || !VisibleTo(game_.world_, *o, game_.current_)) return nullptr;
    return o;
}

std::vector<plimo::decal::IWorldObject*> SimGame::Services::WorldServiceImpl::Inventory(const std::string& name) {
    std::vector<plimo::decal::IWorldObject*> out;
    // Only the current character's items are listed. They are not filtered by VisibleTo, since
    // that check never hides them.
    if (game_.current_ == nullptr || game_.screen_ != Screen::InGame) return out;
    for (auto* o : game_.world_.CarriedBy(*game_.current_, name)) out.push_back(o);
    return out;
}

std::vector<plimo::decal::IWorldObject*> SimGame::Services::WorldServiceImpl::All(const std::string& name) {
    std::vector<plimo::decal::IWorldObject*> out;
    if (game_.screen_ != Screen::InGame) return out;
    // An empty name lists every visible object.
    for (auto* o : game_.world_.AllObjects())
        if ((name.empty() || o->name == name) && VisibleTo(game_.world_, *o, game_.current_)) out.push_back(o);
    return out;
}

std::vector<plimo::decal::IWorldObject*> SimGame::Services::WorldServiceImpl::ByContainer(int32_t containerId) {
    std::vector<plimo::decal::IWorldObject*> out;
    // Unlike All, this answers outside the game screen too; only visibility is checked.
    for (auto* o : game_.world_.Contents(containerId))
        if (VisibleTo(game_.world_, *o, game_.current_)) out.push_back(o);
    return out;
}

double SimGame::Services::WorldServiceImpl::Distance(int32_t a, int32_t b) {
    // In map coordinates, as the client measures it.
    MapPoint pa, pb;
    // Answers -1 when either position is unknown. Map units: from 10N 20E to 13N 24E is hypot(3,
    // 4) = 5.
    if (!game_.MapPositionOf(a, pa) || !game_.MapPositionOf(b, pb)) return -1;
    return std::hypot(pa.northSouth - pb.northSouth, pa.eastWest - pb.eastWest);
}

bool SimGame::MapPositionOf(int32_t id, MapPoint& point) const {
    // The current character is answered from its SimCharacter, which movement updates along with
    // its world object.
    if (current_ != nullptr && id == current_->id) {
        point = MapPointOf(current_->landcell, current_->x, current_->y);
        return true;
    }
    const SimObject* o = world_.Object(id);
    if (o == nullptr) return false;
    if (o->landcell != 0) {
        point = MapPointOf(o->landcell, o->x, o->y);
        return true;
    }
    // A carried or worn object stands where its carrier does.
    if (current_ != nullptr && world_.IsCarriedBy(*o, *current_)) return MapPositionOf(current_->id, point);
    // The checks against id stop an object that names itself as its wielder or container from
    // recursing forever. A gem in a side pack in a creature's pack follows container links up to
    // the creature's own landcell.
    if (o->wielder != 0 && o->wielder != id) return MapPositionOf(o->wielder, point);
    if (o->container != 0 && o->container != id) return MapPositionOf(o->container, point);
    return false;
}

int32_t SimGame::Services::StatsServiceImpl::CharacterId() const { return C() ? C()->id : 0; }

std::string SimGame::Services::StatsServiceImpl::Name() const {
    // Stays LoginNotComplete until the login sequence's nameReady timer sets nameReady_, even
    // though the character is already chosen.
    if (!C() || !game_.nameReady_) return "LoginNotComplete";
    return C()->name;
}

std::string SimGame::Services::StatsServiceImpl::Server() const { return game_.world_.server; }

std::vector<std::string> SimGame::Services::StatsServiceImpl::AccountCharacters() const {
    if (!C()) return {};
    // The account is matched by exact name. A character whose account is missing gets an empty
    // list.
    for (const auto& a : game_.world_.Accounts())
        if (a.name == C()->account) return a.characters;
    return {};
}

std::vector<plimo::decal::SkillInfo> SimGame::Services::StatsServiceImpl::Skills() const {
    std::vector<plimo::decal::SkillInfo> out;
    if (!C()) return out;
    // Fields are copied in the order id, name, base, buffed and training.
    for (const auto& s : C()->skills) out.push_back({s.id, s.name, s.base, s.buffed, s.training});
    return out;
}

int SimGame::Services::StatsServiceImpl::Burden() const {
    if (!C()) return 0;
    int total = 0;
    for (auto* o : game_.world_.CarriedBy(*game_.current_)) total += static_cast<int>(o->Long(k::Burden));
    return total;
}

int SimGame::Services::StatsServiceImpl::BurdenPercent() const {
    if (!C()) return 0;
    const int capacity = 150 * C()->attributesBuffed[1]; // strength carries 150 units a point
    // Integer division truncates. For example, 100 strength gives 15000 units of capacity, and a
    // burden of 4500 gives 30.
    return capacity > 0 ? Burden() * 100 / capacity : 0;
}

int64_t SimGame::Services::StatsServiceImpl::IntProperty(int32_t key, int64_t fallback) const {
    if (!C()) return fallback;
    const auto it = C()->intProperties.find(key);
    return it == C()->intProperties.end() ? fallback : it->second;
}

std::optional<plimo::decal::SpellInfo> SimGame::Services::SpellServiceImpl::ById(int32_t id) const {
    const auto it = game_.world_.spells.find(id);
    if (it == game_.world_.spells.end()) return std::nullopt;
    // A spell that exists but is listed as unreadable throws instead of answering, while an
    // unknown id simply gives nullopt. ByName and AllIds never throw for such spells.
    if (game_.world_.unreadableSpells.count(id) != 0)
        throw std::runtime_error("the details of spell " + std::to_string(id) + " cannot be read");
    return it->second;
}

std::optional<plimo::decal::SpellInfo> SimGame::Services::SpellServiceImpl::ByName(const std::string& name) const {
    // Exact, case-sensitive match. When two spells share a name, the one with the lowest id wins
    // because the map is ordered by id.
    for (const auto& [id, s] : game_.world_.spells)
        if (s.name == name) return s;
    return std::nullopt;
}

std::vector<int32_t> SimGame::Services::SpellServiceImpl::AllIds() const {
    std::vector<int32_t> out;
    for (const auto& [id, s] : game_.world_.spells) out.push_back(id);
    return out;
}

void SimGame::Services::HooksImpl::Action(const std::string& text, int32_t a, int32_t b, int32_t c) {
    // Every hook call lands in the recorder stamped with virtual time, with up to three numeric
    // arguments in a, b and c.
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "action", text, 0, a, b, c});
}

void SimGame::Services::HooksImpl::AddChatText(const std::string& text, int colour, int window) {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "chat", text, colour, window, 0, 0});
}

// The line is recorded and counts as activity first. Then the handlers are tried in order: logout,
// social commands, tells, and plain text that is said aloud. A slash or at command that none of
// them takes is only recorded.
void SimGame::Services::HooksImpl::InvokeChatParser(const std::string& text) {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "command", text, 0, 0, 0, 0});
    game_.NoteActivity();
    const std::string lower = [&] {
        std::string l = text;
        for (char& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return l;
    }();
    // rfind with position 0 is a starts-with test. The lower-cased copy is used only for matching;
    // the chat lines keep the original text.
    if (lower == "/logout" || lower == "@logout" || lower.rfind("/logout ", 0) == 0) {
        game_.Logout();
    } else if (game_.SocialCommand(text)) {
    } else if (lower.rfind("/tell ", 0) == 0 || lower.rfind("/t ", 0) == 0) {
        // /t Bob, hi gives a name from after the first space up to the comma, and the text after
        // the comma including its leading space. A tell without a comma prints nothing.
        const auto space = text.find(' ');
        const auto comma = text.find(',', space);
        if (comma != std::string::npos)
            game_.Chat("You tell " + text.substr(space + 1, comma - space - 1) + ", \"" + text.substr(comma + 1) + "\"", 4,
                       true);
    } else if (!text.empty() && text[0] != '/' && text[0] != '@') {
        game_.Chat("You say, \"" + text + "\"", 2, true);
    }
}

void SimGame::Services::HooksImpl::SetIdleTime(int seconds) {
    // The new timeout is checked by IdleCheck, which the per-second timer queued in Login runs.
    game_.idleTimeout_ = seconds;
    game_.NoteActivity();
    Action("idle " + std::to_string(seconds), seconds);
}

void SimGame::Services::HooksImpl::Logout() {
    Action("logout");
    game_.Logout();
}

void SimGame::Services::HooksImpl::SetCombatMode(int mode) {
    // Taking up a stance gets a resting character on its feet.
    if (mode != game_.combatMode_) game_.StandUp();
    game_.combatMode_ = mode;
    Action("combat " + std::to_string(mode), mode);
}

void SimGame::Services::HooksImpl::FaceHeading(double heading) {
    Action("face " + std::to_string(static_cast<int>(heading)));
    game_.TurnTo(heading);
}

double SimGame::Services::HooksImpl::Heading() const { return game_.current_ ? game_.current_->heading : 0; }

int32_t SimGame::Services::HooksImpl::Landcell() const { return game_.current_ ? game_.current_->landcell : 0; }
double SimGame::Services::HooksImpl::LocationX() const { return game_.current_ ? game_.current_->x : 0; }
double SimGame::Services::HooksImpl::LocationY() const { return game_.current_ ? game_.current_->y : 0; }

void SimGame::Services::HooksImpl::MoveItem(int32_t objectId, int32_t containerId, int slot, bool stack) {
    Action("move", objectId, containerId, slot);
    // The client splits the stack when the selection is this item with a split count below its size.
    const int64_t count = game_.selection_ == objectId ? game_.selectedStack_ : 0;
    game_.Request([g = &game_, objectId, containerId, slot, stack, count] {
        g->ServerMove(objectId, containerId, slot, stack, count);
    });
}

void SimGame::Services::HooksImpl::MoveItemEx(int32_t objectId, int32_t destinationId) {
    Action("moveex", objectId, destinationId);
    // A stackable target, meaning StackMax above 1 and neither a container nor a corpse, is merged
    // into or refused. Anything else is moved into the destination at slot int max, which puts it
    // at the end.
    game_.Request([g = &game_, objectId, destinationId] {
        // A destination that is an item of a stack is merged into; a container takes the item at its end.
        SimObject* source = g->world_.Object(objectId);
        SimObject* target = g->world_.Object(destinationId);
        if (source != nullptr && target != nullptr && target->objectClass != plimo::decal::object_class::Container &&
            target->objectClass != plimo::decal::object_class::Corpse && target->Long(k::StackMax, 1) > 1) {
            // Only a stack of the same thing takes it.
            if (SameKind(*source, *target) && g->Reachable(*source) && g->Reachable(*target))
                g->ServerMerge(*source, *target, 0);
            else
                g->Refuse(*source, "", kNoStacking);
            return;
        }
        g->ServerMove(objectId, destinationId, std::numeric_limits<int>::max(), false, 0);
    });
}

void SimGame::Services::HooksImpl::UseItem(int32_t objectId, int useState) {
    // The use state is only recorded; the server's part gets only the object id.
    Action("use", objectId, useState);
    game_.Request([g = &game_, objectId] { g->ServerUse(objectId); });
}

void SimGame::Services::HooksImpl::UseItemOnItem(int32_t objectId, int32_t targetId) {
    Action("useon", objectId, targetId);
    game_.Request([g = &game_, objectId, targetId] { g->ServerUseOn(objectId, targetId); });
}

void SimGame::Services::HooksImpl::GiveItem(int32_t objectId, int32_t targetId) {
    Action("give", objectId, targetId);
    game_.Request([g = &game_, objectId, targetId] { g->ServerGive(objectId, targetId); });
}

void SimGame::Services::HooksImpl::DropItem(int32_t objectId) {
    Action("drop", objectId);
    game_.Request([g = &game_, objectId] { g->ServerDrop(objectId); });
}

void SimGame::Services::HooksImpl::CastSpell(int32_t spellId, int32_t targetId) {
    Action("cast", spellId, targetId);
    // Goes straight to StartCast rather than through Request.
    game_.StartCast(spellId, targetId);
}

void SimGame::Services::HooksImpl::RequestIdentify(int32_t objectId) {
    Action("identify", objectId);
    // The answer comes after the identify delay and checks again, at that time, that the character
    // is still in the game.
    game_.sched_.After(game_.timing_.identify, [g = &game_, objectId] { g->SendIdentifyAnswer(objectId); });
}

bool SimGame::Services::HooksImpl::IsValidObject(int32_t objectId) const {
    const SimObject* o = game_.world_.Object(objectId);
    // Uses the same rules as the world service's Object, so the two never disagree about an id.
    return o != nullptr && game_.screen_ == Screen::InGame && VisibleTo(game_.world_, *o, game_.current_);
}

void SimGame::Services::HooksImpl::SelectItem(int32_t objectId) {
    Action("select", objectId);
    game_.Select(objectId);
}

int SimGame::Services::SystemImpl::SetTimer(int intervalMs, std::function<void()> callback) {
    // Intervals below 1 ms become 1. The id is kept in timers_.
    const int id = game_.sched_.Every(static_cast<uint64_t>(std::max(intervalMs, 1)), std::move(callback));
    timers_.push_back(id);
    return id;
}

void SimGame::Services::SystemImpl::SetTimerInterval(int id, int intervalMs) {
    game_.sched_.SetInterval(id, static_cast<uint64_t>(std::max(intervalMs, 1)));
}

// An unknown or already killed id does nothing.
void SimGame::Services::SystemImpl::KillTimer(int id) { game_.sched_.Cancel(id); }

// Runs every event due within ms from inside the plugin's own call, including the plugin's timers.
// A negative wait counts as 0.
void SimGame::Services::SystemImpl::WaitWithMessages(int ms) { game_.sched_.RunFor(static_cast<uint64_t>(std::max(ms, 0))); }

// The game window's handle is answered while the selection or game screen is shown, and 0 once the
// client is closed.
intptr_t SimGame::Services::SystemImpl::GameWindow() const { return game_.screen_ == Screen::Closed ? 0 : kGameWindow; }

intptr_t SimGame::Services::SystemImpl::FindWindowByTitle(const std::string& title) const {
    // Only the game window's own title finds it.
    return title == "Asheron's Call" ? GameWindow() : 0;
}

bool SimGame::Services::SystemImpl::ClientToScreen(intptr_t window, plimo::decal::Point& point) const {
    if (window != kGameWindow || game_.screen_ == Screen::Closed) return false;
    // With a client origin of (100, 50), client point (10, 20) becomes screen point (110, 70).
    // ScreenToClient undoes this.
    point.x += clientOrigin.x;
    point.y += clientOrigin.y;
    return true;
}

bool SimGame::Services::SystemImpl::ScreenToClient(intptr_t window, plimo::decal::Point& point) const {
    if (window != kGameWindow || game_.screen_ == Screen::Closed) return false;
    point.x -= clientOrigin.x;
    point.y -= clientOrigin.y;
    return true;
}

plimo::decal::Point SimGame::Services::SystemImpl::CursorPosition() const { return game_.Cursor(); }

bool SimGame::Services::SystemImpl::BringToFront(intptr_t window) {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "window", "front", 0, static_cast<int32_t>(window), 0, 0});
    return window == kGameWindow && game_.screen_ != Screen::Closed;
}

void SimGame::Services::SystemImpl::FocusGameWindow() {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "window", "focus", 0, 0, 0, 0});
}

void SimGame::Services::SystemImpl::MouseMoveAbsolute(int x, int y) {
    const auto screen = ScreenSize();
    // Absolute input runs 0 to 65535 across the screen. With a 1920-pixel-wide screen, x = 32768
    // becomes 960; with a client origin of 100 the stored client x is 860.
    game_.mouseX_ = static_cast<int>(std::lround(static_cast<double>(x) * screen.x / 65535.0)) - clientOrigin.x;
    game_.mouseY_ = static_cast<int>(std::lround(static_cast<double>(y) * screen.y / 65535.0)) - clientOrigin.y;
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "input", "mousemove", 0, game_.mouseX_, game_.mouseY_, 0});
}

void SimGame::Services::SystemImpl::MouseLeftClick() {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "input", "click", 0, game_.mouseX_, game_.mouseY_, 0});
    // Clicks act only on the selection screen; in the world they are just recorded.
    game_.HandleClick(game_.mouseX_, game_.mouseY_);
}

void SimGame::Services::SystemImpl::KeyPress(int virtualKey, unsigned modifiers) {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "input", "key", 0, virtualKey, static_cast<int32_t>(modifiers), 0});
    // Control+B: the character lies down to rest.
    if (virtualKey == 'B' && (modifiers & plimo::decal::kControl) != 0) game_.Rest();
}

std::string SimGame::Services::SystemImpl::CaptureRect(int left, int top, int right, int bottom) {
    return game_.Capture(left, top, right, bottom);
}

void SimGame::Services::SystemImpl::Beep() { game_.recorder_.Add({game_.clock_.ElapsedMs(), "sound", "beep", 0, 0, 0, 0}); }

bool SimGame::Services::SystemImpl::PlaySoundFile(const std::string& file) {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "sound", "play " + file, 0, 0, 0, 0});
    // Nothing is played; the answer tells only whether the file exists.
    return std::filesystem::exists(file);
}

void SimGame::Services::SystemImpl::StopSound() { game_.recorder_.Add({game_.clock_.ElapsedMs(), "sound", "stop", 0, 0, 0, 0}); }

void SimGame::Services::SystemImpl::PostClose(intptr_t window) {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "window", "close", 0, static_cast<int32_t>(window), 0, 0});
    // Shutdown runs 10 ms later from the scheduler rather than inside this call, so the plugin
    // that asked is not terminated while its own call is still running.
    if (window == kGameWindow) game_.sched_.After(10, [g = &game_] { g->Shutdown(); });
}

void SimGame::Services::SystemImpl::PostQuit() {
    // Only the flag and the record change; the client keeps running.
    quitPosted = true;
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "window", "quit", 0, 0, 0, 0});
}

void* SimGame::Services::SiteImpl::Object(const std::string& path) {
    // Paths listed in failingServices answer nullptr before any match, and unknown paths do too.
    if (std::find(services_.failingServices.begin(), services_.failingServices.end(), path) !=
        services_.failingServices.end())
        return nullptr;
    namespace s = plimo::decal::service;
    if (path == s::World) return static_cast<plimo::decal::IWorld*>(&services_.World());
    if (path == s::Echo) return static_cast<plimo::decal::IEcho2*>(&services_.Echo());
    if (path == s::CharacterStats) return static_cast<plimo::decal::ICharacterStats*>(services_.stats_.get());
    if (path == s::Spells) return static_cast<plimo::decal::ISpells*>(services_.spells_.get());
    if (path == s::D3D) return static_cast<plimo::decal::ID3DService*>(services_.d3d_.get());
    if (path == s::Render) return static_cast<plimo::decal::IRenderService*>(&services_.RenderSvc());
    return nullptr;
}

plimo::decal::IACHooks* SimGame::Services::SiteImpl::Hooks() { return &services_.GameHooks(); }

intptr_t SimGame::Services::SiteImpl::GameWindow() { return services_.Sys().GameWindow(); }

void SimGame::Services::SiteImpl::RegisterSinks(plimo::decal::IWindowsMessageSink* sink) {
    // A sink that is already registered is not added again. Sinks are kept in registration order
    // and removed only by DropSinks.
    if (std::find(services_.messageSinks.begin(), services_.messageSinks.end(), sink) == services_.messageSinks.end())
        services_.messageSinks.push_back(sink);
}

namespace {
// Collects keys and delays as text; Run records the whole sequence as one input entry and empties
// it. Nothing reaches the game or any sink.
class SimInputBuffer final : public plimo::decal::IInputBuffer {
public:
    SimInputBuffer(Recorder& rec, VirtualClock& clock) : rec_(rec), clock_(clock) {}
    void Add(const std::string& keys) override { queued_ += keys; }
    void Delay(int ms) override { queued_ += "{delay " + std::to_string(ms) + "}"; }
    void Run() override {
        rec_.Add({clock_.ElapsedMs(), "input", "keys " + queued_, 0, 0, 0, 0});
        queued_.clear();
    }
    void Clear() override { queued_.clear(); }

private:
    Recorder& rec_;
    VirtualClock& clock_;
    std::string queued_;
};
} // namespace

std::unique_ptr<plimo::decal::IInputBuffer> SimGame::Services::SiteImpl::CreateInputBuffer(const std::string& classId) {
    // Any other class id gives nullptr.
    if (classId != plimo::decal::service::InputBufferClassId) return nullptr;
    return std::make_unique<SimInputBuffer>(game_.recorder_, game_.clock_);
}

plimo::decal::IHostSystem& SimGame::Services::SiteImpl::System() { return services_.Sys(); }

plimo::decal::IView* SimGame::Services::SiteImpl::LoadView(const std::string& xml) {
    // Only one view is held. Loading another destroys the previous one, so pointers to it become
    // invalid. A parse failure is recorded and answers nullptr.
    try {
        game_.view_ = std::make_unique<SimView>(xml);
        return game_.view_.get();
    } catch (const std::exception& e) {
        game_.recorder_.Add({game_.clock_.ElapsedMs(), "window", std::string("view load failed: ") + e.what(), 0, 0, 0, 0});
        return nullptr;
    }
}

void SimGame::Services::SiteImpl::ReleaseView(plimo::decal::IView* view) {
    // Views that are no longer the current one are ignored.
    if (view != nullptr && view == game_.view_.get()) game_.view_.reset();
}

// ---------------------------------------------------------------- the game

SimGame::SimGame() : sched_(clock_), services_(std::make_unique<Services>(*this)) {}

SimGame::~SimGame() {
    // A destructor must not throw, so any error from terminating the plugin is swallowed.
    try {
        StopPlugin();
    } catch (...) {
    }
}

void SimGame::UsePlugin(const std::string& libraryPath, const std::string& pluginFolder) {
    namespace fs = std::filesystem;
    fs::create_directories(pluginFolder);
    // The folder is made absolute, so later use does not depend on the current directory.
    pluginFolder_ = fs::absolute(pluginFolder).string();
    // The plugin lives in its folder as the host knows it; a link keeps the built file where it is.
    const fs::path placed = fs::path(pluginFolder_) / fs::path(libraryPath).filename();
    std::error_code ec;
    // A library already inside the folder is used in place. Otherwise any old file there is
    // replaced by a symbolic link, or by a copy when the link cannot be made.
    if (fs::absolute(libraryPath) != placed) {
        fs::remove(placed, ec);
        fs::create_symlink(fs::absolute(libraryPath), placed, ec);
        if (ec) fs::copy_file(libraryPath, placed, fs::copy_options::overwrite_existing);
    }
    library_ = std::make_unique<PluginLibrary>(placed.string());
    registryFile_ = (fs::path(pluginFolder_) / "DecalPlugins.ini").string();
    library_->Register(registryFile_);
    // Clearing the factory makes StartPlugin use the library.
    factory_ = nullptr;
}

void SimGame::UsePluginFactory(std::function<std::unique_ptr<plimo::decal::IPlugin2>()> factory,
                               const std::string& pluginFolder) {
    std::filesystem::create_directories(pluginFolder);
    pluginFolder_ = std::filesystem::absolute(pluginFolder).string();
    registryFile_ = (std::filesystem::path(pluginFolder_) / "DecalPlugins.ini").string();
    factory_ = std::move(factory);
    library_.reset();
}

void SimGame::SetContainerSlotKey(int32_t key) {
    // New player objects pick the key up in Login, and existing objects are updated here.
    services_->Sys().slotKey = key;
    for (auto* o : world_.AllObjects()) o->slotKey = key;
}

std::vector<std::string> SimGame::RegisteredPlugins() const {
    std::vector<std::string> out;
    std::ifstream in(registryFile_);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '{') out.push_back(line);
    return out;
}

plimo::decal::IMessage2 SimGame::GameEvent(int64_t event) const {
    IMessage2 m(msg::GameEvent);
    m.Set("character", current_ ? current_->id : 0);
    // The sequence is that of the messages sent so far, because SendServer increases it only after
    // a message has been built.
    m.Set("sequence", static_cast<int64_t>(sequence_));
    m.Set("event", event);
    return m;
}

void SimGame::SendServer(const IMessage2& message) {
    // Every server message counts, including those not built by GameEvent.
    ++sequence_;
    services_->Echo().sinks.Each([&](plimo::decal::IEchoEvents& s) { s.OnEchoServer(message); });
}

void SimGame::ShowSelectionScreen(const std::string& account) {
    account_ = account;
    screen_ = Screen::Selection;
    // No slot is selected, so the enter-game button does nothing until a slot is clicked.
    selectedSlot_ = 0;
    recorder_.Add({clock_.ElapsedMs(), "window", "selection screen " + account, 0, 0, 0, 0});
}

void SimGame::Login(const std::string& character) {
    SimCharacter* c = world_.Character(character);
    // An unknown name throws before any state changes.
    if (c == nullptr) throw std::runtime_error("no character named " + character);
    // The previous plugin stops and the previous character leaves the world before the new one's
    // state is set.
    if (plugin_ != nullptr) StopPlugin();
    LeaveWorld();
    current_ = c;
    account_ = c->account;
    openedContainer_ = 0;
    selection_ = 0;
    combatMode_ = 1;
    loggedInAt_ = clock_.ElapsedMs();
    stateSequence_ = 1;
    screen_ = Screen::InGame;
    // The character is an object of the world while it is in it.
    auto player = std::make_unique<SimObject>();
    player->id = c->id;
    player->name = c->name;
    player->objectClass = plimo::decal::object_class::Player;
    player->landcell = c->landcell;
    player->x = c->x;
    player->y = c->y;
    player->slotKey = services_->Sys().slotKey;
    world_.AddObject(std::move(player));
    recorder_.Add({clock_.ElapsedMs(), "window", "login " + character, 0, c->id, 0, 0});
    // The character's vitals come back, and its enchantments run out, second by second.
    vitalsTimer_ = sched_.Every(1000, [this] {
        VitalsTick();
        IdleCheck();
    });
    NoteActivity();
    // The plugin is initialised before the login sequence is queued, so its sinks are registered
    // before the first server message.
    StartPlugin();
    RunLoginSequence();
}

void SimGame::StartPlugin() {
    // The readiness flags restart false for each plugin. A factory wins over a library; with
    // neither, no plugin runs.
    statsReady_ = false;
    nameReady_ = false;
    if (factory_) {
        ownedPlugin_ = factory_();
        plugin_ = ownedPlugin_.get();
    } else if (library_) {
        plugin_ = library_->Create();
    }
    if (plugin_ != nullptr) plugin_->Initialize(&services_->Site2());
}

void SimGame::StopPlugin() {
    // Pending login and portal events are cancelled even when no plugin is running.
    for (int id : loginEvents_) sched_.Cancel(id);
    loginEvents_.clear();
    if (plugin_ == nullptr) return;
    plimo::decal::IPlugin2* plugin = plugin_;
    // plugin_ is cleared before Terminate, so anything the plugin calls during Terminate already
    // sees no plugin running.
    plugin_ = nullptr;
    plugin->Terminate();
    const size_t left = services_->SinkCount();
    // Sinks a plugin failed to remove in Terminate are recorded, then dropped anyway.
    if (left > 0)
        recorder_.Add({clock_.ElapsedMs(), "window", "sinks left after Terminate: " + std::to_string(left), 0, 0, 0, 0});
    services_->DropSinks();
    // An owned plugin is freed by its unique_ptr; a library plugin goes back to the library's
    // destroy entry point.
    if (ownedPlugin_) ownedPlugin_.reset();
    else if (library_) library_->Destroy(plugin);
}

void SimGame::RunLoginSequence() {
    // The server's order: the character's description, its titles and friends, the character object, each
    // entry of the main pack (a side pack followed by its contents and their objects), then what it wears.
    loginEvents_.push_back(sched_.After(timing_.loginEvent, [this] {
        statsReady_ = true;
        SendLoginCharacter();
        SendTitlesAndFriends();
        // Login added the character's world object before this ran, so it is normally found.
        if (const SimObject* player = world_.Object(current_->id)) SendCreateObject(*player);
        for (auto* o : world_.Contents(current_->id)) {
            SendCreateObject(*o);
            // Only containers get a contents message, and only one level deep.
            if (o->objectClass != plimo::decal::object_class::Container) continue;
            SendContainerContents(o->id);
            for (auto* inside : world_.Contents(o->id)) SendCreateObject(*inside);
        }
        for (auto* o : world_.WornBy(*current_)) SendCreateObject(*o);
    }));
    // The client tells the server it has loaded the world; the server answers with the character's state.
    loginEvents_.push_back(sched_.After(timing_.loginEvent + timing_.loginPortal, [this] { SendObjectState(); }));
    loginEvents_.push_back(sched_.After(timing_.loginEvent + timing_.nameReady, [this] { nameReady_ = true; }));
}

void SimGame::SendObjectState() {
    IMessage2 m(msg::ObjectMovement);
    m.Set("object", current_->id);
    m.Set("state", msg::PortalState);
    m.Set("portalType", msg::PortalState & 0xFFFF);
    // Login resets the counter to 1, so the first state message after login carries 2; each later
    // one adds 1.
    m.Set("loginPortals", ++stateSequence_);
    SendServer(m);
}

void SimGame::Portal(int32_t landcell, double x, double y) {
    // Ignored outside the game. Both the character and its world object move. The state message is
    // queued in loginEvents_, so a plugin stopping cancels it.
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    current_->landcell = landcell;
    current_->x = x;
    current_->y = y;
    if (SimObject* player = world_.Object(current_->id)) {
        player->landcell = landcell;
        player->x = x;
        player->y = y;
    }
    IMessage2 m(msg::Position);
    m.Set("object", current_->id);
    m.Set("landcell", landcell);
    m.Set("x", x);
    m.Set("y", y);
    SendServer(m);
    loginEvents_.push_back(sched_.After(timing_.portal, [this] { SendObjectState(); }));
}

namespace {
// The container type the server gives an entry of a list: 0 an item, 1 a container, 2 a focus.
int ContainerType(const SimObject& o) {
    // Containers give 1, items that take a pack slot give 2, and everything else gives 0.
    if (o.objectClass == plimo::decal::object_class::Container) return 1;
    return o.TakesPackSlot() ? 2 : 0;
}
} // namespace

void SimGame::SendLoginCharacter() {
    IMessage2 m = GameEvent(msg::event::LoginCharacter);
    MessageMember props;
    props.Set("flags", 0x10 | 0x01);
    MessageMember dwords;
    // Every int property of the character goes out as a key and value pair, with its count set
    // before the list.
    for (const auto& [key, value] : current_->intProperties) {
        MessageMember d;
        d.Set("key", key);
        d.Set("value", value);
        dwords.Append(std::move(d));
    }
    props.Set("dwordCount", static_cast<int64_t>(dwords.Count()));
    props.Set("dwords", std::move(dwords));
    MessageMember strings;
    MessageMember nameEntry;
    // The only string sent is the character's name, under key 1.
    nameEntry.Set("key", 1);
    nameEntry.Set("value", current_->name);
    strings.Append(std::move(nameEntry));
    props.Set("stringCount", static_cast<int64_t>(strings.Count()));
    props.Set("strings", std::move(strings));
    m.Set("properties", std::move(props));

    // The main pack's items come first, its side packs and foci last.
    MessageMember inventory;
    for (auto* o : world_.Contents(current_->id)) {
        MessageMember e;
        e.Set("object", o->id);
        e.Set("type", ContainerType(*o));
        inventory.Append(std::move(e));
    }
    m.Set("inventoryCount", static_cast<int64_t>(inventory.Count()));
    m.Set("inventory", std::move(inventory));
    MessageMember equipped;
    for (auto* o : world_.WornBy(*current_)) {
        MessageMember e;
        e.Set("object", o->id);
        // The slot sent is the item's equipped mask.
        e.Set("slot", o->equippedMask);
        e.Set("priority", 0);
        equipped.Append(std::move(e));
    }
    m.Set("equippedCount", static_cast<int64_t>(equipped.Count()));
    m.Set("equipped", std::move(equipped));
    SendServer(m);
}

void SimGame::SendTitlesAndFriends() {
    IMessage2 titles = GameEvent(msg::event::Titles);
    titles.Set("current", current_->currentTitle);
    MessageMember list;
    for (int32_t t : current_->titles) {
        MessageMember e;
        e.Set("title", t);
        list.Append(std::move(e));
    }
    titles.Set("count", static_cast<int64_t>(list.Count()));
    titles.Set("titles", std::move(list));
    SendServer(titles);

    SendFriendsUpdate();
    // The allegiance update goes only to characters who belong to an allegiance.
    if (world_.allegiances.Member(current_->name) != nullptr) SendAllegianceUpdate();
}

void SimGame::SendFriendsUpdate() {
    IMessage2 friends = GameEvent(msg::event::Friends);
    MessageMember people;
    for (const auto& name : current_->friends) {
        MessageMember e;
        const SimCharacter* other = world_.Character(name);
        // A friend who is no character of the world gets id 0. Online status is looked up by name
        // in the world's online set.
        e.Set("id", other ? other->id : 0);
        e.Set("online", world_.online.count(name) != 0 ? 1 : 0);
        e.Set("name", name);
        people.Append(std::move(e));
    }
    friends.Set("count", static_cast<int64_t>(people.Count()));
    friends.Set("friends", std::move(people));
    SendServer(friends);
}

namespace {
// The game's item-type bits of an object (the create-object message's category): melee weapon 1, armour 2,
// clothing 4, jewellery 8, creature 16, food 32; a scenario's own "Category" value wins.
int64_t ItemCategory(const SimObject& o) {
    // The object's own Category value wins over its class.
    if (o.HasLong(k::Category)) return o.Long(k::Category);
    switch (o.objectClass) {
    case 1: return 0x1;
    case 2: return 0x2;
    case 3: return 0x4;
    case 4: return 0x8;
    case plimo::decal::object_class::Monster: return 0x10;
    case 6: return 0x20;
    default: return 0;
    }
}
} // namespace

void SimGame::SendCreateObject(const SimObject& o) {
    // World sinks hear of the object before the echo message goes out. The const_cast is there
    // because the sink interface takes a mutable object.
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnCreateObject(const_cast<SimObject&>(o)); });
    IMessage2 m(msg::ObjectCreated);
    m.Set("object", o.id);
    m.Set("model", o.Long(0xD000016));
    const bool isItem = o.objectClass != plimo::decal::object_class::Monster &&
                        o.objectClass != plimo::decal::object_class::Player;
    m.Set("flags1", isItem ? 0x4000 : 0);
    MessageMember game;
    game.Set("name", o.name);
    game.Set("type", o.objectClass);
    game.Set("container", o.container);
    game.Set("value", o.Long(k::Value));
    game.Set("category", ItemCategory(o));
    m.Set("game", std::move(game));
    // The look: the models, textures and palettes the object is drawn with (a player's with what it wears).
    PutLook(m, LookOf(o));
    SendServer(m);
}

void SimGame::PutLook(IMessage2& m, const SimAppearance& a) {
    MessageMember models, textures, palettes;
    for (const auto& e : a.models) {
        MessageMember x;
        x.Set("index", e.index);
        x.Set("model", e.model);
        models.Append(std::move(x));
    }
    for (const auto& e : a.textures) {
        MessageMember x;
        x.Set("index", e.index);
        x.Set("old", e.oldTexture);
        x.Set("new", e.newTexture);
        textures.Append(std::move(x));
    }
    for (const auto& e : a.palettes) {
        MessageMember x;
        x.Set("palette", e.palette);
        x.Set("offset", e.offset);
        x.Set("length", e.length);
        palettes.Append(std::move(x));
    }
    // Each count is set before its list, and the base palette sits between the palette count and
    // the palettes.
    m.Set("modelCount", static_cast<int64_t>(models.Count()));
    m.Set("models", std::move(models));
    m.Set("textureCount", static_cast<int64_t>(textures.Count()));
    m.Set("textures", std::move(textures));
    m.Set("paletteCount", static_cast<int64_t>(palettes.Count()));
    m.Set("basePalette", a.basePalette);
    m.Set("palettes", std::move(palettes));
}

void SimGame::SendContainerContents(int32_t container) {
    IMessage2 m = GameEvent(msg::event::ContainerContents);
    m.Set("container", container);
    MessageMember items;
    // One entry for each object directly inside the container, typed as in the login inventory.
    for (auto* o : world_.Contents(container)) {
        MessageMember e;
        e.Set("item", o->id);
        e.Set("type", ContainerType(*o));
        items.Append(std::move(e));
    }
    m.Set("itemCount", static_cast<int64_t>(items.Count()));
    m.Set("items", std::move(items));
    SendServer(m);
}

namespace {
// Writes the count, then the key and value pairs in the map's order.
template <typename Map>
void PutList(MessageMember& m, const char* countName, const char* listName, const Map& values) {
    MessageMember list;
    for (const auto& [key, value] : values) {
        MessageMember e;
        e.Set("key", key);
        e.Set("value", value);
        list.Append(std::move(e));
    }
    m.Set(countName, static_cast<int64_t>(list.Count()));
    m.Set(listName, std::move(list));
}

MessageMember Block(const std::map<std::string, double>& values) {
    MessageMember block;
    for (const auto& [name, value] : values) {
        // Whole numbers go out as integers, except weapAttack, weapModifier and any name starting
        // with prot, which always stay floating. So a whole 12.0 becomes 12, while weapAttack 1.0
        // stays 1.0.
        const bool whole = std::floor(value) == value && name != "weapAttack" && name != "weapModifier" &&
                           name.rfind("prot", 0) != 0;
        if (whole) block.Set(name, static_cast<int64_t>(value));
        else block.Set(name, value);
    }
    return block;
}

// Armour and clothing always have an armour profile: their own, else one from their world values (the
// game's factors default to 1).
std::map<std::string, double> ArmourProfile(const SimObject& o) {
    // An explicit protection list wins. Otherwise each missing world value counts as 1.0.
    if (!o.identify.protection.empty()) return o.identify.protection;
    static const std::pair<const char*, int32_t> members[] = {
        {"protSlashing", 0xA000000}, {"protPiercing", 0xA000001}, {"protBludgeoning", 0xA000002},
        {"protCold", 0xA000006},     {"protFire", 0xA000005},     {"protAcid", 0xA000003},
        {"protLightning", 0xA000004}};
    std::map<std::string, double> profile;
    for (const auto& [name, key] : members) profile[name] = o.Double(key, 1.0);
    return profile;
}
} // namespace

// Nothing is sent once the character has left the game.
void SimGame::SendIdentifyAnswer(int32_t id) {
    if (screen_ != Screen::InGame || current_ == nullptr) return;
    namespace flag = msg::identify;
    IMessage2 m = GameEvent(msg::event::IdentifyAnswer);
    m.Set("object", id);
    SimObject* o = world_.Object(id);
    // An object the client does not hold or may not see: an empty answer that failed.
    if (o == nullptr || !VisibleTo(world_, *o, current_)) {
        m.Set("flags", 0);
        m.Set("success", 0);
        SendServer(m);
        return;
    }
    // A creature or player is assessed: when that fails, its weapon and armour are not shown.
    const bool assessed = o->objectClass == plimo::decal::object_class::Monster ||
                          o->objectClass == plimo::decal::object_class::Player;
    // Items always succeed; creatures and players succeed only when marked identifiable. hasIdData
    // is set only on success.
    const bool success = !assessed || o->identifiable;
    if (success) o->hasIdData = true;
    const IdentifyData& d = o->identify;
    // A flag is set for each list that is not empty. The weapon, armour and creature sections are
    // added only on success.
    int64_t flags = 0;
    if (!d.ints.empty()) flags |= flag::Ints;
    if (!d.intFlags.empty()) flags |= flag::Bools;
    if (!d.floats.empty()) flags |= flag::Floats;
    if (!d.strings.empty()) flags |= flag::Strings;
    if (!d.spells.empty()) flags |= flag::SpellBook;
    if (!d.resources.empty()) flags |= flag::DataIds;
    if (!d.int64s.empty()) flags |= flag::Int64s;
    // Class 2 or 3, or any object with its own protection list, counts as armour.
    const bool armour = o->objectClass == 2 || o->objectClass == 3 || !d.protection.empty();
    if (success && !d.weapon.empty()) flags |= flag::Weapon;
    if (success && armour) flags |= flag::Armour;
    if (success && assessed) flags |= flag::Creature;
    m.Set("flags", flags);
    m.Set("success", success ? 1 : 0);
    PutList(m, "intCount", "ints", d.ints);
    PutList(m, "flagCount", "intFlags", d.intFlags);
    MessageMember spells;
    for (uint32_t entry : d.spells) {
        MessageMember e;
        // The low 16 bits hold the spell id and the high bits its flags: entry 0x00020123 gives
        // spell 0x0123 with flags 2.
        e.Set("spell", static_cast<int64_t>(entry & 0xFFFFu));
        e.Set("flags", static_cast<int64_t>(entry >> 16));
        spells.Append(std::move(e));
    }
    m.Set("spellCount", static_cast<int64_t>(spells.Count()));
    m.Set("spells", std::move(spells));
    PutList(m, "resourceCount", "resources", d.resources);
    PutList(m, "floatCount", "floats", d.floats);
    PutList(m, "int64Count", "int64s", d.int64s);
    PutList(m, "stringCount", "strings", d.strings);
    if ((flags & flag::Weapon) != 0) m.Set("weapon", Block(d.weapon));
    if ((flags & flag::Armour) != 0) m.Set("protection", Block(ArmourProfile(*o)));
    if ((flags & flag::Creature) != 0) {
        const SimCharacter* c = world_.CharacterById(id);
        MessageMember creature;
        // Characters report their vitals from indexes 1 to 3. Other creatures report their own
        // health when healthMax is set, else 100, and always 100 for stamina and mana.
        creature.Set("health", c ? c->vitalCurrent[1] : (o->healthMax > 0 ? o->health : 100));
        creature.Set("healthMax", c ? c->vitalMax[1] : (o->healthMax > 0 ? o->healthMax : 100));
        creature.Set("stamina", c ? c->vitalCurrent[2] : 100);
        creature.Set("staminaMax", c ? c->vitalMax[2] : 100);
        creature.Set("mana", c ? c->vitalCurrent[3] : 100);
        creature.Set("manaMax", c ? c->vitalMax[3] : 100);
        m.Set("creature", std::move(creature));
    }
    SendServer(m);
}

void SimGame::Chat(const std::string& text, int colour, bool throughIntercept) {
    bool eat = false;
    // Any intercept sink can set eat. An eaten line is not recorded, and later sinks still see it.
    if (throughIntercept)
        services_->GameHooks().sinks.Each(
            [&](plimo::decal::IHooksEvents& s) { s.OnChatTextIntercept(text, colour, 0, eat); });
    if (!eat) recorder_.Add({clock_.ElapsedMs(), "gamechat", text, colour, 0, 0, 0});
}

void SimGame::Logout() {
    if (screen_ != Screen::InGame) return;
    // A character fresh out of a player-killer battle may not leave yet.
    if (current_ != nullptr && clock_.ElapsedMs() < loggedInAt_ + current_->refusesLogoutForMs) {
        sched_.After(timing_.chatCommand, [this] {
            if (screen_ == Screen::InGame)
                StatusLine("You have been involved in a player killer battle too recently to do that!");
        });
        return;
    }
    Chat("Logging off...", 0, true);
    // After the terminate delay the plugin stops, the character leaves the world, and the same
    // account's selection screen is shown.
    sched_.After(timing_.logoutTerminate, [this] {
        StopPlugin();
        LeaveWorld();
        statsReady_ = false;
        ShowSelectionScreen(account_);
    });
}

void SimGame::LeaveWorld() {
    // Cancelling the vitals timer stops VitalsTick and IdleCheck for the character that left.
    if (vitalsTimer_ != 0) sched_.Cancel(vitalsTimer_);
    vitalsTimer_ = 0;
    if (current_ != nullptr) {
        // The character's world object goes away, so it is no longer listed or visible.
        world_.RemoveObject(current_->id);
        current_->resting = false;
    }
    current_ = nullptr;
}

void SimGame::Shutdown() {
    // The plugin stops while the character is still in the world; then the character leaves and
    // the window closes.
    StopPlugin();
    LeaveWorld();
    screen_ = Screen::Closed;
    recorder_.Add({clock_.ElapsedMs(), "window", "client closed", 0, 0, 0, 0});
}

void SimGame::Say(const std::string& text) {
    bool eat = false;
    // The typed line is recorded even when an intercept sink eats it.
    recorder_.Add({clock_.ElapsedMs(), "typed", text, 0, 0, 0, 0});
    NoteActivity();
    services_->GameHooks().sinks.Each([&](plimo::decal::IHooksEvents& s) { s.OnChatParserIntercept(text, eat); });
    if (eat) return;
    // InvokeChatParser records the line again, as a command.
    services_->GameHooks().InvokeChatParser(text);
}

void SimGame::ChatLine(const std::string& text, int colour) { Chat(text, colour, true); }

void SimGame::StatusLine(const std::string& text) {
    bool eat = false;
    // An eaten status line is not recorded.
    services_->GameHooks().sinks.Each([&](plimo::decal::IHooksEvents& s) { s.OnStatusTextIntercept(text, eat); });
    if (!eat) recorder_.Add({clock_.ElapsedMs(), "status", text, 0, 0, 0, 0});
}

void SimGame::ClickChat(const std::string& text, int32_t id) {
    bool eat = false;
    // Only the sinks see the click; nothing is recorded and nothing follows from eat.
    services_->GameHooks().sinks.Each([&](plimo::decal::IHooksEvents& s) { s.OnChatClickIntercept(text, id, eat); });
}

void SimGame::Select(int32_t id) {
    selection_ = id;
    // The client's split count starts at the whole stack of what is selected.
    const SimObject* o = world_.Object(id);
    // Objects without a stack count give 1, and unknown ids give 0.
    selectedStack_ = o != nullptr ? static_cast<int>(o->Long(k::StackCount, 1)) : 0;
    // Selecting a creature or player brings its health after the identify delay, as the client
    // asks for it.
    if (o != nullptr && IsCreatureOrPlayer(*o))
        sched_.After(timing_.identify, [this, id] { SendHealth(id); });
}

void SimGame::SendHealth(int32_t id) {
    if (screen_ != Screen::InGame || current_ == nullptr) return;
    const SimObject* o = world_.Object(id);
    if (o == nullptr || !VisibleTo(world_, *o, current_)) return;
    const SimCharacter* c = world_.CharacterById(id);
    double fraction = 1;
    // With 30 of 120 health the fraction is 0.25. Characters use vital index 1, creatures use
    // health over healthMax, and anything else reports full health.
    if (c != nullptr && c->vitalMax[1] > 0) fraction = static_cast<double>(c->vitalCurrent[1]) / c->vitalMax[1];
    else if (c == nullptr && o->healthMax > 0) fraction = static_cast<double>(o->health) / o->healthMax;
    IMessage2 m = GameEvent(msg::event::Health);
    m.Set("object", id);
    m.Set("health", fraction);
    SendServer(m);
}

void SimGame::PlayEffect(int32_t id, int64_t effect) {
    // Effects are sent only while the game screen is shown.
    if (screen_ != Screen::InGame) return;
    IMessage2 m(msg::VisualEffect);
    m.Set("object", id);
    m.Set("effect", effect);
    m.Set("speed", 1.0);
    SendServer(m);
}

void SimGame::MoveCharacter(const MapPoint& point) {
    if (current_ == nullptr) return;
    // The map point is turned back into landcell and local coordinates. Unlike RunToPoint, this
    // does not check the screen.
    LandcellOf(point, current_->landcell, current_->x, current_->y);
    if (SimObject* player = world_.Object(current_->id)) {
        player->landcell = current_->landcell;
        player->x = current_->x;
        player->y = current_->y;
    }
    IMessage2 m(msg::Position);
    m.Set("object", current_->id);
    m.Set("landcell", current_->landcell);
    m.Set("x", current_->x);
    m.Set("y", current_->y);
    SendServer(m);
}

void SimGame::RunToPoint(double northSouth, double eastWest, double seconds) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    const MapPoint from = MapPointOf(current_->landcell, current_->x, current_->y);
    // The server reports a running character's position four times a second.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds * 4)));
    const int32_t who = current_->id;
    for (int k = 1; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const MapPoint at{from.northSouth + (northSouth - from.northSouth) * t, from.eastWest + (eastWest - from.eastWest) * t};
        sched_.After(static_cast<uint64_t>(std::lround(seconds * 1000 * t)), [this, who, at] {
            // Each step checks that the same character is still in the game, so a logout or
            // another login stops the rest of the run.
            if (current_ != nullptr && current_->id == who && screen_ == Screen::InGame) MoveCharacter(at);
        });
    }
}

plimo::decal::Point SimGame::Cursor() const {
    const auto& origin = services_->Sys().clientOrigin;
    // Mouse positions are stored in client coordinates; the origin turns them back into screen
    // coordinates.
    return {mouseX_ + origin.x, mouseY_ + origin.y};
}

void SimGame::SendMouse(uint32_t message, int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    const char* name = message == plimo::decal::wm::LButtonDown ? "mousedown"
                       : message == plimo::decal::wm::LButtonUp ? "mouseup"
                                                                : "mousemove";
    recorder_.Add({clock_.ElapsedMs(), "input", name, 0, x, y, 0});
    // y goes in the high 16 bits and x in the low 16 bits: x = 300 and y = 200 give 0x00C8012C.
    const intptr_t lParam = static_cast<intptr_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
    // The sink list is copied, so a sink that registers another during dispatch does not disturb
    // the loop.
    auto sinks = services_->messageSinks;
    for (auto* s : sinks) {
        bool eat = false;
        // Button messages carry 1 in wParam and moves carry 0. eat is not passed on, so every sink
        // gets the message and its WindowMessageEnd.
        s->WindowMessage(kGameWindow, message, message == plimo::decal::wm::MouseMove ? 0 : 1, lParam, eat);
        s->WindowMessageEnd();
    }
}

void SimGame::MouseDown(int x, int y) { SendMouse(plimo::decal::wm::LButtonDown, x, y); }
void SimGame::MouseMove(int x, int y) { SendMouse(plimo::decal::wm::MouseMove, x, y); }
void SimGame::MouseUp(int x, int y) { SendMouse(plimo::decal::wm::LButtonUp, x, y); }

void SimGame::PressKey(uintptr_t virtualKey, bool shift) {
    // The key-down reaches every registered sink before the game; shift is carried in lParam's top bit here.
    NoteActivity();
    // As with the mouse, the sink list is copied and eat does not stop later sinks. The key is
    // recorded after every sink has seen it.
    auto sinks = services_->messageSinks;
    for (auto* s : sinks) {
        bool eat = false;
        s->WindowMessage(kGameWindow, plimo::decal::wm::KeyDown, virtualKey, shift ? static_cast<intptr_t>(1) << 30 : 0, eat);
        s->WindowMessageEnd();
    }
    recorder_.Add({clock_.ElapsedMs(), "input", "keydown", 0, static_cast<int32_t>(virtualKey), shift ? 1 : 0, 0});
}

namespace {
template <typename T>
T& Need(SimView* view, const std::string& name) {
    // Throws when no view is loaded, and when the name is missing or belongs to a control of
    // another kind.
    if (view == nullptr) throw std::runtime_error("no view is loaded");
    auto* c = dynamic_cast<T*>(view->Find(name));
    if (c == nullptr) throw std::runtime_error("no control of that kind named " + name);
    return *c;
}
} // namespace

void SimGame::ClickButton(const std::string& name) { Need<SimPushButton>(view_.get(), name).Click(); }
void SimGame::ToggleCheckbox(const std::string& name) { Need<SimCheckbox>(view_.get(), name).Toggle(); }
void SimGame::SetCheckbox(const std::string& name, bool checked) {
    auto& box = Need<SimCheckbox>(view_.get(), name);
    // Toggles only when the state differs, so the control's toggle event fires only on a real
    // change.
    if (box.Checked() != checked) box.Toggle();
}
void SimGame::ChooseChoice(const std::string& name, int index) { Need<SimChoice>(view_.get(), name).Choose(index); }
void SimGame::TypeInto(const std::string& name, const std::string& text) { Need<SimEdit>(view_.get(), name).Type(text); }

std::string SimGame::Capture(int left, int top, int right, int bottom) const {
    // A closed client captures nothing. The seed depends on the rectangle and, in the world, on
    // the current second of virtual time, so the same rectangle reads the same within one second.
    // On the selection screen the seed does not change over time.
    if (screen_ == Screen::Closed) return {};
    const int w = right - left, h = bottom - top;
    const uint32_t seed = static_cast<uint32_t>(left * 7919 + top * 104729 + w * 31 + h) ^
                          (screen_ == Screen::Selection ? 0x5E1EC7u : static_cast<uint32_t>(clock_.ElapsedMs() / 1000));
    // The selection screen's logo area reads the same every time; the plugin recognises it by its checksum.
    if (screen_ == Screen::Selection && left == 70 && top == 10 && right == 150 && bottom == 60)
        return MakeBitmapWithCrc(w, h, seed, 0x4AE8A4ADu);
    // In the world the client shows the paper-doll view.
    if (screen_ == Screen::InGame && w > 0 && h > 0) return PaperDollCapture(w, h);
    return MakeBitmap(w, h, seed);
}

void SimGame::HandleClick(int clientX, int clientY) {
    // Clicks act only on the selection screen.
    if (screen_ != Screen::Selection) return;
    // The selection screen: character slots in a column, and the enter-game button below.
    constexpr int kListX = 120, kFirstY = 230, kSlotHeight = 28;
    // The enter-game button covers 40 px either side of x 340 and 15 px either side of y 390.
    // Login follows 1000 ms later, and only for a selected slot within the account's character
    // list.
    if (std::abs(clientX - 340) <= 40 && std::abs(clientY - 390) <= 15) {
        const SimAccount* account = nullptr;
        for (const auto& a : world_.Accounts())
            if (a.name == account_) account = &a;
        if (account == nullptr || selectedSlot_ < 1 || selectedSlot_ > static_cast<int>(account->characters.size())) return;
        const std::string name = account->characters[static_cast<size_t>(selectedSlot_ - 1)];
        sched_.After(1000, [this, name] { Login(name); });
        return;
    }
    // Slot rows start at y 216 and are 28 px high within 100 px of x 120. y 230 gives slot 1 and y
    // 260 gives slot 2. Slots above 11, and above an empty list, are ignored.
    if (std::abs(clientX - kListX) <= 100 && clientY >= kFirstY - kSlotHeight / 2) {
        const int n = (clientY - (kFirstY - kSlotHeight / 2)) / kSlotHeight + 1;
        if (n >= 1 && n <= 11) selectedSlot_ = n;
    }
}

} // namespace acsim
