#pragma once
// The simulated game client and plug-in host. It plays the world (login, identify answers, moves, gives,
// chat, casting, log out, the character-selection screen) on virtual time, offers the host's services to
// the plugin, and records everything the plugin does.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugin/host/decal/PluginSite.h"
#include "sim/Fonts.h"
#include "sim/Recorder.h"
#include "sim/Scheduler.h"
#include "sim/SimView.h"
#include "sim/SimWorld.h"

namespace acsim {

// Loads a plugin library and makes plugin objects from it.
class PluginLibrary {
public:
    // Throws std::runtime_error when the library or its entry points cannot be loaded.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    plimo::decal::IPlugin2* Create();
    void Destroy(plimo::decal::IPlugin2* plugin);
    // Writes the plugin's class id and file into the host's INI file through the plugin's own entry point.
    int Register(const std::string& iniFile);
    int Unregister(const std::string& iniFile);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    void* create_ = nullptr;
    void* destroy_ = nullptr;
    void* register_ = nullptr;
    void* unregister_ = nullptr;
};

// Why the server refused an inventory action: the failure event's "error" (the plugin reads only which
// object failed).
enum Refusal : int64_t { kNoRoom = 1, kNotThere = 2, kNoStacking = 3, kCannotWield = 4, kCannotUse = 5 };

// How long the game takes for things, in virtual milliseconds.
struct GameTiming {
    uint64_t loginEvent = 200;     // login character event after the plugin starts
    uint64_t loginPortal = 1500;   // the login portal after that
    uint64_t nameReady = 2500;     // until the character name stops reading "LoginNotComplete"
    uint64_t identify = 300;       // identify answer latency
    uint64_t move = 150;           // a move's, give's, drop's or use's answer
    uint64_t portal = 3000;        // from a portal until the client has loaded the new place
    uint64_t logoutTerminate = 800; // from "Logging off..." to the host's Terminate
    uint64_t cast = 1500;           // a spell's wind-up before it lands (or fizzles)
    uint64_t heal = 1200;           // a healing kit's use
    uint64_t chatCommand = 200;            // the server's answer to a chat command ("/friends add")
    uint64_t allegianceInfo = 500;         // the answer to "/allegiance info"
    uint64_t allegianceInfoWait = 30000;   // how long the server makes a character wait between two of those
    uint64_t partnerWear = 2000;           // another player handed armour puts it on after this
};

class SimGame {
public:
    enum class Screen { Closed, Selection, InGame };
    // The game window's client area.
    static constexpr int kClientWidth = 1024, kClientHeight = 768;

    SimGame();
    ~SimGame();
    SimGame(const SimGame&) = delete;
    SimGame& operator=(const SimGame&) = delete;

    SimWorld& World() { return world_; }
    Scheduler& Sched() { return sched_; }
    VirtualClock& Clock() { return clock_; }
    Recorder& Rec() { return recorder_; }
    GameTiming& Timing() { return timing_; }
    Screen CurrentScreen() const { return screen_; }
    SimCharacter* Current() { return current_; }
    SimView* View() { return view_.get(); }
    const std::string& PluginFolder() const { return pluginFolder_; }

    // The plugin every login starts, either from a library or made by a factory (tests).
    void UsePlugin(const std::string& libraryPath, const std::string& pluginFolder);
    void UsePluginFactory(std::function<std::unique_ptr<plimo::decal::IPlugin2>()> factory,
                          const std::string& pluginFolder);
    void SetContainerSlotKey(int32_t key);

    // Shows the account's selection screen.
    void ShowSelectionScreen(const std::string& account);
    // Logs the character in: the plugin starts and the game's login sequence runs on virtual time.
    void Login(const std::string& character);
    // The player logs out (the game's "Logging off..." line, then the host terminates the plugin).
    void Logout();
    // Stops the plugin at once (closing the client).
    void Shutdown();

    // Other players nearby and on the channels: local speech (type 2) and a channel's line ("[kind] ...")
    // of that chat type, each with the speaker's link as the game writes it.
    void Speak(const std::string& from, const std::string& text);
    void SpeakOnChannel(const std::string& channel, int type, const std::string& from, const std::string& text);
    // The game's link to a player in a chat line: <Tell:IIDString:id:Name>Name<\Tell>.
    std::string PlayerLink(const std::string& name);
    // Virtual milliseconds since the player (or the plugin for them) last did something; the client logs an
    // idle character out once this passes its idle time-out.
    uint64_t IdleMs() const;
    // The client's idle time-out in seconds (0: none), until the plugin sets its own.
    void SetIdleTimeout(int seconds) { idleTimeout_ = seconds; }

    // The player's actions.
    void Say(const std::string& text);                       // typed into chat, through the parser intercept
    void ChatLine(const std::string& text, int colour = 0);  // a line the game shows
    void StatusLine(const std::string& text);
    void ClickChat(const std::string& text, int32_t id = 0);
    // Selecting a creature or a player makes the client ask the server for its health.
    void Select(int32_t id);
    void PressKey(uintptr_t virtualKey, bool shift);
    void ClickButton(const std::string& name);
    void ToggleCheckbox(const std::string& name);
    // Clicks the checkbox only when it is not in that state already.
    void SetCheckbox(const std::string& name, bool checked);
    void ChooseChoice(const std::string& name, int index);
    void TypeInto(const std::string& name, const std::string& text);

