#include "ui/BuildProgress.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "data/LanguageTexts.h"
#include "data/TextFormat.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace ui {

namespace {

// The field of each counter, in the order of CounterField.
constexpr ProgressControl kCounterControls[kCounterFieldCount] = {
    kProgressTotalFolders, kProgressTotalFiles, kProgressIndexedFolders, kProgressIndexedFiles};

// The extension of a file name with its dot, or "" when the name has none.
std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

}  // namespace

// What the worker thread and the tasks it posts share with the dialog. The dialog may be gone
// when a posted task runs; owner is then null (it is read and cleared on the UI thread only).
struct BuildProgress::Shared {
    BuildProgress* owner = nullptr;
    std::mutex mutex;
    std::condition_variable answered;
    bool closing = false;  // the dialog is being destroyed: the worker waits for nothing more
    std::array<uint64_t, kCounterFieldCount> counters{};
    std::array<bool, kCounterFieldCount> dirty{};
    bool flushPosted = false;
    std::chrono::steady_clock::time_point lastFlush{};
};

// Runs on the worker thread: hands everything to the UI thread.
class BuildProgress::Observer : public IBuildObserver {
public:
    Observer(std::shared_ptr<Shared> shared, IBuildProgressView& view)
        : m_shared(std::move(shared)), m_view(view) {}

    void SetCounter(CounterField counter, uint64_t value) override {
        if (counter < 0 || counter >= kCounterFieldCount) return;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->counters[counter] = value;
            m_shared->dirty[counter] = true;
            // At most one refresh waits at a time, and refreshes keep their distance: the UI
            // thread is not flooded however fast the scanner counts.
            auto now = std::chrono::steady_clock::now();
            if (m_shared->closing || m_shared->flushPosted ||
                now - m_shared->lastFlush < kCounterInterval)
                return;
            m_shared->flushPosted = true;
            m_shared->lastFlush = now;
        }
        std::shared_ptr<Shared> shared = m_shared;
        m_view.PostToUiThread([shared] {
            if (shared->owner) shared->owner->FlushCounters();
        });
    }

    void ShowError(const std::string& message, const std::string& caption,
                   const std::string& /*reason*/) override {
        // The worker waits until the box is closed, so that the end of the build cannot close
        // the dialog under it.
        auto done = std::make_shared<bool>(false);
        std::shared_ptr<Shared> shared = m_shared;
        IBuildProgressView* view = &m_view;
        m_view.PostToUiThread([shared, view, done, message, caption] {
            if (shared->owner)
                view->ShowMessage(message, caption, MessageButtons::Ok, MessageIcon::Error);
            std::lock_guard<std::mutex> lock(shared->mutex);
            *done = true;
            shared->answered.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->answered.wait(lock, [&] { return *done || m_shared->closing; });
    }

    void BuildEnded() override {
        std::shared_ptr<Shared> shared = m_shared;
        m_view.PostToUiThread([shared] {
            if (shared->owner) shared->owner->OnBuildEnded();
        });
    }

private:
    std::shared_ptr<Shared> m_shared;
    IBuildProgressView& m_view;
};

BuildProgress::BuildProgress(CAppData& app, IBuildProgressView& view)
    : m_app(app),
      m_view(view),
      m_shared(std::make_shared<Shared>()),
      m_observer(std::make_unique<Observer>(m_shared, view)),
      m_work(std::make_unique<CWork>(BuildInputsOf(app), m_observer.get())) {
    m_shared->owner = this;
}

BuildProgress::~BuildProgress() {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->closing = true;
        m_shared->answered.notify_all();
    }
    m_work->m_bCancel = true;
    m_work->JoinBuildThread();
}

std::string BuildProgress::OutputFileText() const {
    return m_app.m_project.m_strOutputTitle + m_app.m_project.m_strOutputExt;
}

void BuildProgress::ShowOutput() {
    m_view.SetControlText(kProgressOutputFolder, m_app.m_project.m_strOutputFolder);
    m_view.SetControlText(kProgressOutputFile, OutputFileText());
}

void BuildProgress::OnInit() {
    m_view.SetCaption(LanguageTexts[214]);
    static constexpr std::pair<ProgressControl, int> kCaptions[] = {
        {kProgressCancel, 215},
        {kProgressStart, 216},
        {kProgressSourceLabel, 217},
        {kProgressOutputFolderLabel, 218},
        {kProgressOutputFileLabel, 219},
        {kProgressSelectOutput, 220},
        {kProgressTotalFoldersLabel, 221},
        {kProgressTotalFilesLabel, 222},
        {kProgressIndexedFoldersLabel, 223},
        {kProgressIndexedFilesLabel, 224},
    };
    for (const auto& [control, textId] : kCaptions)
        m_view.SetControlText(control, LanguageTexts[textId]);
    m_view.SetControlText(kProgressSourceFolder, m_app.m_project.m_strSourceFolder);
    ShowOutput();
    for (ProgressControl counter : kCounterControls) m_view.SetControlText(counter, "0");
}

