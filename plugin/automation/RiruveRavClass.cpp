/*
 * Runs the portal bot. It keeps portal records from PortalData.txt, one per character and portal
 * type. It listens to local speech, tells and two channels for tie names, "comps" and "!WhereTo".
 * Requests are queued in WorkQueue.dat and replies in memory. Each BotTick sends one reply,
 * settles a running cast and gives way to recovery and buffs. Otherwise it serves the first
 * request: it switches to the owning character, faces the cast direction, raises the caster and
 * casts, with a deadline and retries. When idle it lowers the caster and now and then chatters.
 */
#include "plugin/automation/RiruveRavClass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "plugin/automation/ClassToonSwitch.h"
#include "plugin/automation/SpellCastClass.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// These are written to BotSayings.txt when that file cannot be read.
const char* const kDefaultSayings[] = {"Its Portal bot not Potty bot -b-",
                                       "I have something to say....something... ok back to portal bot duty. -b-",
                                       "I like making swirlies in the air. -b-"};
const char* const kScarabs[] = {"Platinum Scarab", "Pyreal Scarab", "Gold Scarab", "Silver Scarab",
                                "Copper Scarab",   "Iron Scarab",   "Lead Scarab"};
constexpr uint64_t kMinuteMs = 60000;

// Trims, drops one quote at each end, then trims again, so a quoted  "Colo"  with spaces gives
// Colo.
std::string Unquoted(std::string text) {
    text = shared::Trim(text);
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    return shared::Trim(text);
}

bool IsNumber(const std::string& text) {
    const auto n = shared::ParseInt(shared::Trim(text));
    return n.has_value();
}

// Every field between separators, a trailing empty one too ("a|b|" has three).
std::vector<std::string> Fields(const std::string& text, char separator) {
    // Starting with one field means empty text still gives one field, so Command's parts[0] always
    // exists.
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == separator) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Degrees between two headings, the short way round.
double HeadingGap(double a, double b) {
    // Example: 350 and 10 differ by 340, which is over 180, so the gap is 20 degrees.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}
} // namespace

// ---------------------------------------------------------------- records and lines

std::string TPortalRecord::Line() const {
    // The field order is the one Parse reads back. A "|" inside a field would shift every later
    // field, which is why MergePortal replaces it in the tie fields.
    return shared::JoinText({Acq, ToonNumber, ToonName, PortalType, TieName, TieNameInfo, CastDirection}, "|");
}

bool ToonSlot(const std::string& toonNumber) {
    const auto n = shared::ParseInt(shared::Trim(toonNumber));
    return n && *n >= 1 && *n <= TClassToonSwitch::kSlots;
}

