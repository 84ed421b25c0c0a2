// The online update check: the version file on the maker's server, the comparison with the
// program's own version, and the first-run notice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/Version.h"

class IHttpClient;

/// The user agent of the update check and the first-run notice: the program and its version.
inline std::string UpdateUserAgent() { return "zelkgen/" + ProgramVersionText(); }

/// Product prefix in the addresses of the version file and of the first-run notice.
inline constexpr const char* kUpdateProductPrefix = "ZELK";

/// The newest release as the online version file names it; every field -1 until a check succeeds.
struct CUpdateInfo {
    int32_t m_nMajor = -1;
    int32_t m_nMinor = -1;
    int32_t m_nBuild = -1;
    int32_t m_nMonth = -1;
    int32_t m_nYear = -1;

    /// Fetches "/download/online-update-<prefix>.txt" from the maker's server and stores what
    /// ParseVersionFile finds in it. True when all five values were found. A failed request
    /// leaves the fields as they were; an answer lacking a value sets all five to -1.
    bool CheckForUpdate(const std::string& prefix, IHttpClient& http);

    /// True when major, minor and build are all other than -1 and name a version newer than
    /// the program's own (month and year play no part).
    bool IsNewerThanProgram() const;
};

/// The five values of a version file: the integers between <V></V> (major), <M></M> (minor),
/// <B></B> (build), <R></R> (month) and <Y></Y> (year), tags in any letter case, in any order,
/// among any other text. Each value is the leading integer (blanks and a sign allowed, no digits
/// giving 0) of the text between the first opening tag and the first closing tag; a missing tag,
/// an empty value or a closing tag before the opening one gives -1, and all five are -1 as soon
/// as one of them is.
CUpdateInfo ParseVersionFile(std::string_view body);

/// Scheme and host of the maker's servers, without a trailing "/": the environment variable
/// ZELK_UPDATE_BASE when it is set and not empty (tests point it at a local server), else the
/// built-in host.
std::string MakerServerBase();

/// Requests "/install/<prefix>-<region code>" from the maker's server and discards the answer.
/// True when the answer was not empty; false when it was empty or the request failed.
bool SendInstallNotice(const std::string& prefix, IHttpClient& http);
