// Helpers shared by the fuzz targets: failing a run with a message, a scratch folder for the
// readers that take a path, and small reference functions the targets compare results against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Text.h"

namespace fuzz {

/// The path of this process's scratch folder with its trailing "/", empty until it is made.
inline std::string& ScratchPath() {
    static std::string path;
    return path;
}

/// Removes the scratch folder, when there is one.
inline void RemoveScratchFolder() {
    if (ScratchPath().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(ScratchPath(), ignored);
}

/// Prints what broke (with up to 200 bytes of detail, escaped), removes the scratch folder and
/// aborts, which libFuzzer records as a crash with the input that caused it.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "\nINVARIANT BROKEN: %s\n", what);
    if (!detail.empty()) {
        std::string shown;
        for (unsigned char c : detail.substr(0, 200)) {
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                shown += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
        std::fprintf(stderr, "  detail: \"%s\"%s\n", shown.c_str(),
                     detail.size() > 200 ? " ..." : "");
    }
    RemoveScratchFolder();
    std::abort();
}

/// Fails the run unless ok.
inline void Require(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) Fail(what, detail);
}

/// A folder of this process for files that a reader is given by path: on /dev/shm where it
/// exists (the project save syncs its file, which is free there), else in the temporary folder.
/// Removed when the process ends normally or an invariant breaks; a sanitizer report may leave
/// it behind.
inline const std::string& ScratchFolder() {
    if (ScratchPath().empty()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
        std::string templ = (base / "zelk-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data())) Fail("cannot create the scratch folder", templ);
        ScratchPath() = templ + "/";
        std::atexit(RemoveScratchFolder);
    }
    return ScratchPath();
}

/// Replaces the file at path by bytes; fails the run when that is impossible.
inline void WriteScratchFile(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot create a scratch file", path);
    int err = WriteAll(fd, bytes);
    close(fd);
    if (err != 0) Fail("cannot write a scratch file", path);
}

/// True when an entry holds text that looks like the list's own tags. The list form does not
/// escape entries (older files must stay readable), so such an entry cannot come back intact.
inline bool HoldsListTag(const std::string& entry, const std::string& tag) {
    std::string lowered = text::ToLowerAscii(entry);
    return text::Contains(lowered, "<id") || text::Contains(lowered, "</id") ||
           text::Contains(lowered, "</" + text::ToLowerAscii(tag) + ">");
}

/// s without the entries that are empty.
inline std::vector<std::string> WithoutEmpty(const std::vector<std::string>& s) {
    std::vector<std::string> out;
    for (const std::string& e : s)
        if (!e.empty()) out.push_back(e);
    return out;
}

/// Splits s at every occurrence of separator (a separator at the end gives an empty last part).
inline std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t hit = s.find(separator); hit != std::string_view::npos;
         hit = s.find(separator, start)) {
        parts.emplace_back(s.substr(start, hit - start));
        start = hit + 1;
    }
    parts.emplace_back(s.substr(start));
    return parts;
}

}  // namespace fuzz
