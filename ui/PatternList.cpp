#include "ui/PatternList.h"

#include <algorithm>

#include "data/LanguageTexts.h"
#include "platform/Text.h"

namespace ui {

namespace {

// Include patterns match file names, so no path separator may stand in them; exclude patterns
// match paths and keep "\" and "/".
constexpr const char* kIncludeForbidden = "\\/?:*\"><|";
constexpr const char* kExcludeForbidden = "?:*\"><|";

// The characters a pattern of the include list (includes set) or the exclude list may not
// hold, in the order in which the refusal message lists them.
const char* ForbiddenPatternChars(bool includes) {
    return includes ? kIncludeForbidden : kExcludeForbidden;
}

// A pasted line break becomes a blank: the list is stored on one line of the project file.
std::string Treated(const std::string& text) {
    return text::ToLowerAscii(text::Trim(text::LineBreaksToBlanks(text)));
}

}  // namespace

PatternListModel::PatternListModel(CProjectSettings& project, IUiHost& host, bool includes)
    : m_project(project), m_host(host), m_includes(includes) {
    // A hand-edited project may hold blanks, case variants and duplicates: blanks are dropped,
    // everything else is shown as the list box would take it, duplicates included.
    for (const std::string& entry : ProjectList()) {
        std::string shown = Treated(entry);
        if (!shown.empty()) Insert(std::move(shown));
    }
}

std::vector<std::string>& PatternListModel::ProjectList() {
    return m_includes ? m_project.m_includes : m_project.m_excludes;
}

std::string PatternListModel::Caption() const { return LanguageTexts[114]; }
std::string PatternListModel::Title() const { return LanguageTexts[m_includes ? 100 : 101]; }
std::string PatternListModel::Note() const { return LanguageTexts[m_includes ? 109 : 110]; }
std::string PatternListModel::ResetCaption() const { return LanguageTexts[m_includes ? 107 : 108]; }
std::string PatternListModel::OkCaption() const { return LanguageTexts[102]; }
std::string PatternListModel::CancelCaption() const { return LanguageTexts[103]; }
std::string PatternListModel::AddCaption() const { return LanguageTexts[104]; }
std::string PatternListModel::UpdateCaption() const { return LanguageTexts[105]; }
std::string PatternListModel::DeleteCaption() const { return LanguageTexts[106]; }

void PatternListModel::Insert(std::string entry) {
    // Sorted like the list box, behind entries that compare equal.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry);
    m_entries.insert(at, std::move(entry));
}

bool PatternListModel::Listed(const std::string& entry) const {
    // Entries and treated texts are lower-cased already, and the entries are sorted.
    return std::binary_search(m_entries.begin(), m_entries.end(), entry);
}

bool PatternListModel::Refused(const std::string& text) {
    const char* forbidden = ForbiddenPatternChars(m_includes);
    if (text.find_first_of(forbidden) == std::string::npos) return false;
    m_host.ShowMessage(LanguageTexts[112] + " " + forbidden, LanguageTexts[111], MessageButtons::Ok,
                       MessageIcon::Information);
    return true;
}

void PatternListModel::Select(int index) {
    m_selection = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
    if (m_selection >= 0) m_edit = m_entries[m_selection];
}

bool PatternListModel::Add() {
    if (Refused(m_edit)) return false;
    std::string entry = Treated(m_edit);
    m_edit.clear();
    if (!entry.empty() && !Listed(entry)) {
        Insert(std::move(entry));
        m_selection = -1;
    }
    return true;
}

bool PatternListModel::Update() {
    if (m_selection < 0) return true;
    if (Refused(m_edit)) return false;
    std::string entry = Treated(m_edit);
    m_edit.clear();
    if (!entry.empty() && !Listed(entry)) {
        m_entries.erase(m_entries.begin() + m_selection);
        m_selection = -1;
        Insert(std::move(entry));
    }
    return true;
}

void PatternListModel::Remove() {
    if (m_selection < 0) return;
    m_entries.erase(m_entries.begin() + m_selection);
    m_selection = -1;
    m_edit.clear();
}

void PatternListModel::Reset() { ProjectList().clear(); }

void PatternListModel::Ok() { ProjectList() = m_entries; }

}  // namespace ui
