// The update check against a local HTTPS server with certificates made for the test.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>

#include "UpdateTestUtil.h"
#include "app/Startup.h"
#include "data/UpdateCheck.h"
#include "platform/HttpClient.h"

namespace {

constexpr const char* kVersionPath = "/download/online-update-ZELK.txt";
constexpr const char* kVersionRequest = "GET /download/online-update-ZELK.txt HTTP/1.1";

std::string VersionFile(int major, int minor, int build) {
    return "<V>" + std::to_string(major) + "</V><M>" + std::to_string(minor) + "</M><B>" +
           std::to_string(build) + "</B><R>7</R><Y>2026</Y>\r\n";
}

// A server on 127.0.0.1 with a certificate signed by the test's own authority, which is the
// only one the program trusts; the program reaches it through ZELK_UPDATE_BASE.
class UpdateServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeTestCertificates(dir / "certs"));
        env.Set("CURL_CA_BUNDLE", (dir / "certs/ca.pem").c_str());
        // The local servers are reached directly, whatever proxy the machine is set up with.
        env.Set("no_proxy", "127.0.0.1");
        env.Set("NO_PROXY", "127.0.0.1");
        server = StartServer("server", "root");
        ASSERT_NE(server->port(), 0);
        env.Set("ZELK_UPDATE_BASE", server->Base().c_str());
        LoadLanguageAndReset();
    }

    // A server with certificate name (empty: plain HTTP) serving folder root of the test.
    std::unique_ptr<HttpsTestServer> StartServer(const std::string& cert, const std::string& root) {
        std::string certBase = cert.empty() ? "" : dir / ("certs/" + cert);
        return std::make_unique<HttpsTestServer>(certBase, dir / root, dir / (root + ".log"));
    }

    // Puts a file with body at path (beginning with "/") into the main server's folder.
    void Serve(const std::string& path, const std::string& body, const std::string& root = "root") {
        WriteFile(dir / (root + path), body);
    }

    TempDir dir;
    ScopedEnv env;
    std::unique_ptr<HttpsTestServer> server;
    CurlHttpClient http{UpdateUserAgent()};
};

}  // namespace

TEST_F(UpdateServer, VersionFileDecidesWhetherToAsk) {
    const std::string padding(6000, ' ');
    std::string atLimit = VersionFile(4, 2, 0);
    atLimit.resize(CurlHttpClient::kMaxAnswerBytes, 'x');
    struct Case {
        const char* name;
        std::string body;
        bool asked;
        int32_t major;  // -1: all five values missing
    } cases[] = {
        {"lower-case tags", "<v>4</v>\n<m>2</m>\n<b>0</b>\n<r>7</r>\n<y>2026</y>\n", true, 4},
        {"4.1.0", VersionFile(4, 1, 0), false, 4},
        {"4.1.1", VersionFile(4, 1, 1), true, 4},
        {"4.2.0", VersionFile(4, 2, 0), true, 4},
        {"5.0.0", VersionFile(5, 0, 0), true, 5},
        {"4.0.99", VersionFile(4, 0, 99), false, 4},
        {"no R", "<V>5</V><M>0</M><B>0</B><Y>2026</Y>", false, -1},
        {"no Y", "<V>5</V><M>0</M><B>0</B><R>7</R>", false, -1},
        {"closing tag first", "</B><V>5</V><M>0</M><B>0</B><R>7</R><Y>2026</Y>", false, -1},
        {"empty value", "<V>5</V><M></M><B>0</B><R>7</R><Y>2026</Y>", false, -1},
        {"several KiB", padding + VersionFile(4, 2, 0) + padding, true, 4},
        {"64 KiB", atLimit, true, 4},
    };
    size_t requests = 0;
    for (const Case& c : cases) {
        Serve(kVersionPath, c.body);
        CAppData app;
        RecordingStartHost host;
        app.m_pStartHost = &host;
        EXPECT_EQ(app.m_updateInfo.CheckForUpdate("ZELK", http), c.major != -1) << c.name;
        EXPECT_EQ(app.m_updateInfo.m_nMajor, c.major) << c.name;
        EXPECT_EQ(app.m_updateInfo.m_nYear, c.major == -1 ? -1 : 2026) << c.name;
        EXPECT_EQ(app.PromptForUpdate(), c.asked) << c.name;
        EXPECT_EQ(host.questions.size(), c.asked ? 1u : 0u) << c.name;
        // Each check is one request for the version file.
        std::vector<std::string> lines = server->RequestLines();
        ASSERT_EQ(lines.size(), ++requests) << c.name;
        EXPECT_EQ(lines.back(), kVersionRequest) << c.name;
    }
}

