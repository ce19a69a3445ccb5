#include "platform/SocketTransport.h"

#include "platform/FrameReader.h"
#include "platform/IoVec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t kTitleBytesInName = 40;
constexpr const char* kBindLockName = ".bind.lock";
constexpr size_t kMaxKeptConnections = 32;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A socket address for a file in the folder. Paths too long for sun_path go through the folder's
// descriptor in /proc/self/fd, which stays open as long as this object lives.
class SocketAddress {
public:
    SocketAddress(const std::string& folder, const std::string& name) {
        std::memset(&addr_, 0, sizeof addr_);
        addr_.sun_family = AF_UNIX;
        std::string path = folder + "/" + name;
        if (path.size() >= sizeof addr_.sun_path) {
            dirFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            path = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + name;
        }
        ok_ = path.size() < sizeof addr_.sun_path;
        if (ok_) std::memcpy(addr_.sun_path, path.c_str(), path.size() + 1);
    }
    ~SocketAddress() { CloseFd(dirFd_); }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool Ok() const { return ok_; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t Size() const { return static_cast<socklen_t>(sizeof addr_); }

private:
    sockaddr_un addr_{};
    int dirFd_ = -1;
    bool ok_ = false;
};

// Binding, probing and removing socket files happen under one lock per runtime folder, so two
// receivers that race for one title cannot both believe they hold it.
class BindLock {
public:
    explicit BindLock(const std::string& folder) {
        fd_ = ::open((folder + "/" + kBindLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~BindLock() { CloseFd(fd_); } // closing releases the lock
    BindLock(const BindLock&) = delete;
    BindLock& operator=(const BindLock&) = delete;
    bool Ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool PeerIsSameUser(int fd, ucred* out = nullptr) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (out) *out = cred;
    return cred.uid == ::geteuid();
}

// A listening socket bound to one title's file.
struct Bound {
    int fd = -1;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Removes the socket file when it is still the one this endpoint bound; call under the bind lock.
void UnlinkIfOurs(const Bound& b) {
    struct stat st {};
    if (!b.path.empty() && ::lstat(b.path.c_str(), &st) == 0 && st.st_dev == b.dev && st.st_ino == b.ino)
        ::unlink(b.path.c_str());
}

std::optional<Bound> BindTitle(const std::string& folder, const std::string& title, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Bound> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!CheckRuntimeFolder(folder, true, error)) return std::nullopt;
    BindLock lock(folder);
    if (!lock.Ok()) return fail(Errno("cannot lock the runtime folder " + folder));
    const std::string name = SocketFileName(title);
    SocketAddress addr(folder, name);
    if (!addr.Ok()) return fail("socket path too long in " + folder);
    Bound b;
    b.path = folder + "/" + name;

    // Probe: a file that accepts a connection belongs to a live receiver; one that refuses is stale.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return fail(Errno("socket"));
    const int rc = ::connect(probe, addr.Get(), addr.Size());
    const int probeErr = rc == 0 ? 0 : errno;
    CloseFd(probe);
    if (rc == 0 || probeErr == EAGAIN || probeErr == EINPROGRESS)
        return fail("a receiver for \"" + title + "\" is already running");
    if (probeErr == ECONNREFUSED) {
        ::unlink(b.path.c_str());
    } else if (probeErr != ENOENT) {
        errno = probeErr;
        return fail(Errno("cannot probe " + b.path));
    }

    b.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (b.fd < 0) return fail(Errno("socket"));
    if (::bind(b.fd, addr.Get(), addr.Size()) != 0) {
        const std::string why = Errno("cannot bind " + b.path);
        CloseFd(b.fd);
        return fail(why);
    }
    struct stat st {};
    if (::chmod(b.path.c_str(), 0600) != 0 || ::lstat(b.path.c_str(), &st) != 0 ||
        ::listen(b.fd, SOMAXCONN) != 0) {
        const std::string why = Errno("cannot listen on " + b.path);
        ::unlink(b.path.c_str());
        CloseFd(b.fd);
        return fail(why);
    }
    b.dev = st.st_dev;
    b.ino = st.st_ino;
    return b;
}

void ReleaseBound(const std::string& folder, Bound& b) {
    if (b.fd < 0) return;
    {
        // Unlink before closing: once closed, a new receiver could take the title and we must not
        // remove its file.
        BindLock lock(folder);
        UnlinkIfOurs(b);
    }
    CloseFd(b.fd);
}

class SocketEndpoint final : public ReceiveEndpoint {
public:
    SocketEndpoint(std::string folder, std::string title, Bound bound, FrameHandler handler, BufferSource buffers,
                   size_t maxConnections, size_t maxPartialBytes)
        : folder_(std::move(folder)), title_(std::move(title)), bound_(std::move(bound)),
          handler_(std::move(handler)), buffers_(std::move(buffers)), maxConnections_(maxConnections),
          maxPartialBytes_(maxPartialBytes) {
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        thread_ = std::thread([this] { Listen(); });
    }
    ~SocketEndpoint() override { Close(); }

    std::string Title() const override {
        std::lock_guard lock(mutex_);
        return title_;
    }

    bool Rebind(const std::string& newTitle) override {
        std::lock_guard api(apiMutex_);
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            if (newTitle == title_) return true;
        }
        auto next = BindTitle(folder_, newTitle, nullptr);
        if (!next) return false;
        std::unique_lock lock(mutex_);
        pending_ = std::move(*next);
        Wake();
        swapped_.wait(lock, [this] { return !pending_ || listenerDone_; });
        if (pending_) { // the listener has ended: nothing will ever read the new socket
            ReleaseBound(folder_, *pending_);
            pending_.reset();
            return false;
        }
        title_ = newTitle;
        return true;
    }

    void Close() override {
        std::lock_guard api(apiMutex_);
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            closed_ = true;
        }
        stop_ = true;
        Wake();
        if (thread_.joinable()) thread_.join();
        ReleaseBound(folder_, bound_);
        for (auto& c : conns_) CloseFd(c.fd);
        conns_.clear();
        CloseFd(wakeFd_);
    }

private:
    struct Conn {
        int fd = -1;
        uint32_t pid = 0;
        uint64_t generation = 0;
        FrameReader reader;
        size_t held = 0; // bytes of its incomplete frame, counted in partialBytes_
    };

    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }

