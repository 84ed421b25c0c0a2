// The progress dialog's logic with a fake dialog and real builds of small trees: the output
// choice, Start, the counters, Cancel at every point, errors and the page opened at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "TestUtil.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "ui/BuildProgress.h"

namespace {

using namespace std::chrono_literals;

// The dialog as the logic sees it. Posted tasks wait in a queue until the test, playing the
// UI thread, runs them.
class FakeProgressView : public ui::IBuildProgressView {
public:
    void SetCaption(const std::string& caption) override { this->caption = caption; }
    void SetControlText(ui::ProgressControl control, const std::string& text) override {
        texts[control] = text;
        ++textWrites[control];
    }
    void EnableControl(ui::ProgressControl control, bool enabled) override {
        this->enabled[control] = enabled;
    }
    void EndDialog(bool ok) override { endings.push_back(ok); }
    ui::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                  ui::MessageButtons, ui::MessageIcon) override {
        messages.emplace_back(text, caption);
        return ui::MessageAnswer::Ok;
    }
    ui::FileDialogResult RunFileDialog(const ui::FileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) return {};
        ui::FileDialogResult r = fileAnswers.front();
        fileAnswers.pop_front();
        return r;
    }
    void OpenWithDesktop(const std::string& path) override { opened.push_back(path); }
    void PostToUiThread(std::function<void()> task) override {
        if (onPost) onPost();
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        ++posts;
        posted_.notify_all();
    }

    /// Runs posted tasks as the UI thread would, until the dialog has ended (or 20 s passed).
    bool RunUntilEnded() {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (endings.empty()) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!posted_.wait_until(lock, deadline, [&] { return !queue_.empty(); }))
                    return false;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
        return true;
    }
    /// Runs every task posted so far.
    void RunPending() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    std::string caption;
    std::map<int, std::string> texts;
    std::map<int, int> textWrites;
    std::map<int, bool> enabled;
    std::vector<bool> endings;
    std::vector<std::pair<std::string, std::string>> messages;
    std::deque<ui::FileDialogResult> fileAnswers;
    std::vector<ui::FileDialogRequest> fileRequests;
    std::vector<std::string> opened;
    std::atomic<int> posts{0};
    std::function<void()> onPost;  // runs on the posting thread, before the task is queued

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

// A one-shot gate between the worker and the test thread.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, 20s, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class BuildProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageAndReset();
        g_appData.m_bSilent = false;
        src = dir / "src/";
        out = dir / "out/";
        WriteFile(src + "a.txt", "a");
        WriteFile(src + "sub/b.txt", "bb");
        WriteFile(src + "sub/deeper/c.txt", "ccc");
        std::filesystem::create_directories(out);
        CProjectSettings& p = g_appData.m_project;
        p.m_strSourceFolder = src;
        p.m_strOutputFolder = out;
        p.m_strOutputTitle = "index";
        p.m_strOutputExt = ".html";
        p.m_bSaved = true;
    }
    std::string MainPage() const { return out + "index.html"; }

    TempDir dir;
    std::string src, out;
    FakeProgressView view;
};

}  // namespace

TEST_F(BuildProgressTest, InitShowsCaptionsSettingsAndZeroCounters) {
    ui::BuildProgress progress(g_appData, view);
    progress.OnInit();
    EXPECT_EQ(view.caption, LanguageTexts[214]);
    EXPECT_EQ(view.texts[ui::kProgressStart], LanguageTexts[216]);
    EXPECT_EQ(view.texts[ui::kProgressCancel], LanguageTexts[215]);
    EXPECT_EQ(view.texts[ui::kProgressSelectOutput], LanguageTexts[220]);
    EXPECT_EQ(view.texts[ui::kProgressIndexedFilesLabel], LanguageTexts[224]);
    EXPECT_EQ(view.texts[ui::kProgressSourceFolder], src);
    EXPECT_EQ(view.texts[ui::kProgressOutputFolder], out);
    EXPECT_EQ(view.texts[ui::kProgressOutputFile], "index.html");
    for (int id : {1026, 1028, 1030, 1032}) EXPECT_EQ(view.texts[id], "0") << id;
}

