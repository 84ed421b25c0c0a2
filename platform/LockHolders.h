// Which processes hold an flock on a file, and who they are, as far as /proc shows them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderAccess.h"

/// A process that holds an flock on a file through a descriptor of its own.
struct LockHolder {
    pid_t pid = 0;                  // as this process's /proc shows it
    std::optional<ProcessIds> ids;  // none when they could not be read (only in DescribeHolder)
    std::string command;            // its /proc/PID/comm, empty when unknown
};

/// What this process could see of the holders of an flock on one file.
struct FlockHolders {
    bool held = false;                // /proc/locks shows the file held
    std::vector<LockHolder> holders;  // the processes seen holding it, each with its ids
    // Empty when nothing stayed hidden: then holders are all that hold the lock, and none
    // means that no process does (its last descriptor is in flight over a socket). Else why
    // a holder may be unseen: "/proc is mounted with hidepid=2, ...", "no permission to look
    // into process 12 of user bob", ...
    std::string unseen;
};

/// How far FlockHoldersOf looks: at the processes /proc/locks names, or at every thread of
/// every process.
enum class HolderSearch { Named, Everyone };

/// The pids of the flock holders (not the waiters) of the file devMajor:devMinor:inode in text,
/// the contents of /proc/locks. A pid occurs once.
std::vector<pid_t> FlockHolderPids(std::string_view text, unsigned devMajor, unsigned devMinor,
                                   ino_t inode);

/// The real and file-system uid and gid and the groups in text, the contents of
/// /proc/PID/status; none when a line is missing or malformed.
std::optional<ProcessIds> ProcessIdsOf(std::string_view text);

/// Why /proc, as mounted (mountinfo, the contents of /proc/self/mountinfo), may hide other
/// users' processes from a process with the groups given that lacks CAP_SYS_PTRACE
/// ("/proc is mounted with hidepid=2"); empty when it hides none.
std::string ProcHidesProcesses(std::string_view mountinfo, const std::vector<gid_t>& groups);

/// The holders of an flock on the file dev/inode. A process holds it only while a descriptor
/// of one of its threads leads to the file and shows the lock in /proc/PID/task/TID/fdinfo
/// (where the kernel shows none there: any descriptor of the file). Named looks at the
/// processes /proc/locks names, which took the lock but may have handed it on (or their pid
/// went to another process); Everyone looks at every thread of every process, and says in
/// unseen what it could not see: a holder in another pid namespace, processes that /proc hides,
/// a thread whose descriptors it may not look into. None when /proc/locks cannot be read.
std::optional<FlockHolders> FlockHoldersOf(dev_t dev, ino_t inode, HolderSearch search);

/// "process 1234 (zelkgen) of user alice" as far as holder is known ("a process" when its pid is
/// not shown, the uid's number when it has no name; ", started by user bob" when its real user
/// is another); control characters of the command escaped.
std::string DescribeHolder(const LockHolder& holder);
