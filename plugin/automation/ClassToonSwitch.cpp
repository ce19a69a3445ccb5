/*
 * Runs the switch from one character to the next. Companion messages set the job flags and their
 * pending flags. The hub's timer steps start the pending jobs and run a pending switch. Each
 * job-finished call clears its flag and asks the companion for the next character once no job is
 * left. SwitchTo keeps the target and logs out. Logout stops the hub's timer and arms a one-shot
 * host timer that turns it back on if the log-out never happens; Stop cancels that timer and
 * blocks later ones.
 */
#include "plugin/automation/ClassToonSwitch.h"

#include <array>
#include <filesystem>
#include <memory>

#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {

// Separates a name from its mark in an account-list line; any run of it at the end of a mark is
// dropped on reading.
constexpr char kFF = '\xFF';

// The account list's lines: name and, for a finished character, "X".
struct TAccountLine {
    std::string Name, Mark;
    bool HasMark = false;
};

// Lines are split on "\n", a trailing "\r" is removed and blank lines are skipped. The name is
// everything before the first kFF; with no kFF, substr(0, npos) takes the whole line and HasMark
// stays false. For example, "Bob", kFF, "X", kFF reads as Name "Bob" and Mark "X".
std::vector<TAccountLine> ReadAccountList(const std::string& text) {
    std::vector<TAccountLine> lines;
    for (std::string line : shared::SplitText(text, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (shared::IsBlank(line)) continue;
        TAccountLine l;
        const size_t ff = line.find(kFF);
        l.Name = line.substr(0, ff);
        if (ff != std::string::npos) {
            l.HasMark = true;
            l.Mark = line.substr(ff + 1);
            while (!l.Mark.empty() && l.Mark.back() == kFF) l.Mark.pop_back();
        }
        lines.push_back(l);
    }
    return lines;
}

// Each line ends in CRLF, and a marked line gets exactly one kFF before its mark, so trailing
// separators removed on reading are not put back.
std::string AccountListText(const std::vector<TAccountLine>& lines) {
    std::string text;
    for (const auto& l : lines) text += l.Name + (l.HasMark ? std::string(1, kFF) + l.Mark : "") + "\r\n";
    return text;
}

} // namespace

// The comparison is exact and case-sensitive, so callers upper-case first; "TOON0" and "TOON15"
// fail because only 1 to kSlots are tried.
bool TClassToonSwitch::ValidTarget(const std::string& word) {
    if (word == "SAME" || word == "NEXT") return true;
    for (int n = 1; n <= kSlots; ++n)
        if (word == "TOON" + std::to_string(n)) return true;
    return false;
}

// ---------------------------------------------------------------- the companion's switches

