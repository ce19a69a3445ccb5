/*
 * Builds a simulated world from a JSON scenario and turns its script into scheduled game actions.
 * LoadScenario parses the text and fills the game in a fixed order: timing, spells, reserved ids,
 * then accounts with characters, packs, items and worn gear. After those come the allegiance,
 * player lists, free objects, spells carried by items, recipes, seeding and settings, and last the
 * script. ReadObject is the shared builder for every item description: it starts from a factory
 * product or a bare object and overlays the given fields. ScheduleScript queues each step on the
 * game's scheduler, and RunStep maps the step's action name onto a SimGame call, recording any
 * failure as a window record.
 */
#include "sim/Scenario.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "plugin/host/decal/GameMessages.h"
#include "sim/ItemFactory.h"
#include "sim/SimServices.h"
#include "sim/Snapshot.h"

namespace acsim {

using nlohmann::json;
namespace k = plimo::decal::keys;
namespace oc = plimo::decal::object_class;

namespace {
// Integers pass through and floats are truncated toward zero. Strings are read with base 0: "0x10"
// gives 16 and "010" gives 8. "12a" throws runtime_error because not every character was used. A
// string that is not a number at all makes stoll throw invalid_argument, which LoadScenario
// reports as a bad number.
int64_t Number(const json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
    if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        size_t used = 0;
        const long long n = std::stoll(s, &used, 0);
        if (used != s.size()) throw std::runtime_error("not a number: " + s);
        return n;
    }
    throw std::runtime_error("a number was expected, found " + v.dump());
}

// Passing through uint32_t keeps the bit pattern of ids written as large unsigned values:
// 0x80000001 becomes -2147483647.
int32_t Id(const json& v) { return static_cast<int32_t>(static_cast<uint32_t>(Number(v))); }

// JSON object keys are always strings, so property numbers arrive as text. Base 0 accepts both
// "25" and "0x19".
int32_t Key(const std::string& s) { return static_cast<int32_t>(std::stoll(s, nullptr, 0)); }

// "appearance": {"basePalette", "models": [[index, model]], "textures": [[index, old, new]],
// "palettes": [[palette, offset, length]]}.
void ReadAppearance(const json& j, SimAppearance& a) {
    a = SimAppearance{}; // the scenario's look replaces the one a generated item came with
    a.basePalette = j.contains("basePalette") ? Number(j.at("basePalette")) : 0;
    if (j.contains("models"))
        for (const auto& m : j.at("models")) a.models.push_back({static_cast<int>(Number(m.at(0))), Number(m.at(1))});
    if (j.contains("textures"))
        for (const auto& t : j.at("textures"))
            a.textures.push_back({static_cast<int>(Number(t.at(0))), Number(t.at(1)), Number(t.at(2))});
    if (j.contains("palettes"))
        for (const auto& p : j.at("palettes")) a.palettes.push_back({Number(p.at(0)), Number(p.at(1)), Number(p.at(2))});
}

// Merges into the existing maps: the keys given overwrite, and absent keys keep the generated
// item's values. Only the spell list is cleared and rebuilt.
void ReadIdentify(const json& j, IdentifyData& d) {
    auto ints = [&](const char* name, std::map<int32_t, int64_t>& out) {
        if (j.contains(name))
            for (const auto& [key, value] : j.at(name).items()) out[Key(key)] = Number(value);
    };
    ints("ints", d.ints);
    ints("flags", d.intFlags);
    ints("resources", d.resources);
    ints("int64s", d.int64s);
    if (j.contains("floats"))
        for (const auto& [key, value] : j.at("floats").items()) d.floats[Key(key)] = value.get<double>();
    if (j.contains("strings"))
        for (const auto& [key, value] : j.at("strings").items()) d.strings[Key(key)] = value.get<std::string>();
    // The item's own spells, then the enchantments active on it (the game marks those with the top bit);
    // either replaces the spell book a generated item came with.
    if (j.contains("spells") || j.contains("enchantments")) d.spells.clear();
    if (j.contains("spells"))
        for (const auto& s : j.at("spells")) d.spells.push_back(static_cast<uint32_t>(Id(s)));
    if (j.contains("enchantments"))
        for (const auto& s : j.at("enchantments"))
            d.spells.push_back(static_cast<uint32_t>(Id(s)) | plimo::decal::msg::identify::ActiveEnchantment);
    if (j.contains("weapon"))
        for (const auto& [key, value] : j.at("weapon").items()) d.weapon[key] = value.get<double>();
    if (j.contains("protection"))
        for (const auto& [key, value] : j.at("protection").items()) d.protection[key] = value.get<double>();
}

// "at": a map point ("12.3N, 45.6E") in place of a landcell and offsets.
void PlaceAt(const json& j, int32_t& landcell, double& x, double& y) {
    // Without "at", the landcell and offsets read earlier stay as they are. With it they are
    // overwritten, which is why callers run this after reading landcell, x and y.
    if (!j.contains("at")) return;
    MapPoint point;
    const std::string text = j.at("at").get<std::string>();
    if (!ParseMapPoint(text, point)) throw std::runtime_error("not a map point: " + text);
    LandcellOf(point, landcell, x, y);
}

// One object from its description; "kind" makes a generated item that the other fields then adjust.
std::unique_ptr<SimObject> ReadObject(const json& j, ItemFactory& factory) {
    std::unique_ptr<SimObject> o;
    // Order of choice: an explicit type first, then a torn piece (which needs both kind "torn" and
    // "piece"), then any other kind through the factory. With neither type nor kind the result is
    // a bare object without id data.
    const std::string type = j.value("type", "");
    if (type == "storage") o = ItemFactory::MakeStorage(j.value("name", "Storage"));
    else if (type == "hook") o = ItemFactory::MakeHook(j.value("name", "Wall Hook"));
    else if (type == "pack") o = ItemFactory::MakePack(j.value("name", "Pack"));
    else if (j.contains("kind") && j.at("kind") == "torn" && j.contains("piece"))
        o = ItemFactory::MakeTornPiece(static_cast<int>(Number(j.at("piece"))));
    else if (j.contains("kind"))
        o = factory.Make(ItemFactory::KindFromName(j.at("kind").get<std::string>()), j.value("name", ""));
    else {
        o = std::make_unique<SimObject>();
        o->hasIdData = false;
    }
    if (j.contains("id")) o->id = Id(j.at("id"));
    // A generated item the scenario names keeps the picture of its kind (the game's icon for that type).
    if (j.contains("name")) o->name = j.at("name").get<std::string>();
    if (j.contains("class")) o->objectClass = static_cast<int>(Number(j.at("class")));
    if (j.contains("longs")) {
        bool stackGiven = false;
        for (const auto& [key, value] : j.at("longs").items()) {
            o->longs[Key(key)] = Number(value);
            // Every key is run through Key, so both "0x..." and decimal spellings of the stack
            // count set the flag.
            stackGiven = stackGiven || Key(key) == k::StackCount;
        }
        // The identify answer tells the same stack size as the world (its value at the unit price), as the
        // server's does.
        if (stackGiven && o->identify.ints.count(11) != 0) {
            const int64_t old = o->identify.ints[11];
            const int64_t stack = o->Long(k::StackCount, 1);
            // A generated single with ints[19] of 50, given stack 20: 50 / 1 * 20 = 1000, and
            // ints[11] becomes 20. The division comes first, so 25 at old 2 to stack 3 gives 25 /
            // 2 * 3 = 36.
            if (old > 0 && o->identify.ints.count(19) != 0) o->identify.ints[19] = o->identify.ints[19] / old * stack;
            o->identify.ints[11] = stack;
        }
    }
    if (j.contains("doubles"))
        for (const auto& [key, value] : j.at("doubles").items()) o->doubles[Key(key)] = value.get<double>();
    if (j.contains("strings"))
        for (const auto& [key, value] : j.at("strings").items()) o->strings[Key(key)] = value.get<std::string>();
    // The list is cleared only when "spellIds" is present; otherwise the factory's spells stay.
    if (j.contains("spellIds")) o->spellIds.clear();
    if (j.contains("spellIds"))
        for (const auto& s : j.at("spellIds")) o->spellIds.push_back(Id(s));
    // Read after "longs", so explicit identify values override the stack adjustment above.
    if (j.contains("identify")) ReadIdentify(j.at("identify"), o->identify);
    if (j.contains("tinkers")) {
        // Times tinkered: the game keeps the value (and the last tinker's name) only once an item was tinkered.
        const int64_t tinkers = Number(j.at("tinkers"));
        // Erasing first means a tinkers value of 0 removes whatever the generated item carried.
        o->longs.erase(171);
        o->identify.ints.erase(171);
        o->identify.strings.erase(39);
        if (tinkers > 0) {
            o->longs[171] = o->identify.ints[171] = tinkers;
            o->identify.strings[39] = "Smith Bertan";
        }
    }
    if (j.contains("identifiable")) o->identifiable = j.at("identifiable").get<bool>();
    if (j.contains("accepts"))
        for (const auto& a : j.at("accepts")) o->accepts.push_back(a.get<std::string>());
    if (j.contains("appearance")) ReadAppearance(j.at("appearance"), o->appearance);
    // Each default is the current member, so an absent key keeps the factory's value. A present
    // key of an incompatible JSON type throws, and LoadScenario reports that as a scenario error.
    o->locked = j.value("locked", o->locked);
    o->inUseBy = j.value("inUseBy", o->inUseBy);
    o->permitted = j.value("permitted", o->permitted);
    if (j.contains("landcell")) o->landcell = Id(j.at("landcell"));
    o->x = j.value("x", o->x);
    o->y = j.value("y", o->y);
    o->resistChance = j.value("resist", o->resistChance);
    // Runs last so that "at" wins over "landcell", "x" and "y".
    PlaceAt(j, o->landcell, o->x, o->y);
    if (j.contains("health")) {
        // [current, maximum] or the current of 100.
        const auto& h = j.at("health");
        // 40 gives 40 of 100, [40] gives 40 of 100, and [40, 80] gives 40 of 80.
        o->health = static_cast<int>(Number(h.is_array() ? h.at(0) : h));
        o->healthMax = h.is_array() && h.size() > 1 ? static_cast<int>(Number(h.at(1))) : 100;
    }
    return o;
}

// A vital by its name: 1 health, 2 stamina, 3 mana; 0 for another text.
int VitalNumber(const std::string& name) {
    if (name == "health") return 1;
    if (name == "stamina") return 2;
    if (name == "mana") return 3;
    return 0;
}

// A recipe of the game's book: "use" on "on" makes "product" (an object description).
SimRecipe ReadRecipe(const json& j, ItemFactory& factory) {
    SimRecipe r;
    r.use = j.at("use").get<std::string>();
    r.on = j.at("on").get<std::string>();
    // The built object is copied into the recipe and never added to the world.
    r.product = *ReadObject(j.at("product"), factory);
    r.count = j.value("count", r.count);
    // Entries other than "use" and "on" are ignored, and the flags can only be turned on.
    if (j.contains("keep"))
        for (const auto& k : j.at("keep")) {
            r.keepUse = r.keepUse || k == "use";
            r.keepOn = r.keepOn || k == "on";
        }
    r.chance = j.value("chance", r.chance);
    r.failDestroys = j.value("failDestroys", r.failDestroys);
    r.busyMs = j.value("busyMs", r.busyMs);
    r.success = j.value("success", r.success);
    r.failure = j.value("failure", r.failure);
    return r;
}

// Recursive. Each entry expands into "count" objects placed into the container. An entry of kind
// "varied" takes a factory-made varied item and ignores its other fields.
void AddContents(SimWorld& world, ItemFactory& factory, const json& items, int32_t container) {
    for (const auto& entry : items) {
        const int count = entry.value("count", 1);
        for (int i = 0; i < count; ++i) {
            auto o = (entry.contains("kind") && entry.at("kind") == "varied") ? factory.MakeVaried() : ReadObject(entry, factory);
            if (count > 1) o->id = 0; // generated copies get ids of their own
            // Cleared before the object joins the world; Place then puts it into the container.
            o->container = 0;
            SimObject& placed = world.AddObject(std::move(o));
            world.Place(placed, container, std::numeric_limits<int>::max());
            // A pack in a chest holds its own things.
            if (entry.contains("items") && placed.objectClass == oc::Container)
                AddContents(world, factory, entry.at("items"), placed.id);
        }
    }
}

// Every id the scenario gives explicitly, so that generated objects never take one of them.
void ReserveExplicitIds(const json& j, SimWorld& world) {
    // Walks the whole tree, so an "id" with a scalar value at any depth is reserved, including
    // character, pack and nested item ids. An "id" holding an object or array is searched rather
    // than reserved.
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if (key == "id" && !value.is_structured()) world.ReserveId(Id(value));
            else ReserveExplicitIds(value, world);
        }
    } else if (j.is_array()) {
        for (const auto& value : j) ReserveExplicitIds(value, world);
    }
}

