// The steps of an interactive start after the configuration is read, with a recording start
// host and a scripted HTTP client.
#include <gtest/gtest.h>

#include "UpdateTestUtil.h"
#include "data/LanguageTexts.h"
#include "data/RegionCode.h"
#include "data/UpdateCheck.h"

namespace {

// Every interactive start in these tests requests the version file first, whatever AUTOUPDATE
// says, so each expected list of requests begins with it.
constexpr const char* kVersionUrl = "https://www.ovantu.example/download/online-update-ZELK.txt";
// The notice request, ending in the region code that SetUp's locale gives; a start sends it only
// while no window position is stored, as NoticeWhileNoWindowPositionIsStored shows.
constexpr const char* kNoticeUrl = "https://www.ovantu.example/install/ZELK-DE";

// kNewer and kSame differ only in the M field; in the cases below kNewer leads to the update
// question and kSame does not.
const char* const kNewer = "<V>4</V><M>2</M><B>0</B><R>7</R><Y>2026</Y>";
const char* const kSame = "<V>4</V><M>1</M><B>0</B><R>7</R><Y>2026</Y>";

// LoadConfig with the Documents folder in a temporary folder, the maker's built-in host, a
// German-speaking locale (region DE) and the fakes in place.
class StartSteps : public ::testing::Test {
protected:
    // The Documents folder points into dir, so LoadConfig reads config.ini only from there, and
    // the update-base variable is cleared so that the built-in host serves the URLs above.
    void SetUp() override {
        env.Set("XDG_DOCUMENTS_DIR", dir.path().c_str());
        env.Set("ZELK_UPDATE_BASE", nullptr);
        env.Set("LC_ALL", "de_AT.UTF-8");
        // The reset keeps settings from an earlier test out of this one.
        g_appData = CAppData();
    }

    // Runs an interactive LoadConfig with the given config.ini (none for an empty text).
    void Start(const std::string& config, bool silent = false) {
        // An empty text writes no file, so LoadConfig starts without a config.ini.
        if (!config.empty()) WriteFile(dir / "Ovantu Tesvora/config.ini", config);
        // g_appData is reset on every call, but host and http are not, so a loop that calls Start
        // must replace them itself, as the loops below do.
        g_appData = CAppData();
        g_appData.m_bSilent = silent;
        // These are pointers to fixture members, so the fakes outlive LoadConfig.
        g_appData.m_pStartHost = &host;
        g_appData.m_pHttpClient = &http;
        g_appData.LoadConfig();
    }

    TempDir dir;
    ScopedEnv env;
    // events is declared before host and http, which hold its address, so it is destroyed after
    // them.
    std::vector<std::string> events;
    // Both fakes append to the same events list, so the order of requests and host steps can be
    // checked together.
    RecordingStartHost host{&events};
    RecordingHttpClient http{&events};
};

}  // namespace

// The default RecordingStartHost evidently answers yes, since "open" follows "ask"; the notice
// comes after the question, and the bitmap comes last.
TEST_F(StartSteps, CheckQuestionNoticeThenBitmap) {
    http.answers[kVersionUrl] = kNewer;
    Start("");
    EXPECT_EQ(events, (std::vector<std::string>{
                          std::string("get ") + kVersionUrl,
                          "ask",
                          "open https://www.ovantu.example/download/",
                          std::string("get ") + kNoticeUrl,
                          "bitmap",
                      }));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text,
              "There is an update for Ovantu Tesvora available.\n"
              "Do you want to download the update now?");
    EXPECT_EQ(host.questions[0].caption, "Update Check");
}

TEST_F(StartSteps, SilentStartDoesNone) {
    http.answers[kVersionUrl] = kNewer;
    Start("", true);
    EXPECT_TRUE(events.empty());
    // -1 shows that no version file was parsed.
    EXPECT_EQ(g_appData.m_updateInfo.m_nMajor, -1);
}

TEST_F(StartSteps, QuestionOnlyWithTheUpdateSwitchOnAndANewerVersion) {
    struct Case {
        const char* autoUpdate;   // nullptr: key missing
        const char* versionFile;  // nullptr: request fails
        bool asked;
    } cases[] = {
        {nullptr, kNewer, true}, {"1", kNewer, true}, {"0", kNewer, false},
        {"2", kNewer, false},    {"1", kSame, false}, {"1", nullptr, false},
        {"1", "<html>", false},
    };
    for (const Case& c : cases) {
        // Fresh fakes clear the previous case's answers, requests and questions.
        http = RecordingHttpClient();
        host = RecordingStartHost();
        if (c.versionFile) http.answers[kVersionUrl] = c.versionFile;
        // TOP=10 stores a window position, so no notice request is added and requests holds only
        // the version URL.
        std::string config = "[WINDOW]\nTOP=10\n";
        if (c.autoUpdate) config += std::string("[CONFIG]\nAUTOUPDATE=") + c.autoUpdate + "\n";
        Start(config);
        std::string name = std::string(c.autoUpdate ? c.autoUpdate : "-") + " " +
                           (c.versionFile ? c.versionFile : "failed");
        // The version file is fetched whatever the switch says.
        EXPECT_EQ(http.requests, std::vector<std::string>{kVersionUrl}) << name;
        EXPECT_EQ(host.questions.size(), c.asked ? 1u : 0u) << name;
        EXPECT_EQ(host.bitmapLoads, 1) << name;
    }
}

