/*
 * Runs the two roles of an armour picture exchange between players. As giver, it lists the
 * character's armour, hands each piece to a chosen player and captures the screen once that player
 * is seen wearing it. It then waits for the piece to come back, puts it back in its old pack, slot
 * or worn place, and sends the picture to the companion. As receiver, it pairs each "X gives you
 * Y" line with the object that arrived, wears it, captures the paper doll and gives it back. Chat,
 * creation, look and wield events only record state; PaperDollTick, throttled by nextStep_, does
 * every action.
 */
#include "plugin/automation/PaperDollClass.h"

#include <algorithm>
#include <filesystem>

#include "plugin/automation/PackClass.h"
#include "plugin/host/AppConfig.h"
#include "plugin/host/decal/World.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace k = decal::keys;

namespace {
constexpr int kArmourClass = 2;
constexpr int kPlayerClass = decal::object_class::Player;
} // namespace

TPaperDollClass::TPaperDollClass(TPluginContext& ctx) : ctx_(ctx), routines_(ctx) {}

std::optional<TPaperDollClass::THandOver> TPaperDollClass::ParseHandOver(const std::string& text) {
    // Speech quotes what was said ("Bob says, \"...\"", "Bob tells you, \"...\""); the game's own line does not.
    if (text.find(", \"") != std::string::npos) return std::nullopt;
    const std::string upper = shared::UpperAscii(text);
    // The search runs on an upper-cased copy, but the offset is used on the original text. This
    // works because ASCII upper-casing keeps lengths, and 11 is the length of " GIVES YOU ".
    const size_t at = upper.find(" GIVES YOU ");
    if (at == std::string::npos) return std::nullopt;
    THandOver h;
    h.Giver = shared::Trim(text.substr(0, at));
    std::string item = text.substr(at + 11);
    // Every period is removed, not only the final one. "Bob gives you Leather Cap." gives Giver
    // "Bob" and Item "Leather Cap".
    item.erase(std::remove(item.begin(), item.end(), '.'), item.end());
    h.Item = shared::Trim(item);
    if (h.Giver.empty() || h.Item.empty()) return std::nullopt;
    return h;
}

bool TPaperDollClass::Carried(int32_t id) const {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    TPackClass* packs = Packs ? Packs() : nullptr;
    if (o == nullptr || packs == nullptr) return false;
    // Carried means lying in one of the character's packs or worn. It is false when the world, the
    // object or the pack helper is missing.
    return packs->IsCharacterPack(o->Container()) || packs->IsWearing(id);
}

bool TPaperDollClass::Wearing(int32_t id) const {
    TPackClass* packs = Packs ? Packs() : nullptr;
    return packs != nullptr && packs->IsWearing(id);
}

// ---------------------------------------------------------------- roles

void TPaperDollClass::SetGiver(bool on) {
    if (!on) {
        todo_.clear();
        received_.clear();
        // Turning the giver off also clears enabled_, which stops the receiver's matching as well.
        giver_ = enabled_ = waiting_ = false;
        return;
    }
    // With nothing selected, the earlier target_ is kept, so a restart reuses the last partner.
    if (ctx_.ACHook != nullptr && ctx_.ACHook->CurrentSelection() != 0) {
        const int32_t selection = ctx_.ACHook->CurrentSelection();
        if (ctx_.ObjectClassOf(selection) != kPlayerClass) {
            Line("You must select player to give armor to first.");
            return;
        }
        target_ = selection;
    }
    todo_.clear();
    // The character's own armour, carried or worn.
    if (ctx_.WorldFilter != nullptr)
        for (const auto* o : ctx_.WorldFilter->All()) {
            if (o->ObjectClass() != kArmourClass || o->Long(114) != 0 || o->Long(k::EquipableSlots) == 0x200000 ||
                !Carried(o->Id()))
                continue;
            // Container, slot and worn slots are recorded now so that GiverStep can put the piece
            // back exactly where it was.
            todo_.push_back({o->Id(), o->Long(k::Container), o->Long(k::Slot), o->Long(k::EquippedSlots)});
        }
    Line("Have " + std::to_string(todo_.size()) + " pieces of armor to do.");
    received_.clear();
    waiting_ = false;
    giveAttempts_ = 0;
    // firstMove_ forces at least one move back per piece, even when only the slot differs.
    firstMove_ = true;
    giver_ = enabled_ = true;
}