    // The player's inventory actions; the server answers each after its latency, as it answers the
    // plugin's. A split moves count items of the stack into a stack of their own; a move with stack set
    // merges the item into a stack of the same name in the target container when one has room.
    void Move(int32_t id, int32_t container, int slot, bool stack = false);
    void Split(int32_t id, int64_t count, int32_t container, int slot);
    void Give(int32_t id, int32_t target);
    void Drop(int32_t id);
    void Use(int32_t id);
    // The character steps through a portal to another place.
    void Portal(int32_t landcell, double x, double y);
    // The character runs in a straight line to the map point (north-south, east-west; south and west
    // negative), arriving after the given seconds; the server reports its position as it goes.
    void RunToPoint(double northSouth, double eastWest, double seconds);
    // The player's mouse over the game window, in client coordinates: its window messages reach the plugin
    // before the game.
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);

    // World changes from outside the character. A new or received item goes to slot 0 of the main pack,
    // or of the first side pack with room when the main pack is full (giver: who handed it over); nullptr
    // when no pack has room.
    SimObject* GiveToCharacter(std::unique_ptr<SimObject> item, const std::string& giver = {});
    void SetStack(int32_t id, int64_t stack);
    // A vital (1 health, 2 stamina, 3 mana) of the character loses amount at once (never below 0), as a
    // fight or a fall would take it.
    void Drain(int vital, int amount);
    // The seed of the game's chances: crafting successes, fizzles and resists.
    void SeedChances(uint32_t seed) { chances_.seed(seed); }
    // The server plays a visual effect on an object (the glow of a vulnerability cast on a creature, ...).
    void PlayEffect(int32_t id, int64_t effect);
    // An enchantment of the spell on the character, with seconds left; it runs out on game time.
    void Enchant(int32_t spellId, double seconds);
    void SendServer(const plimo::decal::IMessage2& message);
    // Other players: a tell one of them sends the character; one coming online or going offline.
    void Tell(const std::string& from, const std::string& text);
    void SetOnline(const std::string& name, bool online);
    // The allegiances changed (a member swore, broke away or took another title): the server tells the
    // character its allegiance's new size.
    void AllegianceChanged();

    // Runs virtual time.
    void Run(uint64_t ms) { sched_.RunFor(ms); }
    bool RunUntil(const std::function<bool()>& cond, uint64_t limitMs) { return sched_.RunUntil(cond, limitMs); }

    // What a screen capture of the client rectangle gives (a bitmap file's bytes).
    std::string Capture(int left, int top, int right, int bottom) const;
    // The selection screen slot last clicked (1-based), 0 for none.
    int SelectedSlot() const { return selectedSlot_; }
    int32_t OpenedContainer() const { return openedContainer_; }
    // Not 0 while the character is busy: casting, or an inventory action waits for the server's answer.
    int BusyState() const { return busy_ != 0 || inFlight_ > 0 ? 1 : 0; }
    int CombatMode() const { return combatMode_; }
    // The character lies down to rest.
    bool Resting() const { return current_ != nullptr && current_->resting; }
    int32_t Selection() const { return selection_; }
    bool PluginRunning() const { return plugin_ != nullptr; }
    std::vector<std::string> RegisteredPlugins() const;
    // Where an object stands on the map (a carried item stands where its carrier does); false when the
    // client does not know where.
    bool MapPositionOf(int32_t id, MapPoint& point) const;
    // The mouse cursor on the screen.
    plimo::decal::Point Cursor() const;
    FontBook& Fonts() { return fonts_; }

    // Pieces of the host, reachable for tests.
    class Services;
    Services& Host() { return *services_; }

private:
    friend class Services;
    void StartPlugin();
    void StopPlugin();
    void RunLoginSequence();
    void LeaveWorld();
    void SendLoginCharacter();
    void SendTitlesAndFriends();
    void SendObjectState();
    void SendContainerContents(int32_t container);
    void SendCreateObject(const SimObject& o);
    // Other players of the scenario (SimPartners.cpp). A player handed a piece to wear puts it on where the
    // client sees it, takes it off and hands it back after the scenario's delay; one who keeps things does
    // nothing more.
    void PartnerReceives(const SimCharacter& person, int32_t itemId, int32_t giver);
    // A player's look as others see it: its own look with what it wears over it; other objects' own look.
    SimAppearance LookOf(const SimObject& o) const;
    // The object's look changed (F625), sent to every client that sees it.
    void SendObjectDescription(const SimObject& o);
    static void PutLook(plimo::decal::IMessage2& m, const SimAppearance& a);
    // The paper-doll view of the selected player (the character itself when no player is selected) drawn
    // into a picture of the rectangle's size.
    std::string PaperDollCapture(int width, int height) const;
    void SendIdentifyAnswer(int32_t id);
    void SendHealth(int32_t id);
    void MoveCharacter(const MapPoint& point);
    void SendMouse(uint32_t message, int x, int y);
    void HandleClick(int clientX, int clientY);
    void Chat(const std::string& text, int colour, bool throughIntercept);
    // The server's side of the chat commands of allegiance and friends (SimSocial.cpp); false for any
    // other text.
    bool SocialCommand(const std::string& text);
    void AllegianceInfo(const std::string& name);
    void FriendsCommand(const std::string& arguments);
    void SendFriendsUpdate();
    void SendAllegianceUpdate();
    plimo::decal::IMessage2 GameEvent(int64_t event) const;

