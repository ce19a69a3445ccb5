/*
 * Lists the main window's pages as a table that the window reads to build its tabs. Each row pairs
 * a caption and object name with the flags for view mode and the grid, and with a factory that
 * builds the page widget from the shared context. Rows whose parent is an object name sit inside
 * that page, and a row with a null factory only holds such sub-pages.
 */
#include "companion/ui/MainPages.h"

#include "companion/ui/ArmorTab.h"
#include "companion/ui/AtlasTab.h"
#include "companion/ui/CharacterTab.h"
#include "companion/ui/ConfigurationsTab.h"
#include "companion/ui/GeneralTab.h"
#include "companion/ui/InventoryTab.h"
#include "companion/ui/JunkTab.h"
#include "companion/ui/MaxStatsTab.h"
#include "companion/ui/MuleTab.h"
#include "companion/ui/QuickTab.h"
#include "companion/ui/SpellsTab.h"
#include "companion/ui/TitlesTab.h"
#include "companion/ui/ViewsTab.h"

namespace lodemere {

namespace {
// Adapts each page's constructor to the plain function pointer the table stores; the page is
// created without a parent, so whoever calls create must place and own it.
template <class Page> QWidget* Make(TPageContext& context) {
    return new Page(context);
}
} // namespace

const std::vector<TPageEntry>& MainPages() {
    // Built once on the first call and kept for the life of the program, so every caller sees the
    // same rows in the same order.
    static const std::vector<TPageEntry> pages = {
        {"Inventory", "TabSheetInventory", nullptr, false, true, Make<TInventoryTab>},
        {"General", "TabSheetGeneral", nullptr, false, true, Make<TGeneralTab>},
        {"Views", "TabSheetViews", nullptr, false, true, Make<TViewsTab>},
        {"Character Information", "TabSheetCharacter", nullptr, false, false, Make<TCharacterTab>},
        {"Configurations", "TabSheetConfigurations", nullptr, false, false, Make<TConfigurationsTab>},
        {"Quick", "TabSheetQuick", nullptr, false, true, Make<TQuickTab>},
        {"Mule", "TabSheetMule", nullptr, false, false, Make<TMuleTab>},
        {"junk", "TabSheetJunk", nullptr, true, true, Make<TJunkTab>},
        {"Reference", "TabSheetReference", nullptr, false, false, nullptr},
        {"Spells", "TabSheetSpells", "TabSheetReference", false, false, Make<TSpellsTab>},
        {"Atlas", "TabSheetAtlas", "TabSheetReference", false, false, Make<TAtlasTab>},
        {"Titles", "TabSheetTitles", "TabSheetReference", false, false, Make<TTitlesTab>},
        {"Max Stats", "TabSheetMaxStats", "TabSheetReference", false, false, Make<TMaxStatsTab>},
        {"Armor Assist", "TabSheetArmorAssist", nullptr, false, false, Make<TArmorTab>},
    };
    return pages;
}

} // namespace lodemere