TEST_F(BuildProgressTest, SelectOutputSetsTheOutputWithoutMarkingTheProject) {
    g_appData.m_strLastOutputFolder = "/last/";
    view.fileAnswers = {{true, "/www/site/start.htm", "start.htm"}};
    ui::BuildProgress progress(g_appData, view);
    progress.OnSelectOutput();
    ASSERT_EQ(view.fileRequests.size(), 1u);
    const ui::FileDialogRequest& r = view.fileRequests[0];
    EXPECT_TRUE(r.save);
    EXPECT_TRUE(r.confirmOverwrite);
    EXPECT_EQ(r.title, "Select Output");
    EXPECT_EQ(r.defaultExt, "html");
    EXPECT_EQ(r.filter, "HTML Files (*.htm *.html)|*.htm;*.html");
    EXPECT_EQ(r.initialFolder, "/last/");
    EXPECT_EQ(r.initialName, "index.html");
    const CProjectSettings& p = g_appData.m_project;
    EXPECT_EQ(p.m_strOutputTitle, "start");
    EXPECT_EQ(p.m_strOutputFolder, "/www/site/");
    EXPECT_EQ(p.m_strOutputExt, ".htm");
    EXPECT_EQ(g_appData.m_strLastOutputFolder, "/www/site/");
    EXPECT_EQ(view.texts[ui::kProgressOutputFile], "start.htm");
    EXPECT_EQ(view.texts[ui::kProgressOutputFolder], "/www/site/");
    EXPECT_TRUE(p.m_bSaved);

    progress.OnSelectOutput();  // cancelled: nothing changes
    EXPECT_EQ(p.m_strOutputTitle, "start");
}

// A chosen page that the settings cannot take is refused with a message in the window's
// language, and nothing changes: a folder with a line break (stored on one line of the project
// file, its name could not come back), a name that is not one plain name in its folder ("."
// or "..", or a "/" that a file dialog should never give), or one too long for a file name.
TEST_F(BuildProgressTest, OutputThatTheSettingsCannotTakeIsRefused) {
    struct Case {
        ui::FileDialogResult answer;
        int text;  // the message; its caption is the next text
    } cases[] = {
        {{true, "/www/a\nb/start.htm", "start.htm"}, 1870},
        {{true, "/www/site/..", ".."}, 1872},
        {{true, "/www/site/.", "."}, 1872},
        {{true, "/www/site/x/y.html", "x/y.html"}, 1872},
        {{true, "/www/site/" + std::string(300, 't') + ".htm", std::string(300, 't') + ".htm"},
         1874},
    };
    g_appData.m_strLastOutputFolder = "/last/";
    for (int language : {0, 1}) {
        g_appData.m_nLanguage = language;
        LoadLanguageTable(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.answer.path);
            FakeProgressView languageView;
            languageView.fileAnswers = {c.answer};
            ui::BuildProgress progress(g_appData, languageView);
            const CProjectSettings before = g_appData.m_project;
            progress.OnSelectOutput();
            ASSERT_EQ(languageView.messages.size(), 1u);
            EXPECT_NE(LanguageTexts[c.text], "");
            EXPECT_EQ(languageView.messages[0].first, LanguageTexts[c.text]);
            EXPECT_EQ(languageView.messages[0].second, LanguageTexts[c.text + 1]);
            EXPECT_EQ(g_appData.m_project.m_strOutputFolder, before.m_strOutputFolder);
            EXPECT_EQ(g_appData.m_project.m_strOutputTitle, before.m_strOutputTitle);
            EXPECT_EQ(g_appData.m_project.m_strOutputExt, before.m_strOutputExt);
            EXPECT_EQ(g_appData.m_strLastOutputFolder, "/last/");
        }
    }
    LoadLanguageAndReset();
}

