// The hub's routing: what the world filter, the server's messages, the game's text hooks, the render
// service and the companion report, and which subsystem each event goes to, in which order. Every handler
// returns at once while the hub shuts down and catches its own errors.
#include <algorithm>
#include <cstdio>

#include "plugin/host/DecalComponents.h"

#include "plugin/automation/PackClass.h"
#include "plugin/display/ColoursModule.h"
#include "plugin/host/ChatCommands.h"
#include "plugin/host/FrmPlimoSQL.h"
#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/IDRequestor.h"
#include "plugin/items/Inventory.h"
#include "plugin/items/ItemKnowledgeModules.h"
#include "plugin/items/VerbageClass.h"
#include "shared/MessageCatalogue.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace msg = decal::msg;
namespace k = decal::keys;

namespace {

// Prints only the low 32 bits in uppercase, padded with zeros to at least digits places. For
// example, Hex(340, 3) gives "154" and Hex(-1, 4) gives "FFFFFFFF".
std::string Hex(int64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value) & 0xFFFFFFFFull);
    return buf;
}

// Keeps the low 32 bits, so a message value above 0x7FFFFFFF becomes a negative id.
int32_t Id32(int64_t value) {
    return static_cast<int32_t>(value);
}

} // namespace

// ---------------------------------------------------------------- the world as the routing sees it

int32_t TDecalComponents::ObjectOwner(int32_t id) {
    // Without a world filter every object counts as unknown.
    if (WorldFilter == nullptr) return -1;
    decal::IWorldObject* object = nullptr;
    std::string name;
    try {
        object = WorldFilter->Object(id);
        if (object == nullptr) return -1;
        name = object->Name();
        const int32_t container = object->Container();
        try {
            // Goes up one level only. An item in side pack 200, which the world holds inside
            // character 100, gives 100. An item directly in the character's main pack, whose
            // holder has container 0, gives the pack itself.
            if (const auto* holder = WorldFilter->Object(container);
                holder != nullptr && holder->Container() != 0)
                return holder->Container();
        } catch (const std::exception&) {
            // A failed lookup of the holder still falls through to return the direct container.
            WTC("Not in world. Owner for " + name + "  container " + std::to_string(container));
        }
        return container;
    } catch (const std::exception&) {
        // The name is empty here when the failure came before Name() returned.
        WTC("Not in world " + name + "(" + std::to_string(id) + ")");
        return -1;
    }
}

bool TDecalComponents::IsCharacterPack(int32_t id) {
    // Without the pack subsystem no container counts as a character pack, so routing treats every
    // container as foreign.
    return packs_ != nullptr && packs_->IsCharacterPack(id);
}

bool TDecalComponents::IsOnCharacter(const decal::IWorldObject& object) {
    return plimo::IsOnCharacter(object, InventoryContext());
}

int32_t TDecalComponents::FindObjectByName(const std::string& name) {
    return TObjectRoutines(context_).FindObjectByName(name);
}

// Built anew on each call from the context's current character, services and subsystems. The
// debug-log callback captures this hub, so the result must not outlive it.
ItemContext TDecalComponents::InventoryContext() {
    ItemContext ctx;
    ctx.server = ToonServer;
    ctx.toon = ToonName;
    ctx.characterId = ToonNameIDNum;
    // With no pack subsystem the character's own id is the only pack, and there is none at all
    // while that id is still 0.
    if (packs_ != nullptr)
        ctx.packs = packs_->PackList();
    else if (ToonNameIDNum != 0)
        ctx.packs = {ToonNameIDNum};
    ctx.clock = &context_.Clock();
    if (auto* sys = System()) ctx.slotKey = sys->ContainerSlotKey();
    ctx.world = WorldFilter;
    ctx.spells = SpellFilter;
    ctx.verbage = classVerbage_;
    if (auto* colours = subsystems_.Get<TColoursModule>()) ctx.colours = &colours->Colours();
    ctx.debugLog = [this](const std::string& text) { WriteDebugLog(text); };
    return ctx;
}

int TDecalComponents::ObjectClassOf(int32_t id) {
    return context_.ObjectClassOf(id);
}

