#pragma once
// The host's description of the server messages the plugin reads: message types, game events and the
// member names of each. The simulated client builds its messages from the same names.
//
// F7B0 game event: "character", "sequence", "event", then by event:
//   0013 login character: "properties" { "flags", "dwordCount", "dwords"[{"key","value"}], "stringCount",
//        "strings"[{"key","value"}] }, "inventoryCount", "inventory"[{"object","type"}], "equippedCount",
//        "equipped"[{"object","slot","priority"}]
//   0020 allegiance: "allegianceSize"
//   0021 friends: "count", "friends"[{"id","online","name"}]
//   0022 object placed in a container: "item", "container", "slot", "type" (0 item, 1 container, 2 foci)
//   0023 object wielded: "object", "slot" (the slots it is worn in)
//   0029 titles: "current", "count", "titles"[{"title"}]
//   002B set title: "title"
//   0052 container closed: "container"
//   00A0 an inventory action failed, nothing changed: "object", "error" (the server's reason number)
//   00C9 identify answer: "object", "flags", "success",
//        "intCount", "ints"[{"key","value"}]            integer properties
//        "flagCount", "intFlags"[{"key","value"}]       integer flag list
//        "spellCount", "spells"[{"spell","flags"}]      spell book: the entry's low and high word; an
//                                                      enchantment active on the item has flags 8000 hex
//                                                      (the entry is its spell id | 80000000 hex), the
//                                                      item's own spells have flags 0
//        "resourceCount", "resources"[{"key","value"}]  resource list
//        "floatCount", "floats"[{"key","value"}]        floating properties
//        "int64Count", "int64s"[{"key","value"}]        64-bit properties
//        "stringCount", "strings"[{"key","value"}]      string properties
//        "weapon" { "weapType","weapSpeed","weapSkill","weapDamage","weapModifier","weapPower","weapAttack" }
//        "protection" { "protSlashing","protPiercing","protBludgeoning","protCold","protFire","protAcid",
//                       "protLightning" }   (a block is absent when the item has none: its members read 0)
//        "creature" { "health","healthMax","stamina","staminaMax","mana","manaMax" }   (a creature or player)
//        "flags" names the tables the answer carries: ints 1, bools (intFlags) 2, floats 4, strings 8, spell
//        book 10, weapon 20, armour (protection) 80, creature 100, data ids (resources) 1000, int64s 2000
//        hex. "success" is 0 when the object is unknown or out of sight (no tables) and when the assessment
//        of a creature or player failed (no weapon, armour or creature block).
//   0196 container contents: "container", "itemCount", "items"[{"item","type"}]
//   019A object dropped to the ground: "object"
//   01C0 health: "object", "health" (0..1)
//   01C3 age: "age"
//   01C7 use done (an action of the character has ended): "type" (0 when it went through, else the game's
//        error number, as for 028A)
//   028A game error: "type" (the numbers in msg::error)
//   02C1 spell list changed
//   02C2 enchantment on the character, new or renewed: "spell", "layer", "duration" (seconds), "family",
//        "caster"
//   02C3 enchantment removed from the character (it ran out): "spell", "layer"
// 0024 object removed from the inventory (its stack merged into another): "object"
// 0197 stack size: "object", "count", "value"
// 02E9 a vital's current value: "vital" (2 health, 4 stamina, 6 mana), "value"
// F745 object created: "object", "model", "flags1", "game" { "name", "type", "container", "value" }, then its
//      look: "modelCount", "models"[{"index","model"}], "textureCount", "textures"[{"index","old","new"}],
//      "paletteCount", "basePalette", "palettes"[{"palette","offset","length"}]
// F747 object deleted: "object"
// F748 position: "object", "landcell", "x", "y"
// F625 object description (its look changed, e.g. a player put armour on or took it off): "object", then the
//      look as F745 carries it: "modelCount", "models", "textureCount", "textures", "paletteCount",
//      "basePalette", "palettes"
// F74B object state: "object", "state", "portalType" (the state's low word), "loginPortals" (the object's
//      state sequence: 2 for the state that ends a login, one more after every portal)
// F74C animation: "object", "animation_type", "flags", "stance", "animation_1" (with flags bit 2 set, the
//      character's own motion: 20 lying down to rest; without it the character stands)
// F755 visual or sound effect: "object", "effect", "speed"
// F7B1 game action: "event", "item", "container", "slot"
// 0717: "key", "value"
#include <cstdint>