SimCharacter ReadCharacter(const json& j, const std::string& account) {
    SimCharacter c;
    c.name = j.at("name").get<std::string>();
    c.account = account;
    if (j.contains("id")) c.id = Id(j.at("id"));
    c.level = j.value("level", 50);
    // The default grows with the square of the level: 50 gives 50 * 50 * 1000000 = 2,500,000,000.
    // That is beyond int32 range, so the product is computed in int64_t.
    c.totalXp = j.value("totalXp", static_cast<int64_t>(c.level) * c.level * 1000000);
    c.race = j.value("race", c.race);
    c.gender = j.value("gender", c.gender);
    c.monarch = j.value("monarch", "");
    c.patron = j.value("patron", "");
    c.allegiance = j.value("allegiance", "");
    c.rank = j.value("rank", 0);
    // Seconds become milliseconds: 1.5 gives 1500.
    c.returnsGiftsAfterMs = static_cast<uint64_t>(j.value("returnsGiftsAfter", 0.0) * 1000);
    c.refusesLogoutForMs = static_cast<uint64_t>(j.value("refusesLogoutFor", 0.0) * 1000);
    c.followers = j.value("followers", 0);
    c.birth = j.value("birth", 1420070400);
    c.age = j.value("age", 3600 * 24 * 40);
    c.deaths = j.value("deaths", 0);
    if (j.contains("attributes")) {
        // Attributes fill slots 1 to 6 in order and extras are ignored. Each buffed value is the
        // base plus 30, so [100, 90] gives buffed 130 and 120.
        int i = 1;
        for (const auto& a : j.at("attributes")) {
            if (i > 6) break;
            c.attributesBase[i] = static_cast<int>(Number(a));
            c.attributesBuffed[i] = c.attributesBase[i] + 30;
            ++i;
        }
    }
    if (j.contains("vitals")) {
        int i = 1;
        for (const auto& v : j.at("vitals")) {
            if (i > 3) break;
            // Vitals fill slots 1 to 3 and start full, with current equal to maximum.
            c.vitalMax[i] = c.vitalCurrent[i] = static_cast<int>(Number(v));
            ++i;
        }
    }
    if (j.contains("regen")) {
        int i = 1;
        // i only advances while it is at most 3, so extra entries are skipped.
        for (const auto& v : j.at("regen"))
            if (i <= 3) c.regen[i++] = static_cast<int>(Number(v));
    }
    if (j.contains("skills"))
        for (const auto& s : j.at("skills"))
            c.skills.push_back({static_cast<int32_t>(Number(s.at("id"))), s.value("name", ""), s.value("base", 100),
                                s.value("buffed", s.value("base", 100) + 40), s.value("training", 2)});
    if (j.contains("intProperties"))
        for (const auto& [key, value] : j.at("intProperties").items()) c.intProperties[Key(key)] = Number(value);
    if (j.contains("titles"))
        for (const auto& t : j.at("titles")) c.titles.push_back(static_cast<int32_t>(Number(t)));
    // Defaults to the first listed title, or 0 when there is none.
    c.currentTitle = j.value("currentTitle", c.titles.empty() ? 0 : c.titles.front());
    if (j.contains("friends"))
        for (const auto& f : j.at("friends")) c.friends.push_back(f.get<std::string>());
    if (j.contains("oldFriends"))
        for (const auto& f : j.at("oldFriends")) c.oldFriends.push_back(f.get<std::string>());
    if (j.contains("knownSpells"))
        for (const auto& s : j.at("knownSpells")) c.knownSpells.push_back(Id(s));
    c.primaryTie = j.value("primaryTie", "");
    c.secondaryTie = j.value("secondaryTie", "");
    c.heading = j.value("heading", 0.0);
    if (j.contains("landcell")) c.landcell = Id(j.at("landcell"));
    c.x = j.value("x", c.x);
    c.y = j.value("y", c.y);
    PlaceAt(j, c.landcell, c.x, c.y);
    return c;
}
// The members of an allegiance, each after its patron; a character of the world takes its own heritage and
// gender unless the member names them.
void ReadAllegiance(const json& j, SimWorld& world) {
    std::string monarch;
    for (const auto& mj : j.at("members")) {
        SimAllegianceMember m;
        m.name = mj.at("name").get<std::string>();
        m.patron = mj.value("patron", "");
        // Defaults come from the world's character of that name, so this must run after the
        // accounts are loaded, as LoadScenario does.
        if (const SimCharacter* c = world.Character(m.name)) {
            m.heritage = c->race;
            m.gender = c->gender;
        }
        m.heritage = mj.value("heritage", m.heritage);
        m.gender = mj.value("gender", m.gender);
        m.title = mj.value("title", "");
        // The first member without a patron is taken as the monarch, whose allegiance receives the
        // name. Later members without a patron still swear but do not change it.
        if (m.patron.empty() && monarch.empty()) monarch = m.name;
        // A false Swear aborts the whole load, naming the member and the missing patron.
        if (!world.allegiances.Swear(m)) throw std::runtime_error("allegiance: " + m.name + " has no patron " + m.patron);
    }
    if (!monarch.empty()) world.allegiances.SetName(monarch, j.value("name", ""));
}
} // namespace