    void Listen() {
        std::vector<pollfd> fds;
        // Small frames arrive whole in one read; the rest of a larger body goes straight into the
        // frame's own text.
        std::vector<char> scratch(8 * 1024);
        while (!stop_) {
            fds.clear();
            fds.push_back({wakeFd_, POLLIN, 0});
            // While accepting pauses the listening socket is left out (a negative descriptor is ignored).
            const int waitMs = AcceptPauseLeft();
            fds.push_back({waitMs > 0 ? -1 : bound_.fd, POLLIN, 0});
            for (auto& c : conns_) fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), waitMs > 0 ? waitMs : -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[0].revents) {
                uint64_t v;
                [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
                if (stop_) break;
                SwapPending();
            }
            // Connections first (their indices match fds), then new ones.
            for (size_t i = 0; i < conns_.size(); ++i) {
                if (fds.size() > i + 2 && fds[i + 2].revents) ReadFrom(conns_[i], scratch);
            }
            if (fds[1].revents) AcceptAll();
            DropClosed();
        }
        std::lock_guard lock(mutex_);
        listenerDone_ = true;
        swapped_.notify_all();
    }

    void SwapPending() {
        std::lock_guard lock(mutex_);
        if (!pending_) return;
        ReleaseBound(folder_, bound_);
        bound_ = std::move(*pending_);
        pending_.reset();
        ++generation_;
        // Connections made to the old title end once they are between frames; a sender then finds
        // the title gone.
        for (auto& c : conns_)
            if (c.generation < generation_ && c.reader.Idle()) CloseFd(c.fd);
        swapped_.notify_all();
    }

    // Milliseconds until accepting starts again; 0 when it is not paused.
    int AcceptPauseLeft() const {
        if (acceptPausedUntil_ == std::chrono::steady_clock::time_point{}) return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(acceptPausedUntil_ -
                                                                                 std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
    }

    void AcceptAll() {
        for (;;) {
            int fd = ::accept4(bound_.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of file handles: the connection stays waiting in the backlog. Trying again at
                    // once would spin on the readable listening socket, so accepting pauses, longer each
                    // time it finds no room, until a connection has ended.
                    acceptPause_ = std::min(acceptPause_ * 2, std::chrono::milliseconds(1000));
                    acceptPausedUntil_ = std::chrono::steady_clock::now() + acceptPause_;
                }
                return;
            }
            acceptPause_ = std::chrono::milliseconds(25);
            acceptPausedUntil_ = {};
            ucred cred{};
            if (!PeerIsSameUser(fd, &cred)) {
                ::close(fd); // another user's process never gets a frame in
                continue;
            }
            if (conns_.size() >= maxConnections_) {
                ::close(fd); // refused: the sender's send fails at once instead of waiting its time out
                continue;
            }
            Conn c;
            c.reader.SetBufferSource(buffers_);
            c.fd = fd;
            c.pid = static_cast<uint32_t>(cred.pid);
            c.generation = generation_;
            conns_.push_back(std::move(c));
        }
    }

