#include "platform/LockHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/FileIo.h"
#include "platform/PathWalk.h"
#include "platform/Text.h"

namespace {

// The words of line, split at blanks and tabs.
std::vector<std::string_view> WordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Calls each with every line of text, without its newline.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        each(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

template <typename Number>
bool ParseNumber(std::string_view word, Number* out, int base = 10) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out, base);
    return ec == std::errc() && end == word.data() + word.size();
}

constexpr size_t kMaxProcFile = size_t{64} << 20;

}  // namespace

std::vector<pid_t> FlockHolderPids(std::string_view text, unsigned devMajor, unsigned devMinor,
                                   ino_t inode) {
    std::vector<pid_t> pids;
    ForEachLine(text, [&](std::string_view line) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the
        // number.
        const std::vector<std::string_view> words = WordsOf(line);
        if (words.size() < 6 || words[1] != "FLOCK") return;
        const std::string_view file = words[5];
        const size_t first = file.find(':');
        const size_t second = file.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) return;
        unsigned major = 0;
        unsigned minor = 0;
        ino_t ino = 0;
        pid_t pid = 0;
        if (!ParseNumber(file.substr(0, first), &major, 16) ||
            !ParseNumber(file.substr(first + 1, second - first - 1), &minor, 16) ||
            !ParseNumber(file.substr(second + 1), &ino) || !ParseNumber(words[4], &pid))
            return;
        if (major == devMajor && minor == devMinor && ino == inode &&
            std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    });
    return pids;
}

std::optional<ProcessIds> ProcessIdsOf(std::string_view text) {
    ProcessIds ids;
    bool uid = false;
    bool gid = false;
    bool groups = false;
    bool bad = false;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> words = WordsOf(line);
        if (words.empty()) return;
        // Uid and Gid give the real, effective, saved and file-system ids: the last decides
        // what the process may do with files, the first is the user who started it.
        if (words[0] == "Uid:" || words[0] == "Gid:") {
            unsigned real = 0;
            unsigned fs = 0;
            if (words.size() != 5 || !ParseNumber(words[1], &real) || !ParseNumber(words[4], &fs)) {
                bad = true;
                return;
            }
            (words[0] == "Uid:" ? uid : gid) = true;
            if (words[0] == "Uid:") {
                ids.uid = fs;
                ids.realUid = real;
            } else {
                ids.gid = fs;
                ids.realGid = real;
            }
        } else if (words[0] == "Groups:") {
            groups = true;
            for (size_t i = 1; i < words.size(); ++i) {
                gid_t group = 0;
                if (!ParseNumber(words[i], &group)) bad = true;
                ids.groups.push_back(group);
            }
        }
    });
    if (bad || !uid || !gid || !groups) return std::nullopt;
    return ids;
}

namespace {

// Fills holder's ids and command from /proc/PID; false when its ids cannot be read (it is
// gone).
bool ReadProcess(LockHolder& holder) {
    const std::string proc = "/proc/" + std::to_string(holder.pid) + "/";
    std::string status;
    if (ReadRegularFile(proc + "status", kMaxProcFile, &status)) holder.ids = ProcessIdsOf(status);
    if (ReadRegularFile(proc + "comm", 4096, &holder.command) && holder.command.ends_with('\n'))
        holder.command.pop_back();
    return holder.ids.has_value();
}

// True when text, the contents of /proc/PID/fdinfo/FD, shows an flock held through that
// descriptor: "lock:\t1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF" (a waiter has "->").
bool ShowsFlock(std::string_view text) {
    bool shows = false;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> words = WordsOf(line);
        if (words.size() >= 3 && words[0] == "lock:" && words[2] == "FLOCK") shows = true;
    });
    return shows;
}

// True when this kernel shows locks in /proc/PID/fdinfo (Linux 3.14 on): tried once, on a
// pipe of this process's own that it locks.
bool FdinfoShowsLocks() {
    static const bool shows = [] {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        std::string info;
        const bool locked =
            flock(ends[0], LOCK_EX | LOCK_NB) == 0 &&
            ReadRegularFile("/proc/self/fdinfo/" + std::to_string(ends[0]), kMaxProcFile, &info);
        close(ends[0]);
        close(ends[1]);
        return locked && ShowsFlock(info);
    }();
    return shows;
}

