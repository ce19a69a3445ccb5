#pragma once
// The host's description of the server messages the plugin reads: message types, game events and the
// member names of each. The simulated client builds its messages from the same names.
//
// F7B0 game event: "character", "sequence", "event", then by event:
//   0013 login character: "properties" { "flags", "dwordCount", "dwords"[{"key","value"}], "stringCount",
//        "strings"[{"key","value"}] }, "inventoryCount", "inventory"[{"object","type"}], "equippedCount",
//        "equipped"[{"object","slot","priority"}]
//   0020 allegiance: "allegianceSize"
//   0022 object placed in a container: "item", "container", "slot", "type"
//   0029 titles: "current", "count", "titles"[{"title"}]
//   002B set title: "title"
//   00C9 identify answer: "object", "flags", "success",
//        "intCount", "ints"[{"key","value"}]            integer properties
//        "flagCount", "intFlags"[{"key","value"}]       integer flag list
//        "spellCount", "spells"[{"spell","flags"}]      spell list (flags 0: a spell the item casts on itself)
//        "resourceCount", "resources"[{"key","value"}]  resource list
//        "floatCount", "floats"[{"key","value"}]        floating properties
//        "int64Count", "int64s"[{"key","value"}]        64-bit properties
//        "stringCount", "strings"[{"key","value"}]      string properties
//        "weapon" { "weapType","weapSpeed","weapSkill","weapDamage","weapModifier","weapPower","weapAttack" }
//        "protection" { "protSlashing","protPiercing","protBludgeoning","protCold","protFire","protAcid",
//                       "protLightning" }   (a block is absent when the item has none: its members read 0)
//   0196 container contents: "container", "itemCount", "items"[{"item","type"}]
//   01C0 health: "object", "health" (0..1)
//   01C3 age: "age"
//   028A game error: "type"
//   02C1 spell list changed
// F745 object created: "object", "model", "flags1", "game" { "name", "type", "container", "value" }
// F74B object movement: "object", "portalType", "loginPortals"
// F74C animation: "object", "animation_type", "flags", "stance", "animation_1"
// F755 visual or sound effect: "object", "effect", "speed"
// F7B1 game action: "event", "item", "container", "slot"
// 0717: "key", "value"
#include <cstdint>

namespace plimo::decal::msg {

constexpr uint32_t GameEvent = 0xF7B0;
constexpr uint32_t GameAction = 0xF7B1;
constexpr uint32_t ObjectCreated = 0xF745;
constexpr uint32_t ObjectMovement = 0xF74B;
constexpr uint32_t Animation = 0xF74C;
constexpr uint32_t VisualEffect = 0xF755;
constexpr uint32_t Augmentation = 0x0717;

namespace event {
constexpr int64_t LoginCharacter = 0x13;
constexpr int64_t Allegiance = 0x20;
constexpr int64_t ObjectPlaced = 0x22;
constexpr int64_t Titles = 0x29;
constexpr int64_t SetTitle = 0x2B;
constexpr int64_t IdentifyAnswer = 0xC9;
constexpr int64_t ContainerContents = 0x196;
constexpr int64_t Health = 0x1C0;
constexpr int64_t Age = 0x1C3;
constexpr int64_t GameError = 0x28A;
constexpr int64_t SpellListChanged = 0x2C1;
} // namespace event

// The login portal: portalType and loginPortals values of F74B that mark the end of a login.
constexpr int64_t LoginPortalType = 1032;
constexpr int64_t LoginPortals = 2;

} // namespace plimo::decal::msg
