// How sizes and times of the index appear in the pages: table cells, summary lines and the
// creation line, by the settings of the project passed in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct CProjectSettings;

/// A size for a table cell by MISC/SIZEUNIT: "B" bytes, "A" automatic units of 1024 with two
/// cut-off decimals, anything else whole kilobytes (remainder dropped).
std::string FormatCellSize(const CProjectSettings& p, uint64_t size);

/// A size for a summary line: always the automatic form; from 1024 bytes on followed by the
/// exact number of bytes in brackets, as in "1.50 KB (1,536 Bytes)".
std::string FormatSummarySize(const CProjectSettings& p, uint64_t size);

/// A time (seconds since 1970, UTC) in the date format MISC/DATEFORMAT ("1" to "10"): local
/// time, or UTC followed by the zone's standard-time offset. Unknown codes give format "1".
std::string FormatFileDate(const CProjectSettings& p, int64_t time);

/// FormatFileDate for the many rows of one writer run: the date format and the zone's offset
/// are read at the first call, and each distinct time is formatted once.
class FileDateTexts {
public:
    /// Forgets the texts made so far when MISC/DATEFORMAT or the TZ variable has changed since.
    void Refresh(const CProjectSettings& p);

    /// FormatFileDate(p, time); valid until the next call.
    std::string_view Text(const CProjectSettings& p, int64_t time);

private:
    bool m_ready = false;
    std::string m_code;  // MISC/DATEFORMAT and TZ of the texts
    std::string m_zone;
    const char* m_format = nullptr;  // strftime pattern, the offset of a UTC format filled in
    bool m_utc = false;
    std::string m_pattern;
    std::unordered_map<int64_t, std::string> m_texts;
};
