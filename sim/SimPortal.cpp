// Other players' speech as the game writes it (each speaker behind the link the chat window makes of a name),
// the character's heading and turning, the portals a character summons with its portal ties, and the
// client's idle time-out.
#include <cmath>

#include "plugin/host/decal/GameMessages.h"
#include "plugin/host/decal/World.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"

namespace acsim {

namespace {
// How fast a character turns on the spot, degrees a second.
constexpr double kTurnDegreesPerSecond = 120.0;
// How long a summoned portal stands.
constexpr uint64_t kPortalStandsMs = 60000;

int32_t MadeUpId(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<int32_t>(0x50000000u | (h & 0x00FFFFFFu));
}
} // namespace

std::string SimGame::PlayerLink(const std::string& name) {
    int32_t id = 0;
    if (const SimCharacter* c = world_.Character(name)) id = c->id;
    for (auto* o : world_.AllObjects())
        if (id == 0 && o->objectClass == plimo::decal::object_class::Player && o->name == name) id = o->id;
    if (id == 0) id = MadeUpId(name);
    return "<Tell:IIDString:" + std::to_string(id) + ":" + name + ">" + name + "<\\Tell>";
}

void SimGame::Speak(const std::string& from, const std::string& text) {
    if (screen_ != Screen::InGame) return;
    Chat(PlayerLink(from) + " says, \"" + text + "\"", 2, true);
}

void SimGame::SpeakOnChannel(const std::string& channel, int type, const std::string& from, const std::string& text) {
    if (screen_ != Screen::InGame) return;
    Chat("[" + channel + "] " + PlayerLink(from) + " says, \"" + text + "\"", type, true);
}

uint64_t SimGame::IdleMs() const { return clock_.ElapsedMs() - lastActivity_; }

void SimGame::IdleCheck() {
    if (current_ == nullptr || screen_ != Screen::InGame || idleTimeout_ <= 0) return;
    if (IdleMs() < static_cast<uint64_t>(idleTimeout_) * 1000) return;
    Chat("You have been idle too long and are being logged out.", 0, true);
    lastActivity_ = clock_.ElapsedMs(); // one log-out
    Logout();
}

void SimGame::TurnTo(double heading) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    NoteActivity();
    heading = std::fmod(std::fmod(heading, 360.0) + 360.0, 360.0);
    double gap = std::fabs(heading - current_->heading);
    if (gap > 180) gap = 360 - gap;
    const auto ms = static_cast<uint64_t>(gap / kTurnDegreesPerSecond * 1000.0);
    turnDone_ = clock_.ElapsedMs() + ms;
    const int32_t who = current_->id;
    // The heading reads the new value once the turn is done.
    sched_.After(ms, [this, who, heading] {
        if (current_ != nullptr && current_->id == who) current_->heading = heading;
    });
}

void SimGame::SummonPortal(const plimo::decal::SpellInfo& spell, int type) {
    const std::string& tie = type == 2 ? current_->secondaryTie : current_->primaryTie;
    if (tie.empty()) return SendGameError(plimo::decal::msg::error::PortalSummonFailed);
    Chat("You cast " + spell.name + " on yourself", 7, true);
    auto portal = std::make_unique<SimObject>();
    portal->id = world_.NewId();
    portal->name = "Portal to " + tie;
    portal->objectClass = plimo::decal::object_class::Portal;
    portal->landcell = current_->landcell;
    // It opens a few paces in front of the caster.
    const double rad = current_->heading * 3.14159265358979 / 180.0;
    portal->x = current_->x + 3 * std::sin(rad);
    portal->y = current_->y + 3 * std::cos(rad);
    SimObject& placed = world_.AddObject(std::move(portal));
    SendCreateObject(placed);
    const int32_t id = placed.id;
    sched_.After(kPortalStandsMs, [this, id] {
        SimObject* o = world_.Object(id);
        if (o == nullptr) return;
        services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnReleaseObject(*o); });
        plimo::decal::IMessage2 gone(plimo::decal::msg::ObjectDeleted);
        gone.Set("object", id);
        SendServer(gone);
        world_.RemoveObject(id);
    });
}

} // namespace acsim