// The user of process pid as its /proc folder names it, for a reason; empty when not known.
std::string OfUser(pid_t pid) {
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return "";
    return " of user " + UserNameOrNumber(st.st_uid);
}

// True for an errno that says a process or thread is gone, not hidden.
bool Gone(int error) { return error == ENOENT || error == ESRCH; }

enum class Holds { Yes, No, Unseen };

// Whether the descriptor table of the thread at task (/proc/PID/task/TID/) holds an flock on
// the file dev/inode: a descriptor that leads to the file and whose fdinfo shows the lock (a
// descriptor of the same file opened anew does not hold it). Where the kernel shows no locks
// there, any descriptor of the file counts, but not this process's own, which has the file
// open to lock it. Unseen when a descriptor cannot be looked into (another user's, to a process
// without CAP_SYS_PTRACE); No also when the thread is gone.
Holds TableHoldsFlock(const std::string& task, pid_t pid, dev_t dev, ino_t inode) {
    const bool shown = FdinfoShowsLocks();
    DIR* fdDir = opendir((task + "fd").c_str());
    if (!fdDir) return Gone(errno) ? Holds::No : Holds::Unseen;
    Holds holds = Holds::No;
    while (const dirent* fd = readdir(fdDir)) {
        if (fd->d_name[0] == '.') continue;
        struct stat st {};
        if (fstatat(dirfd(fdDir), fd->d_name, &st, 0) != 0) {
            if (!Gone(errno)) holds = Holds::Unseen;  // closed meanwhile, or hidden
            continue;
        }
        if (st.st_dev != dev || st.st_ino != inode) continue;
        if (!shown) {
            if (pid == getpid()) continue;
            holds = Holds::Yes;
            break;
        }
        std::string info;
        int error = 0;
        if (!ReadRegularFile(task + "fdinfo/" + fd->d_name, kMaxProcFile, &info, &error)) {
            if (!Gone(error)) holds = Holds::Unseen;
            continue;
        }
        if (ShowsFlock(info)) {
            holds = Holds::Yes;
            break;
        }
    }
    closedir(fdDir);
    return holds;
}

// Whether a thread of process pid holds an flock on the file dev/inode (TableHoldsFlock): each
// thread is looked at, since a thread may have a descriptor table of its own and outlive the
// process's first thread. No also when the process is gone.
Holds ProcessHoldsFlock(pid_t pid, dev_t dev, ino_t inode) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    DIR* taskDir = opendir(tasks.c_str());
    if (!taskDir) return Gone(errno) ? Holds::No : Holds::Unseen;
    Holds holds = Holds::No;
    while (const dirent* task = readdir(taskDir)) {
        if (task->d_name[0] == '.') continue;
        const Holds thread = TableHoldsFlock(tasks + task->d_name + "/", pid, dev, inode);
        if (thread == Holds::Yes) {
            holds = Holds::Yes;
            break;
        }
        if (thread == Holds::Unseen) holds = Holds::Unseen;
    }
    closedir(taskDir);
    return holds;
}

// The first reason met why a holder may be unseen.
void Note(std::string* unseen, const std::string& why) {
    if (unseen->empty()) *unseen = why;
}

// Adds process pid to found when it holds the lock on dev/inode, or notes why it cannot be
// told. Asked before and after its ids are read, so that the ids are those of the holder, not
// of a process that took its pid meanwhile.
void LookAt(pid_t pid, dev_t dev, ino_t inode, FlockHolders* found) {
    const Holds holds = ProcessHoldsFlock(pid, dev, inode);
    if (holds == Holds::Unseen)
        Note(&found->unseen,
             "no permission to look into process " + std::to_string(pid) + OfUser(pid));
    if (holds != Holds::Yes) return;
    LockHolder holder;
    holder.pid = pid;
    if (ReadProcess(holder) && ProcessHoldsFlock(pid, dev, inode) == Holds::Yes)
        found->holders.push_back(std::move(holder));
    // Else it let go or ended meanwhile: no longer a holder.
}

// The groups the kernel checks this process's membership by: its file-system group and its
// supplementary groups.
std::vector<gid_t> OwnGroups() {
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    groups.push_back(getegid());
    return groups;
}

}  // namespace