bool TDecalComponents::Ticked(const char* role) const {
    return context_.Ticked(role);
}

void TDecalComponents::SendSlotListOf(int32_t container) {
    if (WorldFilter == nullptr || container == 0) return;
    // Uses the host system's slot key when there is one, else the default slot key.
    const int32_t slotKey = System() ? System()->ContainerSlotKey() : k::Slot;
    shared::TSlotList list;
    list.Server = CharFilter ? CharFilter->Server() : ToonServer;
    list.OwnerId = ToonNameID;
    list.Container = std::to_string(container);
    // In the game's order: the items, then the side packs (they have slots of their own).
    for (const auto* o : ContainerListing(*WorldFilter, container, slotKey))
        list.Items.push_back(std::to_string(o->Id()));
    if (container == ToonNameIDNum) {
        // The character's own inventory also names what it wears, after the "*" line, so the companion
        // keeps those items.
        list.OwnInventory = true;
        for (const auto* o : WorldFilter->Inventory())
            if (o->Long(k::EquippedSlots) > 0) list.Wielded.push_back(std::to_string(o->Id()));
    }
    // The same message kind as the login inventory list, so the companion replaces that
    // container's rows with this order.
    SendToCompanion(shared::BuildContainerSlots(list));
}

bool TDecalComponents::InOpenStorage(int32_t container) {
    const int32_t opened = ACHook != nullptr ? ACHook->OpenedContainer() : 0;
    // No open storage, or a null container, is never "in" storage. Only one level of nesting is
    // checked: a container inside a pack inside the chest does not count.
    if (opened == 0 || container == 0) return false;
    if (container == opened) return true;
    const auto* holder = WorldFilter != nullptr ? WorldFilter->Object(container) : nullptr;
    return holder != nullptr && holder->Container() == opened;
}

// Sends one storage message per container: first the opened one, then each container directly
// inside it. The leaving object is dropped both as a container and as an item. For example, chest
// 500 holding pack 501 and a leaving 502 gives two lists, and neither names 502.
void TDecalComponents::SendStorageSlots(int32_t leaving) {
    const int32_t opened = ACHook != nullptr ? ACHook->OpenedContainer() : 0;
    if (WorldFilter == nullptr || opened == 0) return;
    const int32_t slotKey = System() ? System()->ContainerSlotKey() : k::Slot;
    std::vector<int32_t> containers{opened};
    for (const auto* o : ContainerListing(*WorldFilter, opened, slotKey))
        if (o->ObjectClass() == decal::object_class::Container && o->Id() != leaving) containers.push_back(o->Id());
    for (const int32_t container : containers) {
        shared::TSlotList list;
        list.Server = CharFilter ? CharFilter->Server() : ToonServer;
        list.OwnerId = ToonNameID;
        list.Container = std::to_string(container);
        for (const auto* o : ContainerListing(*WorldFilter, container, slotKey))
            if (o->Id() != leaving) list.Items.push_back(std::to_string(o->Id()));
        SendToCompanion(shared::BuildStorageSlots(list));
    }
}

// ---------------------------------------------------------------- world filter

void TDecalComponents::OnCreateObject(decal::IWorldObject&) {
    // Nothing is done for a new object beyond the shutdown check.
    if (shuttingDown_) return;
    // Crafting's product check takes the server's object-created message (F745), which names the object.
}