void TPaperDollClass::SetReceiver(bool on) {
    receiver_ = enabled_ = on;
    stage_ = 0;
    if (ctx_.AppConfigClass != nullptr) {
        const decal::Rect r = ctx_.AppConfigClass->ReadPaperDollPosition();
        // The stored rectangle carries width and height in its right and bottom fields, matching
        // what SetCaptureArea writes.
        Capture = {r.left, r.top, r.right, r.bottom};
    }
}

void TPaperDollClass::SetCaptureArea(int x, int y, int width, int height) {
    Capture = {x, y, width, height};
    if (ctx_.AppConfigClass != nullptr) ctx_.AppConfigClass->WritePaperDollPosition({x, y, width, height});
}

void TPaperDollClass::StartGiverWithPartner(const std::string& partner) {
    const int32_t id = routines_.FindObjectByName(partner);
    if (id == 0 || ctx_.ObjectClassOf(id) != kPlayerClass) {
        // GiverDone also clears any running giver state and calls OnGiverDone, so a caller waiting
        // on the run is released.
        GiverDone("PaperDoll partner " + partner + " not found.");
        return;
    }
    // The selection is set first because SetGiver takes target_ from the current selection.
    if (ctx_.ACHook != nullptr) ctx_.ACHook->SetCurrentSelection(id);
    target_ = id;
    SetGiver(true);
    Line(std::string("PaperDoll Giver is ") + (giver_ ? "True" : "False"));
}

// ---------------------------------------------------------------- captures

std::string TPaperDollClass::ColourKey(int32_t id) const {
    // "ID" and the model value before the palette value of each of the item's first four colour sets, as the
    // dye colour system recorded its look; 0 for what is not known.
    const TColorSystemClass* colours = Colours ? Colours() : nullptr;
    int64_t model = 0;
    std::optional<std::vector<TColourSet>> sets;
    if (colours != nullptr) sets = colours->ColourSets(id, &model);
    // Without colour sets the model is reset too, so an unknown piece always gets
    // "ID0.0.0.0.0.0.0.0".
    if (!sets) model = 0;
    std::string key = "ID";
    for (size_t group = 0; group < 4; ++group) {
        const int64_t value = sets && group < sets->size() ? (*sets)[group].value : 0;
        // With model 5 and set values 100 and 200, the key is "ID5.100.5.200.5.0.5.0": missing
        // groups add the model and 0.
        key += (group ? "." : "") + std::to_string(model) + "." + std::to_string(value);
    }
    return key;
}

bool TPaperDollClass::LookShows(const TAppearance& look, int32_t id) const {
    // Every palette the piece is dyed with is in the look; a piece whose look is not known shows by any
    // change.
    const TColorSystemClass* colours = Colours ? Colours() : nullptr;
    const auto sets = colours != nullptr ? colours->ColourSets(id) : std::nullopt;
    // An undyed or unknown piece returns true, so the first look change of the partner counts as
    // wearing it.
    if (!sets || sets->empty()) return true;
    for (const TColourSet& set : *sets) {
        const bool there = std::any_of(look.palettes.begin(), look.palettes.end(), [&](const TAppearance::Palette& p) {
            // A set matches a palette entry when palette × 65536 + offset equals it: palette 3,
            // offset 10 matches 196618.
            return p.palette * 65536 + p.offset == set.value;
        });
        if (!there) return false;
    }
    return true;
}

void TPaperDollClass::SendPicture(int32_t id, const std::string& picture) {
    if (const auto m = shared::BuildPaperDoll({std::to_string(id), picture})) ctx_.SendToCompanion(*m);
}

