#include "data/UpdateCheck.h"

#include <cstdlib>
#include <optional>

#include "data/RegionCode.h"
#include "platform/HttpClient.h"
#include "platform/Text.h"

namespace {

// The maker's servers; a reserved example name, so that no real host is ever contacted.
constexpr const char* kMakerServer = "https://www.ovantu.example";

// The value of one tag in the upper-cased version file, or -1.
int32_t TagValue(std::string_view upper, char letter) {
    const char open[] = {'<', letter, '>'};
    const char close[] = {'<', '/', letter, '>'};
    size_t openAt = upper.find(std::string_view(open, sizeof open));
    if (openAt == std::string_view::npos) return -1;
    // The closing tag is searched from the start, so one that stands before the opening tag
    // is found first and makes the value missing.
    size_t closeAt = upper.find(std::string_view(close, sizeof close));
    size_t valueAt = openAt + sizeof open;
    if (closeAt == std::string_view::npos || closeAt <= valueAt) return -1;
    return text::ParseLeadingInt(upper.substr(valueAt, closeAt - valueAt));
}

}  // namespace

CUpdateInfo ParseVersionFile(std::string_view body) {
    const std::string upper = text::ToUpperAscii(body);
    int32_t values[5];
    const char tags[] = {'V', 'M', 'B', 'R', 'Y'};
    for (int i = 0; i < 5; ++i) {
        values[i] = TagValue(upper, tags[i]);
        if (values[i] == -1) return CUpdateInfo();
    }
    CUpdateInfo info;
    info.m_nMajor = values[0];
    info.m_nMinor = values[1];
    info.m_nBuild = values[2];
    info.m_nMonth = values[3];
    info.m_nYear = values[4];
    return info;
}

bool CUpdateInfo::IsNewerThanProgram() const {
    if (m_nMajor == -1 || m_nMinor == -1 || m_nBuild == -1) return false;
    // 64-bit, so that values near the 32-bit limits cannot overflow the sum.
    int64_t version = int64_t{m_nMajor} * 10000 + int64_t{m_nMinor} * 100 + m_nBuild;
    return version > kProgramVersionNumber;
}

std::string MakerServerBase() {
    const char* base = std::getenv("ZELK_UPDATE_BASE");
    std::string result = base && *base ? base : kMakerServer;
    while (!result.empty() && result.back() == '/') result.pop_back();
    return result;
}

bool CUpdateInfo::CheckForUpdate(const std::string& prefix, IHttpClient& http) {
    std::optional<std::string> answer =
        http.Get(MakerServerBase() + "/download/online-update-" + prefix + ".txt");
    if (!answer) return false;
    *this = ParseVersionFile(*answer);
    return m_nMajor != -1;
}

bool SendInstallNotice(const std::string& prefix, IHttpClient& http) {
    std::optional<std::string> answer =
        http.Get(MakerServerBase() + "/install/" + prefix + "-" + GetRegionCode());
    return answer && !answer->empty();
}
