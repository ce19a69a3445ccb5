// The plugin's subsystems, one row each, in the order the hub creates them:
//    1 THudService, 2 TChief, 3 TInventory, 4 TVerbageClass, 5 TMaxStatsClass, 6 TUberGradeClass,
//    7 TRecoverClass, 8 TFriendsClass, 9 TPackClass, 10 TD3DClass, (11 the move queue, the hub's own),
//   12 TSetPackContentsClass, 13 TIDRequestor, 14 TClassTies, 15 TClassTheDeepCounter, (16 the message
//   channel, the hub's own), 17 TColorSystemClass, 18 TClassToonSwitch, 19 TAllegianceInfo, 20 TMuleClass,
//   21 TPaperDollClass, 22 TClassBuffing, 23 TCycleItemsWearingClass, 24 TSpellCastClass, 25 TRiruveRavClass.
// A subsystem joins the table in its place when it is built.
//
// StopOrder is the subsystem's place in the shutdown list, which stops them in this order:
//    1 the move queue, 2 ToonIdsOnServer, 3 TChief, 4 TInventory, 5 TRecoverClass, 6 TFriendsClass,
//    7 TPackClass, 8 TSetPackContentsClass, 9 TIDRequestor, 10 TClassTies, 11 TClassTheDeepCounter,
//   12 the message channel, 13 TUberGradeClass, 14 TVerbageClass, 15 TMaxStatsClass, 16 TColorSystemClass,
//   17 TClassToonSwitch, 18 TAllegianceInfo, 19 TMuleClass, 20 TPaperDollClass, 21 TClassBuffing,
//   22 TCycleItemsWearingClass, 23 TSpellCastClass, 24 TRiruveRavClass, 25 the internal lists,
//   26 THudService, 27 TD3DClass.
#include "plugin/automation/ChiefModule.h"
#include "plugin/automation/MagicModules.h"
#include "plugin/automation/MuleModule.h"
#include "plugin/automation/PacksModule.h"
#include "plugin/automation/PaperDollModule.h"
#include "plugin/automation/PortalBotModule.h"
#include "plugin/automation/ToonSwitchModule.h"
#include "plugin/display/ColoursModule.h"
#include "plugin/display/HudModule.h"
#include "plugin/display/MarkersModule.h"
#include "plugin/display/TiesModule.h"
#include "plugin/display/TrackerModules.h"
#include "plugin/host/StackingModule.h"
#include "plugin/host/Subsystem.h"
#include "plugin/items/IDRequestorModule.h"
#include "plugin/items/InventoryModule.h"
#include "plugin/items/ItemKnowledgeModules.h"

namespace plimo {

namespace {
template <class T> std::unique_ptr<TSubsystem> Make() {
    return std::make_unique<T>();
}
} // namespace

const TSubsystemTable& PlimoSubsystems() {
    static const TSubsystemTable table = {
        {sub::HudService, 26, Make<THudModule>},
        {sub::Chief, 3, Make<TChiefModule>},
        {sub::Inventory, 4, Make<TInventoryModule>},
        {sub::Verbage, 14, Make<TVerbageModule>},
        {sub::MaxStats, 15, Make<TMaxStatsModule>},
        {sub::UberGrade, 13, Make<TUberGradeModule>},
        {sub::Recover, 5, Make<TRecoverModule>},
        {sub::Friends, 6, Make<TFriendsModule>},
        {sub::Packs, 7, Make<TPacksModule>},
        {sub::Markers, 27, Make<TMarkersModule>},
        {sub::Stacking, 1, Make<TStackingModule>},
        {sub::SetPackContents, 8, Make<TSetPackContentsModule>},
        {sub::IDRequestor, 9, Make<TIDRequestorModule>},
        {sub::Ties, 10, Make<TTiesModule>},
        {sub::Counters, 11, Make<TCountersModule>},
        {sub::Colours, 16, Make<TColoursModule>},
        {sub::ToonSwitch, 17, Make<TToonSwitchModule>},
        {sub::Allegiance, 18, Make<TAllegianceModule>},
        {sub::Mule, 19, Make<TMuleModule>},
        {sub::PaperDoll, 20, Make<TPaperDollModule>},
        {sub::Buffing, 21, Make<TBuffingModule>},
        {sub::CycleItems, 22, Make<TCycleItemsModule>},
        {sub::SpellCast, 23, Make<TSpellCastModule>},
        {sub::PortalBot, 24, Make<TPortalBotModule>},
    };
    return table;
}

} // namespace plimo