std::string ProcHidesProcesses(std::string_view mountinfo, const std::vector<gid_t>& groups) {
    // "22 28 0:21 / /proc rw,relatime - proc proc rw,hidepid=2,gid=27": the last mount at /proc
    // is the one seen.
    std::string_view options;
    bool mounted = false;
    ForEachLine(mountinfo, [&](std::string_view line) {
        const std::vector<std::string_view> words = WordsOf(line);
        const auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || words[4] != "/proc" || words.end() - dash < 4) return;
        mounted = dash[1] == "proc";
        options = mounted ? dash[3] : std::string_view();
    });
    std::string_view hidepid;
    std::optional<gid_t> exempt;
    while (mounted && !options.empty()) {
        const size_t end = std::min(options.find(','), options.size());
        const std::string_view option = options.substr(0, end);
        options.remove_prefix(std::min(end + 1, options.size()));
        if (option.starts_with("hidepid=")) hidepid = option.substr(8);
        gid_t gid = 0;
        if (option.starts_with("gid=") && ParseNumber(option.substr(4), &gid)) exempt = gid;
    }
    if (hidepid.empty() || hidepid == "0" || hidepid == "off") return "";
    // Members of the group named by gid= see every process.
    if (exempt && std::find(groups.begin(), groups.end(), *exempt) != groups.end()) return "";
    return "/proc is mounted with hidepid=" + std::string(hidepid);
}

std::optional<FlockHolders> FlockHoldersOf(dev_t dev, ino_t inode, HolderSearch search) {
    std::string locks;
    if (!ReadRegularFile("/proc/locks", kMaxProcFile, &locks)) return std::nullopt;
    FlockHolders found;
    const std::vector<pid_t> named = FlockHolderPids(locks, major(dev), minor(dev), inode);
    found.held = !named.empty();
    for (const pid_t pid : named) {
        // 0 (or -1): a process of a pid namespace that this one does not show.
        if (pid <= 0) Note(&found.unseen, "the process that took it is in another pid namespace");
    }
    if (search == HolderSearch::Named) {
        // The lock belongs to an open file, not to a process: the process /proc/locks names
        // took it, and holds it only while it keeps a descriptor of that open file.
        for (const pid_t pid : named)
            if (pid > 0) LookAt(pid, dev, inode, &found);
        return found;
    }
    if (!found.held) return found;
    // CAP_SYS_PTRACE lets a process see and look into every process, whatever hidepid says.
    if (!HasEffectiveCapability(CAP_SYS_PTRACE)) {
        std::string mountinfo;
        ReadRegularFile("/proc/self/mountinfo", kMaxProcFile, &mountinfo);
        const std::string hides = ProcHidesProcesses(mountinfo, OwnGroups());
        if (!hides.empty())
            Note(&found.unseen, hides + ", which hides other users' processes from this build");
    }
    for (const pid_t pid : named) {
        // A process that lives but has no folder in /proc is hidden from this one.
        struct stat st {};
        if (pid > 0 && stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 &&
            (kill(pid, 0) == 0 || errno == EPERM))
            Note(&found.unseen, "/proc does not show process " + std::to_string(pid));
    }
    DIR* procDir = opendir("/proc");
    if (!procDir) {
        Note(&found.unseen, std::string("/proc cannot be listed: ") + std::strerror(errno));
        return found;
    }
    while (const dirent* process = readdir(procDir)) {
        pid_t pid = 0;
        if (ParseNumber(std::string_view(process->d_name), &pid) && pid > 0)
            LookAt(pid, dev, inode, &found);
    }
    closedir(procDir);
    return found;
}

std::string DescribeHolder(const LockHolder& holder) {
    std::string text = holder.pid > 0 ? "process " + std::to_string(holder.pid) : "a process";
    if (!holder.command.empty()) text += " (" + text::EscapeControls(holder.command) + ")";
    if (holder.ids) {
        text += " of user " + UserNameOrNumber(holder.ids->uid);
        if (holder.ids->realUid != holder.ids->uid)
            text += ", started by user " + UserNameOrNumber(holder.ids->realUid);
    }
    return text;
}
