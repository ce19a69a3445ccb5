/*
 * Holds one attachment to a database, plus a process-wide note that an embedded engine was left
 * open. Attach parses the connection text, builds the attachment parameters and asks the provider
 * to open or create the database. Close and ForceClose end the attachment, and both run the
 * closing listeners so that holders of cursors and transactions let go first. attachment_ changes
 * only under cancelMutex_, the same lock CancelRunning takes from another thread. Errors seen by
 * cursors and statements come back through NoteError, which drops the connection when the link is
 * gone.
 */
#include "companion/core/db/FbConnection.h"

#include <ibase.h>

#include <atomic>
#include <vector>

#include "companion/core/db/FbApi.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"

namespace lodemere::db {

using detail::FbStatus;
using detail::Xpb;

namespace {
// Set only by Close when an embedded attachment is left open, and nothing in this file clears it
// again, since it concerns the whole process.
std::atomic<bool> engineShutdownUnsafe{false};
} // namespace

bool EngineShutdownUnsafe() { return engineShutdownUnsafe.load(); }

ConnectionTarget ParseConnectionText(const std::string& text) {
    ConnectionTarget t;
    const size_t colon = text.find(':');
    // The colon must be at position two or later, so a drive letter such as "C:" stays a local
    // path, and a leading "/", "." or "\" also marks a path. For "srv/3051:/data/x.fdb" the colon
    // is at 8, giving host "srv/3051" and path "/data/x.fdb". The slash then splits port "3051"
    // off, leaving host "srv".
    if (colon != std::string::npos && colon >= 2 && text[0] != '/' && text[0] != '.' && text[0] != '\\') {
        std::string host = text.substr(0, colon);
        t.remote = true;
        t.path = text.substr(colon + 1);
        const size_t slash = host.find('/');
        if (slash != std::string::npos) {
            t.port = host.substr(slash + 1);
            host.resize(slash);
        }
        t.host = host;
        return t;
    }
    t.path = text;
    return t;
}

FbConnection::~FbConnection() { Close(); }

void FbConnection::Attach(const std::string& text, const Credentials& credentials, bool create, int pageSize) {
    // Closing first ends any previous attachment and runs its listeners before the stored text,
    // target and credentials are overwritten.
    Close();
    const ConnectionTarget target = ParseConnectionText(text);
    Xpb dpb(Firebird::IXpbBuilder::DPB);
    // With no user name given, SYSDBA is sent.
    dpb.Str(isc_dpb_user_name, credentials.user.empty() ? "SYSDBA" : credentials.user);
    if (!credentials.password.empty()) dpb.Str(isc_dpb_password, credentials.password);
    if (!credentials.role.empty()) dpb.Str(isc_dpb_sql_role_name, credentials.role);
    // A plain path must never silently go to a server through the loopback provider, and a server text
    // must never open the file in this process.
    dpb.Str(isc_dpb_config, target.remote ? "Providers=Remote" : "Providers=Engine12");
    // Dialect, page size and character set are sent only when creating, so the pageSize of 0 that
    // Open passes is never used.
    if (create) {
        dpb.Int(isc_dpb_sql_dialect, 3);
        dpb.Int(isc_dpb_page_size, pageSize);
        dpb.Str(isc_dpb_set_db_charset, "NONE");
    }
    FbStatus status;
    // The full connection text goes to the provider, not target.path. Nothing here inspects
    // status: errors arrive as exceptions from the call, so on failure the lines below never run
    // and the connection stays closed.
    Firebird::IAttachment* att = create
        ? detail::Provider()->createDatabase(&status, text.c_str(), dpb.Length(), dpb.Buffer())
        : detail::Provider()->attachDatabase(&status, text.c_str(), dpb.Length(), dpb.Buffer());
    {
        // The lock means a CancelRunning on another thread sees either no attachment or the
        // complete new one.
        std::lock_guard lock(cancelMutex_);
        attachment_ = att;
    }
    text_ = text;
    target_ = target;
    credentials_ = credentials;
}

void FbConnection::Open(const std::string& connectionText, const Credentials& credentials) {
    Attach(connectionText, credentials, false, 0);
}

void FbConnection::Create(const std::string& connectionText, const Credentials& credentials, int pageSize) {
    Attach(connectionText, credentials, true, pageSize);
}

int FbConnection::AddClosingListener(std::function<void()> listener) {
    // Ids count up from 1, so the id of a removed listener is not handed out again.
    closing_.emplace(++nextListener_, std::move(listener));
    return nextListener_;
}

void FbConnection::RemoveClosingListener(int id) { closing_.erase(id); }

void FbConnection::NotifyClosing() {
    // A listener may remove itself (or others) while it runs.
    std::vector<int> ids;
    // The ids are copied first and each is looked up again before its call. A listener removed by
    // an earlier one is therefore skipped, and one added during the loop is not called this time.
    for (const auto& [id, f] : closing_) ids.push_back(id);
    for (int id : ids) {
        const auto it = closing_.find(id);
        if (it == closing_.end()) continue;
        // The function is copied before it runs, so a listener that erases its own entry does not
        // destroy the object that is executing.
        auto listener = it->second;
        listener();
    }
}

void FbConnection::Close() {
    // Already closed, or never opened: nothing to do, and the listeners do not run.
    if (!attachment_) return;
    NotifyClosing();
    std::string why;
    // Only an embedded attachment depends on the engine's lock folder; a remote one always goes on
    // to detach.
    if (!target_.remote && !detail::EngineLockFolderUsable(&why)) {
        WriteLog("The database engine can no longer write its lock folder " + why + "; the connection to " +
                 text_ + " ends with the process (everything is committed).");
        std::lock_guard lock(cancelMutex_);
        attachment_ = nullptr; // not released: releasing detaches too
        engineShutdownUnsafe = true;
        return;
    }
    // The engine can also throw exceptions of its own (not std::exception) from here: whatever comes, the
    // attachment is dropped and the reason logged, and nothing leaves a close.
    std::string problem;
    try {
        std::lock_guard lock(cancelMutex_);
        FbStatus status;
        // detach ends the attachment on the server and frees the handle; attachment_ is cleared
        // only when that call returns.
        attachment_->detach(&status);
        attachment_ = nullptr;
        return;
    } catch (const std::exception& e) {
        problem = e.what();
    } catch (...) {
        problem = "the database engine failed";
    }
    WriteLog("Closing the database connection " + text_ + " failed: " + problem);
    // After a failed detach, ForceClose releases the handle without the server and runs the
    // listeners again.
    ForceClose();
}

void FbConnection::ForceClose() {
    {
        std::lock_guard lock(cancelMutex_);
        // A second caller, or one after Close, finds null and returns before anything is released
        // or notified.
        if (!attachment_) return;
        try {
            attachment_->release();
        } catch (...) {
            // Released as far as the engine could; the handle is not used again.
        }
        attachment_ = nullptr;
    }
    // The link is gone: the listeners release what they hold without talking to the server.
    NotifyClosing();
}

void FbConnection::NoteError(const std::exception& error) {
    const auto* fb = dynamic_cast<const FbError*>(&error);
    if (fb && fb->IsConnectionLost()) ForceClose();
}

int FbConnection::Dialect() {
    if (!attachment_) throw FbError("not connected");
    // One info item is asked for. The reply is the item tag, a two-byte little-endian length and
    // the value, so a length of 1 followed by the byte 3 gives dialect 3.
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char buffer[64] = {};
    FbStatus status;
    try {
        attachment_->getInfo(&status, sizeof items, items, sizeof buffer, buffer);
    } catch (const std::exception& e) {
        NoteError(e);
        throw;
    }
    // When the reply does not start with the dialect tag, dialect 1 is assumed.
    if (buffer[0] != isc_info_db_sql_dialect) return 1;
    const int length = isc_vax_integer(reinterpret_cast<const char*>(buffer + 1), 2);
    return isc_vax_integer(reinterpret_cast<const char*>(buffer + 3), static_cast<short>(length));
}

std::string FbConnection::EngineVersion() {
    try {
        // The transaction, statement and cursor are destroyed in reverse order, so the cursor goes
        // first. Any failure, a lost link included, gives an empty text rather than an exception.
        FbTransaction tx(*this, TxMode::ReadOnly);
        FbStatement st(tx, "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') as version from rdb$database");
        FbCursor cur = st.Open();
        return cur.Next() ? cur.Text("VERSION") : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

bool FbConnection::CancelRunning() {
    // This is the same lock Attach, Close and ForceClose take, so the attachment cannot be
    // released while cancelOperation runs on it.
    std::lock_guard lock(cancelMutex_);
    if (!attachment_) return false;
    try {
        FbStatus status;
        // True means the cancel request was accepted, whether or not a statement was running at
        // the time.
        attachment_->cancelOperation(&status, fb_cancel_raise);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void FbConnection::ClearCancel() {
    if (!attachment_) return;
    try {
        FbStatus status;
        // Disabling drops a pending cancel; enabling again lets the next one through.
        attachment_->cancelOperation(&status, fb_cancel_disable);
        attachment_->cancelOperation(&status, fb_cancel_enable);
    } catch (const std::exception& e) {
        NoteError(e);
    }
}

void FbConnection::ExecuteImmediate(const std::string& sql) {
    // Commit runs only after Execute returns; when Execute throws, Commit is skipped and the
    // exception propagates.
    FbTransaction tx(*this);
    tx.Execute(sql);
    tx.Commit();
}

} // namespace lodemere::db
