#pragma once
// A transaction on one connection: read committed (record versions), waiting on lock conflicts; either
// read-write or read-only. Rolled back when it goes out of scope still active. A wait on another
// transaction's lock may be bounded: past it the statement fails with the engine's lock time-out, which
// FbError::IsConflict tells.
#include <string>

namespace Firebird {
class ITransaction;
}

namespace lodemere::db {

class FbConnection;

enum class TxMode { ReadWrite, ReadOnly };

class FbTransaction {
public:
    // lockTimeoutSeconds 0 waits for the other transaction's end however long it takes.
    explicit FbTransaction(FbConnection& connection, TxMode mode = TxMode::ReadWrite, int lockTimeoutSeconds = 0);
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
