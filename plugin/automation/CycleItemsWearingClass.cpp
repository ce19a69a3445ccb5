/*
 * Drives the cycle as a small state machine. StartCycle takes a snapshot of the worn items, and
 * Advance moves position_ through that snapshot, putting each item in stage 1 with its attempts
 * reset. Each CycleTick either moves a worn item into the character's pack or uses an unworn one
 * to wear it again.
 */
#include "plugin/automation/CycleItemsWearingClass.h"

#include <utility>

namespace plimo {

TCycleItemsWearingClass::TCycleItemsWearingClass(TPackClass& packs, TPackHost host,
                                                 const platform::Clock& clock)
    : packs_(packs), host_(std::move(host)), clock_(clock) {}

void TCycleItemsWearingClass::StartCycle() {
    if (running_) return;
    position_ = -1;
    current_ = -1;
    stage_ = 0;
    worn_ = packs_.WornItemList();
    if (!worn_.empty()) {
        Advance();
        running_ = true;
    }
}

void TCycleItemsWearingClass::Advance() {
    running_ = false;
    ++position_;
    // Once past the end, running_ stays false, so CycleTick does nothing until the next
    // StartCycle.
    if (position_ < static_cast<int>(worn_.size())) {
        current_ = worn_[static_cast<size_t>(position_)];
        stage_ = 1;
        attempts_ = 0;
        running_ = true;
    } else {
        Chat("Cycle Done");
    }
}

std::string TCycleItemsWearingClass::NameOf(int32_t id) const {
    const auto* o = host_.World != nullptr ? host_.World->Object(id) : nullptr;
    return o != nullptr ? o->Name() : std::to_string(id);
}

void TCycleItemsWearingClass::CycleTick() {
    const uint64_t now = clock_.TickCount();
    // The first tick after loading runs at once, since lastStep_ starts at 0.
    if (!running_ || now - lastStep_ <= 100) return;
    lastStep_ = now;
    const bool worn = packs_.IsWearing(current_);
    decal::IACHooks* hooks = host_.Hooks;
    if (stage_ == 1) {
        if (worn) {
            ++attempts_;
            const int32_t me = host_.CharacterId ? host_.CharacterId() : 0;
            if (hooks != nullptr) hooks->MoveItem(current_, me, 0, false);
        } else {
            stage_ = 2;
            attempts_ = 0;
        }
    } else if (stage_ == 2) {
        if (worn) {
            Chat("Cycled " + NameOf(current_));
            Advance();
            return;
        }
        ++attempts_;
        if (hooks != nullptr) hooks->UseItem(current_, current_);
    }
    // attempts_ is reset on every stage change, so a stage fails on its 101st attempt.
    if (attempts_ > kMaxAttempts) {
        Chat("Cycled Failure on " + NameOf(current_));
        Advance();
    }
}

} // namespace plimo