TEST_F(BuildProgressTest, StartWithoutOutputAsksAndStaysReadyWhenCancelled) {
    g_appData.m_project.m_strOutputExt = "";
    ui::BuildProgress progress(g_appData, view);
    progress.OnStart();
    EXPECT_EQ(view.fileRequests.size(), 1u);
    EXPECT_FALSE(progress.IsRunning());
    EXPECT_TRUE(view.enabled.empty());  // Start and Select Output stay enabled
    EXPECT_EQ(view.posts, 0);

    // A name without extension after the dialog still leaves the output incomplete.
    view.fileAnswers = {{true, out + "noext", "noext"}};
    progress.OnStart();
    EXPECT_FALSE(progress.IsRunning());

    progress.OnCancel();  // no build: the dialog closes as cancelled
    EXPECT_EQ(view.endings, std::vector<bool>{false});
    EXPECT_FALSE(std::filesystem::exists(MainPage()));
}

TEST_F(BuildProgressTest, FinishedBuildShowsFinalCountersAndOpensThePage) {
    for (int i = 0; i < 1200; ++i) WriteFile(src + "many/f" + std::to_string(i), "");
    const std::pair<const char*, const char*> separators[] = {{"P", "1.203"}, {"I", "1 203"}};
    for (const auto& [ts, files] : separators) {
        g_appData.m_project.m_strSizeTs = ts;
        FakeProgressView view;  // a fresh dialog per run
        ui::BuildProgress progress(g_appData, view);
        progress.OnInit();
        progress.OnStart();
        EXPECT_FALSE(view.enabled[ui::kProgressStart]);
        EXPECT_FALSE(view.enabled[ui::kProgressSelectOutput]);
        EXPECT_TRUE(progress.IsRunning());
        progress.OnStart();  // one build per dialog
        ASSERT_TRUE(view.RunUntilEnded());
        EXPECT_EQ(view.endings, std::vector<bool>{true});
        EXPECT_EQ(view.opened, std::vector<std::string>{MainPage()});
        EXPECT_TRUE(std::filesystem::exists(MainPage()));
        EXPECT_EQ(view.texts[ui::kProgressTotalFiles], files) << ts;
        EXPECT_EQ(view.texts[ui::kProgressIndexedFiles], files) << ts;
        EXPECT_EQ(view.texts[ui::kProgressTotalFolders], "3") << ts;
        EXPECT_EQ(view.texts[ui::kProgressIndexedFolders], "3") << ts;
        EXPECT_TRUE(view.messages.empty());
        EXPECT_FALSE(progress.IsRunning());
        EXPECT_TRUE(progress.HasEnded());
        progress.OnCancel();  // a late Cancel after the end does nothing more
        EXPECT_EQ(view.endings.size(), 1u);
    }
}

TEST_F(BuildProgressTest, OutputFolderWithoutItsSlashOpensThePageTheBuildWrote) {
    // A hand-edited project may name its output folder without the closing "/".
    std::string folder = out;
    folder.pop_back();
    g_appData.m_project.m_strOutputFolder = folder;
    ui::BuildProgress progress(g_appData, view);
    progress.OnStart();
    ASSERT_TRUE(view.RunUntilEnded());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(MainPage()));
    EXPECT_EQ(view.opened, std::vector<std::string>{MainPage()});
}

TEST_F(BuildProgressTest, CountersReachTheViewAtAThrottledPace) {
    for (int i = 0; i < 3000; ++i) WriteFile(src + "many/f" + std::to_string(i), "");
    ui::BuildProgress progress(g_appData, view);
    auto start = std::chrono::steady_clock::now();
    progress.OnStart();
    ASSERT_TRUE(view.RunUntilEnded());
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The scanner reports many times; the view gets one refresh per interval at most, plus
    // the end (and nothing posted for refreshes beyond that).
    const int intervals = static_cast<int>(elapsed / ui::BuildProgress::kCounterInterval) + 1;
    EXPECT_LE(view.textWrites[ui::kProgressTotalFiles], intervals + 1);
    EXPECT_LE(view.posts, intervals + 2);
    EXPECT_EQ(view.texts[ui::kProgressTotalFiles], "3,003");  // the default separator
}

