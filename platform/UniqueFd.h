// An owned file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

/// A file descriptor that is closed when the object goes. Move-only; -1 when empty.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) close(fd_);
            fd_ = other.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    /// Hands the descriptor over without closing it; the object is empty afterwards.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};
