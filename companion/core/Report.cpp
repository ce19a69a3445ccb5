#include "companion/core/Report.h"

#include <map>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"

namespace lodemere {

std::vector<std::string> DatabaseReport(TCompanionSettings& settings) {
    std::vector<std::string> lines;
    try {
        db::FbConnection connection;
        connection.Open(settings.DataBaseName(), settings.DatabaseCredentials());
        db::FbTransaction tx(connection, db::TxMode::ReadOnly);
        std::map<std::string, std::int64_t> counts;
        {
            db::FbStatement st(tx, "SELECT InvToonName, COUNT(*) FROM INVENTORY GROUP BY InvToonName");
            db::FbCursor cur = st.Open();
            while (cur.Next()) counts[cur.Text(size_t{0})] = cur.Int64(size_t{1});
        }
        lines.push_back("Database: " + settings.DataBaseName());
        db::FbStatement st(tx, "SELECT Server, Toon, ToonLevel FROM TOONS ORDER BY Server, Toon");
        db::FbCursor cur = st.Open();
        int toons = 0;
        while (cur.Next()) {
            ++toons;
            const std::string key = cur.Text("Server") + "-" + cur.Text("Toon");
            const auto it = counts.find(key);
            lines.push_back("  " + key + " (level " + cur.Text("ToonLevel") + "): " +
                            std::to_string(it == counts.end() ? 0 : it->second) + " items");
            if (it != counts.end()) counts.erase(it);
        }
        for (const auto& [key, n] : counts) lines.push_back("  " + key + ": " + std::to_string(n) + " items");
        lines.push_back(std::to_string(toons) + " characters stored.");
    } catch (const std::exception& e) {
        lines.insert(lines.begin(), std::string("Unable to read the database: ") + e.what());
    }
    return lines;
}

} // namespace lodemere