// The scanner reports numbers; the dialog writes them with its project's thousands separator,
// during the build as at its end.
TEST_F(BuildProgressTest, CountersDuringTheScanUseTheSeparatorOfTheDialogsProject) {
    for (int i = 0; i < 1200; ++i) WriteFile(src + "f" + std::to_string(i), "");
    g_appData.m_project.m_strSizeTs = "P";
    CAppData shown;
    shown.m_project = g_appData.m_project;
    shown.m_project.m_strSizeTs = "I";
    ui::BuildProgress progress(shown, view);
    CWork& job = progress.Job();
    auto root = std::make_unique<FolderEntry>();
    root->path = src;
    root->id = 1;
    FolderEntry& rootRef = *root;
    job.Index().InsertFolder(std::move(root));
    job.Scanner().ScanFolder(rootRef);  // on this thread: the reports wait as posted refreshes
    view.RunPending();
    EXPECT_EQ(view.texts[ui::kProgressTotalFiles], "1 201");
    EXPECT_EQ(view.texts[ui::kProgressIndexedFiles], "1 201");
    EXPECT_EQ(view.texts[ui::kProgressTotalFolders], "1");
}

TEST_F(BuildProgressTest, CancelDuringTheScanOpensNothingAndKeepsThePreviousIndex) {
    WriteFile(MainPage(), "previous index");
    ui::BuildProgress progress(g_appData, view);
    Gate scanning, cancelled;
    bool first = true;
    // The first counter report comes from the scanner: hold the worker there until Cancel.
    view.onPost = [&] {
        if (!first) return;
        first = false;
        scanning.Open();
        cancelled.Wait();
    };
    progress.OnStart();
    ASSERT_TRUE(scanning.Wait());
    progress.OnCancel();
    EXPECT_TRUE(view.endings.empty());  // the dialog stays open while the worker stops
    cancelled.Open();
    ASSERT_TRUE(view.RunUntilEnded());
    EXPECT_EQ(view.endings, std::vector<bool>{true});
    EXPECT_TRUE(view.opened.empty());
    EXPECT_EQ(ReadFile(MainPage()), "previous index");
    EXPECT_TRUE(progress.WasCancelled());
}

TEST_F(BuildProgressTest, CancelWhileThePageIsWrittenKeepsThePreviousIndex) {
    for (int mode : {0, 2}) {
        WriteFile(MainPage(), "previous index");
        g_appData.m_project.m_nMode = mode;
        g_appData.m_project.m_strCreateDate = "Y";
        FakeProgressView view;  // a fresh dialog per run
        ui::BuildProgress progress(g_appData, view);
        Gate writing, cancelled;
        // The footer's clock is read while the main page is written.
        progress.Job().Writer().m_clock = [&] {
            writing.Open();
            cancelled.Wait();
            return int64_t{1700000000};
        };
        progress.OnStart();
        ASSERT_TRUE(writing.Wait());
        progress.OnCancel();
        cancelled.Open();
        ASSERT_TRUE(view.RunUntilEnded());
        EXPECT_TRUE(view.opened.empty()) << mode;
        EXPECT_EQ(ReadFile(MainPage()), "previous index") << mode;
        EXPECT_FALSE(std::filesystem::exists(out + "index-2.html")) << mode;
    }
}

TEST_F(BuildProgressTest, CancelAfterTheDriverEndedOpensNothing) {
    ui::BuildProgress progress(g_appData, view);
    Gate ended;
    progress.OnStart();
    // Wait until the end is posted, but do not run it yet.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (progress.Job().m_bThreadRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(progress.Job().m_bThreadRunning);
    EXPECT_TRUE(progress.IsRunning());
    progress.OnCancel();
    EXPECT_TRUE(view.endings.empty());
    ASSERT_TRUE(view.RunUntilEnded());
    EXPECT_EQ(view.endings, std::vector<bool>{true});
    EXPECT_TRUE(view.opened.empty());
}

