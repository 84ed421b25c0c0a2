// Helpers of the update-check tests: a recording start host, a scripted HTTP client, and a
// local HTTPS server with certificates made for the test.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "data/AppData.h"
#include "platform/HttpClient.h"

/// Records the questions, opened addresses and bitmap loads of a start; answers every question
/// with `answer`. Every call is also appended to `events`, shared with a RecordingHttpClient to
/// see the order of the steps.
class RecordingStartHost : public IStartHost {
public:
    explicit RecordingStartHost(std::vector<std::string>* events = nullptr) : events_(events) {}
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        questions.push_back({text, caption});
        Note("ask");
        return answer;
    }
    void OpenWithDesktop(const std::string& url) override {
        opened.push_back(url);
        Note("open " + url);
    }
    void LoadHeaderBitmap() override {
        ++bitmapLoads;
        Note("bitmap");
    }

    struct Question {
        std::string text;
        std::string caption;
    };
    bool answer = true;
    std::vector<Question> questions;
    std::vector<std::string> opened;
    int bitmapLoads = 0;

private:
    void Note(const std::string& event) {
        if (events_) events_->push_back(event);
    }
    std::vector<std::string>* events_;
};

/// Answers GET requests from a table of address -> body; an address not in the table fails.
/// Records every address asked for.
class RecordingHttpClient : public IHttpClient {
public:
    explicit RecordingHttpClient(std::vector<std::string>* events = nullptr) : events_(events) {}
    std::optional<std::string> Get(const std::string& url) override {
        requests.push_back(url);
        if (events_) events_->push_back("get " + url);
        auto it = answers.find(url);
        if (it == answers.end()) return std::nullopt;
        return it->second;
    }

    std::map<std::string, std::string> answers;
    std::vector<std::string> requests;

private:
    std::vector<std::string>* events_;
};

/// Sets (or, for nullptr, removes) environment variables for the life of the object, then puts
/// back what was there before.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void Set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// Makes the test certificates in folder dir (see make_test_certs.sh): ca.pem, the authority
/// to trust, and the server certificates "server", "otherhost" and "untrusted" (.pem, .key).
inline bool MakeTestCertificates(const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::string cmd = "sh " +
                      ShellQuote(std::string(ZELK_TEST_SOURCE_DIR) + "/make_test_certs.sh") + " " +
                      ShellQuote(dir) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

/// The test's HTTPS server (https_test_server.py) on 127.0.0.1, stopped by the destructor.
class HttpsTestServer {
public:
    /// Serves the files under root with certificate certBase.pem and key certBase.key (plain
    /// HTTP for an empty certBase); every request line is appended to log. port() is 0 when the
    /// server did not start.
    HttpsTestServer(const std::string& certBase, const std::string& root, const std::string& log)
        : log_(log), scheme_(certBase.empty() ? "http" : "https") {
        std::filesystem::create_directories(root);
        std::string script = std::string(ZELK_TEST_SOURCE_DIR) + "/https_test_server.py";
        std::string cert = certBase + ".pem", key = certBase + ".key";
        std::vector<const char*> argv = {ZELK_PYTHON3, script.c_str(), "--root",
                                         root.c_str(), "--log",        log.c_str()};
        if (!certBase.empty()) {
            for (const char* arg : {"--cert", cert.c_str(), "--key", key.c_str()})
                argv.push_back(arg);
        }
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(out[1]);
        // The first line of the server's output is its port. A signal (a child of the test
        // process ending, for example) interrupts the wait, which then goes on.
        std::string line;
        pollfd pfd{out[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            int ready = poll(&pfd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char c;
            ssize_t n = read(out[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n != 1 || c == '\n') break;
            line += c;
        }
        close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~HttpsTestServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int port() const { return port_; }
    /// Scheme, host and port, as ZELK_UPDATE_BASE takes them.
    std::string Base() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
    /// The request lines the server has seen, oldest first.
    std::vector<std::string> RequestLines() const { return LogColumn(0); }
    /// The User-Agent and Cache-Control headers of each request, oldest first.
    std::vector<std::string> UserAgents() const { return LogColumn(1); }
    std::vector<std::string> CacheControls() const { return LogColumn(2); }

private:
    std::vector<std::string> LogColumn(int column) const {
        std::vector<std::string> values;
        std::istringstream in(ReadFile(log_));
        for (std::string line; std::getline(in, line);) {
            for (int i = 0; i < column; ++i) line.erase(0, line.find('\t') + 1);
            values.push_back(line.substr(0, line.find('\t')));
        }
        return values;
    }

    std::string log_;
    std::string scheme_;
    pid_t pid_ = -1;
    int port_ = 0;
};
