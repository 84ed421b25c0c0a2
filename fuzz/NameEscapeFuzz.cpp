// Fuzz target: file and folder names of arbitrary bytes on their way into a page, as link
// address parts and as display text, under every setting that changes them.
// Input: a flags byte (link case, display case, spaces as %20), the length of the folder
// separator, a split position, the separator's bytes, then the name.
// Checks that page text and addresses are valid UTF-8 and hold no "<", ">" or "\"" of the name
// unescaped, that escaping and percent-encoding can be undone to the name, that the one-pass
// address encoding equals the composition of the single transforms, and that the display form
// built in pieces equals the one built whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"
#include "writer/NameTransforms.h"
#include "writer/TableRow.h"

namespace {

constexpr const char* kCaseCodes[] = {"O", "U", "L", ""};

// text with the four entities of HtmlEscape turned back; false when an "&" starts none of them.
bool Unescape(std::string_view text, std::string& out) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    out.clear();
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool known = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not what the encoder writes
}

// text with every "%XX" turned back into its byte; false for a "%" without two hex digits.
bool PercentDecode(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Fails when page text holds markup characters or invalid UTF-8.
void RequirePageText(std::string_view text, const char* what) {
    fuzz::Require(text::IsValidUtf8(text), what, text);
    fuzz::Require(text.find_first_of("<>\"") == std::string_view::npos, what, text);
}

size_t Count(std::string_view s, char c) {
    size_t n = 0;
    for (char x : s) n += x == c;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 3) return 0;
    const uint8_t flags = static_cast<uint8_t>(input[0]);
    const size_t separatorLength = static_cast<uint8_t>(input[1]) % 8;
    const size_t split = static_cast<uint8_t>(input[2]);
    input.remove_prefix(3);
    if (input.size() < separatorLength) return 0;
    const std::string_view separator = input.substr(0, separatorLength);
    const std::string_view name = input.substr(separatorLength);

    CProjectSettings project;
    project.m_strLinkLinks = kCaseCodes[flags & 3];
    project.m_strLinkFileNames = kCaseCodes[(flags >> 2) & 3];
    project.m_strLinkSpaces = (flags & 16) ? "Y" : "N";
    project.m_strTextFolderSep = std::string(separator);
    const NameTransformer names(project);

    // Page text: escaped, valid UTF-8, and the name comes back when the entities are undone.
    const std::string html = NameToHtml(name);
    RequirePageText(html, "escaped name text holds markup or invalid UTF-8");
    std::string undone;
    fuzz::Require(Unescape(html, undone), "escaped name text holds a stray \"&\"", html);
    fuzz::Require(undone == text::SanitizeUtf8(name), "escaping lost part of the name", html);

    // Link part: percent-encoded where needed, and decoding gives the name's bytes back.
    const std::string link = EncodeLinkPart(name);
    fuzz::Require(text::IsValidUtf8(link), "an encoded link part is not valid UTF-8", link);
    for (unsigned char c : link) {
        fuzz::Require(
            c >= 0x20 && c != 0x7F &&
                std::string_view("<>\"'`#?").find(static_cast<char>(c)) == std::string_view::npos,
            "an encoded link part holds a byte that needs encoding", link);
    }
    fuzz::Require(PercentDecode(link, undone), "an encoded link part holds a stray \"%\"", link);
    fuzz::Require(undone == name, "percent-decoding does not give the name back", link);

    // The one-pass address part equals escaping the transformed, encoded part.
    std::string address;
    names.AppendAddressPart(address, name);
    fuzz::Require(address == HtmlEscape(TransformLinkPart(project, link)),
                  "the address part differs from the single transforms", address);
    RequirePageText(address, "an address part holds markup or invalid UTF-8");

    // The display form: built whole, through the transformer, or in two pieces and trimmed.
    const std::string display = TransformDisplayName(project, std::string(name));
    std::string shown;
    names.Display(name, shown);
    fuzz::Require(shown == display, "the transformer's display form differs", shown);
    const size_t cut = name.empty() ? 0 : split % (name.size() + 1);
    std::string pieces;
    names.AppendDisplayUntrimmed(pieces, name.substr(0, cut));
    names.AppendDisplayUntrimmed(pieces, name.substr(cut));
    fuzz::Require(text::Trim(pieces) == display, "a display form built in pieces differs", pieces);
    RequirePageText(NameToHtml(display), "escaped display text holds markup or invalid UTF-8");

    // A file cell as the rows write it: only the link's own markup characters stand in it.
    std::string cell = "<a href=\"./";
    names.AppendAddressPart(cell, name);
    cell += "\">";
    AppendNameAsHtml(cell, display);
    cell += "</a>";
    NormaliseFileCell(project, cell);
    fuzz::Require(text::IsValidUtf8(cell), "a file cell is not valid UTF-8", cell);
    fuzz::Require(Count(cell, '<') == 2 && Count(cell, '>') == 2 && Count(cell, '"') == 2,
                  "a file cell holds markup from the name", cell);
    return 0;
}