// JSON parse errors, JSON access and type errors, and invalid_argument from number parsing all
// become runtime_error with a prefix, so callers only need to catch one type.
Scenario LoadScenario(const std::string& jsonText, SimGame& game) {
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("scenario is not valid JSON: ") + e.what());
    }
    try {
        Scenario scenario;
        SimWorld& world = game.World();
        scenario.name = root.value("name", "scenario");
        world.server = root.value("server", world.server);
        // The same "seed" later seeds the game's chances as well.
        ItemFactory factory(static_cast<uint32_t>(root.value("seed", 1)));
        // Timing keys that are absent keep the game's current values.
        if (root.contains("timing")) {
            const auto& t = root.at("timing");
            auto& timing = game.Timing();
            timing.identify = t.value("identifyMs", timing.identify);
            timing.loginPortal = t.value("loginPortalMs", timing.loginPortal);
            timing.nameReady = t.value("nameReadyMs", timing.nameReady);
            timing.move = t.value("moveMs", timing.move);
            timing.cast = t.value("castMs", timing.cast);
        }
        if (root.contains("spells"))
            for (const auto& s : root.at("spells")) {
                plimo::decal::SpellInfo info;
                info.id = Id(s.at("id"));
                info.name = s.value("name", "");
                info.description = s.value("description", "");
                info.school = s.value("school", "Item Enchantment");
                info.difficulty = s.value("difficulty", 300);
                info.family = s.value("family", 0);
                info.manaCost = s.value("mana", 50);
                info.duration = s.value("duration", 3600.0);
                info.flags = s.value("flags", 0);
                info.generation = s.value("generation", 7);
                info.type = s.value("type", 1);
                info.speed = s.value("speed", 1);
                // The game's icon number; the spell table gives it as the host's image id.
                if (s.contains("icon")) info.icon = 0x6000000 + static_cast<int32_t>(Number(s.at("icon")));
                // A later entry with the same id replaces the earlier one.
                world.spells[info.id] = info;
                if (s.value("unreadable", false)) world.unreadableSpells.insert(info.id);
                SimSpellEffect effect;
                effect.vital = VitalNumber(s.value("vital", ""));
                effect.boost = s.value("boost", 0);
                effect.drainVital = VitalNumber(s.value("drain", ""));
                effect.portal = s.value("portal", 0);
                if (s.contains("components"))
                    for (const auto& c : s.at("components")) effect.components.push_back(c.get<std::string>());
                // An effect is stored only if it has a vital, a portal or components. A boost or
                // drain without a vital is dropped.
                if (effect.vital != 0 || effect.portal != 0 || !effect.components.empty()) world.spellEffects[info.id] = effect;
            }
        // Ids from both sections are reserved before any object is built, so an item generated
        // early cannot take an id that a later description gives explicitly.
        if (root.contains("accounts")) ReserveExplicitIds(root.at("accounts"), world);
        if (root.contains("objects")) ReserveExplicitIds(root.at("objects"), world);
        if (root.contains("accounts"))
            for (const auto& a : root.at("accounts")) {
                const std::string account = a.at("name").get<std::string>();
                world.Account(account);
                for (const auto& cj : a.at("characters")) {
                    // Packs, items and worn gear use the id of the character as stored by
                    // AddCharacter.
                    SimCharacter& c = world.AddCharacter(ReadCharacter(cj, account));
                    if (cj.contains("packs"))
                        for (const auto& pj : cj.at("packs")) {
                            auto pack = ItemFactory::MakePack(pj.value("name", "Pack"));
                            if (pj.contains("id")) pack->id = Id(pj.at("id"));
                            SimObject& placed = world.AddObject(std::move(pack));
                            world.Place(placed, c.id, std::numeric_limits<int>::max());
                            const int32_t packId = placed.id;
                            if (pj.contains("items")) AddContents(world, factory, pj.at("items"), packId);
                        }
                    if (cj.contains("items")) AddContents(world, factory, cj.at("items"), c.id);
                    if (cj.contains("equipped"))
                        for (const auto& ej : cj.at("equipped")) {
                            auto o = ReadObject(ej, factory);
                            o->wielder = c.id;
                            o->container = 0; // worn items have no container, only a wielder
                            // The slot comes from "slot", else from the item's equipable-slots
                            // long, defaulting to 1.
                            o->equippedMask = static_cast<int32_t>(ej.contains("slot") ? Number(ej.at("slot"))
                                                                                        : o->Long(k::EquipableSlots, 1));
                            world.AddObject(std::move(o));
                        }
                }
            }
        // Runs after the accounts, so members can take their heritage and gender from the
        // characters.
        if (root.contains("allegiance")) ReadAllegiance(root.at("allegiance"), world);
        if (root.contains("players"))
            for (const auto& p : root.at("players")) world.players.insert(p.get<std::string>());
        if (root.contains("online"))
            for (const auto& p : root.at("online")) world.online.insert(p.get<std::string>());
        if (root.contains("objects"))
            for (const auto& oj : root.at("objects")) {
                auto o = ReadObject(oj, factory);
                // Top-level objects are added without Place, so they keep any container, landcell
                // or position from their description. Their "items" go inside them.
                const int32_t id = world.AddObject(std::move(o)).id;
                if (oj.contains("items")) AddContents(world, factory, oj.at("items"), id);
            }
        // The game knows every spell its items carry.
        for (auto* o : world.AllObjects()) {
            std::vector<int32_t> ids = o->spellIds;
            for (uint32_t entry : o->identify.spells)
                ids.push_back(static_cast<int32_t>(entry & ~plimo::decal::msg::identify::ActiveEnchantment));
            // Only ids missing from the scenario's spell list are filled from the factory's
            // built-in spells, so scenario definitions take precedence.
            for (int32_t id : ids)
                if (world.spells.count(id) == 0)
                    for (const auto& known : ItemFactory::Spells())
                        if (known.id == id) world.spells[id] = known;
        }
        if (root.contains("recipes"))
            for (const auto& rj : root.at("recipes")) world.recipes.push_back(ReadRecipe(rj, factory));
        // Defaults to 1, the same default as the item factory's seed.
        game.SeedChances(static_cast<uint32_t>(root.value("seed", 1)));
        // The client logs a character out after this many seconds without input; a scenario without it plays
        // long waits without the time-out.
        game.SetIdleTimeout(root.value("idleTimeout", 0));
        const std::string slotKey = root.value("slotKey", "current");
        // Any value other than "legacy" selects the current key.
        game.SetContainerSlotKey(slotKey == "legacy" ? k::SlotLegacy : k::Slot);
        if (root.contains("script"))
            for (const auto& sj : root.at("script")) {
                ScriptStep step;
                step.atSeconds = sj.value("at", 0.0);
                step.action = sj.at("do").get<std::string>();
                step.text = sj.value("text", "");
                // The first key present among target, character, item and control wins. "other"
                // likewise takes "from" before "to".
                step.target = sj.value("target", sj.value("character", sj.value("item", sj.value("control", ""))));
                step.kind = sj.value("kind", "");
                step.other = sj.value("from", sj.value("to", ""));
                if (sj.contains("number")) step.number = Number(sj.at("number"));
                if (sj.contains("spell")) step.number = Number(sj.at("spell"));
                // "spell" and "effect" overwrite "number", so when several are present the last in
                // this order wins.
                if (sj.contains("effect")) step.number = Number(sj.at("effect"));
                step.index = sj.value("index", 0);
                step.seconds = sj.value("seconds", 0.0);
                step.x = sj.value("x", 0);
                step.y = sj.value("y", 0);
                // "file" overrides "text" and "page" overrides "kind"; the snapshot action reads
                // the path from text and the page from kind.
                if (sj.contains("file")) step.text = sj.at("file").get<std::string>();
                if (sj.contains("page")) step.kind = sj.at("page").get<std::string>();
                scenario.script.push_back(step);
            }
        return scenario;
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("scenario: ") + e.what());
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(std::string("scenario: bad number: ") + e.what());
    }
}

