/*
 * Keeps a server's mule rules (table MULES), works out which inventory items those rules should
 * move (MuleTo), builds HTML lists of what each toon picks up or hands over, and keeps each toon's
 * protection list (MuleProtect). Each function opens its own transaction on the given connection.
 * Failures are caught, written to the connection's log with the operation's name, and returned as
 * an empty list, false, "not Protected." or a message, so callers never see the exception.
 * MarkAllMules reads every active rule's view in one read-only transaction, then rebuilds the
 * server's MuleTo rows in one write transaction. The HTML functions build on ListMuleCharacters
 * and the pickup and drop lists, escaping every piece of text.
 */
#include "companion/core/MulePage.h"

#include <QString>

#include <algorithm>
#include <map>
#include <set>

#include "companion/core/DMSupportCommon.h"
#include "companion/core/ItemQueries.h"
#include "companion/core/ToonQueuePage.h"
#include "companion/core/ViewStore.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using namespace db;

namespace {

// Appended when only active rules are wanted: a rule whose Options is 'X' is left out, and a null
// Options counts as active.
const char* const kActive = " and (Options is null or Options<>'X')";

void LogError(FbConnection& connection, const std::string& where, const std::exception& e) {
    connection.WriteLog(where + ": " + e.what());
}

// Binds every pair as text; the pairs come from BuildViewSql or from RunOnRule's extra parameters.
void Bind(FbStatement& st, const SqlParameters& params) {
    for (const auto& [name, value] : params)
        st.SetText(name, value);
}

// Goes through UTF-8 so multi-byte names survive Qt's escaping of <, >, & and quotes.
std::string Html(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toHtmlEscaped().toStdString();
}

// Items matched by a rule's view, by GUID: where each lies.
struct TPlace {
    // The toon comes from the view's Toon column; chest is blank when the toon carries the item.
    std::string toon, chest;
};

// The lists of the data module, on a read-only transaction of their own.
std::vector<shared::TMuleItem> MuleItems(FbConnection& connection, const std::string& server,
                                         const std::string& toon, bool drop) {
    // TDMSupportCommon asks for statements by their SQL text; the lambda prepares each text once
    // per call and reuses it, all on the one read-only transaction. On failure the list is empty,
    // so the caller cannot tell an error from a toon with nothing to move.
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        std::map<std::string, std::unique_ptr<FbStatement>> statements;
        const plimo::TVerbageClass verbage;
        TDMSupportCommon common(
            [&](const std::string& sql) -> FbStatement& {
                auto& st = statements[sql];
                if (!st) st = std::make_unique<FbStatement>(tx, sql);
                return *st;
            },
            verbage);
        // drop picks the chest list (what the toon hands over), otherwise the pickup list.
        return drop ? common.MuleChestList(server, toon) : common.MuleList(server, toon);
    } catch (const std::exception& e) {
        LogError(connection, "Mule list", e);
        return {};
    }
}

} // namespace

// Rules come highest Seq first. A Seq that is not a number reads as 0.
std::vector<TMuleRule> ListMuleRules(FbConnection& connection, const std::string& server, bool activeOnly) {
    std::vector<TMuleRule> rules;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, std::string("Select Seq,Toon,Rule,Options,Create_Date FROM Mules where Server=:Server") +
                               (activeOnly ? kActive : "") + " order by Seq DESC");
        st.SetText("Server", server);
        FbCursor cur = st.Open();
        while (cur.Next())
            rules.push_back({static_cast<int>(shared::IntOrDefault(cur.Text("Seq"), 0)), cur.Text("Toon"),
                             cur.Text("Rule"), cur.Text("Options"), cur.Text("Create_Date")});
    } catch (const std::exception& e) {
        LogError(connection, "ListMuleRules", e);
        // An error returns no rules at all rather than the rows read before it.
        rules.clear();
    }
    return rules;
}

// Same columns and order as ListMuleRules but inactive rules included, returned as SQL with bound
// parameters for the caller to run.
TBoundSql MuleRulesStatement(const std::string& server) {
    return {"SELECT SEQ,TOON,RULE,OPTIONS,CREATE_DATE FROM MULES where Server=:Server order by SEQ DESC",
            {{"Server", server}}};
}

std::vector<std::string> MuleViewNames(FbConnection& connection) {
    std::vector<std::string> names;
    for (auto& n : TViewStore(connection).ListViewNames())
        if (shared::StartsWithText("Mule", n)) names.push_back(std::move(n));
    return names;
}

