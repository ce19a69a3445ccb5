#pragma once
// TD3DClass: what the plugin draws into the game's 3D scene through the host's 3D service. It keeps the
// run-to target (an arrow over the character that points to typed map coordinates, and a floating text with
// the target and its distance), redraws name labels, health bars and vulnerability icons over creatures,
// other players, NPCs and vendors every 3 seconds from what it has cached of them, and counts down the
// "Brilliance" and "Prodigal" rare buffs over the character. The hub's timer drives it (MarkerTick); the
// game's visual-effect and health messages fill its cache (AddVulnerability, SetHealth).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/PluginContext.h"
#include "plugin/host/decal/PluginSite.h"

namespace plimo {

// The display switches of the "Huds" page.
struct TMarkerSwitches {
    bool RunTo = false;
    bool CritterNames = false, CritterHealth = false, CritterVulns = false;
    // People names also label NPCs and vendors.
    bool PeopleNames = false, PeopleHealth = false, PeopleVulns = false;
    // Stored and restored only: it keeps the marker redraw running but draws nothing of its own.
    bool FellowNames = false;
    bool RareTimer = false;
};

// The host services the markers draw with and read the world from; nullptr for one the host could not give.
struct TMarkerHost {
    decal::ID3DService* D3D = nullptr;
    decal::IWorld* World = nullptr;
    decal::IACHooks* Hooks = nullptr;
    decal::ISpells* Spells = nullptr;
    decal::ICharacterStats* Stats = nullptr;
    decal::IHostSystem* System = nullptr;
};

// ---- text work of the markers
// A typed run-to text cut into its parts: upper-cased, double blanks made single, the blank before the
// first N, S, E and W joined to the letter, then split at "," when there is one, else at blanks (double
// quotes protect separators and are removed; an empty last piece is dropped).
std::vector<std::string> RunToParts(std::string_view text);
// A distance as the run-to text shows it ("##0.0#").
std::string DistanceText(double distance);
// The countdown over the character: "Brill(0:" seconds ")" for Brilliance, and before it " Rare=" + name
// without "Prodigal" + "(" minutes ":" seconds ") " for each Prodigal buff with time left. warn is set when
// Brilliance has 4 seconds or fewer left, or a Prodigal buff less than 5.
std::string RareCountdownText(int brillianceSeconds,
                              const std::vector<std::pair<std::string, int>>& prodigals, bool& warn);
// The vulnerability letter of a visual effect ("f" Futility ... "B" Tusker's Gift); 0 for other effects.
char VulnerabilityCode(int64_t effect);
// The spell whose icon shows a vulnerability letter; nullptr for an unknown letter.
const char* VulnerabilitySpell(char code);

class TD3DClass {
public:
    static constexpr size_t kMaxMarkers = 500;
    static constexpr uint64_t kVulnerabilityMs = 4 * 60 * 1000;

    // characterId answers the own character's object id (0 until the game has told it).
    TD3DClass(TMarkerHost host, const platform::Clock& clock, std::function<int32_t()> characterId);
    ~TD3DClass();
    TD3DClass(const TD3DClass&) = delete;
    TD3DClass& operator=(const TD3DClass&) = delete;

    TChatOutput OnChat;
    TDebugLogOutput OnDebugLog;
    // The game is asked for the health of a creature or player within reach (through the identify queue,
    // which paces the requests and leaves the player's selection alone).
    std::function<void(int32_t)> OnHealthWanted;

    // ---- run-to
    // Sets the target from a typed text and answers the parts joined by ","; "? " + the text when it leaves
    // no target (not two parts, no hemisphere on an axis, or every display switch off).
    std::string SetRunTo(const std::string& text);
    void ClearRunTo();
    bool HasTarget() const { return !targetNorthSouth_.empty() || !targetEastWest_.empty(); }
    // The target's parts as shown ("12.3N", "45.6E"); blank without a target.
    const std::string& TargetNorthSouth() const { return targetNorthSouth_; }
    const std::string& TargetEastWest() const { return targetEastWest_; }
    // The straight-line distance from the character to the target, in map units.
    double DistanceToTarget() const;

