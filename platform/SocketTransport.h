#pragma once
// The window-message transport between processes: one Unix stream socket per receiving "window" in a
// private runtime folder; the socket's file name is derived from the window title.
//
// Runtime folder: $LODEMERE_RUNTIME_DIR, else $XDG_RUNTIME_DIR/lodemere, else lodemere-<uid> in the
// temporary folder. It is created with mode 0700 and refused when it is not a plain folder owned by this
// user or when anyone else may write into it. Receivers also refuse connections from other users.
//
// A send connects to the title's socket (a file that refuses connections means no window), writes one
// frame (see FrameReader.h) and waits for the receiver's one-byte answer, which comes once the frame is
// queued. Connections are kept per title and reused; a kept connection that the receiver has closed is
// replaced once. Each endpoint runs one listener thread that reads frames from all its connections and
// calls the handler with the sender's process id as the kernel reports it. An endpoint bounds its
// connections and the bytes of frames still arriving; when the process runs out of file handles it stops
// accepting for a moment instead of trying again at once.
#include "platform/MessageTransport.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

// The runtime folder as the environment names it (not checked, not created).
std::string RuntimeFolderPath();
// Creates the folder when asked (mode 0700) and checks it; false with *error when it must not be used.
bool CheckRuntimeFolder(const std::string& folder, bool create, std::string* error = nullptr);
// The socket file name of a title: its first 40 bytes with every byte outside A-Za-z0-9._- replaced by
// "_", then "-", the FNV-1a 64-bit hash of the whole title in 16 lower-case hex digits, then ".sock".
std::string SocketFileName(std::string_view title);
uint64_t Fnv1a64(std::string_view bytes);

class SocketTransport final : public MessageTransport {
public:
    struct Options {
        std::string folder;                                  // empty: RuntimeFolderPath() at construction
        std::chrono::milliseconds timeout{5000};             // longest wait for progress or the answer
        // A receiving endpoint keeps at most this many connections; one more is closed as it arrives, so
        // its sender's send fails at once.
        size_t maxConnections = 256;
        // The bytes an endpoint holds for frames not complete yet, over all its connections; a connection
        // whose frame would take it past this is closed unanswered.
        size_t maxPartialBytes = size_t{128} << 20;
    };

    SocketTransport();
    explicit SocketTransport(Options options);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    bool Send(const std::string& title, uint32_t senderPid, uint32_t dataWord, std::string_view bytes) override;
    bool WindowExists(const std::string& title) override;
    std::unique_ptr<ReceiveEndpoint> Open(const std::string& title, FrameHandler handler,
                                          std::string* error = nullptr, BufferSource buffers = {}) override;

    const std::string& Folder() const { return options_.folder; }

private:
    enum class Outcome { Delivered, PeerClosed, Failed };
    // The kept connection to one title; its mutex makes sends to that title go one after another.
    struct Link {
        std::mutex mutex;
        int fd = -1;
    };
    int Connect(const std::string& title);
    Outcome Deliver(int fd, const std::string& header, std::string_view bytes);
    std::shared_ptr<Link> LinkFor(const std::string& title);

    Options options_;
    std::mutex linksMutex_; // guards links_ (not the links themselves)
    std::map<std::string, std::shared_ptr<Link>> links_;
};

} // namespace platform
