// Names and relative paths on their way into a page: the display transforms (letter case,
// folder separator), the link-part transform, and the two escapes that keep a name text.
#pragma once

#include <string>
#include <string_view>

struct CProjectSettings;

/// text with every "/" replaced by TEXT/FOLDERSEP ("[SPACE]" in it stands for a space; an
/// empty separator removes the slashes), then trimmed of white space at both ends.
std::string ApplyFolderSeparator(const CProjectSettings& p, std::string text);

/// A name or folder path for display: case by LINK/FILENAMES ("U", "L", else unchanged, A-Z
/// only), then ApplyFolderSeparator. The result is still plain text, not markup.
std::string TransformDisplayName(const CProjectSettings& p, std::string text);

/// A part of a link address: case by LINK/LINKS ("U", "L", else unchanged, A-Z only), then
/// each space as "%20" when LINK/SPACES is "Y". Nothing else is changed.
std::string TransformLinkPart(const CProjectSettings& p, std::string text);

/// A name or relative path made safe as part of a link address: % # ? " < > ' ` \ the control
/// characters and every byte that is not valid UTF-8 are percent-encoded; spaces, "/" and valid
/// non-ASCII characters stay (the link-part transform and the normalisation own them).
std::string EncodeLinkPart(std::string_view text);

/// Plain text (a name, a path, a display form) as page text: bytes that are not UTF-8 become
/// U+FFFD, then & < > " become entities.
std::string NameToHtml(std::string_view text);

/// NameToHtml(text) appended to out.
void AppendNameAsHtml(std::string& out, std::string_view text);

/// The transforms above with a project's settings read once, for the many names of a
/// folder's rows.
class NameTransformer {
public:
    /// Reads LINK/FILENAMES, TEXT/FOLDERSEP, LINK/LINKS and LINK/SPACES of p.
    explicit NameTransformer(const CProjectSettings& p);

    /// Appends text with the display case and the folder separator applied, not trimmed:
    /// trimming the concatenation of such pieces gives TransformDisplayName of the whole.
    void AppendDisplayUntrimmed(std::string& out, std::string_view text) const;

    /// out becomes TransformDisplayName(text); text must not lie inside out.
    void Display(std::string_view text, std::string& out) const;

    /// Appends HtmlEscape(TransformLinkPart(EncodeLinkPart(part))): a name or relative path
    /// as part of a link address inside an attribute value.
    void AppendAddressPart(std::string& out, std::string_view part) const;

private:
    std::string m_separator;
    char m_displayCase;  // 'U', 'L' or 0 (unchanged)
    char m_linkCase;     // 'U', 'L' or 0 (unchanged)
    bool m_spaces;       // spaces become "%20" in addresses
};
