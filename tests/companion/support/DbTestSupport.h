#pragma once
// Shared by the database tests: the embedded engine's lock and sort folders in a private place, and a fresh
// database file per test.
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

} // namespace dbtest
