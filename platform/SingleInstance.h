// One running instance per user: a lock file plays the part of a named mutex, and a local
// socket beside it lets a second start ask the running main window to come to the front.
#pragma once

#include <functional>
#include <memory>
#include <string>

/// Name of the lock and of the socket, and the message a second start sends.
inline constexpr const char* kInstanceName = "OVANTU_ZELK_APPLICATION";
inline constexpr const char* kShowUiMessage = "WM_ZELK_SHOWUI";

/// The single-instance rule of one process: the lock while held, and the listening socket.
class SingleInstance {
public:
    /// Keeps the lock file and the socket in the folder that ChooseInstanceFolder
    /// (platform/InstanceFolder.h) picks from the places of this process's user.
    SingleInstance();
    ~SingleInstance();  // releases the lock and stops listening
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// Takes the per-user lock. False when the folder is not safe to use, another process holds
    /// the lock or the lock file cannot be made (a link there is not followed); whyNot (when
    /// given) then says which, with the path.
    bool Acquire(std::string* whyNot = nullptr);

    /// True when no safe folder was found for the lock: nothing may be sent or opened there.
    bool FolderUnusable() const { return socketPath_.empty(); }

    /// True when the last Acquire failed because another process holds the lock.
    bool HeldByAnother() const { return heldByAnother_; }

    /// Sends kShowUiMessage to the running instance's socket; false when nobody listens or the
    /// folder is unusable.
    bool SignalRunningInstance() const;

    /// Listens on the socket and calls onShow (on a background thread) for each message. A
    /// client that does not send its message within a short time is dropped, and clients are
    /// served side by side, so none can hold up another. Only the lock holder should listen.
    /// False when the socket cannot be made.
    bool Listen(std::function<void()> onShow);

private:
    // The listener's loop: accepts clients and reads their messages until told to stop.
    void Serve(const std::function<void()>& onShow);

    std::string folderError_;  // why the folder is unusable; empty when it is fine
    std::string lockPath_;
    std::string socketPath_;
    int lockFd_ = -1;
    bool heldByAnother_ = false;
    int listenFd_ = -1;
    struct Listener;
    std::unique_ptr<Listener> listener_;  // joined in the destructor
};
