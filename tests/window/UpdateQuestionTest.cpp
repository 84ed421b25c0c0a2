// The update question of the program's start, against a local HTTPS server: asked before the
// main window exists, Yes opens the download page on the desktop, No opens nothing, and no
// question when the offered version is not newer or the update switch is off.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <fstream>

#include "UpdateTestUtil.h"
#include "WindowTestUtil.h"
#include "data/LanguageTexts.h"
#include "platform/IniFile.h"
#include "wx/WxText.h"

namespace wintest {
namespace {

constexpr const char* kVersion420 = "<V>4</V><M>2</M><B>0</B><R>3</R><Y>2027</Y>";
constexpr const char* kVersion410 = "<V>4</V><M>1</M><B>0</B><R>3</R><Y>2027</Y>";
constexpr const char* kCheckRequest = "GET /download/online-update-ZELK.txt HTTP/1.1";

// A main window of the program that exists and is not on its way out.
bool MainWindowExists() {
    for (wxWindow* w : wxTopLevelWindows) {
        if (dynamic_cast<zwx::MainFrame*>(w) && !wxTheApp->IsScheduledForDestruction(w))
            return true;
    }
    return false;
}

class UpdateQuestion : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(ScratchDir()) / "update";
        static const bool certificates = MakeTestCertificates((dir / "certs").string());
        ASSERT_TRUE(certificates);
        static int counter = 0;
        const fs::path root = dir / ("root-" + std::to_string(++counter));
        m_versionFile = (root / "download/online-update-ZELK.txt").string();
        fs::create_directories(root / "download");
        m_server = std::make_unique<HttpsTestServer>((dir / "certs/server").string(), root.string(),
                                                     root.string() + ".log");
        ASSERT_GT(m_server->port(), 0);
        m_env.Set("ZELK_UPDATE_BASE", m_server->Base().c_str());
        m_env.Set("CURL_CA_BUNDLE", (dir / "certs/ca.pem").c_str());
    }

    void Offer(const char* versionFile) { std::ofstream(m_versionFile) << versionFile; }
    void SetAutoUpdate(const char* value) {
        WriteProfileString("CONFIG", "AUTOUPDATE", value, DataFolder() + "config.ini");
    }

    // Starts the program with the question answered by answer (wxID_YES or wxID_NO); the box
    // must come before the main window exists and have no owner.
    void StartAnswering(int answer) {
        bool windowExisted = true;
        wxWindow* owner = this->m_frame;  // anything but null
        wxString text, caption;
        long style = 0;
        wxTEST_DIALOG(OpenWindow(), ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                          windowExisted = MainWindowExists();
                          owner = box->GetParent();
                          text = box->GetMessage();
                          caption = box->GetCaption();
                          style = box->GetMessageDialogStyle();
                          return answer;
                      }));
        EXPECT_FALSE(windowExisted) << "the question came after the main window was built";
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(zwx::ToUtf8(text), LanguageTexts[41]);
        EXPECT_EQ(zwx::ToUtf8(caption), LanguageTexts[40]);
        EXPECT_EQ(style & (wxYES_NO | wxCANCEL), wxYES_NO);
        EXPECT_TRUE(style & wxICON_QUESTION);
        ASSERT_NE(m_frame, nullptr);
        EXPECT_TRUE(m_frame->IsShown());
    }

    // Starts the program; a question box fails the test.
    void StartExpectingNoQuestion() {
        GTestDialogHook hook(__FILE__, __LINE__, __func__);
        OpenWindow();
        hook.CheckUnmetExpectations();
        ASSERT_NE(m_frame, nullptr);
        EXPECT_TRUE(m_frame->IsShown());
    }

    std::vector<std::string> Requests() const { return m_server->RequestLines(); }

    ScopedEnv m_env;
    std::unique_ptr<HttpsTestServer> m_server;
    std::string m_versionFile;
};

TEST_F(UpdateQuestion, NewerVersionIsOfferedBeforeTheWindowAndYesOpensTheDownloadPage) {
    Offer(kVersion420);
    StartAnswering(wxID_YES);
    ASSERT_TRUE(PumpUntil([] { return !DesktopOpened().empty(); }));
    EXPECT_EQ(DesktopOpened(), std::vector<std::string>{LanguageTexts[31]});
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests().front(), kCheckRequest);
}

TEST_F(UpdateQuestion, NoOpensNothing) {
    Offer(kVersion420);
    SetAutoUpdate("1");
    StartAnswering(wxID_NO);
    EXPECT_TRUE(DesktopOpenedSoFar().empty());
}

TEST_F(UpdateQuestion, NoQuestionForTheSameVersionOrWithTheUpdateSwitchOff) {
    struct Case {
        const char* offered;
        const char* autoUpdate;  // nullptr: not in config.ini (on)
    };
    for (const Case& c :
         {Case{kVersion410, nullptr}, Case{kVersion410, "1"}, Case{kVersion420, "0"}}) {
        SCOPED_TRACE(std::string(c.offered) + " AUTOUPDATE=" + (c.autoUpdate ? c.autoUpdate : "-"));
        TearDown();
        WindowTest::SetUp();
        Offer(c.offered);
        if (c.autoUpdate) SetAutoUpdate(c.autoUpdate);
        const size_t before = Requests().size();
        StartExpectingNoQuestion();
        // The check itself still ran against the server: the answer was read and not offered.
        const std::vector<std::string> requests = Requests();
        ASSERT_GT(requests.size(), before);
        EXPECT_EQ(requests[before], kCheckRequest);
        EXPECT_TRUE(DesktopOpenedSoFar().empty());
    }
}

TEST_F(UpdateQuestion, StartLoadsTheHeaderTileTheStripPaintsFrom) {
    Offer(kVersion410);
    StartExpectingNoQuestion();
    ASSERT_TRUE(m_frame->HeaderTile().IsOk());
    EXPECT_EQ(m_frame->HeaderTile().GetSize(), wxSize(100, 80));
}

}  // namespace
}  // namespace wintest
