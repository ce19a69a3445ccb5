#pragma once
// A transaction on one connection: read committed (record versions), waiting on lock conflicts; either
// read-write or read-only. Rolled back when it goes out of scope still active.
#include <string>

namespace Firebird {
class ITransaction;
}

namespace lodemere::db {

class FbConnection;

enum class TxMode { ReadWrite, ReadOnly };

class FbTransaction {
public:
    explicit FbTransaction(FbConnection& connection, TxMode mode = TxMode::ReadWrite);
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    void Commit();
    void Rollback();
    // Commits the work so far and keeps the transaction (and its cursors) open.
    void CommitRetaining();
    bool IsActive() const { return handle_ != nullptr; }
    TxMode Mode() const { return mode_; }

    // Runs one statement without parameters or result rows (SAVEPOINT, DDL); throws FbError.
    void Execute(const std::string& sql);

    FbConnection& Connection() const { return connection_; }
    Firebird::ITransaction* Handle() const { return handle_; }

private:
    FbConnection& connection_;
    TxMode mode_;
    Firebird::ITransaction* handle_ = nullptr;
};

} // namespace lodemere::db
