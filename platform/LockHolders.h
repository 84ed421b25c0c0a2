// Which processes hold an flock on a file, and who they are, as /proc shows them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderAccess.h"

/// A process that holds an flock on a file, or a hold that no live process has.
struct LockHolder {
    pid_t pid = 0;                  // as /proc/locks gives it: 0 or -1 where it cannot tell
    std::optional<ProcessIds> ids;  // none when the process cannot be read (gone, hidden)
    std::string command;            // its /proc/PID/comm, empty when unknown
    // True for a hold that no process holds: the one that took it is gone or let its
    // descriptor go, and no process has a descriptor that holds it (the last one is in flight
    // over a socket, which nobody receives). No one is at work with it.
    bool orphaned = false;
};

/// The pids of the flock holders (not the waiters) of the file devMajor:devMinor:inode in text,
/// the contents of /proc/locks. A pid occurs once.
std::vector<pid_t> FlockHolderPids(std::string_view text, unsigned devMajor, unsigned devMinor,
                                   ino_t inode);

/// The real and file-system uid and gid and the groups in text, the contents of
/// /proc/PID/status; none when a line is missing or malformed.
std::optional<ProcessIds> ProcessIdsOf(std::string_view text);

/// The processes that hold an flock on the file dev/inode through a descriptor of theirs (as
/// /proc/PID/fdinfo shows it), with their ids and commands, as far as /proc lets this process
/// look into them. Sets *complete to false when there were processes it could not look into,
/// else to true.
std::vector<LockHolder> ProcessesHoldingFlock(dev_t dev, ino_t inode, bool* complete);

/// The flock holders of the file dev/inode with their ids and commands, as this process can
/// see them. The process /proc/locks names counts only while it holds the lock through a
/// descriptor of its own; where it is gone or does not (it handed the descriptor on, or its pid
/// went to another process), the processes that do (ProcessesHoldingFlock) stand in for it, and
/// where none does, the hold is orphaned. A process that cannot be looked into counts as named,
/// and a hold nobody is found for while some could not be looked into is unknown (no ids). None
/// when /proc/locks cannot be read.
std::optional<std::vector<LockHolder>> FlockHoldersOf(dev_t dev, ino_t inode);

/// "process 1234 (zelkgen) of user alice" as far as holder is known ("a process" when its pid is
/// not shown, the uid's number when it has no name; ", started by user bob" when its real user
/// is another); control characters of the command escaped.
std::string DescribeHolder(const LockHolder& holder);
