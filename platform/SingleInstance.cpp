#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

struct SingleInstance::Listener {
    std::thread thread;
    std::atomic<bool> stop{false};
};

namespace {

std::string RuntimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return (dir && *dir) ? std::string(dir) : std::string("/tmp");
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

SingleInstance::SingleInstance() {
    // The user id keeps two users of a shared /tmp apart.
    std::string base = RuntimeDir() + "/" + kInstanceName + "-" + std::to_string(getuid());
    lockPath_ = base + ".lock";
    socketPath_ = base + ".sock";
}

SingleInstance::~SingleInstance() {
    if (listener_) {
        listener_->stop = true;
        if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
        if (listener_->thread.joinable()) listener_->thread.join();
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) close(lockFd_);  // closing releases the lock
}

bool SingleInstance::Acquire(std::string* whyNot) {
    if (lockFd_ >= 0) return true;
    int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (whyNot) *whyNot = "cannot open the lock file: " + lockPath_ + ": " + strerror(errno);
        return false;
    }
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
    lockFd_ = fd;
    return true;
}

bool SingleInstance::SignalRunningInstance() const {
    sockaddr_un addr;
    if (!MakeAddress(socketPath_, &addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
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
    unlink(socketPath_.c_str());  // a stale socket of a crashed instance; we hold the lock
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    listenFd_ = fd;
    listener_ = std::make_unique<Listener>();
    listener_->thread = std::thread([this, onShow = std::move(onShow)] {
        while (!listener_->stop) {
            int client = accept(listenFd_, nullptr, nullptr);
            if (client < 0) {
                if (listener_->stop || (errno != EINTR && errno != ECONNABORTED)) break;
                continue;
            }
            char buf[64];
            ssize_t n = read(client, buf, sizeof buf - 1);
            close(client);
            if (n > 0 && std::string(buf, static_cast<size_t>(n)) == kShowUiMessage) onShow();
        }
    });
    return true;
}