std::string TPaperDollClass::SavePaperDoll(const TCapture& area, const std::string& name, int32_t itemId) {
    try {
        // A typed name stays inside the folder.
        std::string safe = name;
        for (char& c : safe)
            if (c == '/' || c == '\\' || c == '\0') c = '_';
        const std::string file = ctx_.ProgramFilesDir + "PaperDoll/" + safe + ".bmp";
        if (ctx_.System == nullptr) {
            Line("SavePaperDoll Get failed");
            return {};
        }
        // The game window gets focus before the capture. The rectangle goes as corners, so right
        // is X + Width and bottom is Y + Height.
        ctx_.System->FocusGameWindow();
        const std::string picture =
            ctx_.System->CaptureRect(area.X, area.Y, area.X + area.Width, area.Y + area.Height);
        std::error_code ec;
        // The error code keeps a failed folder creation from throwing; it then shows up as a
        // failed write below.
        std::filesystem::create_directories(ctx_.ProgramFilesDir + "PaperDoll", ec);
        if (picture.empty() || !shared::WriteTextToFile(file, picture)) {
            Line("SavePaperDoll Exception nothing captured");
            return {};
        }
        // The picture goes to the companion only for a known item; a capture by chat command is
        // saved to file only.
        if (itemId != 0) SendPicture(itemId, picture);
        Line("Saved to " + file);
        return picture;
    } catch (const std::exception& e) {
        Line(std::string("SavePaperDoll Exception ") + e.what());
    }
    return {};
}

// ---------------------------------------------------------------- receiver matching

void TPaperDollClass::ChatText(const std::string& text) {
    if (!enabled_) return;
    const auto h = ParseHandOver(text);
    if (!h) return;
    pendingGiverId_ = routines_.FindObjectByName(h->Giver);
    Line("ReceiveItem:" + h->Giver + "(" + std::to_string(pendingGiverId_) + ") :" + h->Item);
    // The hand-over line and the created object can arrive in either order. Match runs after each
    // one and waits until both are there.
    pending_ = h;
    Match();
}

void TPaperDollClass::ObjectCreated(int32_t id, const std::string& name) {
    // Only what arrives in this character's packs was handed over.
    if (!enabled_ || !Carried(id)) return;
    lastCreated_ = id;
    lastCreatedName_ = name;
    Line("PaperDoll Create " + name + "(" + std::to_string(id) + ")");
    Match();
}

void TPaperDollClass::LookChanged(const TAppearance& look) {
    // One capture per piece: captured_ stays set until NextItem moves on.
    if (!giver_ || captured_ || target_ == 0 || look.objectId != target_ || todo_.empty()) return;
    const int32_t piece = todo_.front().Id;
    // Only while the piece is out with the partner, and once the partner is seen wearing it.
    if (Carried(piece) || !LookShows(look, piece)) return;
    captured_ = true;
    Line(routines_.ObjectDisplayName(target_) + " wears " + currentName_ + ".");
    // The companion keeps a picture with the item's record, which it has again once the piece is back.
    heldPicture_ = SavePaperDoll(Capture, ColourKey(piece));
}

void TPaperDollClass::Wielded(int32_t id) {
    // The receiver's picture is taken as soon as the game shows the piece worn.
    if (receiver_ && stage_ == 1 && id == current_.Id) nextStep_ = 0;
}

void TPaperDollClass::Match() {
    if (!enabled_ || lastCreated_ == 0 || !pending_ || lastCreatedName_.empty() ||
        pending_->Item.find(lastCreatedName_) == std::string::npos)
        return;
    const bool known = std::any_of(received_.begin(), received_.end(),
                                   [&](const TReceived& r) { return r.Id == lastCreated_; });
    // An object already queued is not queued twice, but the pending line is still consumed below.
    if (!known) received_.push_back({lastCreated_, lastCreatedName_, pending_->Item, pendingGiverId_, pending_->Giver});
    pending_.reset();
    lastCreated_ = 0;
    lastCreatedName_.clear();
}

// ---------------------------------------------------------------- the steps

