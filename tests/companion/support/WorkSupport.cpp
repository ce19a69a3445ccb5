/*
 * Builds and hands out the fixtures that the work-thread and core tests share. The first call to
 * MakeCompanionDatabase connects a data module in a temporary home to make a master database, and
 * every call copies that file. PluginStandIn opens a receive endpoint under the plugin caption for
 * its pid and drains the channel on request. Item fills an inventory record for insertion, and
 * Count and Value run one read-only query and read the first column of its first row.
 */
#include "tests/companion/support/WorkSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DMFB.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/MessageCatalogue.h"

namespace worktest {

using namespace lodemere;

// Both statics outlive the test that triggers the build, so the second and later calls in the same
// program only copy the file. The temporary folder is leaked on purpose so the master file stays
// on disk until the program exits.
void MakeCompanionDatabase(const std::string& path) {
    static testsupport::TempDir* once = nullptr;
    static std::filesystem::path master;
    if (!once) {
        // Kept for the program's life; the runtime folder it names stays the calling test's.
        const char* runtime = std::getenv("LODEMERE_RUNTIME_DIR");
        // The variable's value is copied into a string before the TempDir is made, because
        // constructing the TempDir can change the variable that the raw pointer came from.
        const std::string keep = runtime ? runtime : "";
        once = new testsupport::TempDir;
        // After the TempDir is constructed, the variable is set back to the saved value, or unset
        // if it was absent, so the calling test keeps its own runtime folder.
        if (runtime) setenv("LODEMERE_RUNTIME_DIR", keep.c_str(), 1);
        else unsetenv("LODEMERE_RUNTIME_DIR");
        TCompanionSettings settings(once->Path() / "home");
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        TDMFB dm(settings);
        // The connection runs against the default database file under the throwaway home. The
        // EXPECT reports the connection detail but does not stop the copy below.
        const auto r = dm.ConnectDatabase();
        EXPECT_TRUE(r.connected) << r.detail;
        dm.Disconnect();
        // once is already set at this point, so a failed build is not tried again. Later calls
        // copy whatever file this path names.
        master = settings.DefaultDatabaseFile();
    }
    // overwrite_existing lets a test remake the database at a path it has already used.
    std::filesystem::copy_file(master, path, std::filesystem::copy_options::overwrite_existing);
}

PluginStandIn::PluginStandIn(platform::MessageTransport& transport, const std::string& server, const std::string& toon,
                             uint32_t pid)
    : caption_(shared::PluginCaption(server, toon)), pid_(pid), channel_(transport, platform::RealClock::Instance(), pid) {
    endpoint_ = channel_.OpenEndpoint(caption_);
}

PluginStandIn::~PluginStandIn() {
    if (endpoint_) endpoint_->Close();
}

// Pop is called until the channel is empty, so each call returns only the messages that arrived
// since the previous call.
std::vector<shared::TMsgInfo> PluginStandIn::Received() {
    std::vector<shared::TMsgInfo> all;
    shared::TMsgInfo m;
    while (channel_.Pop(m)) all.push_back(m);
    return all;
}

// TextsOf drains through Received. The messages whose code does not match are consumed too, and a
// later call will not see them.
std::vector<std::string> PluginStandIn::TextsOf(uint8_t code) {
    std::vector<std::string> texts;
    for (const auto& m : Received())
        if (m.Code == code) texts.push_back(m.Text);
    return texts;
}

shared::InventoryInfo Item(const std::string& server, const std::string& toon, const std::string& guid,
                           const std::string& container, const std::string& slot, const std::string& name) {
    shared::InventoryInfo item;
    // The field table's member pointers first set every field to "NM", so no column is left unset.
    // The lines below then overwrite the keys and the fields that tests look at, for example
    // InvToonName "Dark'Tide-Bob" for server "Dark'Tide" and toon "Bob".
    for (const auto& f : shared::ItemFields()) item.*(f.Member) = "NM";
    item.Server = server;
    item.Toon = toon;
    item.InvToonName = server + "-" + toon;
    item.GUID = guid;
    item.Container = container;
    item.ContainerSlot = slot;
    item.Pack = "0";
    item.ItemName = name;
    item.Description = "";
    item.Chest = "";
    item.Hook = "";
    item.MaterialID = "0";
    return item;
}

namespace {
// Each pair binds a named parameter as text, in list order, before the cursor opens.
db::FbCursor OpenQuery(db::FbStatement& st, const std::vector<std::pair<std::string, std::string>>& params) {
    for (const auto& [n, v] : params) st.SetText(n, v);
    return st.Open();
}
} // namespace

std::int64_t Count(db::FbConnection& c, const std::string& sql,
                   const std::vector<std::pair<std::string, std::string>>& params) {
    db::FbTransaction tx(c, db::TxMode::ReadOnly);
    db::FbStatement st(tx, sql);
    db::FbCursor cur = OpenQuery(st, params);
    // A query that returns no row gives -1, so a missing row can be told apart from a count of 0.
    return cur.Next() ? cur.Int64(size_t{0}) : -1;
}

std::string Value(db::FbConnection& c, const std::string& sql,
                  const std::vector<std::pair<std::string, std::string>>& params) {
    db::FbTransaction tx(c, db::TxMode::ReadOnly);
    db::FbStatement st(tx, sql);
    db::FbCursor cur = OpenQuery(st, params);
    // A query that returns no row gives the marker text "<no row>" rather than an empty string, so
    // an empty value can be told apart from a missing row.
    return cur.Next() ? cur.Text(size_t{0}) : std::string("<no row>");
}

} // namespace worktest
