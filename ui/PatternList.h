// The rules of the pattern-list dialog: the sorted list of include or exclude patterns, the
// edit field, Add, Update, Delete, the reset button and Ok. The toolkit's dialog shows Entries(),
// Selection() and EditText() after every call, hands typed text and selections here, and ends
// with OK after Ok() or Reset(); Cancel (button, Esc, close box) ends it without a call, and
// the project's list is untouched then.
#pragma once

#include <string>
#include <vector>

#include "data/ProjectSettings.h"
#include "ui/UiHost.h"

namespace ui {

/// One run of the pattern-list dialog over one list of a project. The project's list changes
/// only in Ok() and Reset(); until then every edit stays in the model's list.
class PatternListModel {
public:
    /// Takes the list of project (include list when includes is set) trimmed and lower-cased,
    /// blank entries dropped, duplicates kept, in sorted order. Refusals are shown on host.
    PatternListModel(CProjectSettings& project, IUiHost& host, bool includes);

    // --- texts of the dialog (language texts of the UI language) -------------------------
    std::string Caption() const;       // the dialog's caption
    std::string Title() const;         // the heading: "Files to Index" or "Exclude ..."
    std::string Note() const;          // two lines of help text
    std::string ResetCaption() const;  // "Index all Files" or "No Excludes"
    std::string OkCaption() const;
    std::string CancelCaption() const;
    std::string AddCaption() const;
    std::string UpdateCaption() const;
    std::string DeleteCaption() const;

    // --- state the dialog shows ----------------------------------------------------------
    /// The list box's entries in their sorted order.
    const std::vector<std::string>& Entries() const { return m_entries; }
    /// The selected entry's index, or -1.
    int Selection() const { return m_selection; }
    /// The text the edit field is to show.
    const std::string& EditText() const { return m_edit; }

    // --- what the user does --------------------------------------------------------------
    /// The user typed into the edit field.
    void SetEditText(const std::string& text) { m_edit = text; }
    /// The list's selection changed (-1: none); a selected entry is copied into the edit field.
    void Select(int index);
    /// Add (and Enter): refuses a text with a forbidden character (message box, the edit
    /// field keeps it; returns false); otherwise clears the edit field and adds the trimmed,
    /// lower-cased text unless it is empty or already listed (A-Z case ignored). True then.
    bool Add();
    /// Update: without a selection nothing (returns true). Refuses as Add; otherwise replaces
    /// the selected entry by the treated text unless that is empty or already listed.
    bool Update();
    /// Delete: removes the selected entry and clears the edit field; nothing without one.
    void Remove();
    /// The reset button: empties the project's list. The dialog then ends as OK.
    void Reset();
    /// Ok: replaces the project's list by the entries in their sorted order. The dialog then
    /// ends as OK.
    void Ok();

private:
    std::vector<std::string>& ProjectList();
    bool Refused(const std::string& text);
    void Insert(std::string entry);
    bool Listed(const std::string& entry) const;

    CProjectSettings& m_project;
    IUiHost& m_host;
    bool m_includes;
    std::vector<std::string> m_entries;
    int m_selection = -1;
    std::string m_edit;
};

}  // namespace ui
