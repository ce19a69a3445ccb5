/*
 * Learns how a spell cast sent through the magic host went, from the game's chat, status text and
 * error numbers. Cast sends the spell and marks it as waiting. ChatText, StatusText and GameError
 * act only while it waits, turning a line into a success, a failure text or a note of someone
 * else's cast. Casting the same spell on the same target again counts a retry, and a resist in the
 * last failure adds to the resist count. A new spell or target resets both counts.
 */
#include "plugin/automation/SpellCastClass.h"

#include "plugin/host/ChatText.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A "You cast " line: success when it names the spell.
void ReadYouCast(const std::string& text, const std::string& spellName, TCastLine& line) {
    // A blank spell name turns every "You cast " line into another cast. The name is matched
    // trimmed and case-blind anywhere in the line.
    if (!shared::StartsWithText("You cast ", text)) return;
    if (!shared::IsBlank(spellName) &&
        shared::UpperAscii(text).find(shared::UpperAscii(shared::Trim(spellName))) != std::string::npos)
        line.Success = true;
    else
        line.OtherCast = true;
}
} // namespace

TCastLine ReadCastChatLine(const std::string& text, int colour, const std::string& spellName) {
    TCastLine line;
    // Only the first failure that matches is kept, yet ReadYouCast still runs afterwards. A line
    // can therefore carry both a failure and a success, and Answer lets the failure win.
    if (!IsGameLine(text, colour)) return line;
    const std::string lower = shared::LowerAscii(text);
    if (Contains(lower, "is an invalid target"))
        line.Failure = "Invalid Target";
    else if (Contains(lower, "fail to summon"))
        line.Failure = "fail to summon the portal";
    else if (Contains(lower, "have enough mana to cast this spell."))
        line.Failure = "not enough mana.";
    else if (Contains(lower, "resists your spell"))
        line.Failure = "Resist";
    // The game writes what a cast did into the magic chat.
    ReadYouCast(text, spellName, line);
    return line;
}

TCastLine ReadCastStatusLine(const std::string& text, const std::string& spellName) {
    TCastLine line;
    const std::string lower = shared::LowerAscii(text);
    // Some of these checks read the raw text, so they are case-sensitive. An out-of-range line
    // keeps the whole line as its failure text.
    if (Contains(text, "fail to summon"))
        line.Failure = "fail to summon the portal";
    else if (Contains(lower, "is an invalid target") ||
             Contains(lower, "has no appropriate targets equipped for this spell."))
        line.Failure = "Invalid Target";
    else if (Contains(text, "target is out of range"))
        line.Failure = text;
    else if (Contains(text, "resists your spell"))
        line.Failure = "Resist";
    else if (Contains(lower, "you do not have all of this spell's components"))
        line.Failure = "Need comps.";
    ReadYouCast(text, spellName, line);
    return line;
}

// Turns the game's cast error numbers into failure texts. An unknown number gives an empty text,
// which GameError ignores.
std::string CastErrorText(int64_t type) {
    switch (type) {
    case 29:
        return "You are too busy!";
    case 1018:
        return "You have attempted an impossible spell path!";
    case 1022:
        return "You do not know that spell!";
    case 1024:
        return "You do not have all the components for this spell.";
    case 1025:
        return "You do not have enough Mana to cast this spell.";
    case 1026:
        return "Your spell fizzled.";
    case 1027:
        return "Your spell\"s target is missing!";
    case 1028:
        return "Your projectile spell mislaunched!";
    case 1188:
        return "You fail to summon the portal!";
    case 1289:
        return "has no appropriate targets equipped for this spell";
    default:
        return {};
    }
}

TSpellCastClass::TSpellCastClass(IMagicHost& host, const platform::Clock& clock)
    : host_(host), clock_(clock) {}

// caster_ is set to "0" and spellId_ to 0, so the next Cast with a real spell takes the new-cast
// branch.
void TSpellCastClass::ResetCast() {
    retryCount_ = 0;
    spellId_ = 0;
    targetId_ = 0;
    caster_ = "0";
    failed_ = false;
    resistCount_ = 0;
}

void TSpellCastClass::ClearFailure() {
    failed_ = false;
    failureText_.clear();
}

void TSpellCastClass::RetryCast() {
    // The failure is cleared before the cast goes again, so a resist is counted from what it was.
    const bool resisted = shared::LowerAscii(failureText_).find("resist") != std::string::npos;
    ClearFailure();
    Cast(caster_, flag_, targetId_, spellId_);
    if (resisted) ++resistCount_;
}

// Always returns 1. Only a change of spell or target starts a new cast, so a new caster or flag
// with the same pair is not stored. The log reports failed_ as it stood before this cast was
// answered.
int TSpellCastClass::Cast(const std::string& caster, int flag, int32_t target, int32_t spell) {
    waiting_ = true;
    // Every cast starts without a success: the last cast's answer is not this one's.
    succeeded_ = false;
    if (spell != spellId_ || target != targetId_) {
        retryCount_ = 0;
        spellId_ = spell;
        targetId_ = target;
        caster_ = caster;
        flag_ = flag;
        failed_ = false;
        resistCount_ = 0;
        const auto info = host_.SpellById(spell);
        spellName_ = info ? shared::Trim(info->name) : std::string();
    } else {
        ++retryCount_;
        if (shared::LowerAscii(failureText_).find("resist") != std::string::npos) ++resistCount_;
    }
    sentAt_ = clock_.TickCount();
    host_.Cast(spell, target);
    Log(std::string(failed_ ? "**CastSpell Failure " : "**CastSpell Sucess ") + spellName_ + "(" +
        std::to_string(spell) + ")" + " on " + std::to_string(target) + " " + failureText_);
    return 1;
}

bool TSpellCastClass::InFlight() const {
    // A cast stops counting as in flight kAnswerMs after it is sent, even with no answer. Unsigned
    // subtraction needs TickCount never to run behind sentAt_.
    return waiting_ && clock_.TickCount() - sentAt_ < kAnswerMs;
}

void TSpellCastClass::Fail(const std::string& text) {
    failed_ = true;
    failureText_ = text;
    waiting_ = false;
}

void TSpellCastClass::ChatText(const std::string& text, int colour) {
    if (waiting_) Answer(ReadCastChatLine(text, colour, spellName_), text);
}

void TSpellCastClass::StatusText(const std::string& text) {
    if (waiting_) Answer(ReadCastStatusLine(text, spellName_), text);
}

void TSpellCastClass::Answer(const TCastLine& line, const std::string& text) {
    // The failure is checked first, so a line carrying both a failure and a success counts as a
    // failure. A failure also ends the wait.
    if (!line.Failure.empty()) return Fail(line.Failure);
    if (line.Success) {
        succeeded_ = true;
        waiting_ = false;
    } else if (line.OtherCast && OnChat) {
        OnChat(spellName_ + ":" + text, 13);
    }
}

void TSpellCastClass::GameError(int64_t type) {
    // Errors arriving while nothing waits are dropped, so a late error cannot fail a finished
    // cast.
    if (!waiting_) return;
    const std::string text = CastErrorText(type);
    if (!text.empty()) Fail(text);
}

bool TSpellCastClass::IsTooBusy() const {
    // Reads only the last failure text, which ClearFailure and RetryCast empty.
    return shared::LowerAscii(failureText_).find("you are too busy!") != std::string::npos;
}

} // namespace plimo
