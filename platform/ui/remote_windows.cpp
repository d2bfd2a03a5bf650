// Posting to windows of other processes.
//
// Each process that makes windows has one endpoint: an abstract Unix
// datagram socket named after the process and a random word. A folder of the
// user's, open to nobody else, holds one link per published window, named by
// the handle in hexadecimal and pointing at its endpoint's name. Posting to a
// window of another process sends one datagram to its endpoint; a thread
// there posts the message on to the window. A window lives for others while
// its link is there and its endpoint answers: a process that ends, however it
// ends, takes its endpoint with it, and its links count as dead.
//
// The endpoint takes messages from this user's processes only: the kernel
// tells the sender's user with every datagram.
//
// Datagram layout (little-endian, 32 bytes):
//   offset 0  width 4  magic "FWPM"
//   offset 4  width 4  window handle
//   offset 8  width 4  message
//   offset 12 width 4  zero
//   offset 16 width 8  wparam
//   offset 24 width 8  lparam (signed)
#include "platform/ui/remote_windows.h"

#include "platform/ui/detail.h"
#include "platform/ui/window.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace plat::detail {
namespace {

constexpr uint32_t datagram_magic = 0x4D505746; // "FWPM"
constexpr size_t datagram_size = 32;
constexpr int send_patience_ms = 1000;

struct datagram {
    uint32_t window = 0;
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

void put_le(uint8_t* p, uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t get_le(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

void encode(const datagram& d, uint8_t* out) {
    put_le(out + 0, datagram_magic, 4);
    put_le(out + 4, d.window, 4);
    put_le(out + 8, d.message, 4);
    put_le(out + 12, 0, 4);
    put_le(out + 16, d.wparam, 8);
    put_le(out + 24, static_cast<uint64_t>(d.lparam), 8);
}

bool decode(const uint8_t* in, size_t size, datagram& d) {
    if (size != datagram_size || get_le(in, 4) != datagram_magic) return false;
    d.window = static_cast<uint32_t>(get_le(in + 4, 4));
    d.message = static_cast<uint32_t>(get_le(in + 8, 4));
    d.wparam = get_le(in + 16, 8);
    d.lparam = static_cast<int64_t>(get_le(in + 24, 8));
    return true;
}

// The user's folder of published windows; empty when it cannot be made
// private (then windows are not published and others cannot reach them).
const std::string& links_folder() {
    static const std::string folder = [] {
        struct stat st;
        std::string base =
            ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        std::string dir = base + "/fenwold-" + std::to_string(::geteuid()) + "-windows";
        ::mkdir(dir.c_str(), 0700);
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0)
            return std::string();
        return dir + "/";
    }();
    return folder;
}

std::string link_path(hwnd window) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", window);
    return links_folder() + name;
}

std::string link_target(hwnd window) {
    if (links_folder().empty()) return {};
    char target[128];
    ssize_t n = ::readlink(link_path(window).c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

sockaddr_un address_of(const std::string& id, socklen_t& length) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string name = "fenwold-ep-" + std::to_string(::geteuid()) + "-" + id;
    size_t n = std::min(name.size(), sizeof a.sun_path - 2);
    std::memcpy(a.sun_path + 1, name.data(), n); // sun_path[0] = 0: abstract
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

bool endpoint_alive(const std::string& id) {
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    socklen_t length = 0;
    sockaddr_un a = address_of(id, length);
    bool alive = ::connect(s, reinterpret_cast<sockaddr*>(&a), length) == 0;
    ::close(s);
    return alive;
}

struct endpoint {
    std::mutex lock;
    int fd = -1;
    std::string id;
    std::thread* receiver = nullptr;
    std::atomic<bool> stopping{false};
    std::set<hwnd> published;
};

endpoint& self() {
    static endpoint* e = new endpoint; // lives to the very end of the process
    return *e;
}

bool from_this_user(msghdr& mh) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS) continue;
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        return cred.uid == ::geteuid();
    }
    return false;
}

void receive_loop(int fd) {
    endpoint& e = self();
    for (;;) {
        uint8_t buffer[64];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec iov{buffer, sizeof buffer};
        msghdr mh{};
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        mh.msg_control = control;
        mh.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd, &mh, 0);
        if (e.stopping) return;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        datagram d;
        if (!from_this_user(mh) || (mh.msg_flags & MSG_TRUNC) ||
            !decode(buffer, static_cast<size_t>(n), d))
            continue;
        // Only to a window of ours; a window gone meanwhile loses it.
        if (find(d.window))
            post_message(d.window, d.message, static_cast<uintptr_t>(d.wparam),
                         static_cast<intptr_t>(d.lparam));
    }
}