TEST_F(BuildProgressTest, VanishedSourceFolderEndsWithItsMessageAndOpensNothing) {
    WriteFile(MainPage(), "previous index");
    std::filesystem::remove_all(src);
    ui::BuildProgress progress(g_appData, view);
    progress.OnStart();
    ASSERT_TRUE(view.RunUntilEnded());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].first.find(src), std::string::npos) << view.messages[0].first;
    EXPECT_TRUE(view.opened.empty());
    EXPECT_EQ(view.endings, std::vector<bool>{true});
    EXPECT_EQ(ReadFile(MainPage()), "previous index");
}

TEST_F(BuildProgressTest, PageThatCannotBeOpenedIsShownOverTheDialog) {
    std::filesystem::create_directories(MainPage());  // a folder where the page should be
    ui::BuildProgress progress(g_appData, view);
    progress.OnStart();
    ASSERT_TRUE(view.RunUntilEnded());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].first.find("Cannot open file"), std::string::npos);
    EXPECT_TRUE(view.opened.empty());
    EXPECT_EQ(view.endings, std::vector<bool>{true});
}

// A missing output folder is one message in the window's language that names the folder and
// the reason, shown before the scan: the counters never move. The folder is not made.
TEST_F(BuildProgressTest, MissingOutputFolderIsShownInTheUiLanguageBeforeTheScan) {
    const std::string missing = dir / "no/such/folder/";
    g_appData.m_project.m_strOutputFolder = missing;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        FakeProgressView languageView;
        g_appData.m_nLanguage = language;
        LoadLanguageTable(language);
        ui::BuildProgress progress(g_appData, languageView);
        progress.OnInit();
        progress.OnStart();
        ASSERT_TRUE(languageView.RunUntilEnded());
        ASSERT_EQ(languageView.messages.size(), 1u);
        EXPECT_EQ(languageView.messages[0].first,
                  LanguageTexts[1808] + ": " + missing + ": " + std::strerror(ENOENT));
        EXPECT_EQ(languageView.texts[ui::kProgressTotalFolders], "0");
        EXPECT_EQ(languageView.texts[ui::kProgressTotalFiles], "0");
        EXPECT_TRUE(languageView.opened.empty());
        EXPECT_EQ(languageView.endings, std::vector<bool>{true});
    }
    EXPECT_NE(LanguageTexts[1808], "");
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    LoadLanguageAndReset();
}

// Another build writing the same output folder: a message in the window's language that names
// the folder, and the build ends as cancelled, with the previous index left as it was.
TEST_F(BuildProgressTest, BusyOutputFolderIsShownInTheUiLanguageAndOpensNothing) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        FakeProgressView languageView;
        g_appData.m_nLanguage = language;
        LoadLanguageTable(language);
        WriteFile(MainPage(), "previous index");
        FolderLock otherBuild(out);
        ASSERT_TRUE(otherBuild.held());
        ui::BuildProgress progress(g_appData, languageView);
        progress.OnStart();
        ASSERT_TRUE(languageView.RunUntilEnded());
        ASSERT_EQ(languageView.messages.size(), 1u);
        const std::string& text = languageView.messages[0].first;
        EXPECT_EQ(text, LanguageTexts[1850] + "\n" + out);
        EXPECT_TRUE(languageView.opened.empty());
        EXPECT_EQ(languageView.endings, std::vector<bool>{true});
        EXPECT_EQ(ReadFile(MainPage()), "previous index");
    }
    EXPECT_NE(LanguageTexts[1850], "");
    LoadLanguageAndReset();
}

TEST_F(BuildProgressTest, DialogDestroyedDuringABuildStopsItAndIgnoresLateTasks) {
    for (int i = 0; i < 500; ++i) WriteFile(src + "many/f" + std::to_string(i), "");
    {
        ui::BuildProgress progress(g_appData, view);
        progress.OnStart();
    }                   // cancels and waits for the worker
    view.RunPending();  // tasks posted for the gone dialog run harmlessly
    EXPECT_TRUE(view.endings.empty());
    EXPECT_TRUE(view.opened.empty());
}
