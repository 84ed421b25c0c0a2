// Which processes hold an flock on a file, and who they are, as /proc shows them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderAccess.h"

/// A process that holds an flock on a file.
struct LockHolder {
    pid_t pid = 0;                  // as /proc/locks gives it: 0 or -1 where it cannot tell
    std::optional<ProcessIds> ids;  // none when the process cannot be read (gone, hidden)
    std::string command;            // its /proc/PID/comm, empty when unknown
};

/// The pids of the flock holders (not the waiters) of the file devMajor:devMinor:inode in text,
/// the contents of /proc/locks. A pid occurs once.
std::vector<pid_t> FlockHolderPids(std::string_view text, unsigned devMajor, unsigned devMinor,
                                   ino_t inode);

/// The file-system uid and gid and the groups in text, the contents of /proc/PID/status; none
/// when a line is missing or malformed.
std::optional<ProcessIds> ProcessIdsOf(std::string_view text);

/// The processes other than this one that have the file dev/inode open, with their ids and
/// commands, as far as /proc lets this process look into them.
std::vector<LockHolder> OpenersOf(dev_t dev, ino_t inode);

/// The flock holders of the file dev/inode with their ids and commands, as this process can
/// see them; where the process that took a lock is gone, the processes that have the file open
/// (OpenersOf) stand in for it. None when /proc/locks cannot be read.
std::optional<std::vector<LockHolder>> FlockHoldersOf(dev_t dev, ino_t inode);

/// "process 1234 (zelkgen) of user alice" as far as holder is known ("a process" when its pid is
/// not shown, the uid's number when it has no name); control characters of the command escaped.
std::string DescribeHolder(const LockHolder& holder);
