#include "platform/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/FolderAccess.h"
#include "platform/InstanceFolder.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace folders {

std::string ExecutablePath() {
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::string ProgramFolderOf(const std::string& executablePath) {
    size_t slash = executablePath.rfind('/');
    return slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
}

namespace {

// The environment variable name when it holds an absolute path; empty when it is unset, empty
// or relative: the XDG rules make a relative path in these variables invalid, to be ignored.
std::string AbsolutePathFromEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// home when it is a folder (a link to one will do) that nobody but this process's user may
// write (mode bits and access ACL); empty otherwise. Settings in a folder that another user may
// write could be his, and a folder made there would be made where he points.
std::string UsableHome(const std::string& home) {
    if (home.empty()) return {};
    const UniqueFd fd(open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || OthersMayWriteFolderAt(fd.get(), home)) return {};
    return home;
}

// The XDG_DOCUMENTS_DIR entry of user-dirs.dirs in configHome, with $HOME expanded to home;
// empty when absent, when it names $HOME and there is no home, or when it is not absolute.
std::string DocumentsFromUserDirs(const std::string& configHome, const std::string& home) {
    if (configHome.empty()) return {};
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::string t = text::Trim(line);
        if (t.rfind("XDG_DOCUMENTS_DIR", 0) != 0) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string value = text::Trim(std::string_view(t).substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (home.empty() && (text::Contains(value, "$HOME") || text::Contains(value, "${HOME}")))
            return {};
        value = text::ReplaceAll(value, "${HOME}", home);
        value = text::ReplaceAll(value, "$HOME", home);
        return value.starts_with('/') ? value : std::string();
    }
    return {};
}

}  // namespace

std::string DocumentsFolder() {
    const std::string home = UsableHome(HomeFolderOf(std::getenv("HOME"), getuid()));
    std::string docs = AbsolutePathFromEnv("XDG_DOCUMENTS_DIR");
    if (docs.empty()) {
        std::string configHome = AbsolutePathFromEnv("XDG_CONFIG_HOME");
        if (configHome.empty() && !home.empty()) configHome = home + "/.config";
        docs = DocumentsFromUserDirs(configHome, home);
    }
    if (docs.empty() && !home.empty()) docs = home + "/Documents";
    if (docs.empty()) return {};
    docs = StripTrailingSlashes(docs);
    std::error_code ec;
    std::filesystem::create_directories(docs, ec);  // a failure shows later, silently
    return docs;
}

bool CreateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

constexpr size_t kDefaultNameMax = 255;

size_t NameMaxOrDefault(long nameMax) {
    return nameMax > 0 ? static_cast<size_t>(nameMax) : kDefaultNameMax;
}

}  // namespace

size_t MaxNameSize(int folderFd) { return NameMaxOrDefault(fpathconf(folderFd, _PC_NAME_MAX)); }

size_t MaxNameSize(const std::string& path) {
    return NameMaxOrDefault(pathconf(path.empty() ? "." : path.c_str(), _PC_NAME_MAX));
}

}  // namespace folders