std::optional<TPortalRecord> TPortalRecord::Parse(const std::string& line) {
    const auto f = Fields(line, '|');
    // Exactly seven fields are needed; a line with more or fewer is rejected and logged by
    // LoadPortalData.
    if (f.size() != 7) return std::nullopt;
    return TPortalRecord{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

TRequester ParseRequester(const std::string& requester) {
    TRequester r;
    // A channel requester is stored as the channel word alone. Any other requester is "id:name",
    // and id "0" means local speech.
    if (requester == "A" || requester == "CG") {
        r.How = TRequester::Kind::Channel;
        r.Id = requester;
        return r;
    }
    const size_t colon = requester.find(':');
    r.Id = requester.substr(0, colon);
    if (colon != std::string::npos) r.Name = requester.substr(colon + 1);
    // Text without a colon becomes the whole id with no name, and SendReply then sends no tell for
    // it.
    r.How = r.Id == "0" ? TRequester::Kind::Local : TRequester::Kind::Tell;
    return r;
}

std::optional<TSpokenLine> ReadSpokenLine(const std::string& text, int type) {
    TSpokenLine spoken;
    std::string line = shared::Trim(text);
    // Channel lines start with the channel's name in brackets.
    if ((type == 18 || type == 27) && !line.empty() && line[0] == '[') {
        const size_t close = line.find(']');
        if (close != std::string::npos) line = shared::Trim(line.substr(close + 1));
    }
    // The speaker's link: <Tell:IIDString:id:Name>Name<\Tell>
    const std::string link = "<Tell:IIDString:";
    // Example: <Tell:IIDString:123:Zed>Zed<\Tell> says, "Colo" gives Id 123 and Name Zed, and the
    // line becomes Zed says, "Colo".
    if (shared::StartsWithText(link, line)) {
        const size_t idEnd = line.find(':', link.size());
        const size_t nameEnd = idEnd == std::string::npos ? std::string::npos : line.find('>', idEnd);
        if (nameEnd == std::string::npos) return std::nullopt;
        spoken.Id = line.substr(link.size(), idEnd - link.size());
        spoken.Name = line.substr(idEnd + 1, nameEnd - idEnd - 1);
        const size_t after = line.find("<\\Tell>", nameEnd);
        // 7 is the length of "<\Tell>". Without that closing tag, the text after '>' is kept as it
        // is.
        line = after == std::string::npos ? line.substr(nameEnd + 1) : spoken.Name + line.substr(after + 7);
    }
    const std::string upper = shared::UpperAscii(line);
    // The verb is searched for in the upper-cased copy, so its case in the game's text does not
    // matter. Names and messages keep their own case.
    const char* verb = type == 3 ? " TELLS YOU, " : " SAYS, ";
    const size_t at = upper.find(verb);
    // A channel line needs only a quote: the message is everything from the first quote on, and
    // the name comes from the link or the text before the verb.
    if (type == 18 || type == 27) {
        const size_t quote = line.find('"');
        if (quote == std::string::npos) return std::nullopt;
        if (spoken.Name.empty() && at != std::string::npos) spoken.Name = shared::Trim(line.substr(0, at));
        spoken.Message = Unquoted(line.substr(quote));
        return spoken;
    }
    if (at == std::string::npos) return std::nullopt;
    if (spoken.Name.empty()) spoken.Name = shared::Trim(line.substr(0, at));
    spoken.Message = Unquoted(line.substr(at + std::string(verb).size()));
    // A tell of "WhereTo" gets the "!" that channel lines need, so Handle treats both forms alike.
    if (type == 3 && shared::StartsWithText("WhereTo", spoken.Message)) spoken.Message = "!" + spoken.Message;
    return spoken;
}

// ---------------------------------------------------------------- the bot

TRiruveRavClass::TRiruveRavClass(TPortalBotHost host, const platform::Clock& clock, std::string folder)
    : host_(std::move(host)), clock_(clock), folder_(std::move(folder)) {
    std::error_code ec;
    // Creating the folder first lets the reads and the writes below work on a first start.
    std::filesystem::create_directories(folder_, ec);
    std::string text;
    // blah.dat holds the Unix time of the next chatter, and location.dat the text of "/pb
    // location". Missing files leave 0 and an empty location.
    if (shared::TryReadFileToText(folder_ + "blah.dat", text))
        nextChatter_ = shared::IntOrDefault(shared::Trim(text), 0);
    if (shared::TryReadFileToText(folder_ + "location.dat", text)) location_ = shared::Trim(text);
    LoadPortalData();
}

void TRiruveRavClass::Chat(const std::string& text) const {
    if (OnChat) OnChat(text, 13);
}

void TRiruveRavClass::Log(const std::string& text) const {
    if (OnDebugLog) OnDebugLog(text);
}

void TRiruveRavClass::Say(const std::string& text) {
    if (host_.ChatInput) host_.ChatInput(text);
}

void TRiruveRavClass::LoadPortalData() {
    const std::string file = folder_ + "PortalData.txt";
    std::string text;
    // A missing file is created empty, so the bot starts with no records.
    if (!shared::TryReadFileToText(file, text)) {
        shared::WriteTextToFile(file, "");
        text.clear();
    }
    records_.clear();
    for (const auto& line : shared::SplitLines(text)) {
        if (shared::IsBlank(line)) continue;
        auto record = TPortalRecord::Parse(shared::Trim(line));
        if (!record) {
            Log("Portal data line not understood: " + line);
            continue;
        }
        // A place the selection screen does not have would send every start of the bot to a switch that
        // never happens.
        if (!ToonSlot(record->ToonNumber)) {
            const std::string refused = "Portal record left out: ToonNumber " + shared::Trim(record->ToonNumber) +
                                        " of " + record->ToonName +
                                        " is not a place on the selection screen (1 to " +
                                        std::to_string(TClassToonSwitch::kSlots) + ").";
            Chat(refused);
            Log(refused);
            continue;
        }
        records_.push_back(*record);
    }
    // tieNames_ must stay parallel to records_, because Handle indexes records_ with the position
    // it finds in tieNames_.
    RebuildTieNames();
}

void TRiruveRavClass::SavePortalData() {
    std::vector<std::string> lines;
    for (const auto& r : records_) lines.push_back(r.Line());
    if (!shared::WriteTextToFile(folder_ + "PortalData.txt", shared::LinesText(lines)))
        Chat("Unable to save " + folder_ + "PortalData.txt");
}

void TRiruveRavClass::RebuildTieNames() {
    tieNames_.clear();
    for (const auto& r : records_) {
        tieNames_.push_back(shared::UpperAscii(shared::Trim(r.TieName)));
        const auto n = shared::ParseInt(shared::Trim(r.ToonNumber));
        if (!n || *n < 1) Chat("Invalid number for ToonNumber. For " + r.ToonName);
    }
}

const TPortalRecord* TRiruveRavClass::OwnRecord() const {
    // The match is by trimmed name, ignoring case, and the first record wins. A character with
    // both a primary and a secondary record is found by whichever is listed first.
    const std::string own = host_.OwnName ? host_.OwnName() : std::string();
    for (const auto& r : records_)
        if (shared::SameText(shared::Trim(r.ToonName), own)) return &r;
    return nullptr;
}

std::string TRiruveRavClass::OwnAcq() const {
    const TPortalRecord* own = OwnRecord();
    // A character without a record counts as account "0".
    return own != nullptr ? shared::Trim(own->Acq) : std::string("0");
}

bool TRiruveRavClass::StatusSaysOn() const {
    std::string text;
    return shared::TryReadFileToText(StatusFile(), text) && shared::Trim(text) == "Y";
}

void TRiruveRavClass::SetOn(bool on) {
    // A character without a record changes nothing: not on_, not the buffing and not the status
    // file.
    if (OwnRecord() == nullptr) return;
    // Turning on needs recovery to be ready. A refusal leaves the bot off, turns buffing off and
    // writes "N".
    on_ = false;
    if (on) {
        if (host_.RecoveryReady && !host_.RecoveryReady()) {
            Chat("Cannot turn on portal bot. You need to configure magic recovery under Chef->options tab.");
            Chat("You need to set all \"VIA\"s to magic and enter numbers for \"Below\". Setting \"Until\" values "
                 "is optional.");
        } else {
            LoadWorkQueue();
            on_ = true;
            if (host_.SetIdleTime) host_.SetIdleTime(3000000);
        }
    }
    if (host_.SetBuffing) host_.SetBuffing(on_);
    // The status file is what StatusSaysOn reads when the configuration is next applied.
    shared::WriteTextToFile(StatusFile(), on_ ? "Y" : "N");
}

// ---------------------------------------------------------------- commands

void TRiruveRavClass::Command(const std::string& text) {
    const std::string trimmed = shared::Trim(text);
    const auto parts = Fields(trimmed, ',');
    const std::string head = shared::Trim(parts[0]);
    auto refusal = [this] { Chat("You must do on/off from on a toon that is a pb toon."); };
    // "on" and "off" must be the whole trimmed command, compared ignoring case.
    if (shared::SameText(trimmed, "/PB on")) {
        SetOn(true);
        on_ ? Chat("Portal bot is now on.") : refusal();
    } else if (shared::SameText(trimmed, "/pb off")) {
        SetOn(false);
        // Off on a character of the records; any other was never on.
        OwnRecord() != nullptr ? Chat("Portal bot is now off.") : refusal();
    } else if (shared::StartsWithText("/pb location ", trimmed)) {
        // 13 is the length of "/pb location ".
        location_ = shared::Trim(trimmed.substr(13));
        shared::WriteTextToFile(folder_ + "location.dat", location_);
        Chat("PB location saved.");
    } else if ((shared::SameText(head, "/pb primary") || shared::SameText(head, "/pb secondary")) &&
               parts.size() == 6) {
        TPortalRecord r;
        r.PortalType = shared::SameText(head, "/pb primary") ? "1" : "2";
        r.Acq = shared::Trim(parts[1]);
        r.ToonNumber = shared::Trim(parts[2]);
        r.TieName = shared::Trim(parts[3]);
        r.TieNameInfo = shared::Trim(parts[4]);
        r.CastDirection = shared::Trim(parts[5]);
        MergePortal(r);
    } else if (shared::SameText(trimmed, "/pb list")) {
        for (const auto& r : records_) Chat(r.Line());
    } else {
        // Any other text, including a primary or secondary command with the wrong number of
        // fields, prints the usage.
        for (const char* line :
             {"/PB [on/off]", "/PB list", "Configure IG using below commands.",
              "/pb location blahblah. i.e. /pb location Yaraq",
              "/pb [PRIMARY/SECONDARY],ACQ#,ToonNumber,TieName,TieNameInfo,CastDirection",
              "where PRIMARY/SECONDARY is which portal to cast",
              "      ACQ# is 1,2...N which is account number from AC Quicklaunch account drop down box. Use zero "
              "if toons are all on same account or no ACQ.",
              "      ToonNumber is 1,2,3,..N which is number of spots down on pick a toon screen.",
              "      TieName is name of portal that people will use to summon.",
              "      TieNameInfo is any extra info you want to show when ppl do whereto command.",
              "      CastDirection is 0..360 and is direction to cast the portal.",
              "Example: /PB primary,0,1,Colo,blahblahcolor,45"})
            Chat(line);
    }
}

bool TRiruveRavClass::MergePortal(TPortalRecord record) {
    try {
        // The record always belongs to the character that typed the command.
        record.ToonName = host_.OwnName ? host_.OwnName() : std::string();
        if (shared::IsBlank(record.Acq)) record.Acq = "0";
        // A character number that is not a place on the selection screen would click nothing or the first.
        if (!ToonSlot(record.ToonNumber)) {
            Chat("Invalid number for ToonNumber. For " + record.ToonName + ": \"" + record.ToonNumber +
                 "\" is not 1, 2, 3, ... " + std::to_string(TClassToonSwitch::kSlots));
            return false;
        }
        if (!IsNumber(record.Acq)) {
            Chat("Invalid ACQ#: \"" + record.Acq + "\" is not 0, 1, 2, ...");
            return false;
        }
        if (shared::IsBlank(record.TieName)) {
            Chat("A portal needs a TieName.");
            return false;
        }
        // CastDirection may be blank, which means the bot casts without turning.
        if (!shared::IsBlank(record.CastDirection)) {
            const auto d = shared::ParseLooseFloat(record.CastDirection);
            if (!d || *d < 0 || *d > 360) {
                Chat("Invalid CastDirection: \"" + record.CastDirection + "\" is not 0..360");
                return false;
            }
        }
        // "|" separates the fields of a line.
        for (std::string* f : {&record.TieName, &record.TieNameInfo})
            std::replace(f->begin(), f->end(), '|', '/');
        // There is one record per character and portal type, so a second primary on the same
        // character replaces the first.
        auto same = std::find_if(records_.begin(), records_.end(), [&](const TPortalRecord& r) {
            return shared::SameText(r.ToonName, record.ToonName) && shared::SameText(r.PortalType, record.PortalType);
        });
        if (same != records_.end()) {
            *same = record;
            Chat("updated portal information.");
        } else {
            records_.push_back(record);
            Chat("Added portal information.");
        }
        // The tie list is rebuilt even when saving fails, so the record works until the next load.
        SavePortalData();
        RebuildTieNames();
        return true;
    } catch (const std::exception& e) {
        Chat(std::string("Exception in PortalDataMerge ") + e.what());
        return false;
    }
}

// ---------------------------------------------------------------- the work queue

void TRiruveRavClass::LoadWorkQueue() {
    work_.clear();
    std::string text;
    if (!shared::TryReadFileToText(folder_ + "WorkQueue.dat", text)) return;
    for (const auto& line : shared::SplitLines(text)) {
        const size_t bar = line.rfind('|');
        // The last bar splits requester from tie, so a bar inside the requester is kept. Lines
        // without a bar, or starting with one, are skipped.
        if (bar == std::string::npos || bar == 0) continue;
        work_.emplace_back(line.substr(0, bar), shared::Trim(line.substr(bar + 1)));
    }
}

void TRiruveRavClass::SaveWorkQueue() {
    std::vector<std::string> lines;
    for (const auto& [requester, tie] : work_) lines.push_back(requester + "|" + tie);
    shared::WriteTextToFile(folder_ + "WorkQueue.dat", shared::LinesText(lines));
}

// Drops the request being served and clears the caster's failure so it does not carry over to the
// next request. The queue is saved even when it was already empty.
void TRiruveRavClass::DropRequest() {
    if (!work_.empty()) {
        Chat("Removed " + work_.front().first + "|" + work_.front().second);
        work_.pop_front();
    }
    SaveWorkQueue();
    if (auto* caster = host_.Caster ? host_.Caster() : nullptr) caster->ClearFailure();
}

// ---------------------------------------------------------------- chat

bool TRiruveRavClass::Admit(const std::string& speaker) {
    const uint64_t now = clock_.TickCount();
    // Keyed by the upper-cased speaker, so names that differ only in case share one limit.
    auto& times = heard_[shared::UpperAscii(speaker)];
    while (!times.empty() && now - times.front() >= kMinuteMs) times.pop_front();
    if (static_cast<int>(times.size()) >= kMessagesPerMinute) {
        // The extra time pushed on the first refusal lifts the size above the limit, so later
        // refusals in the same burst are not logged again.
        if (times.size() == static_cast<size_t>(kMessagesPerMinute)) {
            Log("Portal bot: ignoring " + speaker + " for a while (more than " + std::to_string(kMessagesPerMinute) +
                " requests a minute)");
            times.push_back(now); // logged once per burst
        }
        return false;
    }
    times.push_back(now);
    return true;
}

void TRiruveRavClass::ChatLine(const std::string& text, int type) {
    if (!on_) return;
    // Local speech, tells and the first channel are always heard; the second channel only once a
    // location is set.
    if (type != 2 && type != 3 && type != 18 && !(type == 27 && !location_.empty())) return;
    const auto spoken = ReadSpokenLine(text, type);
    if (!spoken || spoken->Message.empty()) return;
    std::string requester;
    if (type == 18) requester = "A";
    else if (type == 27) requester = "CG";
    else if (type == 3) requester = (spoken->Id.empty() ? std::string("-1") : spoken->Id) + ":" + spoken->Name;
    else requester = "0:" + spoken->Name;
    // Channel lines are only answered for !WhereTo, never for tie names or comps.
    if ((type == 18 || type == 27) && !shared::StartsWithText("!WhereTo", spoken->Message)) return;
    Handle(requester, spoken->Name.empty() ? requester : spoken->Name, spoken->Message);
}

void TRiruveRavClass::Handle(const std::string& requester, const std::string& speaker, std::string message) {
    message = shared::Trim(message);
    // "help" is handled like !WhereTo.
    const bool whereTo = shared::StartsWithText("!WhereTo", message) || shared::SameText(message, "help");
    const bool comps = shared::SameText(message, "comps");
    const auto tie = std::find(tieNames_.begin(), tieNames_.end(), shared::UpperAscii(message));
    const bool channel = requester == "A" || requester == "CG";
    // Anything but a list request, comps or a known tie name is ignored before the rate limit, so
    // ordinary talk never counts against the speaker.
    if (!whereTo && (channel || (!comps && tie == tieNames_.end()))) return;
    if (!Admit(speaker)) return;
    if (whereTo) {
        QueuePortalList(requester);
        return;
    }
    if (comps) {
        Chat("Processing comps");
        QueueReply(requester, ComponentsReport());
        return;
    }
    // The name comes from the record, so the queue holds the tie as the record spells it and
    // RecordOfTie finds it later.
    const std::string name = records_[static_cast<size_t>(tie - tieNames_.begin())].TieName;
    // Each requester may have one request at a time, compared by the full requester string
    // including the id.
    const bool waiting = std::any_of(work_.begin(), work_.end(), [&](const auto& w) { return w.first == requester; });
    if (waiting) {
        Say("Already have a request for " + name + " portal. -b-");
        return;
    }
    work_.emplace_back(requester, name);
    SaveWorkQueue();
    Say("Request for " + name + " portal acknowledged. -b-");
}

void TRiruveRavClass::QueuePortalList(const std::string& requester) {
    std::string text = "List of portals: ";
    bool first = true;
    for (const auto& r : records_) {
        if (!first) text += ", ";
        first = false;
        text += r.TieName + " " + r.TieNameInfo;
        // Once the text passes 200 characters it is queued and a new piece begins, without the
        // heading.
        if (text.size() > 200) {
            QueueReply(requester, shared::Trim(text));
            text.clear();
        }
    }
    // Skips the reply when there are no records, or when the last piece was already sent.
    if (!shared::IsBlank(text) && text != "List of portals: ") QueueReply(requester, shared::Trim(text));
    if (!location_.empty()) QueueReply(requester, "I'm located at " + location_);
}

void TRiruveRavClass::QueueReply(const std::string& requester, const std::string& text) {
    replies_.emplace_back(requester, text);
}

std::string TRiruveRavClass::ComponentsReport() {
    auto count = [this](const std::string& name) { return host_.ItemCount ? host_.ItemCount(name) : 0; };
    std::string text = "I currently have " + std::to_string(count("Prismatic Taper")) + " Tapers";
    for (const char* scarab : kScarabs) {
        const int64_t n = count(scarab);
        // Only scarabs counted under 10 are named.
        if (n < 10) text += ", " + std::to_string(n) + " " + scarab;
    }
    return text;
}

void TRiruveRavClass::SendReply() {
    if (replies_.empty()) return;
    // One reply goes out per tick, so a long list is sent over several ticks.
    const auto [requester, text] = replies_.front();
    replies_.pop_front();
    Chat(text);
    const TRequester to = ParseRequester(requester);
    switch (to.How) {
    case TRequester::Kind::Channel:
        Say("/" + to.Id + " " + text);
        break;
    case TRequester::Kind::Tell:
        // A tell without a name is only shown locally.
        if (!to.Name.empty()) Say("@tell " + to.Name + ", " + text);
        break;
    case TRequester::Kind::Local:
        Say(text);
        break;
    }
}

// ---------------------------------------------------------------- the tick

const TPortalRecord* TRiruveRavClass::RecordOfTie(const std::string& tie) const {
    for (const auto& r : records_)
        if (shared::SameText(shared::Trim(r.TieName), tie)) return &r;
    return nullptr;
}

void TRiruveRavClass::BotTick() {
    if (!on_) return;
    std::string step = "1";
    try {
        // Records are reloaded on every tick while there are none.
        if (records_.empty()) LoadPortalData();
        SendReply();
        // A cast that landed ends its request before anything else happens this tick.
        if (casting_ && PortalLanded()) {
            // The portal stands: this request is served.
            casting_ = false;
            Chat("Portal cast.");
            DropRequest();
        }
        // The step text tells in which part an exception was thrown.
        step = "2";
        const int mode = host_.CombatMode ? host_.CombatMode() : 0;
        // Recovery and buffs take the whole tick while they work, and the caster is raised for
        // them if it is not already.
        if (host_.UpkeepStep && host_.UpkeepStep()) {
            // The recovery and the buffs use the caster too: a portal cast they cut short is cast anew
            // once they are done, with the request still first in the queue.
            casting_ = false;
            if (mode == 8) Chat("Recovery");
            else if (host_.SetCombatMode) host_.SetCombatMode(8);
            return;
        }
        step = "3";
        // A running cast holds the tick. When CastStep lets go without dropping the request, the
        // queue is worked again and the portal is cast anew.
        if (casting_ && CastStep()) return;
        step = "4";
        if (!work_.empty()) {
            WorkStep();
            return;
        }
        step = "5";
        // When idle, any mode other than 0 and 1 is set back to 1.
        if (mode != 0 && mode != 1 && host_.SetCombatMode) host_.SetCombatMode(1);
        // nextChatter_ is in Unix seconds and is compared with the clock's current time.
        if (shared::DateTimeToUnix(clock_.Now()) >= nextChatter_) Chatter();
    } catch (const std::exception& e) {
        Chat(std::string("Exception Timer event ") + e.what() + " " + step);
    }
}

bool TRiruveRavClass::IsPortalSpell(int32_t spell) {
    return spell == kPrimaryPortalSpell || spell == kSecondaryPortalSpell;
}

bool TRiruveRavClass::PortalLanded() const {
    TSpellCastClass* caster = host_.Caster ? host_.Caster() : nullptr;
    // Landed means the caster's last spell was one of the two portals and it succeeded.
    return caster != nullptr && IsPortalSpell(caster->SpellId()) && caster->Succeeded();
}

// True when the cast still holds the tick.
bool TRiruveRavClass::CastStep() {
    TSpellCastClass* caster = host_.Caster ? host_.Caster() : nullptr;
    const uint64_t now = clock_.TickCount();
    // The deadline comes first: a cast that has not landed after kCastMs drops the request.
    if (now >= castDeadline_) {
        Chat("Timed out");
        casting_ = false;
        DropRequest();
        return true;
    }
    // Another spell on the caster ends this cast but keeps the request, so the portal is cast
    // again.
    if (caster == nullptr || !IsPortalSpell(caster->SpellId())) {
        casting_ = false; // the caster went to other work: cast again
        return false;
    }
    // A cast that has neither failed nor timed out keeps waiting.
    if (!caster->Failed()) return true;
    const std::string failure = caster->FailureText();
    const std::string lower = shared::LowerAscii(failure);
    // Missing components drop the request and queue a components report for local speech.
    if (lower.find("components") != std::string::npos || lower.find("need comps") != std::string::npos) {
        Say("doh...out of comps. -b-");
        QueueReply("0", ComponentsReport());
        casting_ = false;
        DropRequest();
        return true;
    }
    // After kMaxRetries the request is dropped. Otherwise the deadline restarts and the same cast
    // is retried.
    if (caster->RetryCount() >= kMaxRetries) {
        casting_ = false;
        Chat("cast count exceeded.");
        DropRequest();
        return true;
    }
    castDeadline_ = now + kCastMs;
    const bool recast =
        lower.find("fail to summon the portal") != std::string::npos || lower.find("fizzle") != std::string::npos;
    Chat("Recast from failure. " + failure + (recast ? " Recast" : ""));
    caster->RetryCast();
    return true;
}

void TRiruveRavClass::WorkStep() {
    // Copied, because DropRequest may pop the front while the names are still in use.
    const auto [requester, tie] = work_.front();
    Chat("Have Work. " + tie);
    const TPortalRecord* record = RecordOfTie(tie);
    if (record == nullptr) {
        Chat("No portal " + tie + " any more.");
        DropRequest();
        return;
    }
    const std::string own = host_.OwnName ? host_.OwnName() : std::string();
    // The portal belongs to another character, so the bot switches. The request stays in
    // WorkQueue.dat for that character, which loads the queue when it turns on.
    if (!shared::SameText(shared::Trim(record->ToonName), own)) {
        const std::string line = "brb. Requested portal is on " + record->ToonName + ". -b-";
        Say(line);
        Chat(line);
        // Off on this character without touching the status file: the next character turns it on again.
        on_ = false;
        if (host_.SetBuffing) host_.SetBuffing(false);
        const std::string number = shared::Trim(record->ToonNumber);
        // The file holds account and slot as in "2|TOON3".
        shared::WriteTextToFile(folder_ + "PortalToonSwitch.tmp", shared::Trim(record->Acq) + "|TOON" + number);
        const std::string acq = shared::Trim(record->Acq);
        // "NEXTACCOUNT" is asked for only when the record names an account that is set, not "0"
        // and not this character's; otherwise the slot on this account is clicked.
        const bool otherAccount = !acq.empty() && acq != "0" && acq != OwnAcq();
        if (host_.SwitchCharacter) host_.SwitchCharacter(otherAccount ? "NEXTACCOUNT" : "TOON" + number);
        return;
    }
    const auto direction = shared::IsBlank(record->CastDirection) ? std::nullopt
                                                                  : shared::ParseLooseFloat(record->CastDirection);
    // When the heading is off by more than 10 degrees the bot turns and casts on a later tick.
    if (direction && host_.Heading && HeadingGap(host_.Heading(), *direction) > 10.0) {
        if (host_.FaceHeading) host_.FaceHeading(*direction);
        return;
    }
    // Outside mode 8 the caster is raised first, and the cast waits for a later tick.
    if ((host_.CombatMode ? host_.CombatMode() : 0) != 8) {
        if (host_.SetCombatMode) host_.SetCombatMode(8);
        return;
    }
    TSpellCastClass* caster = host_.Caster ? host_.Caster() : nullptr;
    if (caster == nullptr) return;
    caster->ResetCast();
    const int32_t own_id = host_.OwnId ? host_.OwnId() : 0;
    // A record of type "2" casts the secondary portal; any other type casts the primary.
    caster->Cast("0", 0, own_id, record->PortalType == "2" ? kSecondaryPortalSpell : kPrimaryPortalSpell);
    if (host_.SetCombatMode) host_.SetCombatMode(8); // kept raised while the cast winds up
    casting_ = true;
    // CastStep drops the request once this deadline passes without a landed cast.
    castDeadline_ = clock_.TickCount() + kCastMs;
    if (direction) {
        std::string degrees = shared::Trim(record->CastDirection);
        Say("Casting portal to " + record->TieName + " at " + degrees + " degrees. -b-");
    } else {
        Say("Casting portal to " + record->TieName + " -b-");
    }
}

void TRiruveRavClass::LoadSayings() {
    const std::string file = folder_ + "BotSayings.txt";
    std::string text;
    // When the file is missing, the default sayings are written and used.
    if (!shared::TryReadFileToText(file, text)) {
        std::vector<std::string> lines(std::begin(kDefaultSayings), std::end(kDefaultSayings));
        shared::WriteTextToFile(file, shared::LinesText(lines));
        sayings_ = lines;
        return;
    }
    sayings_.clear();
    for (const auto& line : shared::SplitLines(text))
        if (!shared::IsBlank(line)) sayings_.push_back(shared::Trim(line));
}

void TRiruveRavClass::Chatter() {
    // The next time is set and saved before speaking, so a restart does not chatter again early.
    nextChatter_ = shared::DateTimeToUnix(clock_.Now()) + static_cast<int64_t>(kChatterMs / 1000);
    shared::WriteTextToFile(folder_ + "blah.dat", std::to_string(nextChatter_));
    if (sayings_.empty()) LoadSayings();
    // r covers the sayings plus five more values. With 3 sayings, r runs from 0 to 7, and 3 to 7
    // (five of eight) go to the version or components lines at even odds.
    const auto r = std::uniform_int_distribution<size_t>(0, sayings_.size() + 4)(random_);
    if (r < sayings_.size()) {
        Say(sayings_[r]);
    } else if (std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
        Say("I'm a portal bot using Plimo " + (host_.Version ? host_.Version() : std::string()) + ". -b-");
    } else {
        Say(ComponentsReport());
    }
}

} // namespace plimo
