#include "writer/ValueFormat.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"

namespace {

struct SizeUnit {
    unsigned shift;
    const char* text;
};

// Powers of 1024, largest first; sizes below 2^10 take the caller's byte unit instead.
constexpr SizeUnit kSizeUnits[] = {
    {50, " PB"}, {40, " TB"}, {30, " GB"}, {20, " MB"}, {10, " KB"},
};

const char* DecimalSeparator(const std::string& ts) { return ts == "C" || ts == "I" ? "." : ","; }

// The automatic form: the integer part in the largest unit that fits, then the first two
// decimals cut off (never rounded up into the next integer), left out when both are zero.
std::string AutomaticSize(const std::string& ts, uint64_t size, const char* byteUnit) {
    if (size < 1024) return FormatGroupedNumber(size, ts) + byteUnit;
    const SizeUnit* unit = &kSizeUnits[4];
    for (const SizeUnit& candidate : kSizeUnits) {
        if (size >> candidate.shift) {
            unit = &candidate;
            break;
        }
    }
    uint64_t whole = size >> unit->shift;
    uint64_t rest = size & ((uint64_t{1} << unit->shift) - 1);
    unsigned hundredths = static_cast<unsigned>((rest * 100) >> unit->shift);
    std::string out = FormatGroupedNumber(whole, ts);
    if (hundredths != 0) {
        out += DecimalSeparator(ts);
        out += static_cast<char>('0' + hundredths / 10);
        out += static_cast<char>('0' + hundredths % 10);
    }
    out += unit->text;
    return out;
}

struct DateFormat {
    std::string_view code;
    const char* format;
    bool utc;
};

constexpr const char* kDefaultDateFormat = "%m/%d/%Y %H:%M";

constexpr DateFormat kDateFormats[] = {
    {"2", "%d.%m.%Y %H:%M", false},
    {"3", "%m/%d/%Y", false},
    {"4", "%d.%m.%Y", false},
    {"5", "%m/%d/%Y %H:%M:%S", false},
    {"6", "%d.%m.%Y %H:%M:%S", false},
    {"7", "%m/%d/%Y %H:%M UTC%z", true},
    {"8", "%d.%m.%Y %H:%M UTC%z", true},
    {"9", "%m/%d/%Y %H:%M:%S UTC%z", true},
    {"10", "%d.%m.%Y %H:%M:%S UTC%z", true},
};

// The zone's offset for standard time as the UTC formats show it: "+" east of UTC, "-" for
// UTC itself and west of it, then hours and minutes. Daylight saving is never added.
void StandardTimeOffset(char (&buffer)[16]) {
    tzset();
    long west = timezone;  // seconds west of UTC, standard time
    long magnitude = west < 0 ? -west : west;
    std::snprintf(buffer, sizeof buffer, "%c%02ld%02ld", west < 0 ? '+' : '-',
                  magnitude / 3600 % 100, magnitude % 3600 / 60);
}

// The UTC formats end in "%z", which becomes the standard-time offset itself: format with
// the offset filled in (in pattern), or format itself.
const char* PatternWithOffset(const char* format, bool utc, std::string& pattern) {
    const size_t at = utc ? std::string_view(format).find("%z") : std::string_view::npos;
    if (at == std::string_view::npos) return format;
    char offset[16];
    StandardTimeOffset(offset);
    pattern.assign(format, at).append(offset).append(format + at + 2);
    return pattern.c_str();
}

// A time by a strftime pattern whose offset is filled in already.
std::string FormatTimeWith(int64_t time, const char* pattern, bool utc) {
    std::time_t value = static_cast<std::time_t>(time);
    std::tm parts{};
    if (!(utc ? gmtime_r(&value, &parts) : localtime_r(&value, &parts))) return {};
    char buffer[128];
    size_t length = std::strftime(buffer, sizeof buffer, pattern, &parts);
    return std::string(buffer, length);
}

std::string FormatTime(int64_t time, const char* format, bool utc) {
    std::string pattern;
    return FormatTimeWith(time, PatternWithOffset(format, utc, pattern), utc);
}

// The date format of MISC/DATEFORMAT; unknown codes give the default (local) format.
const DateFormat* FindDateFormat(const std::string& code) {
    for (const DateFormat& entry : kDateFormats)
        if (entry.code == code) return &entry;
    return nullptr;
}

}  // namespace

std::string FormatCellSize(const CProjectSettings& p, uint64_t size) {
    const std::string& unit = p.m_strSizeUnit;
    const std::string& ts = p.m_strSizeTs;
    if (unit == "B") return FormatGroupedNumber(size, ts) + " B";
    if (unit == "A") return AutomaticSize(ts, size, " B");
    return FormatGroupedNumber(size / 1024, ts) + " KB";
}

std::string FormatSummarySize(const CProjectSettings& p, uint64_t size) {
    const std::string& ts = p.m_strSizeTs;
    if (size < 1024) return FormatGroupedNumber(size, ts) + " Bytes";
    return AutomaticSize(ts, size, " Bytes") + " (" + FormatGroupedNumber(size, ts) + " Bytes)";
}

std::string FormatFileDate(const CProjectSettings& p, int64_t time) {
    std::string text;
    if (const DateFormat* entry = FindDateFormat(p.m_strDateFormat))
        text = FormatTime(time, entry->format, entry->utc);
    if (text.empty()) text = FormatTime(time, kDefaultDateFormat, false);
    return text;
}

void FileDateTexts::Refresh(const CProjectSettings& p) {
    const char* zone = std::getenv("TZ");
    if (m_ready && m_code == p.m_strDateFormat && m_zone == (zone ? zone : "")) return;
    m_ready = false;
    m_texts.clear();
}

std::string_view FileDateTexts::Text(const CProjectSettings& p, int64_t time) {
    if (!m_ready) {
        m_ready = true;
        m_code = p.m_strDateFormat;
        const char* zone = std::getenv("TZ");
        m_zone = zone ? zone : "";
        const DateFormat* entry = FindDateFormat(p.m_strDateFormat);
        m_utc = entry && entry->utc;
        m_format = PatternWithOffset(entry ? entry->format : kDefaultDateFormat, m_utc, m_pattern);
    }
    auto hit = m_texts.find(time);
    if (hit != m_texts.end()) return hit->second;
    // A tree of distinct times would otherwise keep one text per file.
    constexpr size_t kMaxTexts = 4096;
    if (m_texts.size() >= kMaxTexts) m_texts.clear();
    std::string text = FormatTimeWith(time, m_format, m_utc);
    if (text.empty()) text = FormatTime(time, kDefaultDateFormat, false);
    return m_texts.emplace(time, std::move(text)).first->second;
}
