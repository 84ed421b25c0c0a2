#include "platform/PathWalk.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace {

constexpr int kStepFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// One walk: the links it may still follow and what it reports about a refused one.
class Walker {
public:
    explicit Walker(WalkedFolder& result) : result_(result) {}

    // The descriptor reached by walking path from the folder start (an absolute path from "/");
    // shown is start's path as the walk spells it, for the name of a refused link. Empty with
    // errno set on failure.
    dirlist::FolderFd Walk(int start, std::string shown, std::string_view path) {
        dirlist::FolderFd current(path.starts_with('/') ? open("/", kStepFlags | O_DIRECTORY)
                                                        : fcntl(start, F_DUPFD_CLOEXEC, 0));
        if (path.starts_with('/')) shown = "/";
        size_t at = 0;
        while (current.get() >= 0 && at < path.size()) {
            const size_t slash = std::min(path.find('/', at), path.size());
            const std::string name(path.substr(at, slash - at));
            at = slash + 1;
            if (name.empty()) continue;
            dirlist::FolderFd next(openat(current.get(), name.c_str(), kStepFlags));
            if (next.get() < 0) return {};
            const std::string nextShown =
                shown + (shown.empty() || shown.back() == '/' ? "" : "/") + name;
            struct stat link;
            if (fstat(next.get(), &link) != 0) return {};
            if (S_ISLNK(link.st_mode)) {
                next = Follow(current.get(), shown, nextShown, next.get(), link);
                if (next.get() < 0) return {};
            }
            current = std::move(next);
            shown = nextShown;
        }
        return current;
    }

private:
    // The folder that the link linkFd (at path shown, in the folder folder whose path is
    // folderShown) leads to, when that link is followed.
    dirlist::FolderFd Follow(int folder, const std::string& folderShown, const std::string& shown,
                             int linkFd, const struct stat& link) {
        if (++followed_ > kMaxWalkedLinks) {
            errno = ELOOP;
            return {};
        }
        std::vector<char> target(static_cast<size_t>(link.st_size) + 2);
        ssize_t got = 0;
        // A link may be changed between the stat and the read: it is read again until the
        // buffer holds it whole.
        while ((got = readlinkat(linkFd, "", target.data(), target.size())) >= 0 &&
               static_cast<size_t>(got) >= target.size())
            target.resize(target.size() * 2);
        if (got < 0) return {};
        dirlist::FolderFd reached =
            Walk(folder, folderShown, std::string_view(target.data(), static_cast<size_t>(got)));
        if (reached.get() < 0) return {};
        // Judged by what the walk reached, not by a second look at the link: the folder this
        // descriptor holds is the one the build uses.
        struct stat holder, end;
        if (fstat(folder, &holder) != 0 || fstat(reached.get(), &end) != 0) return {};
        if (!dirlist::FollowsLink(link, end, holder.st_uid, geteuid())) {
            result_.linkRefused = true;
            result_.linkPath = shown;
            result_.linkOwner = link.st_uid;
            errno = EACCES;
            return {};
        }
        return reached;
    }

    WalkedFolder& result_;
    int followed_ = 0;
};

}  // namespace

WalkedFolder WalkToFolder(const std::string& path) {
    WalkedFolder result;
    Walker walker(result);
    dirlist::FolderFd here(open(".", kStepFlags | O_DIRECTORY));
    if (here.get() < 0 && !path.starts_with('/')) {
        result.error = errno;
        return result;
    }
    result.fd = walker.Walk(here.get(), "", path);
    if (result.fd.get() < 0) {
        result.error = errno != 0 ? errno : ENOENT;
        return result;
    }
    struct stat st;
    if (fstat(result.fd.get(), &st) != 0) {
        result.error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        result.error = ENOTDIR;
    }
    if (result.error != 0) result.fd = dirlist::FolderFd();
    return result;
}

std::string LinkOwnerText(uid_t owner) {
    std::string text = "uid " + std::to_string(owner);
    if (const std::optional<std::string> name = UserNameOf(owner)) text += " (" + *name + ")";
    return text;
}

namespace {

// The name and home of the user uid as the user database gives them (empty where it gives
// none); nothing when it has no entry for uid.
struct UserEntry {
    std::string name;
    std::string home;
};
std::optional<UserEntry> UserEntryOf(uid_t uid) {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return UserEntry{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

}  // namespace

std::optional<std::string> UserNameOf(uid_t uid) {
    const std::optional<UserEntry> user = UserEntryOf(uid);
    if (!user || user->name.empty()) return std::nullopt;
    return text::EscapeControls(user->name);
}

std::string UserNameOrNumber(uid_t uid) { return UserNameOf(uid).value_or(std::to_string(uid)); }

std::string UserHomeOf(uid_t uid) {
    std::optional<UserEntry> user = UserEntryOf(uid);
    return user ? std::move(user->home) : std::string();
}
