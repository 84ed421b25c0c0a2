// A recording fake of the window for the user-interface logic: the host services (message
// boxes, dialogs, the desktop's open) and the web view. Answers are scripted before a call;
// every call is recorded.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/AppData.h"
#include "ui/UiHost.h"

class FakeHost : public ui::IUiHost, public IBrowserControl {
public:
    struct Message {
        std::string text;
        std::string caption;
        ui::MessageButtons buttons;
        ui::MessageIcon icon;
    };
    struct TextEdit {
        std::string label;
        std::string text;
    };

    // --- scripted answers (consumed in order; defaults when empty) ----------------------
    std::deque<ui::MessageAnswer> messageAnswers;        // default Ok
    std::deque<std::string> folderAnswers;               // default "" (cancelled)
    std::deque<ui::FileDialogResult> fileAnswers;        // default cancelled
    std::deque<std::optional<std::string>> textAnswers;  // nullopt: Cancel; default Cancel
    std::deque<bool> patternListAnswers;                 // default false
    std::function<bool(bool includes)> onPatternList;    // replaces patternListAnswers
    std::function<void()> onBuildDialog;

    // --- what was called ----------------------------------------------------------------
    std::vector<std::string> titles;
    std::vector<Message> messages;
    std::vector<std::pair<std::string, std::string>> folderRequests;  // title, initial folder
    std::vector<ui::FileDialogRequest> fileRequests;
    std::vector<std::string> opened;
    std::vector<TextEdit> textEdits;
    std::vector<bool> patternLists;
    int buildDialogs = 0;
    std::vector<std::string> documents;  // every page written, in order
    std::vector<std::string> loaderPaths;
    std::vector<std::vector<ElementValue>> valueWrites;

    void SetTitle(const std::string& title) override { titles.push_back(title); }

    ui::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                  ui::MessageButtons buttons, ui::MessageIcon icon) override {
        messages.push_back({text, caption, buttons, icon});
        return Take(messageAnswers, ui::MessageAnswer::Ok);
    }
    std::string BrowseForFolder(const std::string& title,
                                const std::string& initialFolder) override {
        folderRequests.emplace_back(title, initialFolder);
        return Take(folderAnswers, std::string());
    }
    ui::FileDialogResult RunFileDialog(const ui::FileDialogRequest& request) override {
        fileRequests.push_back(request);
        return Take(fileAnswers, ui::FileDialogResult{});
    }
    void OpenWithDesktop(const std::string& addressOrPath) override {
        opened.push_back(addressOrPath);
    }
    bool RunTextEdit(const std::string& label, std::string& text) override {
        textEdits.push_back({label, text});
        std::optional<std::string> answer = Take(textAnswers, std::optional<std::string>());
        if (!answer) return false;
        text = *answer;
        return true;
    }
    bool RunPatternList(bool includes) override {
        patternLists.push_back(includes);
        if (onPatternList) return onPatternList(includes);
        return Take(patternListAnswers, false);
    }
    void RunBuildDialog() override {
        ++buildDialogs;
        if (onBuildDialog) onBuildDialog();
    }

    void WriteDocument(const std::string& html, const std::string& loaderPath) override {
        documents.push_back(html);
        loaderPaths.push_back(loaderPath);
    }
    void SetElementValues(const std::vector<ElementValue>& values) override {
        valueWrites.push_back(values);
    }

    /// The last title set, or "".
    std::string Title() const { return titles.empty() ? std::string() : titles.back(); }
    /// The last page written, or "".
    std::string Document() const { return documents.empty() ? std::string() : documents.back(); }

private:
    template <typename T>
    static T Take(std::deque<T>& queue, T fallback) {
        if (queue.empty()) return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};
