/*
 * Holds three thin subsystems, each building its tracker at Start and forwarding hub events to it.
 * The allegiance host's getters are lambdas over the context, so names, vassals and allegiance
 * size are read fresh at each call. The friends module sends at most one queued name per timer
 * tick and listens only to system-coloured chat.
 */
#include "plugin/display/TrackerModules.h"

#include "plugin/host/decal/ChatKinds.h"
#include "shared/TextHelpers.h"

namespace plimo {

// ---------------------------------------------------------------- allegiance

void TAllegianceModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    TAllegianceHost host;
    // A blank ToonName falls back to the character filter's name, or to an empty string when there
    // is no filter.
    host.OwnName = [&ctx] {
        if (!shared::IsBlank(ctx.ToonName)) return ctx.ToonName;
        return ctx.CharFilter ? ctx.CharFilter->Name() : std::string();
    };
    host.MonarchName = [&ctx] { return ctx.CharFilter ? ctx.CharFilter->MonarchName() : std::string(); };
    host.PatronName = [&ctx] { return ctx.CharFilter ? ctx.CharFilter->PatronName() : std::string(); };
    host.VassalNames = [&ctx] {
        return ctx.CharFilter ? ctx.CharFilter->VassalNames() : std::vector<std::string>{};
    };
    host.AllegianceSize = [&ctx] { return ctx.AllegianceSize; };
    host.Command = [&ctx](const std::string& text) { ctx.WTS(text); };
    host.OnChat = ctx.ChatOutput();
    host.OnDebugLog = ctx.DebugLogOutput();
    tracker_ = std::make_unique<TAllegianceInfo>(std::move(host), ctx.Clock(), ctx.DatDirectory);
}

bool TAllegianceModule::TimerStep(const TTick&) {
    tracker_->CheckHeartBeat();
    return false;
}

void TAllegianceModule::ChatText(const std::string& text, int colour, int, bool&) {
    tracker_->ChatStep(text, colour);
}

void TAllegianceModule::StatusText(const std::string& text, bool&) {
    tracker_->StatusStep(text);
}

void TAllegianceModule::ChatCommand(std::string_view, const std::string&) {
    // Every command word that reaches this handler toggles the scan, and its text is ignored. Both
    // messages are written on every toggle.
    const bool wasOn = tracker_->Active();
    tracker_->SetActive(!wasOn);
    ctx_->WTC(wasOn ? "Allegince scanning stopped." : "Allegince scanning started.");
    ctx_->WTC("Allegiance Information is stored in " + tracker_->RecordsFile());
}

// ---------------------------------------------------------------- hand-in counters

void TCountersModule::Start(TPluginContext& ctx) {
    counters_ = std::make_unique<TClassTheDeepCounter>(ctx.ProgramFilesDir);
    counters_->OnChat = ctx.ChatOutput();
}

void TCountersModule::StatusText(const std::string& text, bool&) {
    counters_->StatusStep(text);
}

// ---------------------------------------------------------------- friends

void TFriendsModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    // ProgramFilesDir is joined to the file name directly, so it must end with a path separator.
    friends_ = std::make_unique<TFriendsClass>(ctx.ProgramFilesDir + "FriendsMasterList.txt", ctx.Clock());
    friends_->OnDebugLog = ctx.DebugLogOutput();
}

bool TFriendsModule::TimerStep(const TTick&) {
    try {
        // Sending one name per tick paces the adds. During shutdown nothing is sent, and the queue
        // keeps its names.
        if (!ctx_->ShuttingDown && friends_->HasPending()) ctx_->WTS("/Friends Add " + friends_->NextPending());
    } catch (const std::exception& e) {
        ctx_->WriteDebugLog(std::string("Exception in TimerEventsMisc ") + e.what() + " ");
    }
    return false;
}

void TFriendsModule::ChatText(const std::string& text, int colour, int, bool&) {
    if (colour != decal::chat::System) return;
    const std::string oldList = TFriendsClass::kOldListText;
    // The old list's names follow its header on the same line, so only the text after the header
    // is imported.
    if (shared::StartsWithText(oldList, text)) friends_->ImportOldList(text.substr(oldList.size()));
    // The collect step runs before the header check, so the header line is never taken as a name
    // of the list it opens.
    if (friends_->IsCollecting()) friends_->CollectLine(text);
    if (shared::StartsWithText(TFriendsClass::kListText, text)) friends_->StartCollecting();
}

void TFriendsModule::ChatCommand(std::string_view, const std::string&) {
    // Any command word routed here queues every stored name, and TimerStep then sends them one per
    // tick.
    friends_->LoadAll();
}

} // namespace plimo
