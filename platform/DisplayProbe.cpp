/*
 * Decides whether a graphical display can be reached by actually connecting to it. ProbeDisplay
 * reads QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY, then tries Wayland through WaylandAccepts
 * and X through XDisplayAccepts, which use UnixSocketAccepts or TcpPortAccepts. Each probe opens a
 * socket, connects once and closes it again without sending anything. The probes share no state.
 */
#include "platform/DisplayProbe.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable reads as empty, so callers test for emptiness rather than null.
    return v != nullptr ? v : "";
}

// Connects to a Unix socket by path; a path starting with '@' is the abstract name after it.
bool UnixSocketAccepts(const std::string& path) {
    sockaddr_un address{};
    if (path.size() + 1 > sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    // The length counts the family plus the name; an abstract name's leading zero stands in for
    // '@', e.g. "@/tmp/x" gives 2 + 7 bytes, while a file path adds one for its terminating zero.
    socklen_t length = sizeof(sa_family_t) + path.size();
    if (path[0] == '@') {
        address.sun_path[0] = '\0';
        std::memcpy(address.sun_path + 1, path.data() + 1, path.size() - 1);
    } else {
        std::memcpy(address.sun_path, path.data(), path.size());
        length += 1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

bool TcpPortAccepts(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    // Tries each resolved address in turn and stops at the first that accepts.
    for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

// DISPLAY is [host][:number][.screen]; an empty host or "unix" is the local socket of that number.
bool XDisplayAccepts(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    if (const size_t dot = number.find('.'); dot != std::string::npos) number.resize(dot);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + number;
        // The local socket is tried as a file first, then under the abstract name of the same
        // path.
        return UnixSocketAccepts(path) || UnixSocketAccepts("@" + path);
    }
    if (host.front() == '/') return UnixSocketAccepts(display.substr(0, colon)); // a socket path (launchd style)
    // X listens on TCP port 6000 plus the display number, so "host:2.0" is tried on port 6002.
    return TcpPortAccepts(host, 6000 + std::atoi(number.c_str()));
}

bool WaylandAccepts(const std::string& name) {
    // An absolute name is the socket itself; otherwise it lies in XDG_RUNTIME_DIR, and without
    // that folder nothing can be found.
    if (name.front() == '/') return UnixSocketAccepts(name);
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    return !runtime.empty() && UnixSocketAccepts(runtime + "/" + name);
}

} // namespace

DisplayCheck ProbeDisplay() {
    const std::string platform = Env("QT_QPA_PLATFORM");
    // The kind is the text before any ':', e.g. "xcb:opt" gives "xcb"; when the variable is unset
    // it is empty.
    const std::string_view kind = std::string_view(platform).substr(0, platform.find(':'));
    if (!kind.empty() && kind != "xcb" && kind.rfind("wayland", 0) != 0) return {true, {}};
    const std::string wayland = Env("WAYLAND_DISPLAY");
    const std::string x = Env("DISPLAY");
    // Wayland is skipped when xcb is forced, and X is skipped when a wayland kind is forced; with
    // no kind both are tried, Wayland first.
    if (kind != "xcb" && !wayland.empty() && WaylandAccepts(wayland)) return {true, {}};
    if (kind.rfind("wayland", 0) != 0 && !x.empty() && XDisplayAccepts(x)) return {true, {}};
    if (x.empty() && wayland.empty()) return {false, "no display found (DISPLAY and WAYLAND_DISPLAY are not set)"};
    return {false, "cannot connect to the display " + (x.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + x)};
}

} // namespace platform
