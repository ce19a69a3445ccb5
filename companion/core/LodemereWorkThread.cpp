#include "companion/core/LodemereWorkThread.h"

#include <cctype>
#include <cstdio>

#include "companion/core/AtomicFile.h"
#include "companion/core/InventorySearch.h"
#include "companion/core/WorkTexts.h"
#include "companion/core/db/FbError.h"
#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using shared::TMsgInfo;
using shared::Trim;
namespace C = shared::ToCompanion;

namespace {
std::string TimeText(const platform::Clock& clock) {
    const auto now = clock.Now();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    return buffer;
}

std::string ServerOf(const std::string& inv) {
    const size_t dash = inv.find('-');
    return dash == std::string::npos ? inv : inv.substr(0, dash);
}

// An item record the writer may store: an owner, a server and a numeric id.
std::string ItemProblem(const shared::InventoryInfo& item) {
    if (shared::IsBlank(item.Server)) return "missing server name";
    if (!shared::ParseInt(Trim(item.GUID))) return "item id is not a number";
    return {};
}

// Pictures of the paper doll are small captures; anything far larger is not one.
constexpr size_t kMaxPictureBytes = 8u << 20;
} // namespace

TLodemereWorkThread::TLodemereWorkThread(Options options, shared::TLodemereMsgClass& msgClass,
                                         const platform::Clock& clock)
    : options_(std::move(options)), msgClass_(msgClass), clock_(clock) {
    dm_ = std::make_unique<TDMFBThread>(options_.dataBaseName, options_.credentials, verbage_,
                                        [this](const std::string& line) { Activity(line); });
}

TLodemereWorkThread::~TLodemereWorkThread() { Stop(); }

bool TLodemereWorkThread::ConnectThreadDatabase(std::string& error) { return dm_->ConnectThreadDatabase(error); }

void TLodemereWorkThread::Start() {
    if (thread_.joinable()) return;
    running_ = true;
    suspended_ = true;
    thread_ = std::thread([this] { Execute(); });
}

void TLodemereWorkThread::Resume() {
    {
        std::lock_guard lock(mutex_);
        resume_ = true;
    }
    wake_.notify_all();
}

void TLodemereWorkThread::RequestStop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

void TLodemereWorkThread::Stop() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
    if (dm_) dm_->Disconnect();
}

std::vector<std::string> TLodemereWorkThread::TakeActivity() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.swap(activity_);
    return lines;
}

void TLodemereWorkThread::SetWorkOptions(const TWorkOptions& options) {
    std::lock_guard lock(mutex_);
    workOptions_ = options;
}

TWorkOptions TLodemereWorkThread::WorkOptions() const {
    std::lock_guard lock(mutex_);
    return workOptions_;
}

void TLodemereWorkThread::Activity(const std::string& line) {
    if (out_) {
        out_->activity.push_back(line);
        return;
    }
    std::lock_guard lock(mutex_);
    activity_.push_back(line);
}

void TLodemereWorkThread::WorkLog(const std::string& line) {
    shared::WriteDailyLog((options_.home / "logs" / "Lodemere").string(), line, clock_);
}

void TLodemereWorkThread::Flush(Outbox& out) {
    {
        std::lock_guard lock(mutex_);
        activity_.insert(activity_.end(), out.activity.begin(), out.activity.end());
    }
    for (const auto& [caption, message] : out.replies) msgClass_.SendToPlugin(caption, message);
}

void TLodemereWorkThread::Execute() {
    running_ = true;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            suspended_ = true;
            wake_.wait(lock, [this] { return resume_ || stopRequested_; });
            resume_ = false;
            suspended_ = false;
        }
        try {
            DrainQueue();
        } catch (const std::exception& e) {
            Activity(std::string(" - Exception ") + e.what());
            WorkLog(std::string("Lodemere Exception ") + e.what());
        }
        std::lock_guard lock(mutex_);
        if (stopRequested_ && msgClass_.Count() == 0) {
            if (!carried_.empty())
                WorkLog(std::to_string(carried_.size()) + " messages could not be stored: the database was not reachable");
            break;
        }
    }
    Activity(" - UpdateThread Stopped");
    suspended_ = false;
    running_ = false;
}

// ---------------------------------------------------------------- bursts