// Returns an empty string on success, otherwise a message for the user. Server, toon and view are
// checked in that order, and MULES is touched only after all of them pass.
std::string AddMule(FbConnection& connection, const std::string& server, const std::string& toon,
                    const std::string& view) {
    if (IsNoChoice(server) || server == kPickServerFirst) return "Pick a server first.";
    if (IsNoChoice(toon) || toon == kPickServerFirst) return "Pick a toon first.";
    if (view.empty() || view == kMuleViewsPlaceholder) return "Pick a view first.";
    if (!TViewStore(connection).ViewNameExists(view)) return "There is no view named " + view + ".";
    try {
        FbTransaction tx(connection);
        // The new Seq is one past the server's highest, so rules 1, 2 and 5 give 6, and a server
        // with no rules gets 1.
        FbStatement next(tx, "Select coalesce(max(Seq),0)+1 as NextSeq from Mules where Server=:Server");
        next.SetText("Server", server);
        FbCursor cur = next.Open();
        const std::string seq = cur.Next() ? cur.Text("NextSeq") : "1";
        // Closed before the insert runs on the same transaction.
        cur.Close();
        FbStatement st(tx, "INSERT INTO MULES (Seq,Server,Toon,Rule,Create_Date) "
                           "VALUES (:Seq,:Server,:Toon,:Rule,CURRENT_DATE)");
        st.SetText("Seq", seq);
        st.SetText("Server", server);
        st.SetText("Toon", toon);
        st.SetText("Rule", view);
        st.Execute();
        tx.Commit();
    } catch (const std::exception& e) {
        LogError(connection, "AddMule", e);
        return std::string("Could not add the rule: ") + e.what();
    }
    return {};
}

namespace {
// A rule is matched on all four of server, Seq, toon and rule, so a rule that no longer matches
// all four is left untouched and the count is 0. head supplies the DELETE or UPDATE, more binds
// its extra parameters. Commits its own transaction and lets exceptions reach the caller.
std::uint64_t RunOnRule(FbConnection& connection, const std::string& head, const std::string& server,
                        const TMuleRule& rule, const SqlParameters& more = {}) {
    FbTransaction tx(connection);
    FbStatement st(tx, head + " where Server=:Server and Seq=:Seq and Toon=:Toon and Rule=:Rule");
    st.SetText("Server", server);
    st.SetText("Seq", std::to_string(rule.seq));
    st.SetText("Toon", rule.toon);
    st.SetText("Rule", rule.rule);
    Bind(st, more);
    const auto n = st.Execute();
    tx.Commit();
    return n;
}
} // namespace

// True only when a row was deleted.
bool RemoveMule(FbConnection& connection, const std::string& server, const TMuleRule& rule) {
    try {
        return RunOnRule(connection, "DELETE FROM MULES", server, rule) > 0;
    } catch (const std::exception& e) {
        LogError(connection, "RemoveMule", e);
        return false;
    }
}

bool SetMuleOptions(FbConnection& connection, const std::string& server, const TMuleRule& rule,
                    const std::string& options) {
    try {
        // An options text of 'X' takes the rule out of ListMuleRules' active lists and so out of
        // MarkAllMules.
        return RunOnRule(connection, "UPDATE MULES set Options=:Options, Mod_Date=CURRENT_DATE", server, rule,
                         {{"Options", options}}) > 0;
    } catch (const std::exception& e) {
        LogError(connection, "SetMuleOptions", e);
        return false;
    }
}

