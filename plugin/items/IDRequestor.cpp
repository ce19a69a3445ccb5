#include "plugin/items/IDRequestor.h"

#include <algorithm>
#include <cstdio>

#include "shared/TextHelpers.h"

namespace plimo {

namespace {
constexpr int kMissileWeaponClass = 9;
constexpr int32_t kAmmunitionKey = 0xD00001A;
constexpr uint64_t kDayMs = 86400000;
// Posted ids queued per step at most (the game answers a few identify requests a second, so the queue is
// never short of due ids for it).
constexpr int kQueuedPerStep = 100;
} // namespace

TIDRequestor::TIDRequestor(decal::IACHooks* hooks, decal::IWorld* world, const platform::Clock& clock)
    : hooks_(hooks), world_(world), clock_(clock) {
    queue_.OnMessage = [this](const std::string& text) { Chat(text); };
}

std::string TIDRequestor::DueText(uint64_t tick) {
    // Fixed width, so the text order of the second key is the order of due times.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llu", static_cast<unsigned long long>(tick));
    return buf;
}

std::string TIDRequestor::EncodeData(int32_t id, int attempts, const std::string& stamp) {
    return std::to_string(id) + "|" + std::to_string(attempts) + "|" + stamp + "|";
}

TIDRequestor::Entry TIDRequestor::DecodeData(const std::string& data) const {
    Entry e;
    const auto parts = shared::SplitText(data, "|");
    if (parts.size() != 3) {
        Chat("DecodeData has invalid data. (" + data + ")");
        return e;
    }
    e.id = static_cast<int32_t>(shared::IntOrDefault(parts[0], 0));
    e.attempts = static_cast<int>(shared::IntOrDefault(parts[1], 0));
    e.stamp = parts[2];
    if (!shared::ParseInt(parts[2]) && OnDebugLog) OnDebugLog("TimeStamp =" + parts[2]);
    return e;
}

bool TIDRequestor::Request(int32_t id) {
    if (!Active) return false;
    const std::string key = std::to_string(id);
    if (IsQueued(id)) {
        // Its answer has come and the entry would leave at the next step: it stays, to be asked for again
        // when due, because whoever asks now needs an answer that comes after the request.
        shared::TThreadStringList::Locked done(answered_);
        const int at = done->IndexOf(key);
        if (at < 0) return false;
        done->Delete(at);
        return true;
    }
    shared::TThreadStringList::Locked inbox(toQueue_);
    if (inbox->IndexOf(key) >= 0) return false;
    inbox->Add(key);
    return true;
}

bool TIDRequestor::IsQueued(int32_t id) const {
    std::string value;
    return waitingIds_.count(id) != 0 || queue_.FindByFirstKey(std::to_string(id), value) >= 0;
}

void TIDRequestor::Answered(int32_t id) { answered_.Add(std::to_string(id)); }

int TIDRequestor::ItemIDCount() const {
    // The creatures and players among the pending ids are few; the step keeps the set of them pruned.
    int others = 0;
    for (const int32_t id : assessed_)
        if (IsQueued(id)) ++others;
    return IDCount() - others;
}

bool TIDRequestor::IsAssessed(int32_t id) const {
    const auto* o = world_ != nullptr ? world_->Object(id) : nullptr;
    const int kind = o != nullptr ? o->ObjectClass() : 0;
    return kind == decal::object_class::Monster || kind == decal::object_class::Player;
}

bool TIDRequestor::ShouldSkip(int32_t id) const {
    if (!NoIDArrowOrQuarrel || hooks_ == nullptr || !hooks_->IsValidObject(id)) return false;
    const decal::IWorldObject* o = world_ ? world_->Object(id) : nullptr;
    if (o == nullptr || o->ObjectClass() != kMissileWeaponClass) return false;
    return o->Long(kAmmunitionKey) == 3 || shared::StartsWithText("Throwing", o->Name()) || o->Container() == 0;
}

void TIDRequestor::Enqueue(int32_t id) {
    std::string value;
    if (queue_.FindByFirstKey(std::to_string(id), value) >= 0) return;
    const uint64_t now = clock_.TickCount();
    queue_.Add(std::to_string(id), DueText(now), EncodeData(id, 0, DueText(now > kDayMs ? now - kDayMs : 0)));
    if (IsAssessed(id)) assessed_.insert(id);
}

void TIDRequestor::Tick() {
    if (!Active || hooks_ == nullptr) return;
    try {
        // 1. Ids posted for queueing: they join the waiting ones, and the oldest are queued.
        std::vector<std::string> posted;
        {
            shared::TThreadStringList::Locked inbox(toQueue_);
            posted = inbox->Keys();
            inbox->Clear();
        }
        for (const auto& text : posted) {
            const int32_t id = static_cast<int32_t>(shared::IntOrDefault(text, 0));
            if (waitingIds_.insert(id).second) waiting_.push_back(id);
            if (IsAssessed(id)) assessed_.insert(id);
        }
        for (int n = 0; n < kQueuedPerStep && !waiting_.empty(); ++n) {
            const int32_t id = waiting_.front();
            waiting_.pop_front();
            waitingIds_.erase(id);
            if (hooks_->IsValidObject(id) && (world_ == nullptr || world_->Object(id) == nullptr)) {
                Request(id); // the world does not know it yet: next step
                continue;
            }
            if (ShouldSkip(id)) continue;
            Enqueue(id);
        }

        // 2. Ids answered.
        std::vector<std::string> done;
        {
            shared::TThreadStringList::Locked inbox(answered_);
            done = inbox->Keys();
            inbox->Clear();
        }
        std::vector<int> leaving;
        for (const auto& text : done) {
            // An answer that came before the step queued the id: it is not asked for.
            if (const auto id = static_cast<int32_t>(shared::IntOrDefault(text, 0)); waitingIds_.erase(id) != 0)
                waiting_.erase(std::find(waiting_.begin(), waiting_.end(), id));
            std::string value;
            const int index = queue_.FindByFirstKey(text, value);
            if (index >= 0) leaving.push_back(index);
        }
        queue_.Delete(std::move(leaving));
        std::erase_if(assessed_, [this](int32_t id) { return !IsQueued(id); });

        // 3. Ask for the longest-waiting due ids.
        const uint64_t now = clock_.TickCount();
        const std::string nowText = DueText(now);
        std::vector<int32_t> ask;
        std::string due, data;
        if (queue_.Count() > 0) {
            queue_.GetBySecondKeyPosition(0, due, data);
            if (due > nowText) return;
        }
        int position = 0;
        while (position < queue_.Count() && static_cast<int>(ask.size()) < RequestPerEventAllowed) {
            std::string key2, value;
            int index = -1;
            try {
                index = queue_.GetBySecondKeyPosition(position, key2, value);
            } catch (const std::exception& e) {
                Chat(std::string("Exception in IDRequestor GetOrderedByKey2. ") + e.what());
                break;
            }
            if (index < 0) break;
            const bool last = key2 > nowText;
            const Entry entry = DecodeData(value);
            if (entry.attempts >= RemoveIfRequestMoreThen || !hooks_->IsValidObject(entry.id)) {
                queue_.Delete(index);
                ++RequestAbortedCount;
                ++position;
            } else if (key2 <= nowText) {
                if (std::find(ask.begin(), ask.end(), entry.id) == ask.end()) ask.push_back(entry.id);
                queue_.SetBySecondKeyPosition(position, DueText(now + static_cast<uint64_t>(RequestAgainInSeconds) * 1000),
                                              EncodeData(entry.id, entry.attempts + 1, entry.stamp));
                position = 0;
                continue;
            } else {
                ++position;
            }
            if (last) break;
        }

        // 4. Ask the game.
        for (int32_t id : ask) hooks_->RequestIdentify(id);
        if (ShowRequests && !ask.empty()) {
            std::string ids;
            for (size_t i = 0; i < ask.size(); ++i) ids += (i ? "," : "") + std::to_string(ask[i]);
            Chat("Req:" + ids, 8);
        }
    } catch (const std::exception& e) {
        Chat(std::string("Exception in IDRequestor EventTimer. ") + e.what());
    }
}

} // namespace plimo
