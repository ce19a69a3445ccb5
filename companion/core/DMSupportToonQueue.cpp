/*
 * Keeps the character work queue in TOONQUEUE and answers which character a plugin should log in
 * next. Entries are read oldest first by their ID, and a character's account is looked up in TOONS
 * by server and name. NextToonSwitch combines these steps: it removes the finished character's
 * entries, takes the oldest remaining entry of its account and turns it into a place in the
 * account's sorted character list. Each query runs on the statement the factory returns for its
 * SQL text. Read methods answer empty or false on database errors, while QueueToon lets them reach
 * the caller.
 */
#include "companion/core/DMSupportToonQueue.h"

#include <algorithm>

#include "companion/core/db/FbCursor.h"
#include "shared/Collation.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;

std::string TDMSupportToonQueue::AccountOfToon(const std::string& server, const std::string& toon) {
    try {
        FbStatement& st = statement_("Select ToonAccountRef FROM Toons WHERE Server=:Server and Toon=:Toon");
        st.SetText("Server", server);
        st.SetText("Toon", toon);
        FbCursor cur = st.Open();
        // The first matching row's reference is taken; a character without a TOONS row answers
        // empty, as does any error.
        return cur.Next() ? cur.Text("ToonAccountRef") : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void TDMSupportToonQueue::QueueToon(const std::string& key, const std::string& job) {
    // The key is split only to find the account; the whole key is stored as ServerToonName.
    const auto split = shared::SplitServerToon(key);
    // An unknown character is queued under an empty account, so only a lookup with a blank
    // account, which reads every account, returns it.
    const std::string account = AccountOfToon(split.Server, split.Toon);
    FbStatement& st = statement_("INSERT INTO TOONQUEUE(ToonAccountRef,ServerToonName,Options) "
                                 "VALUES (:ToonAccountRef, :ServerToonName,:Options)");
    st.SetText("ToonAccountRef", account);
    st.SetText("ServerToonName", key);
    st.SetText("Options", job);
    st.Execute();
}

bool TDMSupportToonQueue::ClearToonQueue() {
    try {
        // Every entry of every account is removed; an error answers false.
        statement_("DELETE FROM ToonQueue").Execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDMSupportToonQueue::RemoveQueuedToon(const std::string& key) {
    try {
        FbStatement& st = statement_("DELETE FROM ToonQueue WHERE ServerToonName=:ServerToonName");
        st.SetText("ServerToonName", key);
        st.Execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TDMSupportToonQueue::TQueued TDMSupportToonQueue::FirstQueuedToon(const std::string& account) {
    TQueued out;
    try {
        // The two statements differ only in the account filter, so AccountRef is bound only for
        // the filtered one. FIRST(1) with order by ID yields the oldest entry, since IDs come from
        // the table's generator in insertion order.
        FbStatement& st =
            shared::IsBlank(account)
                ? statement_("Select FIRST(1) Options, ServerToonName FROM ToonQueue order by ID")
                : statement_("Select FIRST(1) Options, ServerToonName FROM ToonQueue "
                             "WHERE ToonAccountRef=:AccountRef order by ID");
        if (!shared::IsBlank(account)) st.SetText("AccountRef", account);
        FbCursor cur = st.Open();
        if (cur.Next()) {
            out.Job = cur.Text("Options");
            out.Key = cur.Text("ServerToonName");
        }
    } catch (const std::exception&) {
        // On error the key is cleared, so callers, which test the key, see no entry even if Job
        // was already read.
        out.Key.clear();
    }
    return out;
}

std::vector<std::string> TDMSupportToonQueue::Names(const std::string& sql, const std::string& param,
                                                    const std::string& value) {
    std::vector<std::string> names;
    try {
        FbStatement& st = statement_(sql);
        // Every caller passes SQL with exactly one text parameter that selects a TOON column.
        st.SetText(param, value);
        FbCursor cur = st.Open();
        while (cur.Next()) names.push_back(cur.Text("TOON"));
    } catch (const std::exception&) {
        return {};
    }
    // The list is sorted here with OrdinalCompare rather than by ORDER BY, so positions counted
    // from it follow that comparison.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return shared::OrdinalCompare(a, b) < 0; });
    return names;
}

std::vector<std::string> TDMSupportToonQueue::ToonsOfAccount(const std::string& server, const std::string& toon) {
    const std::string account = AccountOfToon(server, toon);
    if (shared::IsBlank(account)) return {};
    return Names("Select TOON FROM Toons WHERE ToonAccountRef=:AccountRef", "AccountRef", account);
}

std::vector<std::string> TDMSupportToonQueue::ToonsOfServer(const std::string& server) {
    // A blank server would shrink the prefix to just "-", so it answers empty at once; server
    // "Frost" gives "Frost-", which matches "Frost-Ann" but not "Frostwood-Ann".
    if (shared::IsBlank(server)) return {};
    // A prefix test, not a pattern: a server name with "_" or "%" in it matches only itself.
    return Names("Select TOON FROM Toons WHERE ToonAccountRef STARTING WITH :Prefix", "Prefix", server + "-");
}

shared::TNextToon TDMSupportToonQueue::NextToonSwitch(const std::string& key) {
    const auto done = shared::SplitServerToon(key);
    // The finished character leaves the queue before the search, so none of its own entries can be
    // picked next.
    RemoveQueuedToon(key);
    // When the finished character has no account, FirstQueuedToon searches every account. The key
    // it finds then gets an empty list from ToonsOfAccount and ends in the NEXT answer.
    const TQueued next = FirstQueuedToon(AccountOfToon(done.Server, done.Toon));
    shared::TNextToon answer;
    if (shared::IsBlank(next.Key)) {
        const TQueued any = FirstQueuedToon({});
        answer.What = shared::TNextToon::Kind::ExitAccount;
        answer.Job = any.Job;
        answer.Key = any.Key;
        return answer;
    }
    const std::vector<std::string> toons = ToonsOfAccount(done.Server, done.Toon);
    const std::string name = shared::SplitServerToon(next.Key).Toon;
    const auto at = std::find_if(toons.begin(), toons.end(),
                                 [&](const std::string& t) { return shared::SameText(t, name); });
    if (at == toons.end()) return answer; // "NEXT"
    answer.What = shared::TNextToon::Kind::Toon;
    // The position counts from 1: with the account's characters sorted as Ann, Bob, Cy and Bob
    // queued next, Position is 2.
    answer.Position = static_cast<int>(at - toons.begin()) + 1;
    answer.Job = next.Job;
    answer.Key = next.Key;
    return answer;
}

} // namespace lodemere
