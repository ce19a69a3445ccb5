// The character's vitals and magic as the game's server plays them: vitals come back second by second
// (five times as fast lying down), a scripted drain takes them, Control+B lays the character down to rest
// and any stance or action gets it up again; a cast winds up, then fizzles, is resisted or lands, and the
// server says so in its own words and numbers; a buff lies on the character as an enchantment that runs out
// on the game's clock.
#include <algorithm>
#include <cmath>

#include "plugin/host/decal/GameMessages.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"

namespace acsim {

using plimo::decal::IMessage2;
namespace msg = plimo::decal::msg;

namespace {
// Vitals are numbered 1 to 3 (Health, Stamina, Mana), and any other number yields an empty name.
const char* VitalName(int vital) {
    static const char* names[] = {"", "Health", "Stamina", "Mana"};
    return vital >= 1 && vital <= 3 ? names[vital] : "";
}

// The skill a school's spells are cast with: War Magic, Life Magic, Item and Creature Enchantment, Void
// Magic.
int32_t SchoolSkill(const std::string& school) {
    // Schools are matched by prefix, and the first entry whose word starts the school string wins;
    // a school matching none gives 0, so LandSpell finds no skill for it and casts with skill 0.
    static const std::pair<const char*, int32_t> schools[] = {
        {"War", 34}, {"Life", 33}, {"Item", 32}, {"Creature", 31}, {"Void", 43}};
    for (const auto& [word, skill] : schools)
        if (school.rfind(word, 0) == 0) return skill;
    return 0;
}
} // namespace

// Certain outcomes return before drawing, so they use up no number from the chances_ engine;
// otherwise a uniform draw in [0,1) below the chance succeeds, e.g. 0.25 passes a quarter of the
// time.
bool SimGame::Roll(double chance) {
    if (chance >= 1) return true;
    if (chance <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(chances_) < chance;
}

// ---------------------------------------------------------------- vitals and resting

void SimGame::SetVital(int vital, int value) {
    if (current_ == nullptr || vital < 1 || vital > 3) return;
    // The value is clamped to 0..max, and an unchanged value sends no message, so repeated ticks
    // at full vitals stay silent.
    value = std::clamp(value, 0, current_->vitalMax[vital]);
    if (value == current_->vitalCurrent[vital]) return;
    current_->vitalCurrent[vital] = value;
    IMessage2 m(msg::VitalCurrent);
    // The message numbers vitals at twice their index here: Health 1 goes out as 2, Stamina as 4,
    // Mana as 6.
    m.Set("vital", vital * 2);
    m.Set("value", value);
    SendServer(m);
}

void SimGame::Drain(int vital, int amount) {
    if (current_ == nullptr || vital < 1 || vital > 3) return;
    // A negative amount raises the vital instead, and SetVital's clamp keeps either result within
    // 0..max.
    SetVital(vital, current_->vitalCurrent[vital] - amount);
}

void SimGame::VitalsTick() {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    // Only vitals below max regenerate; resting multiplies regen by five, so regen 3 adds 15,
    // clamped to max.
    for (int v = 1; v <= 3; ++v)
        if (current_->vitalCurrent[v] < current_->vitalMax[v])
            SetVital(v, current_->vitalCurrent[v] + current_->regen[v] * (current_->resting ? 5 : 1));
    const uint64_t now = clock_.ElapsedMs();
    // The list is walked from the end so erasing entry i never shifts an entry not yet visited.
    for (size_t i = current_->enchantments.size(); i-- > 0;)
        if (current_->enchantments[i].expiresMs <= now) RemoveEnchantment(i);
}

// Uses current_ without checking it; Rest and StandUp both test it before calling.
void SimGame::SendMotion(bool lying) {
    IMessage2 m(msg::Animation);
    m.Set("object", current_->id);
    m.Set("animation_type", 0);
    m.Set("flags", lying ? 2 : 0);
    m.Set("stance", 0x3D);
    m.Set("animation_1", lying ? msg::RestingMotion : 0);
    SendServer(m);
}

void SimGame::Rest() {
    // Only a character at peace lies down.
    if (current_ == nullptr || screen_ != Screen::InGame || current_->resting || combatMode_ != 1) return;
    current_->resting = true;
    SendMotion(true);
}

void SimGame::StandUp() {
    // Does nothing unless resting, so it can be called on every stance change or action.
    if (current_ == nullptr || !current_->resting) return;
    current_->resting = false;
    SendMotion(false);
}

// ---------------------------------------------------------------- answers

void SimGame::SendGameError(int64_t error) {
    IMessage2 m = GameEvent(msg::event::GameError);
    m.Set("type", error);
    SendServer(m);
}

void SimGame::SendUseDone(int64_t error) {
    IMessage2 m = GameEvent(msg::event::UseDone);
    m.Set("type", error);
    SendServer(m);
}

// ---------------------------------------------------------------- casting

void SimGame::StartCast(int32_t spellId, int32_t targetId) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    // The client casts only with the caster raised.
    if (combatMode_ != 8) return;
    // Every refusal is delayed by timing_.move rather than sent at once.
    auto answer = [this](std::function<void()> f) { sched_.After(timing_.move, std::move(f)); };
    // A cast already winding up (busy_) or anything in flight refuses the new cast.
    if (busy_ != 0 || inFlight_ > 0) return answer([this] { SendGameError(msg::error::TooBusy); });
    const auto spell = world_.spells.find(spellId);
    const auto& known = current_->knownSpells;
    // The spell must both exist in the world and be in the character's known list.
    if (spell == world_.spells.end() || std::find(known.begin(), known.end(), spellId) == known.end())
        return answer([this] { SendGameError(msg::error::UnknownSpell); });
    const auto effect = world_.spellEffects.find(spellId);
    // Components are checked before mana, so a cast lacking both reports missing components.
    if (effect != world_.spellEffects.end())
        for (const auto& component : effect->second.components)
            if (CarriedCount(component) < 1)
                return answer([this] { SendUseDone(msg::error::MissingComponents); });
    if (current_->vitalCurrent[3] < spell->second.manaCost)
        return answer([this] { SendUseDone(msg::error::NotEnoughMana); });
    // busy_ is cleared in the scheduled callback before LandSpell runs, so a cast that lands early
    // or fails still frees the character.
    busy_ = 1;
    sched_.After(timing_.cast, [this, spellId, targetId] {
        busy_ = 0;
        LandSpell(spellId, targetId);
    });
}

void SimGame::LandSpell(int32_t spellId, int32_t targetId) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    const auto found = world_.spells.find(spellId);
    if (found == world_.spells.end()) return;
    const plimo::decal::SpellInfo& spell = found->second;
    const auto effectIt = world_.spellEffects.find(spellId);
    const SimSpellEffect effect = effectIt != world_.spellEffects.end() ? effectIt->second : SimSpellEffect{};
    const bool self = targetId == current_->id;
    SimObject* target = self ? nullptr : world_.Object(targetId);
    // A vanished target costs nothing: the function returns before components or mana are touched.
    if (!self && target == nullptr) return SendGameError(msg::error::TargetMissing);