// Links of processes that ended go when an endpoint starts.
void sweep_dead_links(const std::string& own) {
    DIR* dir = ::opendir(links_folder().c_str());
    if (!dir) return;
    std::map<std::string, bool> alive;
    while (dirent* ent = ::readdir(dir)) {
        if (ent->d_name[0] == '.') continue;
        std::string path = links_folder() + ent->d_name;
        char target[128];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        std::string id(target, static_cast<size_t>(n));
        if (id == own) continue;
        auto it = alive.find(id);
        if (it == alive.end()) it = alive.emplace(id, endpoint_alive(id)).first;
        if (!it->second) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

void stop_endpoint() {
    endpoint& e = self();
    std::set<hwnd> published;
    std::thread* receiver = nullptr;
    {
        std::lock_guard guard(e.lock);
        if (e.fd < 0) return;
        e.stopping = true;
        published.swap(e.published);
        receiver = e.receiver;
        e.receiver = nullptr;
    }
    for (hwnd h : published)
        ::unlink(link_path(h).c_str());
    // Wake the receiver with a datagram of our own, then wait for it.
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s >= 0) {
        socklen_t length = 0;
        sockaddr_un a = address_of(e.id, length);
        uint8_t nothing = 0;
        ::sendto(s, &nothing, 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), length);
        ::close(s);
    }
    if (receiver) {
        if (receiver->joinable()) receiver->join();
        delete receiver;
    }
    ::close(e.fd);
    e.fd = -1;
}

// Starts this process's endpoint once; false when it cannot.
bool start_endpoint(endpoint& e) {
    if (e.fd >= 0) return true;
    if (links_folder().empty()) return false;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    int buffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    std::random_device random;
    for (int attempt = 0; attempt < 8 && e.id.empty(); ++attempt) {
        char id[64];
        std::snprintf(id, sizeof id, "%ld-%08x", static_cast<long>(::getpid()), random());
        socklen_t length = 0;
        sockaddr_un a = address_of(id, length);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), length) == 0) e.id = id;
    }
    if (e.id.empty()) {
        ::close(fd);
        return false;
    }
    e.fd = fd;
    sweep_dead_links(e.id);
    e.receiver = new std::thread(receive_loop, fd);
    std::atexit(stop_endpoint);
    return true;
}

} // namespace

void publish_window(hwnd window) {
    endpoint& e = self();
    std::lock_guard guard(e.lock);
    if (e.stopping || !start_endpoint(e)) return;
    std::string path = link_path(window);
    if (::symlink(e.id.c_str(), path.c_str()) != 0 && errno == EEXIST) {
        // A leftover of a process that had the number before.
        ::unlink(path.c_str());
        if (::symlink(e.id.c_str(), path.c_str()) != 0) return;
    }
    e.published.insert(window);
}

void withdraw_window(hwnd window) {
    endpoint& e = self();
    std::lock_guard guard(e.lock);
    if (e.published.erase(window)) ::unlink(link_path(window).c_str());
}

bool remote_window_alive(hwnd window) {
    if (!window) return false;
    std::string target = link_target(window);
    if (target.empty()) return false;
    {
        endpoint& e = self();
        std::lock_guard guard(e.lock);
        if (target == e.id) return false; // ours, and no longer in the registry
    }
    return endpoint_alive(target);
}

bool post_remote(hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (!window) return false;
    std::string target = link_target(window);
    if (target.empty()) return false;
    {
        endpoint& e = self();
        std::lock_guard guard(e.lock);
        if (target == e.id) return false;
    }
    static int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender < 0) return false;
    uint8_t bytes[datagram_size];
    encode({window, msg, static_cast<uint64_t>(wparam), static_cast<int64_t>(lparam)}, bytes);
    socklen_t length = 0;
    sockaddr_un a = address_of(target, length);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(send_patience_ms);
    for (;;) {
        ssize_t n = ::sendto(sender, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&a), length);
        if (n == static_cast<ssize_t>(sizeof bytes)) return true;
        // A full queue drains as the receiver works; anything else is final.
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string published_windows_folder() {
    return links_folder();
}

} // namespace plat::detail
