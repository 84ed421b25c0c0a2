// Helpers shared by the tests: a temporary folder, whole-file reads and writes, shell quoting and
// a run of the built program, the language start, and a build observer that records every call.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/AppData.h"
#include "data/LanguageTexts.h"
#include "data/TextFormat.h"
#include "job/Work.h"
#include "platform/FolderLock.h"

/// Removes everything below the open folder fd through descriptors, so that no path grows longer
/// than one name (a tree deeper than PATH_MAX), then closes fd.
inline void RemoveBelowFolder(int fd) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) {
        if (unlinkat(fd, name.c_str(), 0) == 0) continue;
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub >= 0) RemoveBelowFolder(sub);
        unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    closedir(dir);
}

/// A fresh folder under the system's temporary folder (or in parent, its name beginning with
/// prefix), removed with everything in it at the end.
class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}
    explicit TempDir(const std::string& parent, const std::string& prefix = "zelktest-") {
        std::string tmpl = parent + "/" + prefix + "XXXXXX";
        const char* made = mkdtemp(tmpl.data());
        if (!made) throw std::runtime_error("cannot make " + tmpl + ": " + std::strerror(errno));
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        // Make unreadable test folders removable again.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
        // A tree deeper than PATH_MAX cannot be removed by paths.
        if (std::filesystem::exists(path_, ec)) {
            const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd >= 0) RemoveBelowFolder(fd);
            rmdir(path_.c_str());
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder, without a trailing "/".
    const std::string& path() const { return path_; }
    /// path() + "/" + name.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// True for the lock file that a build leaves in its output folder (FolderLock): not a page.
inline bool IsFolderLockFile(const std::filesystem::path& path) {
    return path.filename() == kFolderLockName;
}

/// True when folder holds nothing but, perhaps, the lock file of a build.
inline bool HoldsNoPage(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!IsFolderLockFile(entry.path())) return false;
    return true;
}

/// The bytes of the file at path; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Every regular file below folder (the lock file left out) by its path relative to folder, with
/// its bytes: the pages of a build, and any temporary file.
using Pages = std::map<std::string, std::string>;
inline Pages FilesWithBytes(const std::string& folder) {
    Pages pages;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !IsFolderLockFile(entry.path()))
            pages[std::filesystem::relative(entry.path(), folder).string()] =
                ReadFile(entry.path().string());
    return pages;
}

/// What a folder tree is: each path below folder ("." for folder itself) with its mode, owner,
/// times, size and bytes, and the folders' own times, which any name made or removed in them
/// changes. Two snapshots are equal only when nothing in the tree was touched.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
    auto state = [](const std::string& path) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return std::string("gone");
        return std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + " " +
               std::to_string(st.st_size) + " " +
               (S_ISREG(st.st_mode) ? ReadFile(path) : std::string());
    };
    std::map<std::string, std::string> tree{{".", state(folder)}};
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        tree[e.path().lexically_relative(folder).string()] = state(e.path().string());
    return tree;
}