    // A cast that goes off uses its components up, whatever comes of it.
    for (const auto& component : effect.components)
        if (SimObject* c = CarriedByName(component)) UseUp(*c);
    int skill = 0;
    const int32_t skillId = SchoolSkill(spell.school);
    for (const auto& s : current_->skills)
        if (s.id == skillId) skill = s.buffed;
    // A logistic curve on skill minus difficulty: equal values give 0.5, and skill 10 above gives
    // 1 - 1/(1+e^0.7) ≈ 0.67.
    const double chance = 1.0 - 1.0 / (1.0 + std::exp(0.07 * (skill - spell.difficulty)));
    if (!Roll(chance)) {
        // A fizzle costs half the mana in integer division, e.g. cost 25 takes 12.
        SetVital(3, current_->vitalCurrent[3] - spell.manaCost / 2);
        return SendGameError(msg::error::Fizzled);
    }
    SetVital(3, current_->vitalCurrent[3] - spell.manaCost);
    // Portal spells return here, skipping both the resist roll and the cast line.
    if (effect.portal != 0) return SummonPortal(spell, effect.portal);
    // Only other targets can resist, and the full mana has already been spent.
    if (!self && Roll(target->resistChance)) return Chat(target->name + " resists your spell", 7, true);

    std::string line = "You cast " + spell.name + " on " + (self ? std::string("yourself") : target->name);
    if (self && effect.vital != 0) {
        // The gain is capped at the room left below max: boost 50 with 80 of 100 gives 20.
        int gain =
            std::min(effect.boost, current_->vitalMax[effect.vital] - current_->vitalCurrent[effect.vital]);
        if (effect.drainVital != 0) {
            // With a drained vital, the gain is capped again by what that vital holds, and the
            // drain is applied before the gain.
            gain = std::min(gain, current_->vitalCurrent[effect.drainVital]);
            SetVital(effect.drainVital, current_->vitalCurrent[effect.drainVital] - gain);
            line += " and lose " + std::to_string(gain) + " points of your " + VitalName(effect.drainVital) +
                    " and also gain " + std::to_string(gain) + " points of " + VitalName(effect.vital);
        } else {
            // Restores replace the "on yourself" opening entirely.
            line = "You cast " + spell.name + " and restore " + std::to_string(gain) + " points of your " +
                   VitalName(effect.vital);
        }
        SetVital(effect.vital, current_->vitalCurrent[effect.vital] + gain);
        line += ".";
    } else if (self && spell.duration > 0) {
        std::string suffix;
        ApplyEnchantment(spell, current_->id, suffix);
        line += suffix;
    }
    Chat(line, 7, true);
}