TMarkAllResult MarkAllMules(FbConnection& connection, const std::string& server,
                            const std::function<void(const std::string&)>& progress) {
    TMarkAllResult result;
    // Because rules come highest Seq first, each item's match list ends with the lowest Seq that
    // selected it: rules 7 and 3 both selecting an item give {7, 3}, and rule 3 wins below.
    const auto rules = ListMuleRules(connection, server, true); // highest Seq first
    TViewStore views(connection);
    // Per item: its place and the rules that select it, lowest Seq last.
    std::map<std::string, TPlace> places;
    std::map<std::string, std::vector<const TMuleRule*>> matches;
    // Leaves out every item recorded in MuleProtect for the toon that holds it, so a protected
    // toon's items are never assigned.
    const TBoundSql notProtected{
        "(not exists (select 1 from MULEPROTECT where MuleProtect.GUID=Inventory.GUID and "
        "MuleProtect.InvToonName=Inventory.InvToonName))",
        {}};
    try {
        FbTransaction read(connection, TxMode::ReadOnly);
        for (size_t i = 0; i < rules.size(); ++i) {
            const TMuleRule& rule = rules[i];
            if (progress)
                progress("Checking " + std::to_string(i) + "/" + std::to_string(rules.size()) + " " + rule.rule);
            // A rule whose view no longer exists is skipped without being listed in
            // result.skipped.
            const auto view = views.LoadView(rule.rule);
            if (!view) continue;
            // A view whose own SQL is refused (by the checks or by the database) costs its rule only.
            std::vector<std::pair<std::string, TPlace>> found;
            try {
                // Chest and InvToonName are added to the view's columns, so each row also says
                // where the item lies.
                const TBoundSql sql = BuildViewSql(server, shared::LinesText({"Chest", "InvToonName"}),
                                                   view->filter, view->sort, notProtected);
                FbStatement st(read, sql.sql);
                Bind(st, sql.params);
                FbCursor cur = st.Open();
                while (cur.Next())
                    found.emplace_back(cur.Text("GUID"), TPlace{cur.Text("Toon"), cur.Text("Chest")});
            } catch (const std::exception& e) {
                LogError(connection, "Mark All skipped the rule " + rule.rule + " of " + rule.toon, e);
                result.skipped.push_back(rule.rule);
                continue;
            }
            // Rows are gathered first, so a rule that fails halfway through its cursor adds no
            // matches.
            for (auto& [guid, place] : found) {
                places[guid] = std::move(place);
                matches[guid].push_back(&rule);
            }
        }
        // The read transaction ends before the write transaction starts.
        read.Commit();

        FbTransaction write(connection);
        // Items already assigned under kSuitMuleRule keep their rows and get no new assignment.
        std::set<std::string> kept;
        FbStatement suit(write, "Select GUID from MuleTo where Server=:Server and MuleRule=:Kept");
        suit.SetText("Server", server);
        suit.SetText("Kept", kSuitMuleRule);
        for (FbCursor cur = suit.Open(); cur.Next();)
            kept.insert(cur.Text("GUID"));
        // Every other MuleTo row of the server, null MuleRule included, is deleted and rebuilt
        // from the matches.
        FbStatement clear(write, "Delete From MuleTo where Server=:Server and (MuleRule is null or MuleRule<>:Kept)");
        clear.SetText("Server", server);
        clear.SetText("Kept", kSuitMuleRule);
        clear.Execute();
        FbStatement assign(write, "INSERT INTO MuleTo (MuleTo,Server,MuleRule,GUID,Create_Date) "
                                  "Values(:MuleTo,:Server,:MuleRule,:GUID,CURRENT_DATE)");
        for (const auto& [guid, matched] : matches) {
            const TPlace& place = places[guid];
            // An item needs no move when a toon carries it (not in a chest) and some rule
            // selecting it belongs to that same toon. Carried by toon A and selected by rules of A
            // and B: skipped. In A's chest: assigned to the lowest-Seq rule.
            const bool inChest = shared::Trim(place.chest) != "";
            const bool settled = !inChest && std::any_of(matched.begin(), matched.end(), [&](const TMuleRule* r) {
                                     return r->toon == place.toon;
                                 });
            if (settled || kept.count(guid)) continue;
            const TMuleRule& winner = *matched.back();
            assign.SetText("MuleTo", winner.toon);
            assign.SetText("Server", server);
            assign.SetText("MuleRule", winner.rule);
            assign.SetText("GUID", guid);
            assign.Execute();
            ++result.assigned;
        }
        write.Commit();
        result.ok = true;
    } catch (const std::exception& e) {
        // On any error after the rules were listed, ok stays false, error holds the engine's text
        // and no assignment count is reported.
        LogError(connection, "MarkAllMules", e);
        result.error = e.what();
        result.assigned = 0;
    }
    return result;
}

std::vector<shared::TMuleItem> MulePickupItems(FbConnection& connection, const std::string& server,
                                               const std::string& toon) {
    return MuleItems(connection, server, toon, false);
}

std::vector<shared::TMuleItem> MuleDropItems(FbConnection& connection, const std::string& server,
                                             const std::string& toon) {
    return MuleItems(connection, server, toon, true);
}

// Distinct toons of the active rules, in std::set order.
std::vector<std::string> ListMuleCharacters(FbConnection& connection, const std::string& server) {
    std::set<std::string> toons;
    for (const auto& r : ListMuleRules(connection, server, true))
        toons.insert(r.toon);
    return {toons.begin(), toons.end()};
}