void TDecalComponents::OnChangeObject(decal::IWorldObject& object, int changeKind) {
    if (shuttingDown_) return;
    // 1. Crafting's product check and 2. a move that a subsystem awaited (the move queue, a stack merge) has
    //    its answer: the next step runs at once.
    bool tickNow = false;
    // The subsystem's call comes first in the "or", so every subsystem is asked even after one has
    // already asked for a tick.
    subsystems_.ForEach(context_, "ObjectChanged",
                        [&](TSubsystem& s) { tickNow = s.ObjectChanged(object, changeKind) || tickNow; });
    if (tickNow) {
        // The tick runs at once inside this event handler. It may end with a shutdown, so the
        // handler checks again before touching the inventory.
        Timer1Timer();
        if (shuttingDown_) return;
    }
    if (!inventory_ || !idRequestor_) return;
    // ErrorMessage holds a note of the step under way, which the exception line below prints. It
    // is cleared before and after so that no stale note is left behind.
    inventory_->ErrorMessage.clear();
    try {
        const int32_t id = object.Id();
        const bool onCharacter = IsOnCharacter(object);
        const bool known = inventory_->Knows(id);
        // Kind 1 is a move. An unknown item now on the character becomes known. A known one that
        // moved inside the character's containers is identified again so its place updates. A
        // known one that left the character is dropped from the inventory.
        if (changeKind == 1) {
            if (onCharacter) {
                if (!known)
                    inventory_->AddKnownId(id, loggedIn_);
                else if (object.Container() != 0)
                    idRequestor_->Request(id);
            } else if (known) {
                // Taken into an opened container (a chest): identified there, so the companion files it
                // under the chest.
                if (ACHook != nullptr && ACHook->OpenedContainer() != 0 &&
                    ObjectClassOf(object.Container()) == decal::object_class::Container)
                    idRequestor_->Request(id);
                inventory_->ItemGone(id);
            }
        } else if (changeKind == 0) {
            // Kind 0 is a stack size change. The character's own stacks update their record and
            // are identified again. A stack outside the character counts only while storage is
            // open, and it is flagged by whether it lies in that storage.
            if (onCharacter && known) {
                inventory_->ErrorMessage = "ACEventAdjustStackSize 1";
                inventory_->StackChanged(id, object.Long(k::StackCount), object.Long(k::Value));
                idRequestor_->Request(id);
            } else if (!onCharacter && ACHook != nullptr && ACHook->OpenedContainer() != 0) {
                // A stack of the open storage: its row is the server's chest owner's.
                inventory_->ErrorMessage = "ACEventAdjustStackSize 2";
                inventory_->StackChanged(id, object.Long(k::StackCount), object.Long(k::Value),
                                         InOpenStorage(object.Container()));
            }
        }
    } catch (const std::exception& e) {
        WTC(std::string("Exception in WorldChangeObject ") + e.what() + "  " + inventory_->ErrorMessage);
    }
    if (inventory_) inventory_->ErrorMessage.clear();
}

void TDecalComponents::OnReleaseObject(decal::IWorldObject& object) {
    if (shuttingDown_) return;
    // The subsystems see the release before the inventory forgets the object.
    subsystems_.ForEach(context_, "ObjectReleased", [&object](TSubsystem& s) { s.ObjectReleased(object); });
    if (!inventory_) return;
    try {
        const int32_t id = object.Id();
        // An item leaving a character pack is reported gone. An object leaving open storage makes
        // the storage lists go out again without it.
        if (IsCharacterPack(object.Container())) inventory_->ItemGone(id);
        // A stack of the open storage merged away: the companion keeps the storage's rows by its slot lists.
        else if (InOpenStorage(object.Container())) SendStorageSlots(id);
        // Both run whichever branch was taken, so no pending storage arrival or known id outlives
        // the object.
        storageArrivals_.erase(id);
        inventory_->Forget(id);
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in WorldReleaseObject ") + e.what());
    }
}

// ---------------------------------------------------------------- echo filter

void TDecalComponents::OnEchoServer(const decal::IMessage2& message) {
    if (shuttingDown_) return;
    // Each case catches its own errors, so one failing handler never keeps the subsystems below
    // from getting the message.
    switch (message.Type()) {
    case msg::Augmentation:
        try {
            OnAugmentation(message);
        } catch (const std::exception& e) {
            WriteDebugLog(std::string("Exception in EchoAugmentation ") + e.what());
        }
        break;
    case msg::ObjectCreated:
        try {
            OnObjectCreated(message);
        } catch (const std::exception& e) {
            WTC(std::string("Exception in F745 Checking Container ") + e.what());
        }
        break;
    case msg::ObjectMovement:
        // The login portal counts as seen only when the portal type, the portal count and the
        // moving object all match the character. Until then, container contents are held back, not
        // sent (see OnContainerContents).
        if (message.Long("portalType") == msg::LoginPortalType &&
            message.Long("loginPortals") == msg::LoginPortals && message.Text("object") == ToonNameID)
            loginPortalSeen_ = true;
        break;
    case msg::Animation:
        try {
            OnAnimation(message);
        } catch (...) {
            WriteDebugLog("Exception in EchoAnimationEvent");
        }
        break;
    case msg::VisualEffect:
        // Vulnerability letters for the markers (AddVulnerability): the markers' ServerMessage hook.
        break;
    case msg::GameEvent:
        try {
            OnGameEvent(message);
        } catch (...) {
            WriteDebugLog("Exception in EchoGameEvent");
        }
        break;
    case msg::GameAction:
        try {
            OnGameAction(message);
        } catch (const std::exception& e) {
            WTC(std::string("Exception in EchoGameAction ") + e.what());
        }
        break;
    default:
        break;
    }
    // Every server message goes to the subsystems, including the types the switch ignores. This
    // call is outside any try.
    subsystems_.ForEach(context_, "ServerMessage", [&message](TSubsystem& s) { s.ServerMessage(message); });
}