void BuildProgress::OnSelectOutput() {
    if (m_running || m_ended) return;  // the build reads the output settings
    FileDialogRequest request;
    request.save = true;
    request.confirmOverwrite = true;
    request.title = LanguageTexts[220];  // the button that shows the dialog
    request.filter = ToolkitFilter(LanguageTexts[225]);
    request.defaultExt = "html";
    request.initialFolder = m_app.m_strLastOutputFolder;
    request.initialName = OutputFileText();
    FileDialogResult chosen = m_view.RunFileDialog(request);
    if (!chosen.ok) return;
    // The output folder is stored on one line of the project file; a name with a line break
    // (legal on Linux) would name another folder there.
    if (text::HasLineBreak(chosen.path)) {
        m_view.ShowMessage(LanguageTexts[1870], LanguageTexts[1871], MessageButtons::Ok,
                           MessageIcon::Warning);
        return;
    }

    // The page name must be one plain name in the chosen folder, and every page name made from
    // it must fit the folder's file system.
    const std::string ext = ExtensionOf(chosen.name);
    const std::string title = chosen.name.substr(0, chosen.name.size() - ext.size());
    CProjectSettings chosenProject = m_app.m_project;
    chosenProject.m_strOutputTitle = title;
    chosenProject.m_strOutputExt = ext;
    if (const int refusal =
            PageNameRefusal(chosenProject, folders::MaxNameSize(GetFolderOfPath(chosen.path)))) {
        m_view.ShowMessage(LanguageTexts[refusal], LanguageTexts[refusal + 1], MessageButtons::Ok,
                           MessageIcon::Warning);
        return;
    }

    CProjectSettings& p = m_app.m_project;
    p.m_strOutputTitle = title;
    p.m_strOutputFolder = GetFolderOfPath(chosen.path);
    p.m_strOutputExt = ext;
    m_app.m_strLastOutputFolder = p.m_strOutputFolder;
    ShowOutput();
}

void BuildProgress::OnStart() {
    if (m_running || m_ended) return;  // one build per dialog
    const CProjectSettings& p = m_app.m_project;
    if (!HasOutputSettings(p)) {
        OnSelectOutput();
        if (!HasOutputSettings(p)) return;
    }
    m_view.EnableControl(kProgressStart, false);
    m_view.EnableControl(kProgressSelectOutput, false);
    m_running = true;
    m_work->StartBuildThread();
}

void BuildProgress::OnCancel() {
    if (m_running) {
        m_work->m_bCancel = true;
        return;
    }
    if (m_ended) return;  // the dialog is closing already
    m_view.EndDialog(false);
}

void BuildProgress::FlushCounters() {
    std::array<uint64_t, kCounterFieldCount> values{};
    std::array<bool, kCounterFieldCount> dirty{};
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        values = m_shared->counters;
        dirty = m_shared->dirty;
        m_shared->dirty = {};
        m_shared->flushPosted = false;
    }
    // Written as the end writes them: with the thousands separator of the dialog's project.
    const std::string& ts = m_app.m_project.m_strSizeTs;
    for (int i = 0; i < kCounterFieldCount; ++i)
        if (dirty[i])
            m_view.SetControlText(kCounterControls[i], FormatGroupedNumber(values[i], ts));
}

void BuildProgress::OnBuildEnded() {
    if (!m_running) return;
    // The worker has nothing left to do but return: waiting for it makes its counters ours.
    m_work->JoinBuildThread();
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->dirty = {};
    }
    const std::string& ts = m_app.m_project.m_strSizeTs;
    const uint64_t finals[kCounterFieldCount] = {
        m_work->Scanner().m_nTotalFolders, m_work->Scanner().m_nTotalFiles,
        m_work->Scanner().m_nIndexedFolders, m_work->Scanner().m_nIndexedFiles};
    for (int i = 0; i < kCounterFieldCount; ++i)
        m_view.SetControlText(kCounterControls[i], FormatGroupedNumber(finals[i], ts));
    m_running = false;
    m_ended = true;
    if (!m_work->m_bCancel) m_view.OpenWithDesktop(MainPagePath(m_app.m_project));
    m_view.EndDialog(true);
}

}  // namespace ui