TEST_F(UpdateServer, RequestNamesTheProgramAndRefusesCachedAnswers) {
    Serve(kVersionPath, VersionFile(4, 2, 0));
    EXPECT_EQ(http.Get(server->Base() + kVersionPath), VersionFile(4, 2, 0));
    EXPECT_EQ(server->UserAgents(), std::vector<std::string>{"zelkgen/4.1.0"});
    EXPECT_EQ(server->CacheControls(), std::vector<std::string>{"no-cache"});
    // An error status is a failure, not an answer.
    EXPECT_EQ(http.Get(server->Base() + "/missing.txt"), std::nullopt);
}

TEST_F(UpdateServer, AnswerBeyondTheSizeLimitIsNotUsed) {
    CUpdateInfo info;
    Serve(kVersionPath, VersionFile(4, 1, 0));
    ASSERT_TRUE(info.CheckForUpdate("ZELK", http));
    for (size_t size : {CurlHttpClient::kMaxAnswerBytes + 1, size_t{4} << 20}) {
        std::string body = VersionFile(5, 0, 0);
        body.resize(size, 'x');
        Serve(kVersionPath, body);
        EXPECT_EQ(http.Get(server->Base() + kVersionPath), std::nullopt) << size;
        // A failed request keeps what the last check found.
        EXPECT_FALSE(info.CheckForUpdate("ZELK", http)) << size;
        EXPECT_EQ(info.m_nMajor, 4) << size;
    }
    EXPECT_EQ(server->RequestLines().size(), 5u);  // the requests were made and then refused
}

TEST_F(UpdateServer, OnlyATrustedCertificateForTheHostIsAccepted) {
    for (const char* cert : {"untrusted", "otherhost"}) {
        std::string root = std::string(cert) + "-root";
        Serve(kVersionPath, VersionFile(5, 0, 0), root);
        std::unique_ptr<HttpsTestServer> other = StartServer(cert, root);
        ASSERT_NE(other->port(), 0);
        ScopedEnv base;
        base.Set("ZELK_UPDATE_BASE", other->Base().c_str());
        CUpdateInfo info;
        EXPECT_FALSE(info.CheckForUpdate("ZELK", http)) << cert;
        EXPECT_EQ(info.m_nMajor, -1) << cert;
        // The connection ends in the handshake, before any request is sent.
        EXPECT_TRUE(other->RequestLines().empty()) << cert;
    }
    // Plain HTTP is refused before a request is sent.
    Serve(kVersionPath, VersionFile(5, 0, 0), "plain-root");
    std::unique_ptr<HttpsTestServer> plain = StartServer("", "plain-root");
    ASSERT_NE(plain->port(), 0);
    EXPECT_EQ(http.Get(plain->Base() + kVersionPath), std::nullopt);
    EXPECT_TRUE(plain->RequestLines().empty());
}

TEST_F(UpdateServer, RedirectsAreFollowedOnlyOverHttps) {
    Serve("/moved/version.txt", VersionFile(4, 2, 0));
    Serve("/moved/version.txt", VersionFile(4, 2, 0), "plain-root");
    std::unique_ptr<HttpsTestServer> plain = StartServer("", "plain-root");
    ASSERT_NE(plain->port(), 0);

    Serve(std::string(kVersionPath) + ".redirect", server->Base() + "/moved/version.txt");
    CUpdateInfo info;
    EXPECT_TRUE(info.CheckForUpdate("ZELK", http));
    EXPECT_EQ(server->RequestLines().back(), "GET /moved/version.txt HTTP/1.1");

    Serve(std::string(kVersionPath) + ".redirect", plain->Base() + "/moved/version.txt");
    EXPECT_EQ(http.Get(server->Base() + kVersionPath), std::nullopt);
    EXPECT_TRUE(plain->RequestLines().empty());
}