void TDecalComponents::OnAugmentation(const decal::IMessage2& message) {
    const int64_t key = message.Long("key");
    // Only keys above 326 with value 1 are kept. For example, key 340 with value 1 stores "154",
    // which stays until a chat line contains "augmentation!".
    if (key <= 326 || message.Long("value") != 1) return;
    augmentationNumber_ = Hex(key, 3);
    WTC("If you just used an Aug gem please make note of which Aug you used and the following number. $" +
        augmentationNumber_);
}

void TDecalComponents::OnObjectCreated(const decal::IMessage2& message) {
    const int32_t id = Id32(message.Long("object"));
    // The dye colour system (LogAppearance) and the paper doll (ObjectCreated) take the message here once
    // they exist.
    const int32_t owner = ObjectOwner(id);
    // ObjectOwner has already run at this point, so its "Not in world" chat lines can appear even
    // for messages that this flag check then skips.
    if ((message.Long("flags1") & 0x4000) == 0) return;
    if (!Ticked("checkboxUbersEnable") && !Ticked("checkboxInventoryEnable")) return;
    // An object created in the character's top-level inventory becomes known. One inside a corpse
    // is queued for identify, so loot gets its record. Anything else is ignored.
    if (owner == ToonNameIDNum && owner != 0) {
        if (inventory_) inventory_->AddKnownId(id, loggedIn_);
    } else if (owner > 0 && ObjectClassOf(owner) == decal::object_class::Corpse) {
        if (idRequestor_) idRequestor_->Request(id);
    }
}

void TDecalComponents::OnAnimation(const decal::IMessage2& message) {
    // Only the character's own animations of type 0 change the stance. The stance is reset to 0
    // first and takes animation_1 only when flag bit 2 is set.
    if (message.Text("object") != ToonNameID || message.Long("animation_type") != 0) return;
    ActionStance = 0;
    if ((message.Long("flags") & 2) != 0) ActionStance = static_cast<int>(message.Long("animation_1"));
}

void TDecalComponents::OnGameAction(const decal::IMessage2& message) {
    // Only event 0x19 is echoed to chat, and only as a diagnostic line.
    if (message.Long("event") != 0x19) return;
    WTC(" GameAction Item=" + message.Text("item") + " Container=" + message.Text("container") +
        " Slot=" + message.Text("slot"));
}

// ---------------------------------------------------------------- game events