/// Writes bytes as the whole file at path, creating the folders above it.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// A file bind-mounted on itself for as long as it lives: the same bytes at the same name, but a
/// mount point, which no rename may replace (EBUSY) and which no second name may be given (EXDEV).
class BindMount {
public:
    explicit BindMount(const std::string& file) : file_(file) {
        if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~BindMount() { Unmount(); }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    /// Takes the mount away (once); false when it cannot be.
    bool Unmount() {
        if (!mounted_) return true;
        mounted_ = umount2(file_.c_str(), MNT_DETACH) != 0;
        return !mounted_;
    }

private:
    std::string file_;
    bool mounted_ = false;
    std::string error_;
};

/// `s` quoted for a POSIX shell.
inline std::string ShellQuote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// A second, unprivileged user ("nobody"): as root, the tests run the program as this user, so
/// that what belongs to root is another user's.
constexpr uid_t kOtherUid = 65534;

/// The first uid from `from` up that the user database has no entry for. Found at run time:
/// any fixed uid may belong to a user on some machine.
inline uid_t UidWithoutName(uid_t from = 2001) {
    uid_t uid = from;
    while (getpwuid(uid)) ++uid;
    return uid;
}

/// The name the user database gives uid, or nothing when it has none.
inline std::optional<std::string> NameInUserDatabase(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    if (!entry) return std::nullopt;
    return std::string(entry->pw_name);
}

/// The shell words that run a command as kOtherUid when the test runs as root, empty otherwise
/// (the command runs as the test's own user); nullopt when root has no setpriv to do it.
inline std::optional<std::string> RunnerPrefix() {
    if (geteuid() != 0) return std::string();
    static const bool hasSetpriv = std::system("command -v setpriv >/dev/null 2>&1") == 0;
    if (!hasSetpriv) return std::nullopt;
    return "setpriv --reuid=" + std::to_string(kOtherUid) +
           " --regid=" + std::to_string(kOtherUid) + " --clear-groups";
}

/// Makes dir ready for a build by root beside another user: dir passable by all (mkdtemp makes
/// it 0700), a runtime folder run/ for root alone and a source tree src/ of a.txt and sub/b.txt.
/// Returns false when a folder's permissions cannot be set.
inline bool MakeSharedBuildFolder(const TempDir& dir) {
    if (chmod(dir.path().c_str(), 0755) != 0) return false;
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "src/sub/b.txt", "b");
    return true;
}

#ifdef ZELKGEN_PATH
/// How a run of the built program ended: its exit code (-1 when it did not exit) and what it
/// wrote on standard error.
struct RunResult {
    int code;
    std::string err;
};

/// Runs the built program (or the same at program, such as the path RunInPrivateTmp gives) with
/// args (shell words) and no display, its Documents folder at dir/docs and its runtime folder at
/// runtimeFolder (unset when empty); prefix (shell words) goes before the program. Standard
/// error is caught in dir/stderr.txt.
inline RunResult RunProgram(const TempDir& dir, const std::string& runtimeFolder,
                            const std::string& args, const std::string& prefix = "",
                            const std::string& program = ZELKGEN_PATH) {
    const std::string errFile = dir / "stderr.txt";
    // env takes its options (-u) only before the first assignment.
    const std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY " +
        (runtimeFolder.empty() ? std::string("-u XDG_RUNTIME_DIR ")
                               : "XDG_RUNTIME_DIR=" + ShellQuote(runtimeFolder) + " ") +
        "XDG_DOCUMENTS_DIR=" + ShellQuote(dir / "docs") + " " + prefix + " " + ShellQuote(program) +
        " " + args + " 2>" + ShellQuote(errFile) + " </dev/null";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errFile)};
}
#endif

/// Loads the English or German language table and resets the global project, as a start does.
inline void LoadLanguageAndReset(int language = 0) {
    g_appData = CAppData();
    g_appData.m_nLanguage = language;
    LoadLanguageTable(language);
    g_appData.ResetProject();
}

/// Records what a build reports; optionally reacts to counter texts (e.g. to cancel).
class RecordingObserver : public IBuildObserver {
public:
    // Each value recorded as the dialog would show it, with the project's separator.
    void SetCounter(CounterField field, uint64_t value) override {
        const std::string text = FormatGroupedNumber(value, g_appData.m_project.m_strSizeTs);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            counters.emplace_back(field, text);
        }
        if (onCounter) onCounter(field, text);
    }
    void ShowError(const std::string& message, const std::string& caption,
                   const std::string& reason) override {
        std::lock_guard<std::mutex> lock(mutex_);
        errors.push_back({message, caption, reason});
    }
    void BuildEnded() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended;
    }

    std::vector<std::pair<CounterField, std::string>> counters;
    struct Error {
        std::string message;
        std::string caption;
        std::string reason;
    };
    std::vector<Error> errors;
    int ended = 0;
    std::function<void(CounterField, const std::string&)> onCounter;

private:
    std::mutex mutex_;
};
