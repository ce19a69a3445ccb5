#pragma once
// One attachment to a Firebird database. A connection text that is a plain file path opens the file with
// the embedded engine inside this process; "host:path" and "host/port:path" reach a server over TCP.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "companion/core/db/DbLog.h"

namespace Firebird {
class IAttachment;
}

namespace lodemere::db {

struct ConnectionTarget {
    bool remote = false;
    std::string host;  // remote only
    std::string port;  // remote only; empty for the server's default port
    std::string path;  // the database file path (on the server when remote)
};

// Splits a connection text. Remote when a colon follows a host part of at least two characters that does
// not start with "/", "." or "\" (so "C:\x.fdb" and "/a/b:c.fdb" are local paths).
ConnectionTarget ParseConnectionText(const std::string& text);

// True once a connection of the embedded engine had to be left open because the engine could no longer
// clean up after itself (see Close): the engine is process-wide, so the process must then end without
// running its exit handlers (std::_Exit) once everything is committed.
bool EngineShutdownUnsafe();

struct Credentials {
    std::string user;
    std::string password;
    std::string role;
};

class FbConnection {
public:
    FbConnection() = default;
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    // Attaches to an existing database; throws FbError.
    void Open(const std::string& connectionText, const Credentials& credentials);
    // Creates a new database (SQL dialect 3, character set NONE) and stays attached to it; throws FbError.
    void Create(const std::string& connectionText, const Credentials& credentials, int pageSize = 8192);
    // Detaches; errors are logged and the connection is closed in every case. An embedded connection
    // whose engine can no longer write its lock folder is left to end with the process instead (its
    // work is committed; detaching would end the process there), and EngineShutdownUnsafe becomes true.
    void Close();
    // Drops the attachment without talking to the server (after the link was lost).
    void ForceClose();
    bool IsOpen() const { return attachment_ != nullptr; }

    const std::string& ConnectionText() const { return text_; }
    const ConnectionTarget& Target() const { return target_; }
    const Credentials& GetCredentials() const { return credentials_; }

    // SQL dialect of the database (1 or 3).
    int Dialect();
    // "3.0.11" and the like, from the engine's context; empty on error.
    std::string EngineVersion();
    // Runs one statement in a transaction of its own and commits it (DDL, maintenance); throws FbError.
    void ExecuteImmediate(const std::string& sql);

    // Called from another thread: the statement running on this attachment fails with "operation was
    // cancelled"; the attachment stays usable. False when there was nothing to cancel or it failed.
    bool CancelRunning();
    // On the attachment's own thread after a cancel: drops one that arrived after its statement had ended,
    // so it never hits the next statement.
    void ClearCancel();
    // Called before the attachment goes away (Close, ForceClose, a lost link), so that holders of open
    // cursors and transactions let them go first. Answers an id for RemoveClosingListener.
    int AddClosingListener(std::function<void()> listener);
    void RemoveClosingListener(int id);

    void SetLog(DbLog log) { log_ = std::move(log); }
    void WriteLog(const std::string& line) const {
        if (log_) log_(line);
    }

    // For the layer's own classes.
    Firebird::IAttachment* Handle() const { return attachment_; }
    // Called with every error the layer sees on this connection: a lost link closes the connection.
    void NoteError(const std::exception& error);

private:
    void Attach(const std::string& text, const Credentials& credentials, bool create, int pageSize);
    void NotifyClosing();

    Firebird::IAttachment* attachment_ = nullptr;
    // Held while attachment_ changes and while another thread cancels on it, so a cancel never reaches a
    // released attachment.
    std::mutex cancelMutex_;
    std::string text_;
    ConnectionTarget target_;
    Credentials credentials_;
    DbLog log_;
    std::map<int, std::function<void()>> closing_;
    int nextListener_ = 0;
};

} // namespace lodemere::db
