#pragma once
// Queries shared by the data modules, run on the transaction its owner hands it.
#include <functional>
#include <string>
#include <vector>

#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "plugin/items/VerbageClass.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

class TDMSupportCommon {
public:
    using StatementFactory = std::function<db::FbStatement&(const std::string& sql)>;

    TDMSupportCommon(StatementFactory statement, const plimo::TVerbageClass& verbage)
        : statement_(std::move(statement)), verbage_(verbage) {}

    std::string MaterialNameOf(const std::string& materialId) const { return verbage_.MaterialText(materialId); }
    // Nothing when the id is 0 or not a number.
    bool StoreItemImage(const std::string& itemId, const std::string& server, const std::string& picture);
    std::vector<std::string> ServerToonIds(const std::string& server);
    // Items other characters of the server hold that are assigned to toon.
    std::vector<shared::TMuleItem> MuleList(const std::string& server, const std::string& toon);
    // Items toon holds that are assigned to another character.
    std::vector<shared::TMuleItem> MuleChestList(const std::string& server, const std::string& toon);
    std::vector<shared::TMaxStatsEntry> MaxStatsEntries();
    // Stores an entry (key and data as message 47 carries them), keeping per statistic the higher of the
    // stored and the new value, so an older table of one plugin never lowers a best another one reported.
    bool StoreMaxStats(const shared::TMaxStatsEntry& entry);

private:
    std::vector<shared::TMuleItem> MuleRows(const std::string& sql, const std::string& server,
                                            const std::string& toon, bool chest);
    StatementFactory statement_;
    const plimo::TVerbageClass& verbage_;
};

} // namespace lodemere