void TDecalComponents::OnGameEvent(const decal::IMessage2& message) {
    const std::string character = message.Text("character");
    const std::string server = CharFilter ? CharFilter->Server() : ToonServer;
    // The character id comes from the event when none is known yet, or when the hooks no longer
    // accept the stored one. This is how the id is recovered before the login event sets it.
    if (ToonNameIDNum == 0 || (ACHook != nullptr && !ACHook->IsValidObject(ToonNameIDNum))) {
        ToonNameID = character;
        ToonNameIDNum = static_cast<int32_t>(shared::IntOrDefault(character, 0));
        ToonServer = server;
    }
    if (server != ToonServer) ToonServer = server;
    const int64_t event = message.Long("event");
    // The trace line is written only while the character's name is still unknown, which is before
    // the login event.
    if (shared::IsBlank(ToonName))
        WriteDebugLog("GameEvent " + Hex(event, 4) + " Sequence=" + Hex(message.Long("sequence"), 8));
    switch (event) {
    case msg::event::LoginCharacter:
        OnLoginCharacter(message);
        break;
    case msg::event::Allegiance:
        context_.AllegianceSize = static_cast<int>(message.Long("allegianceSize"));
        break;
    case msg::event::ObjectPlaced:
        OnObjectPlaced(message);
        break;
    case msg::event::ObjectWielded:
        OnObjectWielded(message);
        break;
    case msg::event::Titles:
        OnTitles(message);
        break;
    case msg::event::SetTitle:
        titleCurrent_ = message.Text("title");
        break;
    case msg::event::IdentifyAnswer:
        OnIdentifyAnswer(message);
        break;
    case msg::event::ContainerContents:
        OnContainerContents(message);
        break;
    case msg::event::Health:
        // The markers take the health of creatures and players (SetHealth): their ServerMessage hook.
        break;
    case msg::event::Age:
        WTC("Age " + message.Text("age"));
        break;
    case msg::event::GameError:
        // The spell caster takes the error (GameError): added with the spell caster.
        break;
    case msg::event::SpellListChanged:
        if (chatCommands_) chatCommands_->SpellFilterExport();
        break;
    default:
        break;
    }
}

// Called when the character logs in. It takes the id, the server, the name, the mastery and
// augmentation lines, and the starting inventory.
void TDecalComponents::OnLoginCharacter(const decal::IMessage2& message) {
    try {
        const std::string character = message.Text("character");
        ToonNameID = character;
        ToonNameIDNum = static_cast<int32_t>(shared::IntOrDefault(character, 0));
        if (CharFilter) ToonServer = CharFilter->Server();
        const auto& props = message["properties"];
        // The name is taken only once, while it is blank. StartupCommunication therefore runs only
        // for the first login event that carries the name with flag 0x10.
        if (props.Long("stringCount") > 0 && shared::IsBlank(ToonName) && (props.Long("flags") & 0x10) != 0) {
            ToonName = props["strings"].At(0).Text("value");
            WTC("Logging in " + ToonName);
            StartupCommunication();
        }
        try {
            const int64_t count = props.Long("dwordCount");
            const auto& dwords = props["dwords"];
            // The augmentation lines are replaced only when the message brings any properties. A
            // message without them keeps the lines already gathered.
            if (count > 0) augLines_.clear();
            for (int64_t i = 0; i < count; ++i) {
                const auto& d = dwords.At(static_cast<size_t>(i));
                const int64_t key = d.Long("key"), value = d.Long("value");
                if (key == 354) masteryMelee_ = value;
                if (key == 355) masteryRange_ = value;
                if (classVerbage_ && classVerbage_->IsAugmentation(key))
                    augLines_.push_back(classVerbage_->AugmentationLine(key, value));
            }
        } catch (...) {
            WriteDebugLog("*Exception 13 ");
        }
        // The login's inventory and worn items become known and go out at once as the character's
        // own slot list, unlike container contents, which wait for the login portal.
        shared::TSlotList list;
        list.Server = ToonServer;
        list.OwnerId = ToonNameID;
        list.Container = ToonNameID;
        list.OwnInventory = true;
        const auto& inventory = message["inventory"];
        for (int64_t i = 0; i < message.Long("inventoryCount"); ++i)
            list.Items.push_back(inventory.At(static_cast<size_t>(i)).Text("object"));
        const auto& equipped = message["equipped"];
        for (int64_t i = 0; i < message.Long("equippedCount"); ++i)
            list.Wielded.push_back(equipped.At(static_cast<size_t>(i)).Text("object"));
        if (inventory_) {
            for (const auto* ids : {&list.Items, &list.Wielded})
                for (const auto& id : *ids)
                    inventory_->AddKnownId(static_cast<int32_t>(shared::IntOrDefault(id, 0)), loggedIn_);
        }
        SendToCompanion(shared::BuildContainerSlots(list));
    } catch (...) {
        WTC("Exception in $0013");
    }
}