void TLodemereWorkThread::DrainQueue() {
    std::vector<TMsgInfo> pending;  // handled in the open transaction, not yet committed
    lastCaller_.clear();
    for (;;) {
        TMsgInfo m;
        bool answered = false;
        {
            std::lock_guard lock(mutex_);
            if (!carried_.empty()) {
                m = std::move(carried_.front().message);
                answered = carried_.front().answered;
                carried_.pop_front();
            } else if (!msgClass_.Pop(m)) {
                break;
            }
        }
        bool added = false;
        try {
            // A saved view runs in a read-only transaction of its own: what this burst stored so far is
            // committed first, so a view or search finds every item sent before it.
            if (m.Code == C::Search && !pending.empty()) Commit(pending);
            int losses = 0;
            for (;;) {
                try {
                    if (!dm_->Connected()) throw ConnectionLost{};
                    HandleGuarded(m, answered);
                    break;
                } catch (const ConnectionLost&) {
                    if (++losses > 3) {
                        ++failed_;
                        Activity("Message " + std::to_string(m.Code) + " from " + std::to_string(m.Sender) +
                                 " dropped: the database connection was lost each time it ran");
                        WorkLog("Message " + std::to_string(m.Code) + " from " + std::to_string(m.Sender) +
                                " dropped after repeated connection loss");
                        break;
                    }
                    Reconnect();
                    Replay(pending);
                }
            }
            pending.push_back(m);
            added = true;
            ++handled_;
            if (AfterMessage) AfterMessage(m);
            if (pending.size() >= options_.maxUncommitted) Commit(pending);
        } catch (const db::FbError& e) {
            // The database cannot be reached: what this burst did not commit is kept, in order, for the next.
            std::lock_guard lock(mutex_);
            if (!added) carried_.push_front({m, answered});
            for (auto it = pending.rbegin(); it != pending.rend(); ++it) carried_.push_front({*it, true});
            const std::string line = "The database cannot be reached; " +
                                     std::to_string(carried_.size() + msgClass_.Count()) +
                                     " messages wait for it: " + e.what();
            activity_.push_back(line);
            return;
        }
    }
    try {
        Commit(pending);
    } catch (const db::FbError& e) {
        std::lock_guard lock(mutex_);
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) carried_.push_front({*it, true});
        activity_.push_back("The database cannot be reached; " + std::to_string(carried_.size() + msgClass_.Count()) +
                            " messages wait for it: " + e.what());
    }
}

bool TLodemereWorkThread::HasCarried() const {
    std::lock_guard lock(mutex_);
    return !carried_.empty();
}

void TLodemereWorkThread::HandleGuarded(const TMsgInfo& m, bool replay) {
    Outbox out;
    try {
        dm_->MarkMessage();
        out_ = &out;
        Handle(m, out);
        out_ = nullptr;
    } catch (const ConnectionLost&) {
        out_ = nullptr;
        throw;
    } catch (const std::exception& e) {
        out_ = nullptr;
        const auto* fb = dynamic_cast<const db::FbError*>(&e);
        if ((fb && fb->IsConnectionLost()) || !dm_->Connected()) throw ConnectionLost{};
        try {
            dm_->UndoMessage();
        } catch (const std::exception&) {
            if (!dm_->Connected()) throw ConnectionLost{};
            throw;
        }
        if (replay) return;
        ++failed_;
        const std::string line = "Message " + std::to_string(m.Code) + " from " + std::to_string(m.Sender) + " (" +
                                 senders_.Caption(m.Sender) + ") failed and was undone: " + e.what();
        out.replies.clear();
        out.activity.push_back(line);
        WorkLog(line);
    }
    if (!replay) Flush(out);
}

void TLodemereWorkThread::Replay(std::vector<TMsgInfo>& pending) {
    for (int attempt = 0;; ++attempt) {
        try {
            for (const auto& p : pending) HandleGuarded(p, true);
            return;
        } catch (const ConnectionLost&) {
            if (attempt >= 3) throw db::FbError("the database connection was lost while running the burst again");
            Reconnect();
        }
    }
}

void TLodemereWorkThread::Commit(std::vector<TMsgInfo>& pending) {
    for (int attempt = 0;; ++attempt) {
        try {
            if (!dm_->Connected()) throw ConnectionLost{};
            dm_->CommitBurst();
            ++commits_;
            pending.clear();
            return;
        } catch (const ConnectionLost&) {
        } catch (const db::FbError& e) {
            if (dm_->Connected() && !e.IsConnectionLost()) throw;
        }
        if (attempt >= 3) throw db::FbError("the database connection was lost while committing");
        Reconnect();
        Replay(pending);
    }
}

