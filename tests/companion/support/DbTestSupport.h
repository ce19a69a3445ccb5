#pragma once
// Shared by the database tests: the embedded engine's lock and sort folders in a private place, and a fresh
// database file per test.
#include <filesystem>
#include <memory>
#include <string>

#include "companion/core/db/FbConnection.h"
#include "tests/support/TestSupport.h"

namespace dbtest {

// SYSDBA with no password: what the embedded engine accepts.
lodemere::db::Credentials EmbeddedCredentials();

// A temporary folder with an empty database "test.fdb" in it, connected.
class TempDatabase {
public:
    TempDatabase();
    ~TempDatabase();
    lodemere::db::FbConnection& Connection() { return connection_; }
    std::string Path() const { return path_; }
    testsupport::TempDir& Dir() { return dir_; }

private:
    testsupport::TempDir dir_;
    std::string path_;
    lodemere::db::FbConnection connection_;
};

// The private Firebird server that ctest starts for the server tests (server/fbserver.sh), named in
// PLM_FBSERVER_DIR: its folder, its loopback port and the login its companion home holds.
class FixtureServer {
public:
    FixtureServer(); // not Up() without PLM_FBSERVER_DIR
    bool Up() const { return !port_.empty(); }
    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& Port() const { return port_; }
    // A connection text naming a database file in the server's data folder.
    std::string Text(const std::string& file) const;
    lodemere::db::Credentials Login() const;
    // A companion home whose settings hold the server's login and name the database `text`.
    void PrepareHome(const std::filesystem::path& home, const std::string& text) const;

private:
    std::filesystem::path dir_;
    std::string port_;
};

} // namespace dbtest