    // The server's side of the inventory (SimInventory.cpp).
    void ServerMove(int32_t id, int32_t container, int slot, bool stack, int64_t count);
    void ServerMerge(SimObject& source, SimObject& target, int64_t count);
    void ServerGive(int32_t id, int32_t target);
    void ServerDrop(int32_t id);
    void ServerUse(int32_t id);
    void ServerWield(SimObject& o);
    void ServerUseOn(int32_t id, int32_t targetId);
    // Crafting by the recipe book, and healing kits (SimInventory.cpp).
    void Craft(SimObject& tool, SimObject& target, const SimRecipe& recipe);
    void HealWithKit(SimObject& kit);
    // One of the object is used up: its stack shrinks, or the object leaves the inventory.
    void UseUp(SimObject& o);
    // How many of that name the character carries (stack sizes summed).
    int64_t CarriedCount(const std::string& name);
    SimObject* CarriedByName(const std::string& name);
    void SendUseDone(int64_t error);
    void SendGameError(int64_t error);
    // Vitals, resting and magic (SimMagic.cpp).
    void VitalsTick();
    void SetVital(int vital, int value);
    void Rest();
    void StandUp();
    void SendMotion(bool lying);
    void StartCast(int32_t spellId, int32_t targetId);
    void LandSpell(int32_t spellId, int32_t targetId);
    // A landed spell lies on the character: a new enchantment or the old one renewed, and the cast line's
    // suffix (", refreshing X", ", surpassing X", ", but it is surpassed by X").
    void ApplyEnchantment(const plimo::decal::SpellInfo& spell, int32_t caster, std::string& suffix);
    // The server tells the client of an enchantment on the character (02C2).
    void SendEnchantment(const SimEnchantment& e, double seconds);
    void RemoveEnchantment(size_t index);
    bool Roll(double chance);
    // An inventory action of the client: the server answers it after its latency (the move's unless given),
    // and the character is busy until then.
    void Request(std::function<void()> answer);
    void Request(std::function<void()> answer, uint64_t latencyMs);
    // The server refuses an action on the object: its text (when it gives one) shows as a transient status
    // line, then the failure event names the object; nothing changes.
    void Refuse(const SimObject& o, const std::string& text, int64_t error);
    void CloseContainer();
    void SendPlaced(SimObject& o);
    void SendStackSize(SimObject& o);
    bool IsCharacterContainer(int32_t id) const;
    bool Reachable(const SimObject& o) const;
    int32_t RoomForNewItem();

    VirtualClock clock_;
    Scheduler sched_;
    SimWorld world_;
    Recorder recorder_;
    FontBook fonts_;
    GameTiming timing_;
    std::unique_ptr<Services> services_;

    std::unique_ptr<PluginLibrary> library_;
    std::function<std::unique_ptr<plimo::decal::IPlugin2>()> factory_;
    std::unique_ptr<plimo::decal::IPlugin2> ownedPlugin_;
    plimo::decal::IPlugin2* plugin_ = nullptr;
    std::string pluginFolder_;
    std::string registryFile_;

    Screen screen_ = Screen::Closed;
    std::string account_;
    SimCharacter* current_ = nullptr;
    bool statsReady_ = false;  // the character id is known to the stats service
    bool nameReady_ = false;   // the name no longer reads "LoginNotComplete"
    int selectedSlot_ = 0;
    int32_t openedContainer_ = 0;
    int32_t selection_ = 0;
    int selectedStack_ = 0;
    int combatMode_ = 1;
    uint64_t loggedInAt_ = 0; // virtual time of the current character's login
    int busy_ = 0;     // casting
    int inFlight_ = 0; // inventory actions waiting for the server's answer
    int vitalsTimer_ = 0;
    std::mt19937 chances_{7};
    int idleTimeout_ = 0; // seconds; 0 never logs out
    uint64_t lastActivity_ = 0;
    uint64_t turnDone_ = 0; // when the character's turn ends
    void NoteActivity() { lastActivity_ = clock_.ElapsedMs(); }
    void IdleCheck();
    void TurnTo(double heading);
    void SummonPortal(const plimo::decal::SpellInfo& spell, int type);
    uint32_t sequence_ = 1;
    int stateSequence_ = 1; // the character's F74B state sequence
    std::unique_ptr<SimView> view_;
    std::vector<int> loginEvents_;
    int mouseX_ = 0, mouseY_ = 0;
    uint64_t allegianceInfoAt_ = 0; // when the character last used "/allegiance info"
    bool allegianceInfoUsed_ = false;
};

} // namespace acsim
