// A child process with a mount namespace of its own, where /tmp is a folder of the test and
// /run/user is empty: the program can be run without a runtime folder, as cron runs it, without
// touching the machine's /tmp and whether or not the machine has a /run/user/<uid>. The program's
// build is bound into the test's folder there, so that it is reached wherever the build lies:
// a checkout in /tmp is a common one.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "TestUtil.h"

/// What a scenario run in a private /tmp reported, or why it could not run.
struct PrivateTmpRun {
    bool ran = false;    ///< false when the namespace could not be made (not root, no mounts)
    std::string report;  ///< what the scenario returned, or why it could not run
};

/// Runs scenario in a forked child in a mount namespace of its own, in which /tmp is dir/tmp
/// (made root's, mode 1777, like the real one; dir itself stays where it is, also when it lies
/// in /tmp) and /run/user, where the machine has it, an empty tmpfs. The folder above program's
/// own (a build's: the program, its window module and res/ in bin/, the web extension's link
/// above bin/) is bound at dir/program, so that the program and everything it loads beside
/// itself are reached also when the build lies in what the private folders cover; the scenario
/// is given the program's path there. The mounts end with the child. The scenario's return value
/// comes back as the report.
inline PrivateTmpRun RunInPrivateTmp(
    const TempDir& dir, const std::string& program,
    const std::function<std::string(const std::string& program)>& scenario) {
    const std::string tmp = dir / "tmp";
    std::filesystem::create_directories(tmp);
    if (chmod(tmp.c_str(), 01777) != 0) return {false, "cannot set the mode of " + tmp};
    std::error_code error;
    const std::filesystem::path programFile = std::filesystem::canonical(program, error);
    if (error) return {true, "the program is not reached: " + program + ": " + error.message()};
    const std::filesystem::path build = programFile.parent_path().parent_path();
    const std::string bound = dir / "program";
    const std::string reached = std::filesystem::path(bound) /
                                programFile.parent_path().filename() / programFile.filename();
    std::filesystem::create_directories(bound);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {false, "cannot make a pipe"};
    const pid_t child = fork();
    if (child < 0) return {false, "cannot fork"};
    if (child == 0) {
        close(pipeFds[0]);
        auto send = [&](char kind, const std::string& text) {
            const std::string message = kind + text;
            (void)!write(pipeFds[1], message.data(), message.size());
            _exit(0);
        };
        auto failed = [&](const std::string& what) {
            const int err = errno;
            send('!', what + ": " + std::strerror(err));
        };
        // Where mounts can be made, a program that cannot be reached is the run's failure.
        auto unreached = [&](const std::string& what) {
            const int err = errno;
            send('=', "the program is not reached: " + what + ": " + std::strerror(err));
        };
        struct stat st {};
        if (unshare(CLONE_NEWNS) != 0) failed("unshare");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) failed("mount /");
        // Opened in the new namespace (a mount of another cannot be bound) and before anything
        // is covered: the build may lie in /tmp or /run/user.
        const int buildFd = open(build.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (buildFd < 0) unreached("open " + build.string());
        // The working folder keeps dir at hand while /tmp is covered: it is bound back at its
        // path (made in the new /tmp when it lay in the old one).
        if (chdir(dir.path().c_str()) != 0) failed("chdir");
        if (mount(tmp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0) failed("mount /tmp");
        if (mkdir(dir.path().c_str(), 0700) != 0 && errno != EEXIST) failed("mkdir");
        if (mount(".", dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0) failed("bind dir");
        if (chdir("/") != 0) failed("chdir /");
        if (stat("/run/user", &st) == 0 &&
            mount("tmpfs", "/run/user", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
            failed("mount /run/user");
        const std::string buildPath = "/proc/self/fd/" + std::to_string(buildFd);
        if (mount(buildPath.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            unreached("bind " + build.string());
        close(buildFd);
        send('=', scenario(reached));
    }
    close(pipeFds[1]);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        received.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died in the scenario ran it: that is the scenario's failure, not a skip.
    if (received.empty())
        return {true, "the child ended without a report: " + std::to_string(status)};
    return {received[0] == '=', received.substr(1)};
}