void TPaperDollClass::PaperDollTick() {
    try {
        const uint64_t now = ctx_.Now();
        // Steps run at most every kStepMs; a step that acts pushes nextStep_ further out to
        // kActionMs.
        if (!enabled_ || now < nextStep_) return;
        nextStep_ = now + kStepMs;
        if (receiver_) ReceiverStep(now);
        if (giver_) GiverStep(now);
    } catch (const std::exception& e) {
        // Failures go to the debug log only, and the next tick tries again.
        ctx_.WriteDebugLog(std::string("Exception in PaperDollTick ") + e.what());
    }
}

void TPaperDollClass::ReceiverStep(uint64_t now) {
    // The name is built from the item currently handled before stage 0 replaces it.
    const std::string who = current_.GiverName + "(" + std::to_string(current_.GiverId) + ")";
    switch (stage_) {
    case 0:
        if (received_.empty()) return;
        current_ = received_.front();
        // Received items are handled oldest first, one at a time.
        received_.erase(received_.begin());
        stage_ = 1;
        tries_ = 0;
        return;
    case 1:
        Line("Waiting to wear " + std::to_string(tries_));
        if (Wearing(current_.Id)) {
            // The file is named by the colour key, and the picture is sent with the item's id.
            SavePaperDoll(Capture, ColourKey(current_.Id), current_.Id);
            stage_ = 2;
            tries_ = 0;
            return;
        }
        // On the fifth failed step the piece is given up on wearing but still goes to stage 2 to
        // be returned.
        if (++tries_ > 4) {
            Line("Unable to wear to take a picture.");
            stage_ = 2;
            tries_ = 0;
        } else if (Carried(current_.Id)) {
            Line(who + " handed you " + current_.CreatedName);
            // The use request is expected to wear the piece, and the next look is held back
            // kActionMs to give the game time.
            if (ctx_.ACHook != nullptr) ctx_.ACHook->UseItem(current_.Id, 0);
            nextStep_ = now + kActionMs;
        }
        return;
    default:
        // Once the piece has left the character's packs it counts as returned, and the next
        // received item is taken.
        if (!Carried(current_.Id)) {
            stage_ = 0;
            current_ = {};
            return;
        }
        // Each give-back step counts, so the piece is offered at most kGiveBackTries times.
        if (++tries_ > kGiveBackTries) {
            Line("Unable to give back " + current_.CreatedName + " to " + who + ".");
            stage_ = 0;
            current_ = {};
            return;
        }
        Line("Waiting to give back ");
        nextStep_ = now + kActionMs;
        Line(who + " give back " + current_.CreatedName);
        if (ctx_.ACHook != nullptr) ctx_.ACHook->GiveItem(current_.Id, current_.GiverId);
        return;
    }
}

