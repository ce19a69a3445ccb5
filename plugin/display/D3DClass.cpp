/*
 * Draws the plugin's 3D overlays through the host's 3D service. These are a run-to arrow with a
 * distance label, name, health and vulnerability markers over creatures and people, and a
 * countdown of rare buffs above the character. MarkerTick, called from the timer, runs three
 * schedules by comparing Now() with due times: the label each second, markers every three seconds
 * and the countdown each second. Every 3D object is held by a pointer that Release nulls before
 * handing it to the host, and markers are rebuilt from scratch on each redraw. Vulnerability
 * letters and health per object live in cache_, filled by AddVulnerability and SetHealth and
 * pruned at each redraw.
 */
#include "plugin/display/D3DClass.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "plugin/display/Argb.h"
#include "plugin/display/PluginResources.h"
#include "plugin/host/Coordinates.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
constexpr uint32_t kArrowColour = Argb(255, 127, 200, 127);
constexpr uint32_t kRunToTextColour = Argb(255, 250, 250, 250);
constexpr uint32_t kNameColour = Argb(255, 240, 240, 240);
constexpr uint32_t kNpcColour = Argb(255, 200, 200, 0);
constexpr uint32_t kVendorColour = Argb(255, 40, 200, 10);
constexpr uint32_t kVulnerabilityColour = Argb(255, 250, 0, 0);
constexpr uint32_t kRareColour = Argb(255, 255, 255, 0);
constexpr uint32_t kRareWarningColour = Argb(255, 255, 0, 0);
constexpr const char* kFont = "Palatino Linotype";
// Due times are in milliseconds, compared against Now().
constexpr uint64_t kSecond = 1000;
constexpr uint64_t kRedrawMs = 3000;
// The host's image ids of the game's icons begin here.
constexpr int32_t kIconBase = 0x6000000;

// Maps an effect number to a one-letter code and the spell whose icon shows it. Letter case
// matters: 'f' and 'F' are different entries.
struct TVulnerability {
    int64_t effect;
    char code;
    const char* spell;
};
constexpr TVulnerability kVulnerabilities[] = {
    {23, 'f', "Futility"},        {38, 'h', "Decrepitude's Grasp"}, {44, 'F', "Inferno's Gift"},
    {46, 'P', "Archer's Gift"},   {48, 'S', "Swordsman's Gift"},    {50, 'A', "Olthoi's Gift"},
    {52, 'C', "Gelidite's Gift"}, {54, 'L', "Astyrrian's Gift"},    {56, 'B', "Tusker's Gift"},
};

std::string ErrorText(const std::exception& e) {
    return e.what();
}
} // namespace

// ---------------------------------------------------------------- text work