void TClassToonSwitch::CompanionMessage(uint8_t code, const std::string& text) {
    namespace P = shared::ToPlugin;
    // Pending is set only on an off-to-on change, so a repeated "on" does not restart a running
    // job. An "off" clears the flag but leaves pending as it was; FollowUpStep needs both set
    // before it starts anything.
    const auto turn = [this](bool on, bool& flag, bool& pending, const char* started) {
        if (on && !flag) {
            pending = true;
            Chat(started);
        }
        flag = on;
    };
    switch (code) {
    case P::AutoScan: {
        const bool on = shared::ParseYesNo(text);
        if (on) Chat("Auto Inventory is on.");
        turn(on, AutoInventory, ScanPending, "Auto Starting a Full Scan of Inventory.");
        break;
    }
    case P::AutoSwitch:
        AutoSwitching = shared::ParseYesNo(text);
        if (AutoSwitching) Chat("Auto Toon switching is on.");
        break;
    case P::NextToon: {
        // Only a well-formed target counts; "NEXT" changes nothing.
        const auto next = shared::ParseNextToonAnswer(text);
        if (!next || next->What == shared::TNextToon::Kind::Next) break;
        SwitchTarget = shared::NextToonTarget(*next);
        Chat("Switching Next. " + SwitchTarget);
        SwitchPending = true;
        break;
    }
    case P::AutoMule:
        if (const auto mule = shared::ParseSwitchWithName(text)) {
            turn(mule->On, AutoMuling, MulePending, "Auto Starting Muling.");
            MulePartner = mule->Name;
        }
        break;
    case P::PaperDollGiver:
        // Unlike muling, the paper-doll partner is stored only when the message turns the job on,
        // so an "off" keeps the last name.
        if (const auto giver = shared::ParseSwitchWithName(text)) {
            if (giver->On) {
                Chat("Auto PD is on.");
                PaperDollPartner = giver->Name;
            }
            turn(giver->On, AutoPaperDoll, PaperDollPending, "Auto Starting PD.");
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- the account list

std::string TClassToonSwitch::AccountListFile() const {
    // The reference names a server and a character; nothing in it may lead out of the folder.
    std::string name = ctx_.ToonAccountRef;
    // Separators and NUL become '_', and an empty, "." or ".." name gets a "_" prefix, so the
    // result stays a plain file name inside DatDirectory; for example "../x" becomes ".._x" and
    // ".." becomes "_..".
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return ctx_.DatDirectory + name + ".dat";
}

void TClassToonSwitch::SetAccountCharacters(const std::vector<std::string>& sortedNames) {
    // The list is written only when there are names and an account reference, and only when no
    // file exists yet, so marks from earlier sessions survive later logins. The names keep the
    // given order, and NextToon's TOON number is a name's 1-based place in that order.
    if (sortedNames.empty() || shared::IsBlank(ctx_.ToonAccountRef)) return;
    const std::string file = AccountListFile();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return;
    std::vector<TAccountLine> lines;
    for (const auto& n : sortedNames) lines.push_back({n, {}, false});
    if (!shared::WriteTextToFile(file, AccountListText(lines))) ctx_.WriteDebugLog("Unable to write " + file);
}

// ---------------------------------------------------------------- jobs done

void TClassToonSwitch::InventoryDone() {
    // Identifications the companion asked for end the same way; only a wanted scan counts.
    if (!AutoInventory) return;
    // The flag is cleared before RequestNext because RequestNext returns while any job flag is
    // still on.
    AutoInventory = false;
    ScanPending = false;
    RequestNext();
}

void TClassToonSwitch::MulingFinished() {
    AutoMuling = false;
    MulePending = false;
    RequestNext();
}

void TClassToonSwitch::PaperDollFinished() {
    AutoPaperDoll = false;
    PaperDollPending = false;
    RequestNext();
}

void TClassToonSwitch::RequestNext() {
    // For example, if muling ends while the inventory scan is still on, nothing is sent until
    // InventoryDone clears that flag as well.
    if (AutoMuling || AutoInventory || AutoPaperDoll || !AutoSwitching) return;
    Chat("Requesting Next toon from companion.");
    ctx_.SendToCompanion(shared::BuildNextToonRequest(ctx_.ToonServer + "-" + ctx_.ToonName));
}

// ---------------------------------------------------------------- the timer

bool TClassToonSwitch::FollowUpStep() {
    // Each job's starter runs once for each pending flag set, and never after its job flag is
    // turned off. The step always returns false, so the tick goes on to later steps.
    if (ScanPending && AutoInventory) {
        ScanPending = false;
        if (StartFullScan) StartFullScan();
    }
    if (MulePending && AutoMuling) {
        MulePending = false;
        if (StartMuling) StartMuling();
    }
    if (PaperDollPending && AutoPaperDoll) {
        PaperDollPending = false;
        if (StartPaperDoll) StartPaperDoll();
    }
    return false;
}

bool TClassToonSwitch::PendingStep() {
    if (!SwitchPending) return false;
    // Whatever comes of it, the switch is no longer pending.
    SwitchPending = false;
    // A blank target still uses up the pending switch and returns true, so the tick ends without
    // any log-out.
    if (shared::IsBlank(SwitchTarget)) return true;
    Command("/toonswitch " + SwitchTarget);
    return true;
}

// ---------------------------------------------------------------- "/ToonSwitch"

void TClassToonSwitch::Command(const std::string& text) {
    try {
        std::vector<std::string> words;
        // Empty words are dropped, so repeated spaces are allowed. Exactly two words are needed:
        // fewer show the usage line, and more are ignored without a message. The second word is
        // upper-cased, so "toon3" works.
        for (const auto& w : shared::SplitText(shared::Trim(text), " "))
            if (!w.empty()) words.push_back(w);
        if (words.size() < 2) {
            Chat("/ToonSwitch SAME,NEXT,TOON1....TOON6]");
            return;
        }
        if (words.size() > 2) return;
        SwitchTo(shared::UpperAscii(shared::Trim(words[1])));
    } catch (const std::exception& e) {
        Chat(std::string("Exception in ToonSwitch ") + e.what());
    }
}

bool TClassToonSwitch::SwitchTo(const std::string& target) {
    // These two targets skip ValidTarget and the config file; they are only kept in the context
    // before the log-out.
    if (target == "EXITACCOUNT" || target == "NEXTACCOUNT") {
        ctx_.ToonSwitch = target;
        Chat("Exiting. Done with this account.");
        Logout();
        return true;
    }
    if (!ValidTarget(target)) {
        Chat("Should be TOON1,Toon2,...Toon10");
        return false;
    }
    ctx_.ToonSwitch = target;
    shared::WriteTextToFile(ctx_.ProgramFilesDir + "Config/ToonSwitch.txt", target);
    // NEXT does not log out here. NextToon turns it into a TOONn and comes back through Command,
    // which calls SwitchTo with that concrete target, so the context and the file end up holding
    // TOONn.
    if (target == "NEXT") {
        NextToon();
        return true;
    }
    Chat("Exiting and Switching to " + target);
    Logout();
    return true;
}

void TClassToonSwitch::NextToon() {
    try {
        std::string text;
        std::vector<TAccountLine> lines;
        const std::string file = AccountListFile();
        // A missing or unreadable file leaves lines empty, so nothing is chosen and the character
        // logs out with no target.
        if (shared::TryReadFileToText(file, text)) lines = ReadAccountList(text);
        int chosen = 0;
        // Every unmarked line whose trimmed name equals the current character (case ignored) is
        // marked before the choice, so the current character is not chosen again. A line that
        // already carries a different mark is not re-marked.
        for (auto& l : lines)
            if (!l.HasMark && shared::SameText(shared::Trim(l.Name), ctx_.ToonName)) {
                l.HasMark = true;
                l.Mark = "X";
            }
        // The first line not marked "X" wins, and chosen is its 1-based place. For example, with
        // A(X), B and C and the current character B, B gets marked and TOON3 is chosen. A 15th
        // name would fail ValidTarget in SwitchTo, which only writes to chat.
        for (size_t i = 0; i < lines.size() && chosen == 0; ++i)
            if (!lines[i].HasMark || lines[i].Mark != "X") chosen = static_cast<int>(i) + 1;
        // The list is written before the switch so the new mark survives the log-out.
        if (!lines.empty() && !shared::WriteTextToFile(file, AccountListText(lines)))
            ctx_.WriteDebugLog("Unable to write " + file);
        if (chosen > 0) {
            Command("/ToonSwitch TOON" + std::to_string(chosen));
            return;
        }
        // Nobody is left: log out and click nothing on the selection screen.
        ctx_.ToonSwitch.clear();
        Logout();
    } catch (const std::exception& e) {
        Chat(std::string("Exception in NextToon ") + e.what());
    }
}

void TClassToonSwitch::Logout() {
    // The hub's timer stops first, so no further step runs while the game logs out.
    ctx_.SetTimerEnabled(false);
    if (ctx_.ACHook != nullptr) ctx_.ACHook->Logout();
    // A log-out the game never carries out would leave the plugin without its timer: after a while the
    // timer runs again and the switch may be asked for anew.
    if (ctx_.System != nullptr && logoutTimer_ == 0 && !stopped_) {
        // A one-shot: the host's timer goes at its first call, whether this object still lives or not.
        decal::IHostSystem* system = ctx_.System;
        // The id lives in a shared int because SetTimer returns it only after the lambda has been
        // built; the lambda reads it through the pointer to kill its own timer. alive is a weak
        // copy of life_, which dies with this object, so once it has expired nothing of this
        // object is touched.
        auto id = std::make_shared<int>(0);
        std::weak_ptr<int> alive = life_;
        logoutTimer_ = *id = system->SetTimer(static_cast<int>(kLogoutTimeoutMs), [this, system, id, alive] {
            system->KillTimer(*id);
            if (alive.expired()) return;
            // After the time-out the target is dropped, the hub's timer runs again, and the next
            // character is asked for again, still subject to RequestNext's conditions.
            logoutTimer_ = 0;
            if (ctx_.ShuttingDown || stopped_) return;
            ctx_.WriteDebugLog("Log out not answered; the timer runs again.");
            ctx_.ToonSwitch.clear();
            ctx_.SetTimerEnabled(true);
            RequestNext();
        });
    }
}

void TClassToonSwitch::Stop() {
    stopped_ = true;
    // stopped_ makes a late callback and any later Logout do nothing; a timer that is still armed
    // is killed.
    if (ctx_.System != nullptr && logoutTimer_ != 0) ctx_.System->KillTimer(logoutTimer_);
    logoutTimer_ = 0;
}

} // namespace plimo
