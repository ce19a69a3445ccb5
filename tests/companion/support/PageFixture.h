#pragma once
// The small inventory the main window's pages are tested on: on the server "Dark'Tide" the characters
// O'Brien, Alice and Bob, a storage chest with a pack inside, a hook, and items whose names carry apostrophes
// and double quotes; a second server "Other" with one character. A running companion core on it (no windows)
// with a scripted prompt service, for the page logic.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "companion/core/CompanionCore.h"
#include "companion/core/PageContext.h"
#include "companion/core/PromptService.h"
#include "companion/core/db/FbConnection.h"
#include "platform/InProcessTransport.h"
#include "tests/support/TestSupport.h"

namespace pagetest {

inline const std::string kServer = "Dark'Tide";
inline const std::string kOther = "Other";

// Fills a companion database (every table present) with the small inventory.
void FillPageFixture(lodemere::db::FbConnection& connection);
// Spells, the buff list and known spells: O'Brien knows two recalls, a ring, a war spell and three buffs;
// Alice knows two war spells; Bob has never sent his.
void FillSpellFixture(lodemere::db::FbConnection& connection);
// Armour and jewellery for the suit search, wearer O'Brien: pieces on Alice and Bob, in the chest and on the
// hook, one on O'Brien, three of the set "Soldier's", a robe over separate pieces and a shield that wants level
// 200 (O'Brien is 100).
void FillSuitFixture(lodemere::db::FbConnection& connection);
// Adds count items to a chest of the server (for a chest fuller than the viewer's 120 cells).
void AddChestItems(lodemere::db::FbConnection& connection, const std::string& chest, int count);
// A small 32 x 32 Windows bitmap for the ICONS table: a colour square inside a frame (4 pixels wide, of the
// colour the game's icons leave transparent unless told otherwise).
std::string IconBitmap(unsigned rgb, unsigned frame = 0xFDFDFD, int frameWidth = 4);
// Stores icons by number.
void StoreIcons(lodemere::db::FbConnection& connection,
                const std::vector<std::pair<int, std::string>>& icons);

// Rows of a query as "a|b|c" lines, in the query's order.
std::vector<std::string> Rows(lodemere::db::FbConnection& connection, const std::string& sql,
                              const std::vector<std::pair<std::string, std::string>>& params = {});

// A companion home with the fixture database, its core connected (first timer tick run), and a page context
// (made on first use; a window makes its own) whose questions a script answers.
class Session {
public:
    Session();
    ~Session();
    lodemere::TCompanionCore& Core() { return *core_; }
    lodemere::TPageContext& Context();
    lodemere::TScriptedPrompts& Prompts() { return prompts_; }
    lodemere::db::FbConnection& Connection() { return core_->DataModule().Connection(); }
    const std::filesystem::path& Home() const { return home_; }
    testsupport::TempDir& Dir() { return dir_; }

private:
    testsupport::TempDir dir_;
    std::filesystem::path home_;
    platform::InProcessTransport transport_;
    lodemere::TScriptedPrompts prompts_;
    std::unique_ptr<lodemere::TCompanionCore> core_;
    std::unique_ptr<lodemere::TPageContext> context_;
};

} // namespace pagetest
