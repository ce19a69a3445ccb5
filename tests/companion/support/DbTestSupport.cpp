#include "tests/companion/support/DbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "companion/core/CompanionSettings.h"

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

FixtureServer::FixtureServer() {
    const char* d = std::getenv("PLM_FBSERVER_DIR");
    if (!d) return;
    dir_ = d;
    port_ = testsupport::ReadAll((dir_ / "port").string());
    while (!port_.empty() && (port_.back() == '\n' || port_.back() == ' ')) port_.pop_back();
}

std::string FixtureServer::Text(const std::string& file) const {
    return "127.0.0.1/" + port_ + ":" + (dir_ / "data" / file).string();
}

lodemere::db::Credentials FixtureServer::Login() const {
    return lodemere::TCompanionSettings(dir_ / "home").DatabaseCredentials();
}

void FixtureServer::PrepareHome(const std::filesystem::path& home, const std::string& text) const {
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(dir_ / "home" / "Lodemere.ini", home / "Lodemere.ini",
                               std::filesystem::copy_options::overwrite_existing);
    lodemere::TCompanionSettings(home).SetDataBaseName(text);
}

} // namespace dbtest