Scenario LoadScenarioFile(const std::string& file, SimGame& game) {
    // Read in binary so the bytes reach the JSON parser unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read scenario " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return LoadScenario(text.str(), game);
}

namespace {
// An item named in a script: a number is an id, else the first carried item of that name.
int32_t FindItem(SimGame& game, const std::string& ref) {
    // A leading digit or minus means a number, read with base 0. A name is searched among the
    // current character's carried items, then all objects, then characters. The result is 0 when
    // nothing matches.
    if (!ref.empty() && (std::isdigit(static_cast<unsigned char>(ref[0])) || ref[0] == '-')) return static_cast<int32_t>(std::stoll(ref, nullptr, 0));
    if (game.Current() != nullptr)
        for (auto* o : game.World().CarriedBy(*game.Current()))
            if (o->name == ref) return o->id;
    for (auto* o : game.World().AllObjects())
        if (o->name == ref) return o->id;
    if (const SimCharacter* c = game.World().Character(ref)) return c->id;
    return 0;
}
} // namespace

// Commas become spaces. Each word must be a number ending in N, S, E or W, in either case, and
// south and west are negated. "12.3N, 45.6E" gives 12.3 and 45.6, and "1S 2w" gives -1 and -2.
// Both axes are required, and a later word for an axis replaces the earlier one.
bool ParseMapPoint(const std::string& text, MapPoint& point) {
    std::string cleaned = text;
    std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
    std::istringstream in(cleaned);
    std::string part;
    bool haveNorthSouth = false, haveEastWest = false;
    while (in >> part) {
        if (part.empty()) continue;
        const char hemisphere = static_cast<char>(std::toupper(static_cast<unsigned char>(part.back())));
        if (hemisphere != 'N' && hemisphere != 'S' && hemisphere != 'E' && hemisphere != 'W') return false;
        double value = 0;
        try {
            size_t used = 0;
            // Parses everything but the letter. "N" alone throws on the empty text and returns
            // false. "1.2.3N" stops early, so used differs from the length and it also returns
            // false.
            value = std::stod(part.substr(0, part.size() - 1), &used);
            if (used != part.size() - 1) return false;
        } catch (const std::exception&) {
            return false;
        }
        if (hemisphere == 'N' || hemisphere == 'S') {
            point.northSouth = hemisphere == 'S' ? -value : value;
            haveNorthSouth = true;
        } else {
            point.eastWest = hemisphere == 'W' ? -value : value;
            haveEastWest = true;
        }
    }
    return haveNorthSouth && haveEastWest;
}