// Contents of an opened container. After the login portal, a foreign container other than a corpse
// goes out as storage slots. Before the portal, or for a character pack, every id becomes known
// and the list goes out as container slots. After the portal a corpse's contents are not sent at
// all.
void TDecalComponents::OnContainerContents(const decal::IMessage2& message) {
    try {
        shared::TSlotList list;
        list.Server = CharFilter ? CharFilter->Server() : ToonServer;
        list.OwnerId = ToonNameID;
        list.Container = message.Text("container");
        const auto& items = message["items"];
        for (int64_t i = 0; i < message.Long("itemCount"); ++i)
            list.Items.push_back(items.At(static_cast<size_t>(i)).Text("item"));
        const int32_t container = Id32(message.Long("container"));
        const bool isPack = IsCharacterPack(container);
        if (loginPortalSeen_ && !isPack && ObjectClassOf(container) != decal::object_class::Corpse) {
            SendToCompanion(shared::BuildStorageSlots(list));
        } else if (!loginPortalSeen_ || isPack) {
            if (inventory_) {
                inventory_->AddKnownId(container, loggedIn_);
                for (const auto& id : list.Items)
                    inventory_->AddKnownId(static_cast<int32_t>(shared::IntOrDefault(id, 0)), loggedIn_);
            }
            const shared::TMessage slots = shared::BuildContainerSlots(list);
            // Before the login portal the lists are kept in heldSlotLists_. For example, side pack
            // 300 with items 301 and 302 is held until SendHeldSlotLists sends it.
            if (loginPortalSeen_)
                SendToCompanion(slots);
            else
                heldSlotLists_.push_back(slots.Text);
        }
    } catch (...) {
        WTC("Exception in $0196");
    }
}

void TDecalComponents::OnObjectPlaced(const decal::IMessage2& message) {
    if (!inventory_ || !idRequestor_) return;
    try {
        const int32_t item = Id32(message.Long("item"));
        const int32_t container = Id32(message.Long("container"));
        const int32_t slot = Id32(message.Long("slot"));
        const int32_t owner = ObjectOwner(item);
        if (inventory_->Debug)
            WriteDebugLog("$0022 Insert or move. Item=" + std::to_string(item) +
                          " Slot=" + std::to_string(slot) + " container=" + std::to_string(container) +
                          " Class=" + std::to_string(ObjectClassOf(item)) +
                          " ObjectOwner=" + std::to_string(owner));
        // A placement into a container that is not a character pack means the item left the
        // character. When the target is the open storage, the item is noted so its identify answer
        // triggers fresh storage lists.
        if (container != 0 && !IsCharacterPack(container)) {
            if (inventory_->Debug) WTC("$0022 move off toon");
            if (InOpenStorage(container)) storageArrivals_.insert(item);
            inventory_->ItemGone(item);
            // Identified there only when its new owner is of the container class, so the companion
            // files it under that container.
            if (owner > 0 && ObjectClassOf(owner) == decal::object_class::Container) {
                const bool requested = idRequestor_->Request(item);
                if (inventory_->Debug)
                    WriteDebugLog("$0022 Request ID " + std::to_string(item) + " " + (requested ? "1" : "0"));
            }
        } else {
            if (inventory_->Debug)
                WriteDebugLog("$0022 Insert or move in toon inventory." + std::to_string(item) + " " +
                              std::to_string(slot) + " " + std::to_string(container));
            // Container 0 also lands here, and SendSlotListOf then sends nothing for it.
            inventory_->ItemInserted(item, container, slot);
            // The other items of that container changed their slots too: the companion gets the whole
            // container in slot order after the moved item.
            SendSlotListOf(container);
        }
        // With storage open the item may have come from it, or gone into it: its slots move up or down.
        if (ACHook != nullptr && ACHook->OpenedContainer() != 0) SendStorageSlots();
    } catch (const std::exception& e) {
        WTC(std::string("Exception in $0022 ") + e.what());
    }
}

