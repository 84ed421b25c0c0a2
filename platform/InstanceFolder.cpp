#include "platform/InstanceFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/FolderAccess.h"
#include "platform/PathWalk.h"
#include "platform/UniqueFd.h"

namespace {

// Why an entry of status st is not a real folder of this user (not following a link); null
// when it is one.
const char* NotOwnFolder(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    return nullptr;
}

constexpr const char* kWritableByOthers = "it is writable by other users";

// Why folder may not hold the lock and the socket; empty when it may. Judged by the mode bits,
// which show a write that an access ACL gives anyone but the owner in the group's bits.
std::string FolderProblem(const std::string& folder) {
    struct stat st {};
    const char* why = lstat(folder.c_str(), &st) != 0 ? std::strerror(errno) : NotOwnFolder(st);
    if (!why && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) why = kWritableByOthers;
    if (!why) return {};
    return "cannot keep the lock file in " + folder + ": " + why;
}

// path without trailing slashes, which would make lstat follow a link.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The names of the absolute path path, empty names left out; nothing when path is not absolute
// or holds a "." or ".." (which could lead out of the folder it seems to lie in).
std::optional<std::vector<std::string>> NamesOf(const std::string& path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::vector<std::string> names;
    for (size_t at = 1; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(at, end - at);
        if (name == "." || name == "..") return std::nullopt;
        if (!name.empty()) names.push_back(std::move(name));
        at = end + 1;
    }
    return names;
}

// Why the folder open as fd (at path) may not lead to the lock: empty when it is a real folder
// of this user that nobody else may write.
std::string PrivateFolderProblem(int fd, const std::string& path) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return std::strerror(errno);
    if (const char* why = NotOwnFolder(st)) return why;
    if (OthersMayWriteFolder(FolderAccessEntries(fd, path, st.st_mode), st.st_uid, geteuid()))
        return kWritableByOthers;
    return {};
}

// name in the folder at, opened with O_PATH without following a link there, and made as a
// folder of mode 0700 first when it is missing; empty with errno set when it cannot be.
UniqueFd OpenOrMakeFolder(int at, const std::string& name) {
    // A name made and removed again between the two calls is tried once more, not for ever.
    for (int attempt = 0;; ++attempt) {
        UniqueFd fd(openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() >= 0 || errno != ENOENT || attempt == 2) return fd;
        if (mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    }
}

// The folder names below the home open as homeFd (at homePath), each made where missing and
// judged by PrivateFolderProblem; its path, or empty with *whyNot saying which folder and why.
std::string WalkDownFromHome(int homeFd, const std::string& homePath,
                             const std::vector<std::string>& names, std::string* whyNot) {
    std::string path = homePath == "/" ? std::string() : homePath;
    UniqueFd held;
    int at = homeFd;
    for (const std::string& name : names) {
        path += "/" + name;
        UniqueFd next = OpenOrMakeFolder(at, name);
        std::string problem =
            next.get() < 0 ? std::strerror(errno) : PrivateFolderProblem(next.get(), path);
        if (!problem.empty()) {
            *whyNot = path + ": " + problem;
            return {};
        }
        held = std::move(next);
        at = held.get();
    }
    return path;
}

// The lock's folder in home (see ChooseInstanceFolder), made as needed; empty when the home or
// a folder on the way is not fine, with *whyNot saying which and why.
std::string FolderInHome(const std::string& home, const std::string& stateHome,
                         std::string* whyNot) {
    const std::optional<std::vector<std::string>> homeNames = NamesOf(home);
    if (!homeNames) {
        *whyNot = home.empty() ? "there is none" : home + ": it is relative or holds . or ..";
        return {};
    }
    std::string homePath;
    for (const std::string& name : *homeNames) homePath += "/" + name;
    if (homePath.empty()) homePath.push_back('/');
    const UniqueFd homeFd(open(homePath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const std::string problem =
        homeFd.get() < 0 ? std::strerror(errno) : PrivateFolderProblem(homeFd.get(), homePath);
    if (!problem.empty()) {
        *whyNot = homePath + ": " + problem;
        return {};
    }

    // $XDG_STATE_HOME counts only inside the home, whose folders are judged here; a relative
    // one is not valid at all. The usual ~/.local/state is the fallback for either.
    const std::vector<std::string> usual = {".local", "state", kStateFolderName};
    std::vector<std::vector<std::string>> tries;
    const std::optional<std::vector<std::string>> stateNames = NamesOf(stateHome);
    if (stateNames && stateNames->size() >= homeNames->size() &&
        std::equal(homeNames->begin(), homeNames->end(), stateNames->begin())) {
        std::vector<std::string> below(
            stateNames->begin() + static_cast<std::ptrdiff_t>(homeNames->size()),
            stateNames->end());
        below.push_back(kStateFolderName);
        if (below != usual) tries.push_back(std::move(below));
    }
    tries.push_back(usual);
    for (const std::vector<std::string>& names : tries) {
        std::string folder = WalkDownFromHome(homeFd.get(), homePath, names, whyNot);
        if (!folder.empty()) return folder;
    }
    return {};
}

}  // namespace

std::string HomeFolderOf(const char* homeVariable, uid_t uid) {
    if (homeVariable && homeVariable[0] == '/') return homeVariable;
    std::string home = UserHomeOf(uid);
    return home.starts_with('/') ? home : std::string();
}

InstancePlaces InstancePlacesOfThisUser() {
    const uid_t uid = getuid();
    const std::string id = std::to_string(uid);
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    return {runtimeDir ? runtimeDir : "", "/run/user/" + id, HomeFolderOf(std::getenv("HOME"), uid),
            stateHome ? stateHome : "", "/tmp/zelkgen-" + id};
}

std::string ChooseInstanceFolder(const InstancePlaces& places, std::string* whyNot) {
    std::string folder;
    std::string homeProblem;
    struct stat st {};
    if (places.runtimeDir.starts_with('/')) {
        folder = WithoutTrailingSlashes(places.runtimeDir);
    } else if (lstat(places.runUserFolder.c_str(), &st) == 0) {
        folder = places.runUserFolder;
    } else {
        folder = FolderInHome(places.home, places.stateHome, &homeProblem);
        if (!folder.empty()) return folder;
        folder = places.tmpFolder;
        // A folder that is there already (made by us before, or planted) is checked below.
        mkdir(folder.c_str(), 0700);
    }
    std::string problem = FolderProblem(folder);
    if (problem.empty()) return folder;
    if (!homeProblem.empty()) problem += " (the home folder is not used: " + homeProblem + ")";
    if (whyNot) *whyNot = std::move(problem);
    return {};
}