void TLodemereWorkThread::Reconnect() {
    Activity("Database connection lost; connecting again.");
    WorkLog("Database connection lost; connecting again.");
    dm_->Disconnect();
    std::string error;
    for (int i = 0; i < options_.reconnectTries; ++i) {
        if (dm_->ConnectThreadDatabase(error)) {
            Activity("Database connected again.");
            return;
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::seconds(1));
    }
    WorkLog("Unable to connect the work thread's database: " + error);
    throw db::FbError("Unable to connect the work thread's database: " + error);
}

// ---------------------------------------------------------------- dispatch

void TLodemereWorkThread::Handle(const TMsgInfo& m, Outbox& out) {
    const auto log = [&out](const std::string& line) { out.activity.push_back(line); };
    const std::string caption = senders_.Caption(m.Sender);
    const auto reply = [&](const shared::TMessage& message) {
        out.replies.emplace_back(senders_.Caption(m.Sender), message);
    };
    log("Activity: " + currentToon_);
    bool handled = true;
    switch (m.Code) {
    case C::Heartbeat:
        senders_.Apply(m);
        currentToon_ = shared::CallerName(m.Text);
        break;
    case C::Hello: {
        senders_.Apply(m);
        const TWorkOptions o = WorkOptions();
        log("Start " + TimeText(clock_) + " " + lastCaller_ + " " + m.Text);
        reply(shared::BuildAutoSwitch(o.AutoToonSwitching));
        log(std::string("AutoToonSwitch ") + lastCaller_ + " " + (o.AutoToonSwitching ? "Y" : "N"));
        reply(shared::BuildAutoScan(o.AutoFullScan));
        log(std::string("AutoFullScan ") + lastCaller_ + " " + (o.AutoFullScan ? "Y" : "N"));
        reply(shared::BuildAutoMule({o.AutoMule, o.ToonToGiveoverChest}));
        log("AutoMule " + lastCaller_ + " " + o.ToonToGiveoverChest);
        reply(shared::BuildPaperDollGiver({o.PaperDollGiver, o.PaperDollGiveToToonName}));
        reply(shared::BuildSpellCount(dm_->SpellCount()));
        reply(shared::BuildMaxStatsTable(dm_->ClassDMSupportCommon().MaxStatsEntries()));
        lastCaller_ = shared::CallerName(m.Text);
        break;
    }
    case C::CharacterDump:
        AugmentationDump(m, out);
        break;
    case C::ItemSeen:
    case C::ScanItem: {
        const auto item = shared::ParseItem(m.Text);
        if (!item) {
            log("Bad item text from " + caption + " (" + std::to_string(m.Text.size()) + " bytes); nothing stored");
            break;
        }
        log(std::string(m.Code == C::ScanItem ? "FS Merge " : "Merge ") + item->InvToonName + " " + item->ItemName +
            " " + item->GUID + " Container=" + item->Container + " Slot=" + item->ContainerSlot);
        if (shared::IsBlank(item->InvToonName)) break;
        if (const std::string problem = ItemProblem(*item); !problem.empty()) {
            if (shared::IsBlank(item->Server)) log("ooops missing server name.");
            log("Item not stored (" + problem + "): " + item->GUID);
            break;
        }
        dm_->StoreItem(*item, m.Code == C::ItemSeen);
        break;
    }
    case C::ScanStart:
        log("Delete All " + m.Text);
        if (!shared::IsBlank(m.Text)) dm_->DeleteCharacterItems(m.Text);
        break;
    case C::ItemGone: {
        const auto gone = shared::ParseItemGone(m.Text);
        if (!gone) {
            log("Bad delete text from " + caption);
            break;
        }
        const std::string server = ServerOf(gone->InvToonName);
        if (dm_->IsChestItem(server, gone->Guid))
            log("Delete for chest item. Ignored. " + gone->InvToonName + " [" + gone->Guid + "]");
        else if (dm_->DeleteItemClosingGap(server, gone->Guid))
            log("Delete " + gone->InvToonName + " " + gone->Guid);
        else
            log("Delete for non Inv Item. Ignored. " + gone->InvToonName + " [" + gone->Guid + "]");
        break;
    }
    case C::ContainerSlots:
        log("ContainerSlots");
        SlotList(m, false, out);
        break;
    case C::StackChange: {
        const auto s = shared::ParseStackChange(m.Text);
        if (!s) {
            log("Bad stack text from " + caption);
            break;
        }
        log("AdjustStackSize " + s->InvToonName + " " + s->Guid + " Stack=" + s->Stack + " Value=" + s->Value);
        if (!shared::IsBlank(s->InvToonName)) dm_->SetStackAndValue(s->InvToonName, s->Guid, s->Stack, s->Value);
        break;
    }
    case C::PositionChange: {
        const auto p = shared::ParsePositionChange(m.Text);
        if (!p) {
            log("Bad position text from " + caption);
            break;
        }
        log("Adjust position " + p->InvToonName + " " + p->Guid + " " + p->Container + " " + p->Slot + " " + p->Pack);
        if (!shared::IsBlank(p->InvToonName)) dm_->SetItemPosition(p->InvToonName, p->Guid, p->Slot, p->Container, p->Pack);
        break;
    }
    case C::ItemCount:
        if (!shared::IsBlank(m.Text)) {
            const std::string n = dm_->CountPackItems(m.Text);
            log("Inventory Item Count " + m.Text + " " + n);
            reply(shared::BuildItemCountAnswer(n));
        }
        break;
    case C::Search: {
        const auto s = shared::ParseSearchRequest(m.Text);
        if (!s || shared::IsBlank(s->Toon)) break;
        TInventorySearch search(dm_->Connection());
        std::string request = s->Request;
        std::vector<shared::TFoundItem> found;
        if (shared::CutPrefix("View ", request)) {
            found = search.RunView(s->Server, s->Toon, request, false);
            log("View " + s->Toon + " " + request + " item count=" + std::to_string(found.size()));
        } else if (shared::CutPrefix("ViewHot ", request)) {
            found = search.RunView(s->Server, s->Toon, request, true);
            log("ViewHot " + s->Toon + " " + request + " item count=" + std::to_string(found.size()));
        } else {
            found = search.RunSearch(dm_->Tx(), s->Server, s->Request);
            log("Search " + s->Toon + " " + s->Request + " item count=" + std::to_string(found.size()));
        }
        if (!search.Problem().empty()) log("  " + search.Problem());
        reply(shared::BuildSearchResult(found));
        break;
    }
    case C::ItemInfo: {
        const auto r = shared::ParseItemInfoRequest(m.Text);
        if (!r || shared::IsBlank(r->Toon)) break;
        const shared::InventoryInfo a = dm_->LoadItem(r->Server, r->Guid);
        const std::string comment = a.GUID.empty() ? std::string() : dm_->ReadItemComment(a.Server, a.GUID);
        log("Display Info " + r->Toon + " " + a.ItemName);
        reply(shared::BuildItemInfoAnswer(ItemInformationLines(a, comment, verbage_)));
        break;
    }
    case C::MassPositions:
        MassPositions(m, out);
        break;
    case C::CharacterStats: {
        log(m.Text);
        const auto toon = shared::ParseCharacterStats(m.Text);
        if (!toon) {
            log("Bad character text from " + caption + "; nothing stored");
            break;
        }
        log("Char " + toon->Toon);
        if (!shared::IsBlank(toon->Toon)) {
            if (shared::IsBlank(toon->Server)) {
                log("ooops missing server name.");
                break;
            }
            dm_->StoreCharacter(*toon);
        }
        break;
    }
    case C::Logout: {
        const std::string name = shared::CallerName(caption);
        const auto fields = shared::ParseFields(m.Text);
        if (fields.size() == 3)
            log("Logout " + name + " " + fields[1] + " " + fields[2]);
        else
            log("Logout " + name + " NS ? EW ? " + m.Text);
        senders_.Apply(m);
        break;
    }
    case C::AutoScanQuery:
        handled = false;
        reply(shared::BuildAutoScan(WorkOptions().AutoFullScan));
        break;
    case C::AutoSwitchQuery:
        handled = false;
        reply(shared::BuildAutoSwitch(WorkOptions().AutoToonSwitching));
        break;
    case C::NextToon: {
        handled = false;
        // The character queue arrives with its own work; until then no character is queued.
        const shared::TNextToon answer;
        const shared::TMessage message = shared::BuildNextToonAnswer(answer);
        log("* Toon Switch. " + message.Text + " (the character queue is not available yet)");
        reply(message);
        break;
    }
    case C::Noop:
        handled = false;
        break;
    case C::ItemMoved: {
        const auto b = shared::ParseItem(m.Text);
        if (!b) {
            log("Bad item text from " + caption + "; nothing stored");
            break;
        }
        shared::InventoryInfo a = dm_->LoadItem(b->Server, b->GUID);
        if (!a.GUID.empty() && Trim(a.GUID) == Trim(b->GUID)) {
            log("Move" + b->InvToonName + " " + a.ItemName + " " + b->GUID + " Container=" + b->Container +
                " Slot=" + b->ContainerSlot);
            a.Container = b->Container;
            a.ContainerSlot = b->ContainerSlot;
            a.EquippedSlots = b->EquippedSlots;
            dm_->StoreItem(a, true);
        }
        break;
    }
    case C::MuleQuery: {
        handled = false;
        const auto key = shared::SplitServerToon(m.Text);
        auto& common = dm_->ClassDMSupportCommon();
        const auto mule = common.MuleList(key.Server, key.Toon);
        const auto chest = common.MuleChestList(key.Server, key.Toon);
        const shared::TMessage muleMessage = shared::BuildMuleList(mule);
        const shared::TMessage chestMessage = shared::BuildMuleChestList(chest);
        log("* Mule. " + muleMessage.Text);
        log("* MuleChest. " + chestMessage.Text);
        if (!mule.empty()) reply(muleMessage);
        reply(chestMessage);
        break;
    }
    case C::StorageSlots:
        log("StorageSlots");
        SlotList(m, true, out);
        break;
    case C::ServerToons: {
        handled = false;
        const auto ids = dm_->ClassDMSupportCommon().ServerToonIds(shared::SplitServerToon(m.Text).Server);
        if (!ids.empty()) reply(shared::BuildServerToonsAnswer(ids));
        break;
    }
    case C::AtlasItem: {
        const auto a = shared::ParseItem(m.Text);
        if (!a) {
            log("Bad item text from " + caption + "; nothing stored");
            break;
        }
        log("Atlas " + a->InvToonName + " " + a->ItemName + " " + a->GUID + " Container=" + a->Container +
            " Slot=" + a->ContainerSlot);
        dm_->InsertAtlasLocation(*a);
        break;
    }
    case C::SpellTable: {
        const auto rows = shared::ParseSpellTable(m.Text);
        log("Spells " + std::to_string(rows.size()));
        dm_->StoreSpells(rows);
        break;
    }
    case C::KnownSpells: {
        const auto rows = shared::ParseKnownSpells(m.Text);
        if (!rows) {
            log("Bad known-spells text from " + caption + "; nothing stored");
            break;
        }
        log("Spells " + std::to_string(rows->size()));
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& r : *rows) pairs.emplace_back(r.ServerToon, r.SpellId);
        dm_->StoreKnownSpells(pairs);
        break;
    }
    case C::Location: {
        const std::string name = shared::CallerName(caption);
        const auto p = shared::ParsePosition(m.Text);
        if (!p) {
            log("Location " + name + " NS ? EW ? " + m.Text);
            break;
        }
        log("Location " + name + " " + p->NorthSouth + " " + p->EastWest);
        const auto key = shared::SplitServerToon(name);
        dm_->SetCharacterLocation(key.Toon, key.Server, p->LandBlock, p->NorthSouth, p->EastWest);
        break;
    }
    case C::PaperDoll: {
        const auto key = shared::SplitServerToon(shared::CallerName(caption));
        const std::string server = caption == shared::kUnknownCaption ? std::string() : key.Server;
        const shared::TPaperDoll doll = shared::ParsePaperDoll(m.Text);
        const std::string id = Trim(doll.ItemId);
        log("PaperDoll " + key.Toon + " " + id + " " + doll.Picture.substr(0, 3));
        if (doll.Picture.size() > kMaxPictureBytes) {
            log("Picture of " + std::to_string(doll.Picture.size()) + " bytes refused for item " + id);
            break;
        }
        if (server.empty()) break;
        dm_->ClassDMSupportCommon().StoreItemImage(id, server, doll.Picture);
        dm_->StorePaperDollImage(id, server, doll.Picture);
        break;
    }
    case C::MaxStatsEntry: {
        const std::string name = shared::CallerName(caption);
        const auto entry = shared::ParseMaxStatsEntry(m.Text);
        log("New MaxStats received " + name + m.Text);
        if (entry) dm_->ClassDMSupportCommon().StoreMaxStats(*entry);
        else log("Bad maximum-stats text from " + caption + "; nothing stored");
        break;
    }
    default:
        handled = false;
        break;
    }
    if (!handled) log(m.Text);
}

