// A scenario run as the first process of a pid namespace of its own, with a /proc of that
// namespace: every process the scenario starts, and no other, is there to be seen. The machine's
// own processes (some of which even root may not look into) play no part in how a build judges
// the holders of a lock, and /proc can be mounted with options of the test's choosing.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

/// Runs scenario in a forked child that is process 1 of a new pid namespace, in a mount
/// namespace of its own whose /proc is mounted anew with procOptions ("" or "hidepid=2"). The
/// scenario's failures are printed by the child as they happen and fail the calling test; a
/// GTEST_SKIP in it skips the calling test. Every process of the namespace ends with the child.
inline void RunInOwnPidNamespace(const std::function<void()>& scenario,
                                 const std::string& procOptions = "") {
    constexpr int kSkipped = 77;
    constexpr int kCannot = 78;
    const pid_t outer = fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(kCannot);
        const pid_t first = fork();
        if (first == 0) {
            if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                      procOptions.empty() ? nullptr : procOptions.c_str()) != 0)
                _exit(kCannot);
            scenario();
            std::fflush(stdout);
            _exit(testing::Test::HasFailure() ? 1 : testing::Test::IsSkipped() ? kSkipped : 0);
        }
        int status = 0;
        if (first < 0 || waitpid(first, &status, 0) != first) _exit(kCannot);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status)) << "the scenario's process died: " << status;
    if (WEXITSTATUS(status) == kCannot)
        GTEST_SKIP() << "no pid namespace with a /proc of its own can be made here (root and "
                        "mounts are needed)";
    if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "the scenario was skipped (see above)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the scenario failed (see above)";
}
