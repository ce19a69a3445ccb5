#include "tests/companion/support/DbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace dbtest {

namespace {
// The embedded engine keeps its lock files in FIREBIRD_LOCK (default /tmp/firebird, which another user's
// server may own) and its sort files in FIREBIRD_TMP. Both are read once per process, before the first
// attachment, so they are pointed at a folder of this test program here.
class EmbeddedEngineFolders : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("plm-fblock-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        setenv("FIREBIRD_LOCK", folder_.c_str(), 1);
        setenv("FIREBIRD_TMP", folder_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::filesystem::path folder_;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new EmbeddedEngineFolders);
} // namespace

lodemere::db::Credentials EmbeddedCredentials() { return {"SYSDBA", "", ""}; }

TempDatabase::TempDatabase() : path_(dir_.File("test.fdb")) { connection_.Create(path_, EmbeddedCredentials()); }

TempDatabase::~TempDatabase() { connection_.Close(); }

} // namespace dbtest