void TDecalComponents::OnObjectWielded(const decal::IMessage2& message) {
    if (!inventory_ || !idRequestor_) return;
    try {
        // The item left its pack for the character's body: the companion gets the packs' slots anew (the
        // main pack's list names what is worn) and the item's record with its worn place.
        const int32_t item = Id32(message.Long("object"));
        // Items unknown to the inventory are ignored entirely.
        if (!inventory_->Knows(item)) return;
        idRequestor_->Request(item);
        if (packs_ != nullptr)
            for (const int32_t pack : packs_->PackList())
                SendSlotListOf(pack);
    } catch (const std::exception& e) {
        WTC(std::string("Exception in $0023 ") + e.what());
    }
}

void TDecalComponents::OnTitles(const decal::IMessage2& message) {
    try {
        titleCurrent_ = message.Text("current");
        // The list is rebuilt from each message. Without the verbage subsystem a title line is its
        // hex number followed by "|".
        titleLines_.clear();
        const auto& titles = message["titles"];
        for (int64_t i = 0; i < message.Long("count"); ++i) {
            const int64_t title = titles.At(static_cast<size_t>(i)).Long("title");
            titleLines_.push_back(classVerbage_ ? classVerbage_->TitleLine(title) : Hex(title, 4) + "|");
        }
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("*Exception 0029 Titles ") + e.what());
    }
}

void TDecalComponents::OnIdentifyAnswer(const decal::IMessage2& message) {
    if (!inventory_ || !idRequestor_) return;
    try {
        const int32_t id = Id32(message.Long("object"));
        // Asked for by the requestor: never a repeat of an answer already shown.
        const bool queued = idRequestor_->IsQueued(id);
        idRequestor_->Answered(id);
        decal::IWorldObject* object = WorldFilter ? WorldFilter->Object(id) : nullptr;
        if (object == nullptr) return; // gone from the world before its answer came
        if (chatCommands_ && chatCommands_->IsAtlasItem(id)) {
            // A place for the atlas: it is reported as an item only when the character carries it.
            chatCommands_->ReportAtlasLocation(*object, BuildFromIdentify(*object, message, InventoryContext()));
            // An atlas item not carried by the character stops here. It neither updates the
            // inventory nor clears its storage-arrival mark, which is then dropped only on
            // release.
            if (!IsOnCharacter(*object)) return;
        }
        inventory_->IdentifyAnswered(*object, message,
                                     [&](shared::InventoryInfo& item) { GradeIdentified(item, *object, queued); });
        // The storage lists go out again only for items placed into open storage, and only after
        // their answer has been filed.
        if (storageArrivals_.erase(id) != 0) SendStorageSlots();
    } catch (const std::exception& e) {
        WTC(std::string("Exception in C9") + e.what());
    }
}

void TDecalComponents::GradeIdentified(shared::InventoryInfo& item, const decal::IWorldObject& object,
                                       bool queued) {
    // Without the grading module no grade is set and no "Ubers" lines are written.
    if (auto* grading = subsystems_.Get<TUberGradeModule>()) grading->GradeIdentified(item, object, queued);
}

// ---------------------------------------------------------------- game hooks

void TDecalComponents::OnChatParserIntercept(const std::string& text, bool& eat) {
    if (shuttingDown_) return;
    try {
        // Only lines starting with "/" go to the command handling. Other typed text is left to the
        // game.
        if (shared::StartsWithText("/", text)) ProcessCommands(text, eat);
    } catch (const std::exception& e) {
        WTC(std::string("Exception in ChatParserIntercept ") + e.what());
    }
}

void TDecalComponents::ProcessCommands(const std::string& text, bool& eat) {
    // The command handler runs first. "//ReloadView" is eaten afterwards whatever the handler
    // decided.
    if (chatCommands_) chatCommands_->ProcessCommands(text, eat);
    // The view reload does nothing but keep the line from the game.
    if (shared::StartsWithText("//ReloadView", text)) eat = true;
}

