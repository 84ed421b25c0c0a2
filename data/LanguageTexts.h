// The program's TEXT resources and the table of 2000 numbered UI texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

/// Number of entries of the language table.
inline constexpr int kLanguageTextCount = 2000;

/// The numbered UI texts of the language in use; empty until ParseLanguageText fills them.
extern std::array<std::string, kLanguageTextCount> LanguageTexts;

/// Text that replaces a language text naming a web address outside the allowed list.
inline constexpr const char* kInvalidUrlText = "ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE";

/// The useful text of TEXT resource id: the part between "<OVANTU>" and "</OVANTU>" (the whole
/// text where a tag is missing), CR LF turned into LF, trimmed. Empty for a missing resource.
std::string LoadTextResource(int id);

/// The same steps over raw UTF-16LE resource bytes (byte-order mark included).
std::string DecodeTextResource(std::string_view utf16le_bytes);

/// Sets every entry of LanguageTexts to the empty string.
void InitLanguageTexts();

/// Replaces all 2000 texts by the definitions of a language table ("NNNN=text" lines with
/// \n, \" and \\ escapes; first non-empty definition wins; a text naming a web address that is
/// not allowed becomes kInvalidUrlText). An unterminated last line is not read. Returns true.
bool ParseLanguageText(const std::string& table);

/// TEXT resource numbers of the two built-in language tables.
inline constexpr int kGermanTableResource = 234;
inline constexpr int kEnglishTableResource = 235;

/// ParseLanguageText of the built-in table of language (1 German, any other value English).
void LoadLanguageTable(int language);

/// The web addresses a language text may name; one of them must stand in any line that holds
/// "www.", "http://" or "https://".
extern const char* const kAllowedWebAddresses[9];

/// True when line holds "www.", "http://" or "https://": it names a web address.
bool NamesWebAddress(const std::string& line);

/// True when line holds one of kAllowedWebAddresses.
bool NamesAllowedAddress(const std::string& line);