    void ReadFrom(Conn& c, std::vector<char>& scratch) {
        for (;;) {
            ssize_t got;
            size_t asked;
            FrameReader::Result r = FrameReader::Result::NeedMore;
            if (c.reader.BodyMissing() >= scratch.size()) {
                // Large bodies go straight into the frame's own buffer.
                asked = std::min<size_t>(c.reader.BodyMissing(), 1u << 20);
                if (!Hold(c, c.reader.HeldBytes() + asked)) return;
                char* p = c.reader.BodyBuffer(asked);
                got = ::recv(c.fd, p, asked, 0);
                r = c.reader.CommitBody(got > 0 ? static_cast<size_t>(got) : 0);
                if (got > 0 && r == FrameReader::Result::FrameReady && !Deliver(c)) return;
                if (!Hold(c, c.reader.HeldBytes())) return;
            } else {
                asked = scratch.size();
                got = ::recv(c.fd, scratch.data(), asked, 0);
                size_t off = 0;
                while (got > 0 && off < static_cast<size_t>(got)) {
                    size_t used = 0;
                    r = c.reader.Feed(scratch.data() + off, static_cast<size_t>(got) - off, used);
                    off += used;
                    if (r == FrameReader::Result::Bad) {
                        CloseFd(c.fd); // bad magic or oversized count: closed unanswered
                        return;
                    }
                    if (r == FrameReader::Result::FrameReady && !Deliver(c)) return;
                }
                if (!Hold(c, c.reader.HeldBytes())) return;
            }
            if (got == 0) {
                CloseFd(c.fd); // the sender hung up (a partial frame is dropped unanswered)
                return;
            }
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) CloseFd(c.fd);
                return;
            }
            if (c.generation < generation_ && c.reader.Idle()) {
                CloseFd(c.fd);
                return;
            }
            // A short read means the socket is drained for now; senders wait for their answer, so
            // more rarely follows at once.
            if (static_cast<size_t>(got) < asked) return;
        }
    }

    // Hands the frame to the handler, then answers; false when the connection had to be closed. A frame
    // the handler refuses closes the connection unanswered, so the sender's send fails at once.
    bool Deliver(Conn& c) {
        Frame f = c.reader.Take();
        bool taken = true;
        try {
            taken = handler_(c.pid, f.dataWord, std::move(f.bytes));
        } catch (...) {
            // The receiver's failure is its own; the sender is answered as usual.
        }
        if (!taken) {
            CloseFd(c.fd);
            return false;
        }
        const char answer = 0;
        if (::send(c.fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
            CloseFd(c.fd);
            return false;
        }
        if (c.generation < generation_) {
            CloseFd(c.fd);
            return false;
        }
        return true;
    }

    // Counts the bytes the connection's incomplete frame holds; false, with the connection closed
    // unanswered, when all connections together would hold more than the bound. (A closed connection's
    // bytes are given back when it is dropped.)
    bool Hold(Conn& c, size_t bytes) {
        partialBytes_ = partialBytes_ - c.held + bytes;
        c.held = bytes;
        if (partialBytes_ <= maxPartialBytes_) return true;
        CloseFd(c.fd);
        return false;
    }

    void DropClosed() {
        for (const auto& c : conns_)
            if (c.fd < 0) partialBytes_ -= c.held;
        conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const Conn& c) { return c.fd < 0; }),
                     conns_.end());
    }

    const std::string folder_;
    mutable std::mutex mutex_; // guards title_, pending_, closed_
    std::mutex apiMutex_;      // one Rebind or Close at a time
    std::condition_variable swapped_;
    std::string title_;
    Bound bound_;               // listener thread's, except before start and after join
    std::optional<Bound> pending_;
    FrameHandler handler_;
    BufferSource buffers_;
    std::vector<Conn> conns_;   // listener thread's
    uint64_t generation_ = 0;   // listener thread's
    const size_t maxConnections_;
    const size_t maxPartialBytes_;
    size_t partialBytes_ = 0;   // listener thread's: what conns_ hold of incomplete frames
    std::chrono::milliseconds acceptPause_{25};                 // listener thread's
    std::chrono::steady_clock::time_point acceptPausedUntil_{}; // listener thread's
    std::atomic<bool> stop_{false};
    bool closed_ = false;
    bool listenerDone_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace

std::string RuntimeFolderPath() {
    if (const char* dir = std::getenv("LODEMERE_RUNTIME_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return std::string(xdg) + "/lodemere";
    std::string tmp = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t) tmp = t;
    while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
    return tmp + "/lodemere-" + std::to_string(::geteuid());
}

bool CheckRuntimeFolder(const std::string& folder, bool create, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || !create) return fail(Errno("runtime folder " + folder));
        std::error_code ec;
        const auto parent = std::filesystem::path(folder).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(Errno("cannot create the runtime folder " + folder));
        if (::lstat(folder.c_str(), &st) != 0) return fail(Errno("runtime folder " + folder));
    }
    if (!S_ISDIR(st.st_mode)) return fail("runtime folder " + folder + " is not a folder");
    if (st.st_uid != ::geteuid()) return fail("runtime folder " + folder + " belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return fail("runtime folder " + folder + " is writable by others");
    return true;
}

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