void TLodemereWorkThread::SlotList(const TMsgInfo& m, bool containerCheck, Outbox& out) {
    const auto log = [&out](const std::string& line) { out.activity.push_back(line); };
    const auto list = shared::ParseSlotList(m.Text);
    if (!list) {
        log("Bad slot list from " + senders_.Caption(m.Sender));
        return;
    }
    std::vector<std::string> needIds;
    shared::InventoryInfo container;
    container.Server = list->Server;
    container.GUID = list->Container;
    std::string slot, holder;
    const bool known = !shared::IsBlank(list->Server) && dm_->FindItemPosition(container, slot, holder);
    if (containerCheck && !known) {
        log("Container does not exist. " + list->Container);
        std::vector<std::string> ids{list->Container};
        ids.insert(ids.end(), list->Items.begin(), list->Items.end());
        ids.insert(ids.end(), list->Wielded.begin(), list->Wielded.end());
        out.replies.emplace_back(senders_.Caption(m.Sender), shared::BuildNeedIds(ids));
        return;
    }
    if (known) {
        log("Storage/Pack known. ID " + list->Container);
    } else {
        log("Storage/Pack not known. Will request ID." + list->Container);
        needIds.push_back(list->Container);
    }
    log("SetContainerSlot " + list->Container);
    if (!shared::IsBlank(list->Server)) {
        // One unit: the savepoint of the message undoes every step when one fails, so no row is left at -2.
        dm_->SetContainerSlots(list->Server, list->Container, -2);
        int slotNumber = 0;
        for (const auto& id : list->Items) {
            if (!dm_->SetItemSlot(list->Server, id, slotNumber)) needIds.push_back(id);
            ++slotNumber;
        }
        if (list->OwnInventory) log("Wield flag *");
        for (const auto& id : list->Wielded)
            if (!dm_->SetItemSlot(list->Server, id, -1)) needIds.push_back(id);
        const auto strays = dm_->DeleteStrays(list->Server, list->Container, -2);
        log("Strays removed " + std::to_string(strays));
    }
    if (!needIds.empty()) {
        log("Need IDs for " + shared::JoinText(needIds, ","));
        out.replies.emplace_back(senders_.Caption(m.Sender), shared::BuildNeedIds(needIds));
    }
}

