// The head of every generated page and the external style sheet.
#include "writer/HtmlHead.h"

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "index/FolderIndex.h"
#include "platform/Text.h"
#include "writer/OutputPage.h"
#include "writer/PageFolders.h"
#include "writer/PageNames.h"
#include "writer/PageWriter.h"
#include "writer/PendingPages.h"

namespace {

// An empty column width becomes "0", so its placeholder never vanishes from a CSS declaration. The
// result refers either to the static or to width itself, so it stays valid as long as width does.
const std::string& OrZero(const std::string& width) {
    static const std::string kZero = "0";
    return width.empty() ? kZero : width;
}

// The template resource is loaded on the first call only; every later call returns the same
// string.
const std::string& CssTemplate() {
    static const std::string kTemplate = LoadTextResource(kCssTemplateResource);
    return kTemplate;
}

}  // namespace

std::string FillCssTemplate(const CProjectSettings& p, std::string css) {
    // "C" centres the table with auto side margins, and "R" pushes it right with an auto left
    // margin. Any other value, including empty, gives margin 0.
    const std::string align = p.m_strTableAlign == "C"   ? "0 auto"
                              : p.m_strTableAlign == "R" ? "0 0 0 auto"
                                                         : "0";
    // An empty stripe colour leaves out the whole rule. Otherwise, even body rows of tables inside
    // .zelk get that background.
    const std::string grid =
        p.m_strCssGridNth.empty()
            ? std::string()
            : ".zelk table>tbody>tr:nth-child(even)\n{\n\tbackground-color: " + p.m_strCssGridNth +
                  ";\n}\n";
    // The inserted border text holds ##CSS##LINECOLOR## itself, which the LINECOLOR step below
    // fills in later.
    const std::string lines =
        p.m_strCssLines == "Y" ? "\n\tborder-bottom: 1px solid ##CSS##LINECOLOR##;" : "";
    // The steps are applied in this order, so a value that holds a placeholder of a later step is
    // filled too. One that holds an earlier step's placeholder stays as it is. The pointers refer
    // to p's members, the locals above or OrZero's results, all alive until the loop ends.
    const std::pair<const char*, const std::string*> steps[] = {
        {"##CSS##FONTFAM##", &p.m_strCssFontFam},
        {"##CSS##FONTSIZE##", &p.m_strCssFontSize},
        {"##CSS##TABLEWIDTH##", &p.m_strTableWidth},
        {"##CSS##ALIGN##", &align},
        {"##CSS##NTHTRGRID##", &grid},
        {"##CSS##LINES##", &lines},
        {"##CSS##LINKCOLOR##", &p.m_strCssLinkColor},
        {"##CSS##HOVERCOLOR##", &p.m_strCssHoverColor},
        {"##CSS##FLCOLOR##", &p.m_strCssFlColor},
        {"##CSS##FSCOLOR##", &p.m_strCssFsColor},
        {"##CSS##COLFILE##", &OrZero(p.m_strWFile)},
        {"##CSS##COLSIZE##", &OrZero(p.m_strWSize)},
        {"##CSS##COLDATE##", &OrZero(p.m_strWDate)},
        {"##CSS##COLCUST##", &OrZero(p.m_strWCustom)},
        {"##CSS##TEXTCOLOR##", &p.m_strCssTextColor},
        {"##CSS##BACKCOLOR##", &p.m_strCssBackColor},
        {"##CSS##LINECOLOR##", &p.m_strCssLineColor},
        {"##CSS##H1COLOR##", &p.m_strCssH1Color},
        {"##CSS##H1SIZE##", &p.m_strCssH1Size},
        {"##CSS##H2COLOR##", &p.m_strCssH2Color},
        {"##CSS##H2SIZE##", &p.m_strCssH2Size},
        {"##CSS##H3COLOR##", &p.m_strCssH3Color},
        {"##CSS##H3SIZE##", &p.m_strCssH3Size},
    };
    // Each step replaces every occurrence in the current text; setting values go into the CSS as
    // they are, without escaping.
    for (const auto& [placeholder, value] : steps) css = text::ReplaceAll(css, placeholder, *value);
    return css;
}

std::string ToUsAscii(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size();) {
        unsigned char c = static_cast<unsigned char>(input[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One "?" per character: a whole UTF-8 sequence, or a single stray byte.
        const size_t length = text::Utf8SequenceAt(input, i);
        out += '?';
        // A byte that starts no valid sequence counts as one character, so the loop always
        // advances. For example, "café" in UTF-8 gives "caf?", and a lone 0xFF byte gives one "?".
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string PageWriter::BuildHtmlHead(const std::string& title, const std::string& base) {
    const CProjectSettings& p = m_inputs.project;
    std::string head = "<!DOCTYPE html>\n<html lang=\"";
    head += p.m_strHtmlLang;
    head +=
        "\">\n<head>\n<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\n"
        "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n";
    // The base address is added only when given, before any relative address in the head.
    if (!base.empty()) head += "<base href=\"" + base + "\">\n";
    head += "<title>" + HtmlEscape(title) + "</title>\n";
    const char* kDescription = "<meta name=\"description\"";
    // A description meta in any of the three head lines suppresses the generated one. The
    // generated one turns each double quote of the title into a space, so the attribute is not
    // ended early.
    if (!text::Contains(p.m_strHL1, kDescription) && !text::Contains(p.m_strHL2, kDescription) &&
        !text::Contains(p.m_strHL3, kDescription)) {
        head +=
            "<meta name=\"description\" content=\"" + text::ReplaceAll(title, "\"", " ") + "\">\n";
    }
    // Non-empty head lines go in verbatim, in the order 1, 2, 3.
    for (const std::string* line : {&p.m_strHL1, &p.m_strHL2, &p.m_strHL3})
        if (!line->empty()) head += *line + "\n";

    // The settings do not change during a build: the template is filled once.
    if (m_strCss.empty()) m_strCss = FillCssTemplate(p, CssTemplate());
    const std::string& css = m_strCss;
    // Any value but "Y" embeds the filled CSS in every page, and no sheet file is written.
    if (p.m_strCssExtern != "Y") {
        head += "<style type=\"text/css\">\n" + css + "\n</style>\n</head>\n";
        return head;
    }
    // The page links the sheet named after the output title, and only the first page that links it
    // writes the file.
    head += "<link href=\"" + PageAddress(p.m_strOutputTitle + ".css") +
            " \" rel=\"stylesheet\" type=\"text/css\">\n</head>\n";
    if (!m_bCssWritten) {
        WriteStyleSheet(css);
        m_bCssWritten = true;
    }
    return head;
}

void PageWriter::WriteStyleSheet(const std::string& css) {
    const CProjectSettings& p = m_inputs.project;
    OutputPage sheet;
    const std::string name = p.m_strOutputTitle + ".css";
    int err = 0;
    const SharedFolder folder = Folders().Output(&err);
    // A sheet that may not be replaced fails the build like a page: the pages would otherwise
    // link a sheet of another build.
    if (!OpenOrReport(sheet, folder, err, name, OutputFolderPath(p) + name)) return;
    // The sheet is written in US-ASCII, so each non-ASCII character becomes "?", and its line
    // feeds become CR LF.
    sheet.WriteText(ToUsAscii(css));
    // Put in place with the pages of the run, before the main page.
    sheet.Close(nullptr, nullptr, m_pPending.get(), PendingPages::kStyleSheet);
}