std::string SocketFileName(std::string_view title) {
    std::string name;
    for (char ch : title.substr(0, kTitleBytesInName)) {
        const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                          ch == '.' || ch == '_' || ch == '-';
        name += keep ? ch : '_';
    }
    static const char* kHex = "0123456789abcdef";
    const uint64_t h = Fnv1a64(title);
    name += '-';
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 0xF];
    name += ".sock";
    return name;
}

SocketTransport::SocketTransport() : SocketTransport(Options{}) {}

SocketTransport::SocketTransport(Options options) : options_(std::move(options)) {
    if (options_.folder.empty()) options_.folder = RuntimeFolderPath();
}

SocketTransport::~SocketTransport() {
    for (auto& [title, link] : links_)
        if (link->fd >= 0) ::close(link->fd);
}

std::shared_ptr<SocketTransport::Link> SocketTransport::LinkFor(const std::string& title) {
    std::lock_guard lock(linksMutex_);
    auto it = links_.find(title);
    if (it != links_.end()) return it->second;
    if (links_.size() >= kMaxKeptConnections) {
        // Drop the connections no send is using now; a busy one stays with its sender.
        for (auto i = links_.begin(); i != links_.end();) {
            std::unique_lock idle(i->second->mutex, std::try_to_lock);
            if (!idle.owns_lock()) {
                ++i;
                continue;
            }
            if (i->second->fd >= 0) ::close(i->second->fd);
            i->second->fd = -1;
            idle.unlock();
            i = links_.erase(i);
        }
    }
    return links_.emplace(title, std::make_shared<Link>()).first->second;
}

int SocketTransport::Connect(const std::string& title) {
    if (!CheckRuntimeFolder(options_.folder, false)) return -1;
    SocketAddress addr(options_.folder, SocketFileName(title));
    if (!addr.Ok()) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const auto ms = options_.timeout.count();
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, addr.Get(), addr.Size()) != 0 || !PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SocketTransport::Outcome SocketTransport::Deliver(int fd, const std::string& header, std::string_view bytes) {
    iovec iov[2] = {{const_cast<char*>(header.data()), header.size()},
                    {const_cast<char*>(bytes.data()), bytes.size()}};
    size_t first = 0;
    while (first < 2) {
        msghdr msg{};
        msg.msg_iov = iov + first;
        msg.msg_iovlen = 2 - first;
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return (errno == EPIPE || errno == ECONNRESET) ? Outcome::PeerClosed : Outcome::Failed;
        }
        first = AdvanceIoVec(iov, first, 2, static_cast<size_t>(n));
    }
    for (;;) {
        char answer = 1;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n == 1) return answer == 0 ? Outcome::Delivered : Outcome::Failed;
        if (n == 0) return Outcome::PeerClosed;
        if (errno == EINTR) continue;
        return errno == ECONNRESET ? Outcome::PeerClosed : Outcome::Failed;
    }
}

bool SocketTransport::Send(const std::string& title, uint32_t senderPid, uint32_t dataWord,
                           std::string_view bytes) {
    if (bytes.size() > kMaxFrameBytes) return false;
    const std::string header = EncodeFrameHeader(senderPid, dataWord, static_cast<uint32_t>(bytes.size()));
    const std::shared_ptr<Link> link = LinkFor(title);
    std::lock_guard lock(link->mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool kept = link->fd >= 0;
        const int fd = kept ? link->fd : Connect(title);
        if (fd < 0) return false;
        const Outcome outcome = Deliver(fd, header, bytes);
        if (outcome == Outcome::Delivered) {
            link->fd = fd;
            return true;
        }
        ::close(fd);
        link->fd = -1;
        // Only a kept connection that the receiver had closed before reading the frame is retried: the
        // receiver answers every frame it queued, so an unanswered frame was not queued.
        if (!(kept && outcome == Outcome::PeerClosed)) return false;
    }
    return false;
}

bool SocketTransport::WindowExists(const std::string& title) {
    if (!CheckRuntimeFolder(options_.folder, false)) return false;
    SocketAddress addr(options_.folder, SocketFileName(title));
    if (!addr.Ok()) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool live = ::connect(fd, addr.Get(), addr.Size()) == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return live;
}

std::unique_ptr<ReceiveEndpoint> SocketTransport::Open(const std::string& title, FrameHandler handler,
                                                       std::string* error, BufferSource buffers) {
    auto bound = BindTitle(options_.folder, title, error);
    if (!bound) return nullptr;
    return std::make_unique<SocketEndpoint>(options_.folder, title, std::move(*bound), std::move(handler),
                                            std::move(buffers), options_.maxConnections, options_.maxPartialBytes);
}

} // namespace platform