// TOP counts as unset only when it is missing, empty or exactly "UNK" once blanks are trimmed;
// "unk", "UNKNOWN" and numbers count as stored, and LEFT alone does not count.
TEST_F(StartSteps, NoticeWhileNoWindowPositionIsStored) {
    struct Case {
        const char* window;
        bool notice;
    } cases[] = {
        {"", true},
        {"[WINDOW]\nLEFT=10\n", true},
        {"[WINDOW]\nTOP=\n", true},
        {"[WINDOW]\nTOP=UNK\n", true},
        {"[WINDOW]\nTOP=  UNK  \n", true},
        {"[WINDOW]\nTOP=unk\n", false},
        {"[WINDOW]\nTOP=UNKNOWN\n", false},
        {"[WINDOW]\nTOP=0\n", false},
        {"[WINDOW]\nTOP=-24\n", false},
    };
    for (const Case& c : cases) {
        http = RecordingHttpClient();
        // No answer is set, so the version request fails and no question comes between the two
        // fetches.
        Start(std::string("[CONFIG]\nAUTOUPDATE=1\n") + c.window);
        std::vector<std::string> expected = {kVersionUrl};
        if (c.notice) expected.push_back(kNoticeUrl);
        EXPECT_EQ(http.requests, expected) << c.window;
    }
}

TEST_F(StartSteps, AnswerYesOpensTheDownloadPageOfTheLanguage) {
    struct Case {
        int language;
        bool yes;
        std::vector<std::string> opened;
    } cases[] = {
        {0, true, {"https://www.ovantu.example/download/"}},
        {0, false, {}},
        {1, true, {"https://www.ovantu.example/de/download/"}},
    };
    for (const Case& c : cases) {
        // Language 1 gives the /de/ download page, and language 0 the plain one.
        LoadLanguageAndReset(c.language);
        RecordingStartHost answering;
        answering.answer = c.yes;
        g_appData.m_pStartHost = &answering;
        // m_updateInfo is set directly, so PromptForUpdate runs without LoadConfig.
        g_appData.m_updateInfo = ParseVersionFile(kNewer);
        // The result is true whatever the answer; it is false only with no host.
        EXPECT_TRUE(g_appData.PromptForUpdate());
        ASSERT_EQ(answering.questions.size(), 1u);
        EXPECT_EQ(answering.questions[0].caption, LanguageTexts[40]);
        EXPECT_EQ(answering.opened, c.opened);
    }
    // Without a start host nothing can be asked.
    g_appData.m_pStartHost = nullptr;
    EXPECT_FALSE(g_appData.PromptForUpdate());
}

TEST_F(StartSteps, NoticeResultIsWhetherTheAnswerHadContent) {
    // No answer is set here, so the request fails; each of the three calls sends exactly one
    // request.
    EXPECT_FALSE(SendInstallNotice("ZELK", http));  // request failed
    http.answers[kNoticeUrl] = "";
    EXPECT_FALSE(SendInstallNotice("ZELK", http));
    http.answers[kNoticeUrl] = "thanks";
    EXPECT_TRUE(SendInstallNotice("ZELK", http));
    EXPECT_EQ(http.requests, std::vector<std::string>(3, kNoticeUrl));
}

// The language comes from the first of LC_ALL, LC_MESSAGES and LANG that is set, not empty and not
// "C"; the cases show TZ changing the result, by offset or by zone name.
TEST(RegionCode, FromTheLocaleAndTimeZoneOfTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* tz;
        const char* code;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", "EST5EDT", "US"},
        {nullptr, nullptr, "en_US.UTF-8", "IST-5:30", "EN"},  // "+0530" is east of UTC
        {"", "es_MX.UTF-8", "de_DE.UTF-8", "UTC0", "SA"},     // an empty LC_ALL is skipped
        {"pt_BR.UTF-8", "es_MX.UTF-8", "de_DE.UTF-8", "UTC0", "BR"},
        {"C", nullptr, "de_DE.UTF-8", "UTC0", "EN"},  // "C" names no language
        {nullptr, nullptr, nullptr, "UTC0", "EN"},
        {nullptr, nullptr, "sk_SK.UTF-8", "CET-1", "CZ"},
        {nullptr, nullptr, "de_DE.UTF-8", "CHINA-8", "CN"},  // the zone name wins
    };
    for (const Case& c : cases) {
        // A fresh ScopedEnv for each case restores the variables when the iteration ends.
        ScopedEnv env;
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        env.Set("TZ", c.tz);
        EXPECT_EQ(GetRegionCode(), c.code) << (c.lang ? c.lang : "-") << " " << c.tz;
    }
    // Re-reads TZ once ScopedEnv has restored it, so later tests see the original zone and not the
    // last case's.
    tzset();
}
