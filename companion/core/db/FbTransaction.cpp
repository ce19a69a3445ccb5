/*
 * Starts an engine transaction from a parameter block built from the mode and the lock time-out,
 * and ends it by commit or rollback; a null handle_ means the transaction is no longer active.
 * Every engine error is noted on the connection and rethrown, except in the destructor, which
 * rolls back and logs a failure instead of throwing.
 */
#include "companion/core/db/FbTransaction.h"

#include <ibase.h>

#include "companion/core/db/FbApi.h"
#include "companion/core/db/FbConnection.h"

namespace lodemere::db {

using detail::FbStatus;

FbTransaction::FbTransaction(FbConnection& connection, TxMode mode, int lockTimeoutSeconds)
    : connection_(connection), mode_(mode) {
    if (!connection.IsOpen()) throw FbError("not connected");
    detail::Xpb tpb(Firebird::IXpbBuilder::TPB);
    // The builder writes the block's version byte itself.
    tpb.Tag(mode == TxMode::ReadOnly ? isc_tpb_read : isc_tpb_write)
        .Tag(isc_tpb_read_committed)
        .Tag(isc_tpb_rec_version)
        .Tag(isc_tpb_wait);
    // The time-out is added only when positive; zero or less keeps an unbounded wait.
    if (lockTimeoutSeconds > 0) tpb.Int(isc_tpb_lock_timeout, lockTimeoutSeconds);
    try {
        FbStatus status;
        // If starting fails the constructor throws, so the destructor never runs for a transaction
        // that never began.
        handle_ = connection.Handle()->startTransaction(&status, tpb.Length(), tpb.Buffer());
    } catch (const std::exception& e) {
        connection.NoteError(e);
        throw;
    }
}

FbTransaction::~FbTransaction() {
    try {
        Rollback();
    } catch (const std::exception& e) {
        connection_.WriteLog(std::string("Rolling back a transaction failed: ") + e.what());
    } catch (...) {
        connection_.WriteLog("Rolling back a transaction failed: the database engine failed");
    }
}

void FbTransaction::Commit() {
    if (!handle_) throw FbError("transaction is not active");
    try {
        FbStatus status;
        handle_->commit(&status);
        // The handle is cleared only once the commit succeeds; after a failed commit the
        // transaction stays active and the destructor rolls it back.
        handle_ = nullptr;
    } catch (const std::exception& e) {
        connection_.NoteError(e);
        throw;
    }
}

void FbTransaction::CommitRetaining() {
    if (!handle_) throw FbError("transaction is not active");
    try {
        FbStatus status;
        // The handle stays, as the transaction goes on after the commit.
        handle_->commitRetaining(&status);
    } catch (const std::exception& e) {
        connection_.NoteError(e);
        throw;
    }
}

void FbTransaction::Rollback() {
    if (!handle_) return;
    Firebird::ITransaction* h = handle_;
    // Cleared before the engine call, so a failed rollback is never tried again and a second call
    // returns at once.
    handle_ = nullptr;
    if (!connection_.IsOpen()) {
        // Without an open connection only the local interface is dropped.
        h->release();
        return;
    }
    try {
        FbStatus status;
        h->rollback(&status);
    } catch (const std::exception& e) {
        try {
            // After a failed rollback the interface is still released; errors from that release
            // are swallowed, so the rollback's own error is the one rethrown.
            h->release();
        } catch (...) {
        }
        connection_.NoteError(e);
        throw;
    } catch (...) {
        try {
            h->release();
        } catch (...) {
        }
        throw;
    }
}

void FbTransaction::Execute(const std::string& sql) {
    if (!handle_) throw FbError("transaction is not active");
    try {
        FbStatus status;
        // No input or output message is passed, so the text must need neither parameters nor
        // result rows.
        connection_.Handle()->execute(&status, handle_, static_cast<unsigned>(sql.size()), sql.c_str(),
                                      SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    } catch (const std::exception& e) {
        connection_.NoteError(e);
        throw;
    }
}

} // namespace lodemere::db