    // ---- the timer: the run-to text every second, the markers every 3 seconds, the countdown every second
    void MarkerTick();

    // ---- the cache of creatures and players
    // A vulnerability letter for the object, shown for 4 minutes; "f" and "F" are two spells.
    void AddVulnerability(int32_t id, char code);
    // The object's health as a percentage text.
    void SetHealth(int32_t id, const std::string& percent);
    // The cached letters and health of the object ("" when none).
    std::string CodesOf(int32_t id) const;
    std::string HealthOf(int32_t id) const;

    // ---- the switches
    const TMarkerSwitches& Switches() const { return switches_; }
    void SetRunToShown(bool on);
    void SetCritterNames(bool on);
    void SetCritterHealth(bool on) { SetMarkerSwitch(switches_.CritterHealth, on); }
    void SetCritterVulns(bool on) { SetMarkerSwitch(switches_.CritterVulns, on); }
    void SetPeopleNames(bool on);
    void SetPeopleHealth(bool on) { SetMarkerSwitch(switches_.PeopleHealth, on); }
    void SetPeopleVulns(bool on) { SetMarkerSwitch(switches_.PeopleVulns, on); }
    void SetFellowNames(bool on) { SetMarkerSwitch(switches_.FellowNames, on); }
    void SetRareTimer(bool on);
    bool ShowsVulnerabilities() const { return switches_.CritterVulns || switches_.PeopleVulns; }

    // Draws "Test" in each of the four fonts and takes it away again.
    void TestText();
    // Takes everything it drew out of the scene (at shutdown and when freed).
    void TakeDown();

    // How many markers the last redraw made.
    size_t MarkerCount() const { return markers_.size(); }

private:
    struct TCached {
        std::string codes;  // vulnerability letters in the order they came
        std::string health; // a percentage; "-1" while only a vulnerability is known
    };

    uint64_t Now() const { return clock_.TickCount(); }
    void Log(const std::string& text) const;
    bool AnyMarkerSwitch() const;
    bool AnyDisplaySwitch() const;
    // The character's map position (north-south, east-west).
    std::pair<double, double> CharacterPosition() const;
    void SetTarget(const std::string& northSouth, const std::string& eastWest);
    // Sets a switch of the marks over creatures and people; one turned off takes away what it drew at once.
    void SetMarkerSwitch(bool& sw, bool on);
    double CoordinateValue(const std::string& part) const;
    void MakeArrow();
    void ReleaseArrow();
    void ReleaseRunToText();
    void RefreshRunToText();
    void Release(decal::ID3DObject*& object, const char* failure);

    void Redraw();
    void RemoveMarkers();
    void DropStaleCache(const std::vector<int32_t>& listed);
    void MarkObject(int32_t id, bool creature);
    decal::ID3DObject* NewMarker();
    void MarkWithText(int32_t id, const std::string& text, uint32_t colour);
    void MarkWithIcon(int32_t id, int32_t icon, double scale, double height);
    void MarkWithResource(int32_t id, const std::string& resource, double size, double height);
    int32_t VulnerabilityIcon(char code);

    void RareTick();
    const std::vector<int32_t>& RareSpells();

    TMarkerHost host_;
    const platform::Clock& clock_;
    std::function<int32_t()> characterId_;
    TMarkerSwitches switches_;

    std::vector<decal::ID3DObject*> markers_;
    std::map<int32_t, TCached> cache_;
    // Key: the letter followed by the object id (letter case counts); value: the tick count it expires at.
    std::map<std::string, uint64_t> vulnerabilityTimers_;
    std::optional<std::map<char, int32_t>> vulnerabilityIcons_;

    std::string targetNorthSouth_, targetEastWest_;
    double targetNorthSouthValue_ = 0, targetEastWestValue_ = 0;
    decal::ID3DObject* arrow_ = nullptr;
    decal::ID3DObject* runToText_ = nullptr;
    uint64_t runToTextDue_ = 0;
    uint64_t redrawDue_ = 0;

    std::optional<std::vector<int32_t>> rareSpells_;
    decal::ID3DObject* countdown_ = nullptr;
    uint64_t rareDue_ = 0;
};

} // namespace plimo