std::vector<std::string> RunToParts(std::string_view typed) {
    // Trims, upper-cases and collapses runs of spaces. For example, "  12.3n   45.6e" becomes
    // "12.3N 45.6E".
    std::string text = shared::UpperAscii(shared::Trim(typed));
    while (text.find("  ") != std::string::npos)
        text = shared::ReplaceAll(text, "  ", " ");
    for (const char* hemisphere : {" N", " S", " E", " W"})
        if (const size_t at = text.find(hemisphere); at != std::string::npos) text.erase(at, 1);
    // A comma anywhere makes the comma the separator; otherwise parts split on spaces.
    auto parts = shared::SplitQuotedText(text, text.find(',') != std::string::npos ? ',' : ' ');
    // A trailing separator leaves an empty last part, which is dropped, so "12N,45E," still gives
    // two parts.
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

std::string DistanceText(double distance) {
    return shared::FormatFloat(distance, "##0.0#");
}

std::string RareCountdownText(int brillianceSeconds,
                              const std::vector<std::pair<std::string, int>>& prodigals, bool& warn) {
    warn = false;
    std::string text;
    if (brillianceSeconds > 0) {
        // Written as under one minute. For example, 7 seconds gives "Brill(0:7)".
        text = "Brill(0:" + std::to_string(brillianceSeconds) + ")";
        if (brillianceSeconds <= 4) warn = true;
    }
    // Each rare is put in front of the text so far, so the last one in the list shows first. For
    // example, "Prodigal Strength" with 125 seconds gives "Rare= Strength(2:5)". Seconds are not
    // zero-padded.
    for (const auto& [name, seconds] : prodigals) {
        if (seconds <= 0) continue;
        const int minutes = seconds / 60;
        const int rest = seconds - 60 * minutes;
        std::string shortName = name;
        // The search runs on an upper-cased copy so any case matches. The index is valid in the
        // original because ASCII upper-casing keeps the length.
        if (const size_t at = shared::UpperAscii(shortName).find("PRODIGAL"); at != std::string::npos)
            shortName.erase(at, 8);
        text = shared::Trim(" Rare=" + shortName + "(" + std::to_string(minutes) + ":" +
                            std::to_string(rest) + ") " + text);
        if (minutes == 0 && rest < 5) warn = true;
    }
    return text;
}

char VulnerabilityCode(int64_t effect) {
    for (const auto& v : kVulnerabilities)
        if (v.effect == effect) return v.code;
    // 0 means the effect has no letter; callers treat it as no vulnerability.
    return 0;
}

const char* VulnerabilitySpell(char code) {
    for (const auto& v : kVulnerabilities)
        if (v.code == code) return v.spell;
    return nullptr;
}

// ---------------------------------------------------------------- life

TD3DClass::TD3DClass(TMarkerHost host, const platform::Clock& clock, std::function<int32_t()> characterId)
    : host_(host), clock_(clock), characterId_(std::move(characterId)) {
    // The first marker redraw comes three seconds after construction, and the first countdown one
    // second after.
    redrawDue_ = Now() + kRedrawMs;
    rareDue_ = Now() + kSecond;
}

TD3DClass::~TD3DClass() {
    try {
        // Errors from releasing objects do not escape the destructor.
        TakeDown();
    } catch (...) {
    }
}

void TD3DClass::TakeDown() {
    RemoveMarkers();
    ReleaseArrow();
    ReleaseRunToText();
    Release(countdown_, "Exception in TurnOff");
}

void TD3DClass::Log(const std::string& text) const {
    if (OnDebugLog) OnDebugLog(text);
}

bool TD3DClass::AnyMarkerSwitch() const {
    const auto& s = switches_;
    return s.CritterNames || s.CritterHealth || s.CritterVulns || s.PeopleNames || s.PeopleHealth ||
           s.PeopleVulns || s.FellowNames;
}

bool TD3DClass::AnyDisplaySwitch() const {
    return switches_.RunTo || switches_.RareTimer || AnyMarkerSwitch();
}

void TD3DClass::Release(decal::ID3DObject*& object, const char* failure) {
    if (object == nullptr) return;
    // The member is nulled before the host call, so a throwing release cannot leave a stale
    // pointer behind. Without a 3D service the object is just forgotten.
    decal::ID3DObject* gone = object;
    object = nullptr;
    try {
        if (host_.D3D != nullptr) host_.D3D->Release(gone);
    } catch (const std::exception& e) {
        Log(failure + std::string(" ") + ErrorText(e));
    }
}

// ---------------------------------------------------------------- run-to

std::pair<double, double> TD3DClass::CharacterPosition() const {
    // Without hooks the position is 0,0, so distances are measured from there.
    if (host_.Hooks == nullptr) return {0, 0};
    const auto landcell = static_cast<uint32_t>(host_.Hooks->Landcell());
    // North-south comes from the landcell and Y, east-west from the landcell and X.
    return {NorthSouth(landcell, host_.Hooks->LocationY()), EastWest(landcell, host_.Hooks->LocationX())};
}

double TD3DClass::DistanceToTarget() const {
    try {
        const auto [ns, ew] = CharacterPosition();
        // Straight-line distance in coordinate units. For example, target 10,20 from 7,16 gives 5.
        return std::hypot(targetNorthSouthValue_ - ns, targetEastWestValue_ - ew);
    } catch (const std::exception& e) {
        Log("math calc blew " + ErrorText(e));
        return 0;
    }
}

void TD3DClass::ClearRunTo() {
    ReleaseArrow();
    ReleaseRunToText();
    targetNorthSouth_.clear();
    targetEastWest_.clear();
}

std::string TD3DClass::SetRunTo(const std::string& text) {
    // The old target and its objects go first, so a rejected text leaves no target at all.
    ClearRunTo();
    const auto parts = RunToParts(text);
    // Exactly two parts are needed. A leading "? " tells the caller the text was rejected; on
    // success the normalised pair is returned.
    if (parts.size() != 2) return "? " + text;
    // Nothing is drawn while every display switch is off: no target is kept, and the answer says so.
    if (!AnyDisplaySwitch()) return "? " + text;
    SetTarget(parts[0], parts[1]);
    if (!HasTarget()) return "? " + text;
    return parts[0] + "," + parts[1];
}

double TD3DClass::CoordinateValue(const std::string& part) const {
    if (const auto value = CoordinatePartValue(part)) return *value;
    Log("Except in CoordSingle " + part);
    return 0;
}

void TD3DClass::SetTarget(const std::string& northSouth, const std::string& eastWest) {
    const auto [ns, ew] = CharacterPosition();
    // The pair is completed with the character's position at hand. A pair that cannot be completed
    // leaves the target empty, which SetRunTo reports.
    const auto parts = CompleteCoordinatePair(northSouth, eastWest, ns, ew);
    if (!parts) return;
    targetNorthSouth_ = parts->first;
    targetEastWest_ = parts->second;
    // An unparseable part is logged by CoordinateValue and becomes 0.
    targetNorthSouthValue_ = CoordinateValue(targetNorthSouth_);
    targetEastWestValue_ = CoordinateValue(targetEastWest_);
    // A new target turns the run-to display on, and the label follows one second later.
    switches_.RunTo = true;
    MakeArrow();
    runToTextDue_ = Now() + kSecond;
}

void TD3DClass::MakeArrow() {
    ReleaseArrow();
    if (host_.D3D == nullptr) return;
    try {
        arrow_ =
            host_.D3D->PointToCoordinates(targetNorthSouthValue_, targetEastWestValue_, 0.1, kArrowColour);
        if (arrow_ != nullptr) arrow_->SetScale(0.7);
    } catch (const std::exception& e) {
        Log("Exception in CommandRunTo  DirectionArrow " + ErrorText(e));
        Log("lat=" + shared::FormatFloat(targetNorthSouthValue_, "0.###"));
        Log(" long=" + shared::FormatFloat(targetEastWestValue_, "0.###"));
        Log("Color=" + std::to_string(kArrowColour));
    }
}

void TD3DClass::ReleaseArrow() {
    Release(arrow_, "Exception in CommandRunTo  DirectionArrow release");
}

void TD3DClass::ReleaseRunToText() {
    Release(runToText_, "Exception in ShowDirection release");
}

void TD3DClass::RefreshRunToText() {
    ReleaseRunToText();
    if (host_.D3D == nullptr) return;
    try {
        runToText_ = host_.D3D->NewObject();
        // If no object is returned, no label is shown this round; the next second tries again.
        if (runToText_ == nullptr) return;
        runToText_->SetColour(kRunToTextColour);
        runToText_->OrientToCamera(true);
        runToText_->Set3DText("RunTo: " + targetNorthSouth_ + "," + targetEastWest_ + "( " +
                                  DistanceText(DistanceToTarget()) + " )",
                              kFont);
        runToText_->SetScale(0.2);
        // The character id is read afresh at every refresh.
        runToText_->AnchorToObject(characterId_(), 0.5);
    } catch (const std::exception& e) {
        Log("Exception in CommandRunTo  DirectionArrow 3DText " + ErrorText(e));
    }
}

void TD3DClass::SetRunToShown(bool on) {
    // Turning it off keeps the target, so turning it on again can restore the arrow.
    switches_.RunTo = on;
    if (!on) {
        ReleaseArrow();
        ReleaseRunToText();
    } else if (HasTarget() && arrow_ == nullptr) {
        // Shown again: the arrow and the text come back for the target that is still set.
        MakeArrow();
        // Due now, so the label is back at the next tick instead of a second later.
        runToTextDue_ = Now();
    }
}

// ---------------------------------------------------------------- the timer

void TD3DClass::MarkerTick() {
    try {
        const uint64_t now = Now();
        if (HasTarget() && switches_.RunTo && now >= runToTextDue_) {
            // Each schedule advances from the current time, not the previous due time, so a late
            // tick does not cause a burst of catch-up redraws.
            runToTextDue_ = now + kSecond;
            RefreshRunToText();
        }
        if (AnyMarkerSwitch() && now >= redrawDue_) {
            redrawDue_ = now + kRedrawMs;
            Redraw();
        }
        if (switches_.RareTimer && now >= rareDue_) {
            rareDue_ = now + kSecond;
            RareTick();
        }
    } catch (const std::exception& e) {
        Log("Exception in D3DClass EventTimer: " + ErrorText(e));
    }
}

// ---------------------------------------------------------------- markers over creatures and people

void TD3DClass::SetCritterNames(bool on) {
    SetMarkerSwitch(switches_.CritterNames, on);
}

void TD3DClass::SetPeopleNames(bool on) {
    SetMarkerSwitch(switches_.PeopleNames, on);
}

void TD3DClass::SetMarkerSwitch(bool& sw, bool on) {
    const bool wasOn = sw;
    sw = on;
    if (on) {
        // Turning a switch on only schedules a redraw three seconds ahead; nothing is drawn
        // immediately.
        redrawDue_ = Now() + kRedrawMs;
    } else if (wasOn) {
        // What the switch drew goes now; what the others still draw is drawn again (the next redraw would
        // never come once no switch is on).
        if (AnyMarkerSwitch()) Redraw();
        else RemoveMarkers();
    }
}

void TD3DClass::RemoveMarkers() {
    for (auto*& marker : markers_)
        Release(marker, "Except in ShowPPL ");
    // Every marker is released first, then the list is emptied.
    markers_.clear();
}

decal::ID3DObject* TD3DClass::NewMarker() {
    // No more than kMaxMarkers are tracked; further markers in one redraw are silently skipped.
    if (host_.D3D == nullptr || markers_.size() >= kMaxMarkers) return nullptr;
    decal::ID3DObject* marker = host_.D3D->NewObject();
    // Only markers in this list are released by RemoveMarkers.
    if (marker != nullptr) markers_.push_back(marker);
    return marker;
}

void TD3DClass::MarkWithText(int32_t id, const std::string& text, uint32_t colour) {
    try {
        decal::ID3DObject* marker = NewMarker();
        if (marker == nullptr) return;
        marker->SetColour(colour);
        marker->OrientToCamera(true);
        marker->Set3DText(text, kFont);
        marker->SetScale(0.3);
        marker->AnchorToObject(id, 0.5);
    } catch (const std::exception& e) {
        Log("Exception myMarkObjectWith3DText " + ErrorText(e));
    }
}

void TD3DClass::MarkWithIcon(int32_t id, int32_t icon, double scale, double height) {
    try {
        decal::ID3DObject* marker = NewMarker();
        if (marker == nullptr) return;
        marker->SetIcon(icon);
        marker->SetColour(kVulnerabilityColour);
        marker->SetScale(scale);
        marker->AnchorToObject(id, height);
        marker->OrientToCamera(true);
    } catch (const std::exception& e) {
        Log("Except in ShowPPL " + ErrorText(e));
    }
}

void TD3DClass::MarkWithResource(int32_t id, const std::string& resource, double size, double height) {
    try {
        const auto bitmap = BitmapResource(resource);
        if (!bitmap) {
            Log("Failed to find resource");
            return;
        }
        decal::ID3DObject* marker = NewMarker();
        if (marker == nullptr) return;
        marker->SetIconFromBitmap(*bitmap);
        marker->SetSize(size);
        marker->OrientToCamera(true);
        marker->AnchorToObject(id, height);
    } catch (const std::exception& e) {
        Log("Exception myMarkObjectWithIconFromResource " + ErrorText(e));
    }
}

int32_t TD3DClass::VulnerabilityIcon(char code) {
    if (!vulnerabilityIcons_) {
        // Filled once on first use. A spell that is not found, or has no icon, gets no entry, so
        // its letter yields icon 0 and is not drawn.
        vulnerabilityIcons_.emplace();
        for (const auto& v : kVulnerabilities) {
            try {
                const auto spell = host_.Spells ? host_.Spells->ByName(v.spell) : std::nullopt;
                // Stored relative to kIconBase, the numbering SetIcon takes.
                if (spell && spell->icon != 0) (*vulnerabilityIcons_)[v.code] = spell->icon - kIconBase;
            } catch (const std::exception& e) {
                Log("Exception in GetSpellIcon. Error " + ErrorText(e));
            }
        }
    }
    const auto it = vulnerabilityIcons_->find(code);
    return it == vulnerabilityIcons_->end() ? 0 : it->second;
}

void TD3DClass::DropStaleCache(const std::vector<int32_t>& listed) {
    // Cache entries of objects no longer listed are dropped first, so timers of those objects are
    // dropped below.
    const std::set<int32_t> known(listed.begin(), listed.end());
    for (auto it = cache_.begin(); it != cache_.end();)
        it = known.count(it->first) != 0 ? std::next(it) : cache_.erase(it);
    const uint64_t now = Now();
    for (auto it = vulnerabilityTimers_.begin(); it != vulnerabilityTimers_.end();) {
        try {
            // Timer keys are the letter followed by the decimal id. For example, 'F' and 12345
            // give "F12345", which is split back apart here.
            const char code = it->first[0];
            const auto id = static_cast<int32_t>(shared::IntOrDefault(it->first.substr(1), 0));
            const auto cached = cache_.find(id);
            if (cached == cache_.end()) {
                it = vulnerabilityTimers_.erase(it);
            } else if (now >= it->second) {
                // The letter goes (its first occurrence; letter case counts).
                auto& codes = cached->second.codes;
                if (const size_t at = codes.find(code); at != std::string::npos) codes.erase(at, 1);
                it = vulnerabilityTimers_.erase(it);
            } else {
                ++it;
            }
        } catch (const std::exception& e) {
            Log("Exception in RemoveTimedOutVulns " + ErrorText(e));
            // A timer that throws is removed, so it cannot fail again at every redraw.
            it = vulnerabilityTimers_.erase(it);
        }
    }
}

void TD3DClass::MarkObject(int32_t id, bool creature) {
    const auto* object = host_.World ? host_.World->Object(id) : nullptr;
    // An object the world no longer has gets no markers at all.
    if (object == nullptr) return;
    const auto cached = cache_.find(id);
    const std::string codes = cached == cache_.end() ? std::string() : cached->second.codes;
    const std::string health = cached == cache_.end() ? std::string() : cached->second.health;
    const double d = host_.World->Distance(characterId_(), id);
    const bool showHealth = creature ? switches_.CritterHealth : switches_.PeopleHealth;
    const bool showVulns = creature ? switches_.CritterVulns : switches_.PeopleVulns;
    const bool showName = creature ? switches_.CritterNames : switches_.PeopleNames;

    if (showHealth) {
        // Health is requested only for an object under 0.5 away while no container is open. A
        // negative distance never asks.
        if (d >= 0 && d < 0.5 && (host_.Hooks == nullptr || host_.Hooks->OpenedContainer() == 0) &&
            OnHealthWanted)
            OnHealthWanted(id);
        // "-1" stands for a health not known yet: no bar rather than an empty one.
        if (const auto percent = shared::ParseFloat(health); percent && *percent >= 0)
            MarkWithResource(id, std::to_string(HealthImageNumber(*percent)), 0.1, 0.1);
    }
    if (showVulns && !codes.empty()) {
        // Icons grow with distance, up to a cap of 5. For example, d = 0.1 gives 1.2, and any d
        // from 0.48 up gives 5.
        const double scale = std::min(10 * std::max(d, 0.0) + 0.2, 5.0);
        int k = 0;
        for (const char code : codes) {
            ++k;
            // Icons stack upward, with the k-th at k*(scale+0.1)-0.05; at scale 1.2 the second
            // sits at 2.55. A letter without an icon still takes its slot.
            if (const int32_t icon = VulnerabilityIcon(code); icon != 0)
                MarkWithIcon(id, icon, scale, k * (scale + 0.1) - 0.05);
        }
    }
    if (showName) MarkWithText(id, object->Name(), kNameColour);
}

void TD3DClass::Redraw() {
    // Markers are not updated in place: all of them are released and drawn again.
    RemoveMarkers();
    std::vector<int32_t> creatures, people;
    const auto& s = switches_;
    const bool peopleOn = s.PeopleNames || s.PeopleHealth || s.PeopleVulns;
    const bool crittersOn = s.CritterNames || s.CritterHealth || s.CritterVulns;
    if (host_.World != nullptr) {
        const auto all = host_.World->All();
        const int32_t own = characterId_();
        if (peopleOn) {
            // NPC and vendor names are drawn here directly, only with PeopleNames on. They get no
            // health or vulnerability markers.
            if (s.PeopleNames)
                for (const auto* o : all) {
                    if (o->ObjectClass() == decal::object_class::Npc)
                        MarkWithText(o->Id(), o->Name(), kNpcColour);
                    else if (o->ObjectClass() == decal::object_class::Vendor)
                        MarkWithText(o->Id(), o->Name(), kVendorColour);
                }
            for (const auto* o : all)
                if (o->ObjectClass() == decal::object_class::Player && o->Id() != own)
                    people.push_back(o->Id());
        }
        if (crittersOn)
            for (const auto* o : all)
                if (o->ObjectClass() == decal::object_class::Monster) creatures.push_back(o->Id());
    }
    std::vector<int32_t> listed = creatures;
    listed.insert(listed.end(), people.begin(), people.end());
    // When neither group is on, listed is empty, so every cache entry and every vulnerability
    // timer goes.
    DropStaleCache(listed);
    for (const int32_t id : creatures)
        MarkObject(id, true);
    for (const int32_t id : people)
        MarkObject(id, false);
}

void TD3DClass::AddVulnerability(int32_t id, char code) {
    try {
        auto it = cache_.find(id);
        if (it == cache_.end())
            cache_[id] = {std::string(1, code), "-1"};
        else if (it->second.codes.find(code) == std::string::npos)
            it->second.codes += code;
    } catch (const std::exception& e) {
        Log("Exception in EventVuln " + ErrorText(e));
    }
    try {
        // Each report restarts the letter's expiry at kVulnerabilityMs from now.
        vulnerabilityTimers_[std::string(1, code) + std::to_string(id)] = Now() + kVulnerabilityMs;
    } catch (const std::exception& e) {
        Log("Exception in UpdateVulnTimer " + ErrorText(e));
    }
}

void TD3DClass::SetHealth(int32_t id, const std::string& percent) {
    // operator[] creates an entry with no letters when the object is new. An empty or unparseable
    // text shows no bar.
    cache_[id].health = percent;
}

std::string TD3DClass::CodesOf(int32_t id) const {
    const auto it = cache_.find(id);
    return it == cache_.end() ? std::string() : it->second.codes;
}

std::string TD3DClass::HealthOf(int32_t id) const {
    const auto it = cache_.find(id);
    return it == cache_.end() ? std::string() : it->second.health;
}

// ---------------------------------------------------------------- the rare countdown

void TD3DClass::SetRareTimer(bool on) {
    switches_.RareTimer = on;
    // Off removes the countdown at once; on waits for the next tick to draw it.
    if (!on) Release(countdown_, "Exception in TurnOff");
}

const std::vector<int32_t>& TD3DClass::RareSpells() {
    if (!rareSpells_) {
        rareSpells_.emplace();
        // Only spells whose names begin with Brilliance or Prodigal are kept, and the list is
        // filled a single time.
        if (host_.Spells != nullptr)
            for (const int32_t id : host_.Spells->AllIds()) {
                if (id < 1702) continue;
                const auto spell = host_.Spells->ById(id);
                if (spell && (shared::StartsWithText("Brilliance", spell->name) ||
                              shared::StartsWithText("Prodigal", spell->name)))
                    rareSpells_->push_back(id);
            }
    }
    return *rareSpells_;
}

void TD3DClass::RareTick() {
    int brilliance = 0;
    std::vector<std::pair<std::string, int>> prodigals;
    const auto& rare = RareSpells();
    if (host_.Stats != nullptr && !rare.empty()) {
        for (const auto& e : host_.Stats->Enchantments()) {
            if (std::find(rare.begin(), rare.end(), e.spellId) == rare.end()) continue;
            const auto spell = host_.Spells->ById(e.spellId);
            if (!spell) continue;
            const int seconds = static_cast<int>(e.secondsLeft);
            // Of several Brilliance enchantments the longest remaining one is shown. Each Prodigal
            // is listed separately.
            if (shared::StartsWithText("Brilliance", spell->name))
                brilliance = std::max(brilliance, seconds);
            else
                prodigals.emplace_back(spell->name, seconds);
        }
    }
    // The countdown is rebuilt every tick so its text is current.
    Release(countdown_, "Exception in ShowProdigalandBrill 3dText (");
    bool warn = false;
    const std::string text = RareCountdownText(brilliance, prodigals, warn);
    // The beep repeats every second for as long as a warning holds.
    if (warn && host_.System != nullptr) host_.System->Beep();
    // With nothing to show, no object is made, since the old one was already released.
    if (shared::IsBlank(text) || host_.D3D == nullptr) return;
    try {
        countdown_ = host_.D3D->NewObject();
        if (countdown_ == nullptr) return;
        countdown_->Set3DText(text, kFont);
        countdown_->SetColour(warn ? kRareWarningColour : kRareColour);
        countdown_->OrientToCamera(true);
        countdown_->SetScale(0.2);
        countdown_->AnchorToObject(characterId_(), 0.8);
    } catch (const std::exception& e) {
        Log("Exception in ShowProdigalandBrill 3dText (" + ErrorText(e));
    }
}

// ---------------------------------------------------------------- test labels

void TD3DClass::TestText() {
    // step records which font attempt failed, for the log line.
    int step = 0;
    try {
        for (const char* font : {kFont, "Courier New", "Arial", "Courier New"}) {
            ++step;
            if (host_.D3D == nullptr) throw std::runtime_error("no 3D service");
            decal::ID3DObject* label = host_.D3D->NewObject();
            if (label == nullptr) throw std::runtime_error("no 3D object");
            label->SetColour(kNameColour);
            label->OrientToCamera(true);
            label->Set3DText("Test", font);
            label->SetScale(0.3);
            label->AnchorToObject(characterId_(), 1.0);
            // Each test label is released straight away; the test only checks that making and
            // setting it up does not throw.
            host_.D3D->Release(label);
        }
        Log("Test done. ");
        if (OnChat) OnChat("Test done", 13);
    } catch (const std::exception& e) {
        Log("Exception TestmyMarkObjectWith3DText " + std::to_string(step) + " " + ErrorText(e));
    }
}

} // namespace plimo
