#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/Text.h"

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

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The XDG_DOCUMENTS_DIR entry of user-dirs.dirs, with $HOME expanded; empty when absent.
std::string DocumentsFromUserDirs(const std::string& home) {
    std::string config = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::string t = text::Trim(line);
        if (t.rfind("XDG_DOCUMENTS_DIR", 0) != 0) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string value = text::Trim(std::string_view(t).substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        value = text::ReplaceAll(value, "${HOME}", home);
        value = text::ReplaceAll(value, "$HOME", home);
        return value;
    }
    return {};
}

}  // namespace

std::string DocumentsFolder() {
    std::string home = EnvOr("HOME", "/tmp");
    std::string docs = EnvOr("XDG_DOCUMENTS_DIR", "");
    if (docs.empty()) docs = DocumentsFromUserDirs(home);
    if (docs.empty()) docs = home + "/Documents";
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