TEST_F(UpdateServer, ServerThatNeverAnswersIsGivenUpInTime) {
    // One server takes the connection (the kernel completes it) and never says anything, not
    // even its certificate; the other takes the request and never answers it.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    Serve(std::string(kVersionPath) + ".stall", "");

    const std::string bases[] = {
        "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
        server->Base(),
    };
    for (const std::string& base : bases) {
        env.Set("ZELK_UPDATE_BASE", base.c_str());
        auto start = std::chrono::steady_clock::now();
        CUpdateInfo info;
        EXPECT_FALSE(info.CheckForUpdate("ZELK", http)) << base;
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(info.m_nMajor, -1) << base;
        EXPECT_LT(took.count(), CurlHttpClient::kTotalTimeoutMs / 1000.0 + 1.5) << base;
    }
    close(listener);
    EXPECT_EQ(server->RequestLines(), std::vector<std::string>{kVersionRequest});
}

// A whole interactive start against the server: the question with its answer, then the
// first-run notice with the region code of the user's locale.
TEST_F(UpdateServer, InteractiveStartAsksAndSendsTheNotice) {
    env.Set("XDG_DOCUMENTS_DIR", (dir / "docs").c_str());
    env.Set("LC_ALL", nullptr);
    env.Set("LC_MESSAGES", "es_MX.UTF-8");
    env.Set("LANG", "de_DE.UTF-8");
    Serve(kVersionPath, VersionFile(4, 2, 0));
    RecordingStartHost host;
    g_appData = CAppData();
    g_appData.m_pStartHost = &host;
    g_appData.LoadConfig();

    EXPECT_EQ(server->RequestLines(),
              (std::vector<std::string>{kVersionRequest, "GET /install/ZELK-SA HTTP/1.1"}));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].caption, "Update Check");
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://www.ovantu.example/download/"});
    EXPECT_EQ(host.bitmapLoads, 1);
    EXPECT_EQ(g_appData.m_updateInfo.m_nMinor, 2);
}

TEST_F(UpdateServer, UpdateSwitchOffStillFetchesTheVersion) {
    env.Set("XDG_DOCUMENTS_DIR", (dir / "docs").c_str());
    WriteFile(dir / "docs/Ovantu Tesvora/config.ini",
              "[CONFIG]\nAUTOUPDATE=0\n[WINDOW]\nTOP=120\n");
    Serve(kVersionPath, VersionFile(4, 2, 0));
    RecordingStartHost host;
    g_appData = CAppData();
    g_appData.m_pStartHost = &host;
    g_appData.LoadConfig();

    EXPECT_EQ(server->RequestLines(), std::vector<std::string>{kVersionRequest});
    EXPECT_EQ(g_appData.m_updateInfo.m_nMinor, 2);
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(UpdateServer, SilentRunSendsNoRequest) {
    Serve(kVersionPath, VersionFile(5, 0, 0));
    std::filesystem::create_directories(dir / "src");
    std::filesystem::create_directories(dir / "out");
    WriteFile(dir / "src/a.txt", "hello");
    WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                                  "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
    // No config.ini: an interactive start would fetch the version file and send the notice.
    std::string cmd = "env XDG_DOCUMENTS_DIR=" + ShellQuote(dir / "docs") +
                      " XDG_RUNTIME_DIR=" + ShellQuote(dir.path()) + " " +
                      ShellQuote(ZELKGEN_PATH) + " /runsilent=" + ShellQuote(dir / "p.zelk") +
                      " 2>/dev/null </dev/null";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitBuilt);
    EXPECT_TRUE(std::filesystem::exists(dir / "out/index.html"));
    EXPECT_TRUE(server->RequestLines().empty());
}
