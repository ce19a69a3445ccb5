#pragma once
// Internal to the database layer: the client library's master interface and a status object that turns
// every failed call into an FbError carrying the server's text.
#include <firebird/Interface.h>

#include "companion/core/db/FbError.h"

namespace lodemere::db::detail {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// The status text and error codes of a failed call.
FbError MakeError(Firebird::IStatus* status);

// Whether the embedded engine can still work in the folder of its lock files. When that folder has become
// something it cannot write (another user's, or a file in its place), the engine's last detach throws from
// a place that cannot throw and ends the process; false then, with *why naming the folder and the reason.
// True when the engine holds no lock files in this process.
bool EngineLockFolderUsable(std::string* why);

class FbStatus : public Firebird::BaseStatusWrapper<FbStatus> {
public:
    FbStatus();
    ~FbStatus();
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    static void checkException(FbStatus* s) {
        if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) throw MakeError(s->status);
    }
};

// A parameter block (DPB, TPB, SPB) built with the client library's builder; released with the object.
class Xpb {
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;

    Xpb& Tag(unsigned char tag);
    Xpb& Int(unsigned char tag, int value);
    Xpb& Str(unsigned char tag, const std::string& value);
    unsigned Length();
    const unsigned char* Buffer();

private:
    FbStatus status_;
    Firebird::IXpbBuilder* builder_;
};

} // namespace lodemere::db::detail