void RunStep(const ScriptStep& step, SimGame& game, const std::string& pictureFolder) {
    const std::string& a = step.action;
    if (a == "login") game.Login(step.target);
    else if (a == "logout") game.Logout();
    else if (a == "show") game.ShowSelectionScreen(step.target);
    else if (a == "say") game.Say(step.text);
    else if (a == "chat") game.ChatLine(step.text, static_cast<int>(step.number));
    else if (a == "status") game.StatusLine(step.text);
    else if (a == "give") {
        // Seeded with the elapsed milliseconds, so items given at different times differ.
        ItemFactory factory(static_cast<uint32_t>(game.Clock().ElapsedMs()));
        const ItemKind kind = ItemFactory::KindFromName(step.kind.empty() ? "melee" : step.kind);
        auto item = factory.Make(kind, step.text);
        if (!step.text.empty()) item->name = step.text;
        // "number": a stack of that many.
        if (step.number > 1) {
            const int64_t old = item->Long(k::StackCount, 1);
            // The unit price is the total over the old stack. Value 300 for a stack of 3 gives
            // 100, so number 10 sets value 1000, a stack maximum of at least 10, and identify ints
            // 11 and 19 to 10 and 1000.
            const int64_t unit = old > 0 ? item->Long(k::Value) / old : item->Long(k::Value);
            item->longs[k::StackCount] = step.number;
            item->longs[k::StackMax] = std::max<int64_t>(item->Long(k::StackMax, 1), step.number);
            item->longs[k::Value] = unit * step.number;
            item->identify.ints[11] = step.number;
            item->identify.ints[19] = unit * step.number;
        }
        game.GiveToCharacter(std::move(item), step.other);
    } else if (a == "move" || a == "merge" || a == "split") {
        const int32_t id = FindItem(game, step.target);
        // Into the container "to" names (a side pack, an open chest or a pack in it, the character for its
        // main pack), else the main pack or the side pack at "index".
        int32_t container = game.Current() ? game.Current()->id : 0;
        if (!step.other.empty()) {
            container = FindItem(game, step.other);
            // A name that matches nothing gives 0, which aborts the step.
            if (container == 0) throw std::runtime_error(a + ": no container named " + step.other);
        } else if (const SimCharacter* c = game.Current();
                   c && step.index >= 1 && step.index <= static_cast<int>(c->packs.size())) {
            // The index counts from 1; out of range, the main pack stays the target.
            container = c->packs[static_cast<size_t>(step.index - 1)];
        }
        // For a split, number is the amount moved.
        if (a == "split") game.Split(id, step.number, container, 0);
        else game.Move(id, container, 0, a == "merge");
    } else if (a == "drop") game.Drop(FindItem(game, step.target));
    else if (a == "handover") game.Give(FindItem(game, step.target), FindItem(game, step.other));
    else if (a == "portal") game.Portal(static_cast<int32_t>(step.number), 84, 84);
    else if (a == "stack") game.SetStack(FindItem(game, step.target), step.number);
    else if (a == "use") game.Use(FindItem(game, step.target));
    else if (a == "select") game.Select(FindItem(game, step.target));
    else if (a == "click") game.ClickButton(step.target);
    else if (a == "toggle") game.ToggleCheckbox(step.target);
    else if (a == "tick" || a == "untick") game.SetCheckbox(step.target, a == "tick");
    else if (a == "choose") game.ChooseChoice(step.target, step.index);
    else if (a == "type") game.TypeInto(step.target, step.text);
    else if (a == "key") game.PressKey(static_cast<uintptr_t>(step.number), step.index != 0);
    else if (a == "drain") game.Drain(VitalNumber(step.target), static_cast<int>(step.number));
    else if (a == "walk") {
        MapPoint to;
        if (!ParseMapPoint(step.text, to)) throw std::runtime_error("walk: not a map point: " + step.text);
        // Runs for 5 seconds unless a positive duration is given.
        game.RunToPoint(to.northSouth, to.eastWest, step.seconds > 0 ? step.seconds : 5);
    } else if (a == "effect") game.PlayEffect(FindItem(game, step.target), step.number);
    else if (a == "enchant") game.Enchant(static_cast<int32_t>(step.number), step.seconds);
    else if (a == "mousedown") game.MouseDown(step.x, step.y);
    else if (a == "mousemove") game.MouseMove(step.x, step.y);
    else if (a == "mouseup") game.MouseUp(step.x, step.y);
    else if (a == "tell") game.Tell(step.other, step.text);
    else if (a == "speak") game.Speak(step.other, step.text);
    else if (a == "channel") game.SpeakOnChannel(step.kind, static_cast<int>(step.number), step.other, step.text);
    else if (a == "online" || a == "offline") game.SetOnline(step.target, a == "online");
    else if (a == "break" || a == "swear" || a == "title") {
        SimAllegiances& tree = game.World().allegiances;
        if (a == "break") {
            tree.Break(step.target);
        } else if (a == "title") {
            tree.SetTitle(step.target, step.text);
        } else {
            SimAllegianceMember m;
            // A member already in the tree keeps its heritage, gender and title; only the patron
            // changes.
            if (const SimAllegianceMember* known = tree.Member(step.target)) m = *known;
            m.name = step.target;
            m.patron = step.other;
            if (!tree.Swear(m)) throw std::runtime_error("swear: " + step.target + " cannot swear to " + step.other);
        }
        // The game is notified once after any of the three changes.
        game.AllegianceChanged();
    }
    else if (a == "losedevice") game.Host().RenderSvc().LoseDevice();
    else if (a == "snapshot") {
        if (step.text.empty()) throw std::runtime_error("snapshot: no file");
        std::filesystem::path file(step.text);
        // Relative paths resolve under the picture folder when one is given; absolute paths are
        // used as they stand.
        if (file.is_relative() && !pictureFolder.empty()) file = std::filesystem::path(pictureFolder) / file;
        if (!WriteSnapshot(game, file.string(), step.kind.empty() ? "Huds" : step.kind))
            throw std::runtime_error("snapshot: cannot write " + file.string());
    } else if (a == "wait") {
    } else throw std::runtime_error("unknown script action: " + a);
}

// Relative snapshot paths then resolve against the working directory.
void ScheduleScript(const Scenario& scenario, SimGame& game) { ScheduleScript(scenario, game, {}); }

void ScheduleScript(const Scenario& scenario, SimGame& game, const std::string& pictureFolder) {
    for (const auto& step : scenario.script) {
        // Seconds become milliseconds, truncated: 2.5 gives 2500.
        const auto delay = static_cast<uint64_t>(step.atSeconds * 1000.0);
        // The step and folder are captured by value because the lambda runs later. The game is
        // captured by reference, so it must outlive the scheduled work.
        game.Sched().After(delay, [step, &game, pictureFolder] {
            try {
                RunStep(step, game, pictureFolder);
            } catch (const std::exception& e) {
                // Failures are recorded as window records instead of propagating, so later steps
                // still run.
                game.Rec().Add({game.Clock().ElapsedMs(), "window", std::string("script step failed: ") + e.what(), 0, 0, 0, 0});
            }
        });
    }
}

} // namespace acsim