namespace plimo::decal::msg {

constexpr uint32_t GameEvent = 0xF7B0;
constexpr uint32_t GameAction = 0xF7B1;
constexpr uint32_t ObjectCreated = 0xF745;
constexpr uint32_t ObjectDeleted = 0xF747;
constexpr uint32_t ObjectDescription = 0xF625;
constexpr uint32_t Position = 0xF748;
constexpr uint32_t InventoryRemove = 0x0024;
constexpr uint32_t StackSize = 0x0197;
constexpr uint32_t ObjectMovement = 0xF74B;
constexpr uint32_t Animation = 0xF74C;
constexpr uint32_t VisualEffect = 0xF755;
constexpr uint32_t Augmentation = 0x0717;
constexpr uint32_t VitalCurrent = 0x02E9;

namespace event {
constexpr int64_t LoginCharacter = 0x13;
constexpr int64_t Allegiance = 0x20;
constexpr int64_t Friends = 0x21;
constexpr int64_t ObjectPlaced = 0x22;
constexpr int64_t ObjectWielded = 0x23;
constexpr int64_t Titles = 0x29;
constexpr int64_t SetTitle = 0x2B;
constexpr int64_t ContainerClosed = 0x52;
constexpr int64_t InventoryFailed = 0xA0;
constexpr int64_t IdentifyAnswer = 0xC9;
constexpr int64_t ContainerContents = 0x196;
constexpr int64_t ObjectDropped = 0x19A;
constexpr int64_t Health = 0x1C0;
constexpr int64_t Age = 0x1C3;
constexpr int64_t UseDone = 0x1C7;
constexpr int64_t GameError = 0x28A;
constexpr int64_t SpellListChanged = 0x2C1;
constexpr int64_t EnchantmentAdded = 0x2C2;
constexpr int64_t EnchantmentRemoved = 0x2C3;
} // namespace event

// The game's error numbers of 028A and 01C7 that casting meets.
namespace error {
constexpr int64_t TooBusy = 0x1D;
constexpr int64_t ImpossibleSpellPath = 0x3FA;
constexpr int64_t UnknownSpell = 0x3FE;
constexpr int64_t MissingComponents = 0x400;
constexpr int64_t NotEnoughMana = 0x401;
constexpr int64_t Fizzled = 0x402;
constexpr int64_t TargetMissing = 0x403;
constexpr int64_t Mislaunched = 0x404;
constexpr int64_t PortalSummonFailed = 0x4A4; // "You fail to summon the portal!"
} // namespace error

// The character's own motion of F74C (animation_1 with flags bit 2): lying down to rest.
constexpr int64_t RestingMotion = 20;

// The login portal: portalType and loginPortals values of F74B that mark the end of a login.
constexpr int64_t LoginPortalType = 1032;
constexpr int64_t LoginPortals = 2;
// The whole state of that F74B.
constexpr int64_t PortalState = 0x400408;

// Identify answer: the tables its "flags" say it carries.
namespace identify {
constexpr int64_t Ints = 0x1;
constexpr int64_t Bools = 0x2;
constexpr int64_t Floats = 0x4;
constexpr int64_t Strings = 0x8;
constexpr int64_t SpellBook = 0x10;
constexpr int64_t Weapon = 0x20;
constexpr int64_t Armour = 0x80;
constexpr int64_t Creature = 0x100;
constexpr int64_t DataIds = 0x1000;
constexpr int64_t Int64s = 0x2000;
// A spell book entry of an enchantment active on the item.
constexpr uint32_t ActiveEnchantment = 0x80000000u;
} // namespace identify

} // namespace plimo::decal::msg