std::string MuleItemLine(const shared::TMuleItem& item) {
    // A chest name that is blank after trimming means the holder carries the item.
    if (shared::Trim(item.Chest) != "") return item.ItemName + " in " + item.Chest + " Rule:" + item.MuleRule;
    return item.ItemName + " on " + item.Holder + " Rule:" + item.MuleRule;
}

namespace {
std::string Heading(const std::string& text) { return "<p><b><u>" + Html(text) + "</u></b></p>"; }

std::string LinesHtml(const std::vector<shared::TMuleItem>& items, const std::string& indent) {
    std::string out;
    for (const auto& i : items)
        out += indent + Html(MuleItemLine(i)) + "<br>";
    return out;
}
} // namespace

// Only toons with pickup items are listed, and the summary and the detail use the same list, so
// they name the same toons. AccountOfToon is queried once per listed toon.
std::string MuleShowHtml(FbConnection& connection, const std::string& server) {
    std::vector<std::pair<std::string, std::vector<shared::TMuleItem>>> lists;
    for (const auto& c : ListMuleCharacters(connection, server))
        if (auto items = MulePickupItems(connection, server, c); !items.empty())
            lists.emplace_back(c, std::move(items));
    std::string out = Heading("      Toons that need to mule.");
    for (const auto& [c, items] : lists)
        out += Html(c + " on Account: " + AccountOfToon(connection, server, c)) + "<br>";
    out += Heading("      Detail on toons that need to mule.");
    for (const auto& [c, items] : lists)
        out += Html(c) + "<br>" + LinesHtml(items, "&nbsp;&nbsp;&nbsp;");
    return out;
}

// The heading and every item line are escaped; an empty list gives the heading alone.
std::string MulePickupHtml(FbConnection& connection, const std::string& server, const std::string& toon) {
    return Heading(toon + " picks up") + LinesHtml(MulePickupItems(connection, server, toon), "&nbsp;&nbsp;&nbsp;");
}

std::string MuleDropHtml(FbConnection& connection, const std::string& server, const std::string& toon) {
    return Heading(toon + " hands over") + LinesHtml(MuleDropItems(connection, server, toon), "&nbsp;&nbsp;&nbsp;");
}

// Replaces the toon's protection list with what it carries now (Chest=''), delete and insert in
// one transaction, so protecting again brings no duplicates. The delete matches on InvToonName
// alone, the insert on server and InvToonName.
bool ProtectCharacter(FbConnection& connection, const std::string& server, const std::string& key) {
    try {
        FbTransaction tx(connection);
        FbStatement clear(tx, "DELETE FROM MULEPROTECT WHERE INVTOONNAME=:InvToonName");
        clear.SetText("InvToonName", key);
        clear.Execute();
        FbStatement st(tx, "INSERT INTO MuleProtect(InvToonName, GUID, ItemName, Create_Date) "
                           "select InvToonName, GUID, ItemName, CURRENT_DATE from Inventory "
                           "where Server=:Server and InvToonName=:InvToonName and Chest=''");
        st.SetText("Server", server);
        st.SetText("InvToonName", key);
        st.Execute();
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        LogError(connection, "ProtectCharacter", e);
        return false;
    }
}

// Removes every protection row for the key, on any server.
bool UnprotectCharacter(FbConnection& connection, const std::string& key) {
    try {
        FbTransaction tx(connection);
        FbStatement st(tx, "DELETE FROM MULEPROTECT WHERE INVTOONNAME=:InvToonName");
        st.SetText("InvToonName", key);
        st.Execute();
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        LogError(connection, "UnprotectCharacter", e);
        return false;
    }
}

// Reads the first protection row found for the key; the rows of one ProtectCharacter call share
// one Create_Date.
std::string ProtectionText(FbConnection& connection, const std::string& key) {
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "Select Create_Date,INVTOONNAME from MuleProtect where INVTOONNAME=:INVTOONNAME");
        st.SetText("INVTOONNAME", key);
        FbCursor cur = st.Open();
        if (!cur.Next()) return "not Protected.";
        const std::string d = cur.Text("Create_Date"); // YYYY-MM-DD
        // A YYYY-MM-DD text is shown as MM/DD/YYYY; a shorter text is shown as it stands.
        if (d.size() >= 10) return "Protected on " + d.substr(5, 2) + "/" + d.substr(8, 2) + "/" + d.substr(0, 4);
        return "Protected on " + d;
    } catch (const std::exception& e) {
        LogError(connection, "ProtectionText", e);
        // An error reads the same as having no protection.
        return "not Protected.";
    }
}

} // namespace lodemere