void TDecalComponents::OnChatTextIntercept(const std::string& text, int colour, int target, bool& eat) {
    if (shuttingDown_) return;
    try {
        // Logging off shuts the hub down at once, and the subsystems never see this line.
        if (shared::StartsWithText("Logging off...", text)) {
            WriteDebugLog("Logging off:");
            ShutDown();
            return;
        }
        // Clears the number that OnAugmentation remembered.
        if (text.find("augmentation!") != std::string::npos) augmentationNumber_.clear();
        // The subsystems' chat steps (allegiance, crafting, friends, paper doll, portal bot, spell caster);
        // any of them may eat the line.
        subsystems_.ForEach(context_, "ChatText",
                            [&](TSubsystem& s) { s.ChatText(text, colour, target, eat); });
    } catch (const std::exception& e) {
        WTC(std::string("Exception in ChatTextIntercept ") + e.what());
    }
}

void TDecalComponents::OnStatusTextIntercept(const std::string& text, bool& eat) {
    if (shuttingDown_) return;
    try {
        // The subsystems still get an evaded line, but with eat already set.
        if (shared::StartsWithText("You evaded", text)) eat = true;
        // The subsystems' status steps (the crafter's failure counting, hand-in counters, allegiance, mule,
        // portal bot, spell caster).
        subsystems_.ForEach(context_, "StatusText", [&](TSubsystem& s) { s.StatusText(text, eat); });
    } catch (const std::exception& e) {
        WTC(std::string("Exception in OnStatusTextIntercept ") + e.what());
    }
}

void TDecalComponents::OnChatClickIntercept(const std::string& text, int32_t, bool& eat) {
    if (shuttingDown_) return;
    try {
        // 1. Run-to points from green text (SetRunTo): the markers' ChatClick hook.
        subsystems_.ForEach(context_, "ChatClick", [&](TSubsystem& s) { s.ChatClick(text, eat); });
        // 2.
        const int32_t id = FindObjectByName(text);
        if (id != 0 && ObjectClassOf(id) != decal::object_class::Player) {
            eat = true;
            if (ACHook != nullptr) ACHook->SelectItem(id);
        }
    } catch (const std::exception& e) {
        WTC(std::string("Exception in OnChatClickIntercept ") + e.what());
    }
}

void TDecalComponents::OnDeviceLost() {
    if (shuttingDown_) return;
    subsystems_.ForEach(context_, "DeviceLost", [](TSubsystem& s) { s.DeviceLost(); });
}

void TDecalComponents::WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) {
    if (shuttingDown_) return;
    subsystems_.ForEach(context_, "WindowMessage",
                        [&](TSubsystem& s) { s.WindowMessage(message, wParam, lParam, eat); });
}

// ---------------------------------------------------------------- the companion's messages

void TDecalComponents::MsgReceived(const std::string& sender, uint8_t code, const std::string& text) {
    // The hub's own codes are handled first, inside a try. Every code, handled here or not, then
    // goes to the subsystems outside it.
    if (shuttingDown_) return;
    namespace P = shared::ToPlugin;
    try {
        switch (code) {
        case P::Accepted:
            break;
        case P::Special:
            WTC("TaDaaa " + sender + ":" + text);
            break;
        case P::ItemInfo:
            // The item-information HUD shows the lines: the HUD service's CompanionMessage hook.
            break;
        // The job switches and the next character (31, 32, 33, 38, 46): the character switching's
        // CompanionMessage hook; the mule lists (36, 37): the mule's.
        case P::ServerToons: {
            // Every line is a stored character's id; the last one is a character like the others.
            toonIdsOnServer_->Clear();
            std::vector<std::string> ids;
            for (const auto& line : shared::ParseLines(text)) {
                const std::string id = shared::Trim(line);
                if (id.empty()) continue;
                toonIdsOnServer_->Add(id);
                ids.push_back(id);
            }
            WriteDebugLog("Toon IDs for server " + shared::JoinText(ids, ","));
            break;
        }
        case P::SpellCount:
            // SpellsTableCount changes only when the text parses as a count, and it otherwise
            // keeps its last value, which starts at -1.
            if (const auto count = shared::ParseSpellCount(shared::Trim(text)))
                SpellsTableCount = static_cast<int>(*count);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        WTC(std::string("Exception MsgReceived. ") + e.what());
    }
    // The subsystems' answers (inventory counts, search results, ids to identify, the maximum-stats table).
    subsystems_.ForEach(context_, "CompanionMessage", [&](TSubsystem& s) { s.CompanionMessage(code, text); });
}

} // namespace plimo
