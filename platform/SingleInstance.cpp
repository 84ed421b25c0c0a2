/*
 * Keeps one running instance per user by holding an exclusive flock on a lock file and, once it is
 * held, serving a Unix stream socket beside it on a background thread. The constructor derives
 * both paths from the chosen folder and the real uid, and an empty socket path is what marks the
 * folder unusable. Acquire must succeed before Listen, which refuses without the lock. A process
 * whose Acquire fails can still call SignalRunningInstance. The thread shares listenFd_ and
 * listener_ with the owning object, and the destructor wakes it, joins it, and only then closes
 * the descriptors.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/InstanceFolder.h"

// The wake pipe is opened non-blocking, and stop is tested at the top of every pass of Serve's
// loop.
struct SingleInstance::Listener {
    std::thread thread;
    std::atomic<bool> stop{false};
    int wake[2] = {-1, -1};  // a byte written to wake[1] ends the thread
};

namespace {

// How long a client may take to send its message, and how many may wait at once.
constexpr auto kClientTimeOut = std::chrono::milliseconds(500);
// A new client past this count evicts the oldest one, so a flood of idle connections cannot grow
// the poll set without bound.
constexpr size_t kMaxClients = 16;

// Refuses a path that would not fit in sun_path together with its terminating zero, because the
// copy takes path.size() + 1 bytes.
bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// When no folder is chosen, both paths stay empty, so FolderUnusable reports true and Acquire,
// Listen and SignalRunningInstance all give up.
SingleInstance::SingleInstance() {
    const std::string uid = std::to_string(getuid());
    const std::string folder = ChooseInstanceFolder(InstancePlacesOfThisUser(), &folderError_);
    if (folder.empty()) return;
    std::string base = folder + "/" + kInstanceName + "-" + uid;
    lockPath_ = base + ".lock";
    socketPath_ = base + ".sock";
}

// Order matters: stop, shutdown and the wake byte each end the thread's wait, and the join comes
// before any descriptor it polls is closed. The socket file is unlinked only when Listen bound it,
// since listenFd_ is set only there.
SingleInstance::~SingleInstance() {
    if (listener_) {
        listener_->stop = true;
        if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
        if (listener_->wake[1] >= 0) {
            const char byte = 0;
            // Retried only on EINTR; because the pipe is non-blocking, a full pipe ends the loop
            // with EAGAIN instead of blocking.
            while (write(listener_->wake[1], &byte, 1) < 0 && errno == EINTR) {
            }
        }
        if (listener_->thread.joinable()) listener_->thread.join();
        for (int fd : listener_->wake)
            if (fd >= 0) close(fd);
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) close(lockFd_);  // closing releases the lock
}

bool SingleInstance::Acquire(std::string* whyNot) {
    // A second call while the lock is held succeeds without opening the file again.
    if (lockFd_ >= 0) return true;
    if (FolderUnusable()) {
        if (whyNot) *whyNot = folderError_;
        return false;
    }
    // A link there could make us create or lock a file elsewhere.
    int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // O_NOFOLLOW reports a link as ELOOP, whose own text would speak of many links.
        const int err = errno;
        if (whyNot) {
            *whyNot = "cannot open the lock file: " + lockPath_ + ": " +
                      (err == ELOOP ? "it is a symbolic link" : std::strerror(err));
        }
        return false;
    }
    // LOCK_NB returns at once; EWOULDBLOCK is the only error counted as another holder, so any
    // other failure leaves heldByAnother_ false.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        heldByAnother_ = err == EWOULDBLOCK;
        if (whyNot) {
            *whyNot = err == EWOULDBLOCK
                          ? "another instance is running (" + lockPath_ + ")"
                          : "cannot lock the lock file: " + lockPath_ + ": " + strerror(err);
        }
        return false;
    }
    // The descriptor stays open for the object's lifetime, and the lock lasts exactly as long.
    lockFd_ = fd;
    return true;
}

bool SingleInstance::SignalRunningInstance() const {
    sockaddr_un addr;
    if (FolderUnusable() || !MakeAddress(socketPath_, &addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The message goes out in one write, and a short write counts as failure. connect fails when
    // no process is listening on the path.
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              write(fd, kShowUiMessage, std::strlen(kShowUiMessage)) ==
                  static_cast<ssize_t>(std::strlen(kShowUiMessage));
    close(fd);
    return ok;
}

bool SingleInstance::Listen(std::function<void()> onShow) {
    if (listener_ || lockFd_ < 0) return false;
    sockaddr_un addr;
    if (!MakeAddress(socketPath_, &addr)) return false;
    // bind fails on an existing file, so a leftover socket is removed first; only the lock holder
    // gets this far.
    unlink(socketPath_.c_str());  // a stale socket of a crashed instance; we hold the lock
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    auto listener = std::make_unique<Listener>();
    if (pipe2(listener->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    listenFd_ = fd;
    listener_ = std::move(listener);
    // listener_ is assigned before the thread starts, so Serve always finds it. The lambda
    // captures this, and the destructor's join keeps the object alive while it runs.
    listener_->thread = std::thread([this, onShow = std::move(onShow)] { Serve(onShow); });
    return true;
}

// Each pass rebuilds the poll set: slot 0 is the wake pipe, slot 1 the listening socket, and slot
// i + 2 client i.
void SingleInstance::Serve(const std::function<void()>& onShow) {
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd;
        std::string bytes;
        Clock::time_point deadline;
    };
    std::vector<Client> clients;
    const std::string_view message = kShowUiMessage;
    std::vector<pollfd> fds;
    while (!listener_->stop) {
        fds.assign({{listener_->wake[0], POLLIN, 0}, {listenFd_, POLLIN, 0}});
        for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (const Client& c : clients) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count();
            // duration_cast truncates, so 1 ms is added: a deadline 120.4 ms away gives a 121 ms
            // timeout, and poll wakes after the deadline, not just before it. A deadline already
            // passed gives 1 ms, and with no clients the timeout stays -1.
            const int ms = static_cast<int>(std::max<decltype(left)>(left, 0) + 1);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0 || (fds[1].revents & (POLLERR | POLLNVAL)) != 0) break;
        // Each client is read as far as it has sent; it is done at its end, at the whole
        // message, at more bytes than the message has, or at its deadline.
        const Clock::time_point after = Clock::now();
        for (size_t i = 0; i < clients.size();) {
            Client& c = clients[i];
            bool done = after >= c.deadline;
            if (fds[i + 2].revents != 0) {
                char buf[64];
                const ssize_t n = read(c.fd, buf, sizeof buf);
                if (n > 0) c.bytes.append(buf, static_cast<size_t>(n));
                // EAGAIN and EINTR keep the client waiting. Reaching the message's length ends it,
                // and only an exact match calls onShow, so longer or different bytes are dropped.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) ||
                    c.bytes.size() >= message.size())
                    done = true;
            }
            if (!done) {
                ++i;
                continue;
            }
            if (c.bytes == message) onShow();
            close(c.fd);
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            // The poll slot is erased alongside the client and i is not advanced, so slot i + 2
            // still belongs to client i.
            fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        // Accepted after the reads, so a new client has no slot until the next pass rebuilds the
        // set.
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client >= 0) {
                // Beyond the limit the oldest waiting client makes room.
                if (clients.size() >= kMaxClients) {
                    close(clients.front().fd);
                    clients.erase(clients.begin());
                }
                clients.push_back({client, {}, Clock::now() + kClientTimeOut});
            } else if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
                break;
            }
        }
    }
    for (const Client& c : clients) close(c.fd);
}