void SimGame::Enchant(int32_t spellId, double seconds) {
    if (current_ == nullptr) return;
    // Cast by someone else (or the game itself): no suffix, no line of the character's own.
    auto& list = current_->enchantments;
    // A negative duration is treated as zero, so the entry expires on the next tick.
    const uint64_t expires = clock_.ElapsedMs() + static_cast<uint64_t>(std::max(seconds, 0.0) * 1000);
    // A new entry takes a layer one above the highest present, starting at 1.
    int layer = 1;
    for (const auto& e : list)
        layer = std::max(layer, e.layer + 1);
    SimEnchantment* same = nullptr;
    for (auto& e : list)
        if (e.spellId == spellId) same = &e;
    // Recasting the same spell only pushes back its expiry and keeps its old layer and caster.
    if (same != nullptr)
        same->expiresMs = expires;
    else
        list.push_back({spellId, layer, expires, 0});
    // back() is the entry just pushed when no match was found.
    SendEnchantment(same != nullptr ? *same : list.back(), seconds);
}

void SimGame::SendEnchantment(const SimEnchantment& e, double seconds) {
    const auto spell = world_.spells.find(e.spellId);
    IMessage2 m = GameEvent(msg::event::EnchantmentAdded);
    m.Set("spell", e.spellId);
    m.Set("layer", e.layer);
    m.Set("duration", seconds);
    m.Set("family", spell != world_.spells.end() ? spell->second.family : 0);
    m.Set("caster", e.caster);
    SendServer(m);
}

void SimGame::ApplyEnchantment(const plimo::decal::SpellInfo& spell, int32_t caster, std::string& suffix) {
    auto& list = current_->enchantments;
    // spell.duration is in seconds and is converted to milliseconds on the game's clock.
    const uint64_t expires = clock_.ElapsedMs() + static_cast<uint64_t>(spell.duration * 1000.0);
    int layer = 1;
    const plimo::decal::SpellInfo* strongest = nullptr;
    SimEnchantment* same = nullptr;
    for (auto& e : list) {
        layer = std::max(layer, e.layer + 1);
        if (e.spellId == spell.id) same = &e;
        const auto other = world_.spells.find(e.spellId);
        // Only other spells of the same nonzero family compete, and the hardest (highest
        // difficulty) of them is kept as strongest.
        if (other == world_.spells.end() || e.spellId == spell.id || spell.family == 0 ||
            other->second.family != spell.family)
            continue;
        if (strongest == nullptr || other->second.difficulty > strongest->difficulty)
            strongest = &other->second;
    }
    if (same != nullptr) {
        same->expiresMs = expires;
        // The layer is restored so the message repeats the existing entry's layer instead of the
        // new one computed above.
        layer = same->layer;
    } else {
        list.push_back({spell.id, layer, expires, caster});
    }
    // A family rival outranks refreshing in the suffix; equal difficulty counts as surpassing.
    if (strongest != nullptr && strongest->difficulty > spell.difficulty)
        suffix = ", but it is surpassed by " + strongest->name;
    else if (strongest != nullptr)
        suffix = ", surpassing " + strongest->name;
    else if (same != nullptr)
        suffix = ", refreshing " + spell.name;
    SendEnchantment(same != nullptr ? *same : list.back(), spell.duration);
}

void SimGame::RemoveEnchantment(size_t index) {
    auto& list = current_->enchantments;
    // The entry is copied before erase, since the message and chat line need it afterwards.
    const SimEnchantment gone = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    IMessage2 m = GameEvent(msg::event::EnchantmentRemoved);
    m.Set("spell", gone.spellId);
    m.Set("layer", gone.layer);
    SendServer(m);
    const auto spell = world_.spells.find(gone.spellId);
    // Spells unknown to the world expire silently apart from the removal message.
    if (spell != world_.spells.end()) Chat(spell->second.name + " has expired.", 7, true);
}

std::vector<plimo::decal::Enchantment> SimGame::Services::StatsServiceImpl::Enchantments() const {
    std::vector<plimo::decal::Enchantment> out;
    const SimCharacter* c = C();
    if (c == nullptr) return out;
    const uint64_t now = game_.clock_.ElapsedMs();
    for (const auto& e : c->enchantments) {
        if (e.expiresMs <= now) continue; // gone, though the second's removal has not come yet
        plimo::decal::Enchantment entry;
        entry.spellId = e.spellId;
        entry.layer = e.layer;
        // Milliseconds left become fractional seconds, e.g. 2500 ms gives 2.5.
        entry.secondsLeft = e.expiresMs > now ? static_cast<double>(e.expiresMs - now) / 1000.0 : 0.0;
        entry.affected = c->id;
        out.push_back(entry);
    }
    return out;
}

} // namespace acsim