void TLodemereWorkThread::MassPositions(const TMsgInfo& m, Outbox& out) {
    const auto log = [&out](const std::string& line) { out.activity.push_back(line); };
    const auto mass = shared::ParseMassPositions(m.Text);
    if (!mass) {
        log("Bad mass position text from " + senders_.Caption(m.Sender));
        return;
    }
    std::vector<std::string> needIds;
    for (const auto& c : mass->PackIds) dm_->SetContainerSlots(mass->Server, c, -2);
    log("Mass Adjust position " + mass->InvToonName);
    for (const auto& item : mass->Items)
        if (!dm_->SetItemPosition(mass->InvToonName, item.Guid, item.Slot, item.Container, item.Pack))
            needIds.push_back(item.Guid);
    for (const auto& c : mass->PackIds)
        log("Strays removed " + std::to_string(dm_->DeleteStrays(mass->Server, c, -2)));
    if (!needIds.empty()) {
        log("Need IDs for " + shared::JoinText(needIds, ","));
        out.replies.emplace_back(senders_.Caption(m.Sender), shared::BuildNeedIds(needIds));
    }
}

void TLodemereWorkThread::AugmentationDump(const TMsgInfo& m, Outbox& out) {
    out.activity.push_back(m.Text);
    const auto dump = ReadAugmentationDump(shared::ParseLines(m.Text), currentToon_, verbage_);
    currentToon_ = dump.character;
    if (dump.lines.empty()) return;
    std::string text;
    for (const auto& line : dump.lines) text += line + "\r\n";
    // The character's name comes from the dump: keep only what is safe in a file name.
    std::string safe;
    for (char c : dump.character) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ' ') ? c : '_';
    const auto file = options_.home / ("Augs" + safe + ".txt");
    if (!shared::WriteTextToFile(file.string(), text)) out.activity.push_back("Unable to write " + file.string());
}

} // namespace lodemere