void TPaperDollClass::GiverStep(uint64_t now) {
    if (!waiting_) {
        if (todo_.empty()) {
            GiverDone("No items to give.");
            return;
        }
        Line("Items to go " + std::to_string(todo_.size()));
        const TToDo& item = todo_.front();
        // The count goes up before the check: the piece is offered on five steps, and the sixth
        // moves on to the next piece.
        if (++giveAttempts_ >= 6) {
            NextItem();
            return;
        }
        // A piece no longer carried has gone to the partner, so the giver switches to waiting for
        // its return.
        if (Carried(item.Id)) {
            currentName_ = routines_.ObjectDisplayName(item.Id);
            Line(routines_.ObjectDisplayName(target_) + "(" + std::to_string(target_) + ")" + " give " + currentName_ +
                 "(" + std::to_string(item.Id) + ")");
            if (ctx_.ACHook != nullptr) ctx_.ACHook->GiveItem(item.Id, target_);
        } else {
            waiting_ = true;
            waitingSince_ = now;
            Line("waiting for it to return now.");
        }
        return;
    }
    Line("waiting for it to return " + currentName_ + " now.");
    if (todo_.empty()) return;
    const TToDo& item = todo_.front();
    if (!Carried(item.Id)) {
        // The clock runs from the moment the piece was first seen gone, not from the give.
        if (now - waitingSince_ >= kReturnTimeoutMs) {
            Line("PaperDoll: " + currentName_ + " did not come back from " + routines_.ObjectDisplayName(target_) + ".");
            NextItem();
        }
        return;
    }
    // Carried has just been true, which means the world and the object exist here.
    const auto* o = ctx_.WorldFilter->Object(item.Id);
    const int64_t container = o->Long(k::Container), slot = o->Long(k::Slot), worn = o->Long(k::EquippedSlots);
    // Same container, slot and worn slots means the piece is back in place.
    if (container == item.Container && slot == item.Slot && worn == item.Worn) {
        PieceBack(item.Id);
        return;
    }
    if (item.Worn <= 0) {
        // The first move always happens. After that the same container is accepted even if the
        // game chose another slot.
        if (container != item.Container || firstMove_) {
            if (ctx_.ACHook != nullptr)
                ctx_.ACHook->MoveItem(item.Id, static_cast<int32_t>(item.Container), static_cast<int>(item.Slot), false);
            Line("MOVING to original position." + std::to_string(item.Container) + " Slot=" + std::to_string(item.Slot));
            Line("Currently." + std::to_string(container) + " slot " + std::to_string(slot));
            nextStep_ = now + kActionMs;
            firstMove_ = false;
        } else {
            PieceBack(item.Id);
        }
        return;
    }
    // A piece that was worn counts as back once it is worn in any slot.
    if (worn != 0) {
        PieceBack(item.Id);
        return;
    }
    Line("Wear EquppedSlot=" + std::to_string(item.Worn) + " currently " + std::to_string(worn));
    if (ctx_.ACHook != nullptr) ctx_.ACHook->UseItem(item.Id, 0);
    Line("wear return item.");
    nextStep_ = now + kActionMs;
}

void TPaperDollClass::PieceBack(int32_t id) {
    // The held picture is sent with the piece's id only if a capture was taken while it was out.
    if (!heldPicture_.empty()) SendPicture(id, heldPicture_);
    NextItem();
}

void TPaperDollClass::NextItem() {
    if (!todo_.empty()) todo_.erase(todo_.begin());
    // Pending received items are dropped between pieces, along with all the per-piece giver state.
    received_.clear();
    waiting_ = false;
    giveAttempts_ = 0;
    currentName_.clear();
    firstMove_ = true;
    captured_ = false;
    heldPicture_.clear();
}

void TPaperDollClass::GiverDone(const std::string& line) {
    // State is cleared before the line and the callback, so OnGiverDone sees the giver already
    // off.
    SetGiver(false);
    Line(line);
    if (OnGiverDone) OnGiverDone();
}

// ---------------------------------------------------------------- "/PaperDoll"

void TPaperDollClass::Command(const std::string& text) {
    std::vector<std::string> words;
    // Empty words from repeated spaces are dropped. words[0] is the command itself, so at least a
    // second word is needed.
    for (const auto& w : shared::SplitText(shared::Trim(text), " "))
        if (!w.empty()) words.push_back(w);
    if (words.size() < 2) return;
    const auto number = [&](size_t i) {
        // Missing or non-numeric words become 0.
        return i < words.size() ? static_cast<int>(shared::IntOrDefault(words[i], 0)) : 0;
    };
    if (shared::SameText(words[1], "Receiver")) {
        SetReceiver(!receiver_);
        Line(std::string("PaperDoll Receiver is ") + (receiver_ ? "True" : "False"));
    } else if (shared::SameText(words[1], "Giver")) {
        SetGiver(!giver_);
        Line(std::string("PaperDoll Giver is ") + (giver_ ? "True" : "False"));
    } else if (shared::SameText(words[1], "SET")) {
        // SET needs exactly four numbers after it; any other count only shows the usage line.
        if (words.size() == 6)
            SetCaptureArea(number(2), number(3), number(4), number(5));
        else
            Line("/PaperDoll SET GameX GameY width height");
    } else if (words.size() == 6) {
        SavePaperDoll({number(1), number(2), number(3), number(4)}, words[5]);
        Line("PaperDoll " + shared::JoinText({words[1], words[2], words[3], words[4], words[5]}, "|"));
    } else {
        Line("/PaperDoll GameX GameY width height filename");
    }
}

} // namespace plimo
