#include "platform/LockHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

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

// Fills holder's ids and command from /proc/PID; false when the process cannot be read (it is
// gone, or another namespace hides it).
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

enum class Holds { Yes, No, Unknown };

// Whether the process pid holds an flock on the file dev/inode through a descriptor of its
// own: one that leads to the file and whose /proc/PID/fdinfo shows the lock (a descriptor of
// the same file opened anew does not hold it). Where the kernel shows no locks there, any
// descriptor of the file counts, but not this process's own, which has the file open to lock
// it. Unknown when its descriptors cannot be looked into (another user's, to a process that is
// not root); No also when it is gone.
Holds HoldsFlock(pid_t pid, dev_t dev, ino_t inode) {
    const bool shown = FdinfoShowsLocks();
    if (!shown && pid == getpid()) return Holds::No;
    const std::string proc = "/proc/" + std::to_string(pid) + "/";
    DIR* fdDir = opendir((proc + "fd").c_str());
    if (!fdDir) return errno == EACCES || errno == EPERM ? Holds::Unknown : Holds::No;
    Holds holds = Holds::No;
    while (const dirent* fd = readdir(fdDir)) {
        struct stat st {};
        if (fd->d_name[0] == '.' || fstatat(dirfd(fdDir), fd->d_name, &st, 0) != 0 ||
            st.st_dev != dev || st.st_ino != inode)
            continue;
        std::string info;
        if (!shown || (ReadRegularFile(proc + "fdinfo/" + fd->d_name, kMaxProcFile, &info) &&
                       ShowsFlock(info))) {
            holds = Holds::Yes;
            break;
        }
    }
    closedir(fdDir);
    return holds;
}

}  // namespace

std::vector<LockHolder> ProcessesHoldingFlock(dev_t dev, ino_t inode, bool* complete) {
    std::vector<LockHolder> found;
    DIR* procDir = opendir("/proc");
    *complete = procDir != nullptr;
    if (!procDir) return found;
    while (const dirent* process = readdir(procDir)) {
        pid_t pid = 0;
        if (!ParseNumber(std::string_view(process->d_name), &pid) || pid <= 0) continue;
        const Holds holds = HoldsFlock(pid, dev, inode);
        if (holds == Holds::Unknown) *complete = false;
        if (holds != Holds::Yes) continue;
        LockHolder holder;
        holder.pid = pid;
        ReadProcess(holder);
        found.push_back(std::move(holder));
    }
    closedir(procDir);
    return found;
}

std::optional<std::vector<LockHolder>> FlockHoldersOf(dev_t dev, ino_t inode) {
    std::string locks;
    if (!ReadRegularFile("/proc/locks", kMaxProcFile, &locks)) return std::nullopt;
    std::vector<LockHolder> holders;
    // The processes that hold it, looked for once, and only when a process named does not.
    std::optional<std::vector<LockHolder>> found;
    bool sawAll = false;
    for (const pid_t pid : FlockHolderPids(locks, major(dev), minor(dev), inode)) {
        LockHolder holder;
        holder.pid = pid;
        // A pid of 0 is a process that another namespace hides: it stays unknown.
        if (pid <= 0) {
            holders.push_back(std::move(holder));
            continue;
        }
        // The lock belongs to an open file, not to a process: /proc/locks names the process
        // that took it, which holds it only while it keeps a descriptor of that open file (or
        // cannot be looked into, and is taken at its word). Asked before and after its ids are
        // read, so that the ids are those of the holder, not of a process that took its pid.
        const Holds holds = HoldsFlock(pid, dev, inode);
        if (holds != Holds::No && ReadProcess(holder) && HoldsFlock(pid, dev, inode) == holds) {
            holders.push_back(std::move(holder));
            continue;
        }
        // It is gone, or let the descriptor go, or its pid went to another process: a process
        // it handed the descriptor to (a child it forked) holds the lock now, or none does (the
        // descriptor is in flight in a socket).
        if (!found) found = ProcessesHoldingFlock(dev, inode, &sawAll);
        for (const LockHolder& other : *found) {
            const bool listed =
                std::any_of(holders.begin(), holders.end(),
                            [&](const LockHolder& h) { return h.pid == other.pid; });
            if (!listed) holders.push_back(other);
        }
        if (!found->empty()) continue;
        // Where some processes could not be looked into, one of them may hold it: unknown.
        holder.ids.reset();
        holder.command.clear();
        holder.orphaned = sawAll;
        holders.push_back(std::move(holder));
    }
    return holders;
}

std::string DescribeHolder(const LockHolder& holder) {
    std::string text = holder.pid > 0 ? "process " + std::to_string(holder.pid) : "a process";
    if (!holder.command.empty()) text += " (" + text::EscapeControls(holder.command) + ")";
    if (holder.ids) {
        auto name = [](uid_t uid) { return UserNameOf(uid).value_or(std::to_string(uid)); };
        text += " of user " + name(holder.ids->uid);
        if (holder.ids->realUid != holder.ids->uid)
            text += ", started by user " + name(holder.ids->realUid);
    }
    return text;
}
