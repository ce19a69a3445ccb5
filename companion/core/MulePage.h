#pragma once
// What lies beneath the "Mule" page: the muling rules of a server (MULES), the planner that decides which
// character every item belongs to (MuleTo), the pickup and drop lists, and the protection of everything a
// character carries now. Every value is a bound parameter; each call catches its own errors.
#include <functional>
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

inline constexpr const char* kMuleViewsPlaceholder = "Views";
// The rule name of the moves the "Armor Assist" page plans; "Mark All" keeps these rows and leaves their
// items where that plan sends them.
inline constexpr const char* kSuitMuleRule = "Armor Assist";

struct TMuleRule {
    int seq = 0;
    std::string toon, rule, options, createDate;
};

// The rules of a server, highest Seq first; activeOnly leaves out the rules switched off with "X".
std::vector<TMuleRule> ListMuleRules(db::FbConnection& connection, const std::string& server,
                                     bool activeOnly);
// The rules grid's statement (every rule of the server).
TBoundSql MuleRulesStatement(const std::string& server);
// The saved views whose name starts with "Mule" (letter case ignored), sorted.
std::vector<std::string> MuleViewNames(db::FbConnection& connection);

// "Add Mule": a rule with the server's next Seq. Refuses a drop-down placeholder as server, character or
// view, and a view that does not exist; answers why, or empty when the rule was added.
std::string AddMule(db::FbConnection& connection, const std::string& server, const std::string& toon,
                    const std::string& view);
// "Remove Mule" and the in-place edit of a rule's options; false when no row matched or on error.
bool RemoveMule(db::FbConnection& connection, const std::string& server, const TMuleRule& rule);
bool SetMuleOptions(db::FbConnection& connection, const std::string& server, const TMuleRule& rule,
                    const std::string& options);

struct TMarkAllResult {
    bool ok = false;
    int assigned = 0;
    std::string error;
    std::vector<std::string> skipped; // views of rules whose SQL was refused (each logged)
};
// "Mark All" for one server. Every active rule's view selects its items (protected items never); an item
// that lies outside a chest on a character of any active rule it matches stays where it is; every other
// item goes to the character of the matching rule with the lowest Seq. The server's MuleTo rows are replaced
// in one transaction, so a reader sees the old plan or the new one, never half of it; rows of the suit planner
// (kSuitMuleRule) stay. A rule whose view is missing, or whose view's SQL is refused, is skipped (the latter
// logged and named in skipped); any other error leaves the old plan in place.
// progress gets "Checking i/n view".
TMarkAllResult MarkAllMules(db::FbConnection& connection, const std::string& server,
                            const std::function<void(const std::string&)>& progress = {});

// What a character must collect (assigned to it, held by others or lying in a chest) and what it holds that
// is assigned to others.
std::vector<shared::TMuleItem> MulePickupItems(db::FbConnection& connection, const std::string& server,
                                               const std::string& toon);
std::vector<shared::TMuleItem> MuleDropItems(db::FbConnection& connection, const std::string& server,
                                             const std::string& toon);
// The characters named by the server's active rules, sorted.
std::vector<std::string> ListMuleCharacters(db::FbConnection& connection, const std::string& server);

// An item line of the lists: name " in " chest, or name " on " holder, then " Rule:" rule.
std::string MuleItemLine(const shared::TMuleItem& item);
// The "Show" box (HTML): the characters that need to mule, then the detail of each.
std::string MuleShowHtml(db::FbConnection& connection, const std::string& server);
// The "Pickup" and "Drop" boxes (HTML) of a character.
std::string MulePickupHtml(db::FbConnection& connection, const std::string& server, const std::string& toon);
std::string MuleDropHtml(db::FbConnection& connection, const std::string& server, const std::string& toon);

// Protection of a character's items outside chests (key server + "-" + character).
bool ProtectCharacter(db::FbConnection& connection, const std::string& server, const std::string& key);
bool UnprotectCharacter(db::FbConnection& connection, const std::string& key);
// "Protected on mm/dd/yyyy" or "not Protected.".
std::string ProtectionText(db::FbConnection& connection, const std::string& key);

} // namespace lodemere
