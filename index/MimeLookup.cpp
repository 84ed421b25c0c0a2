#include "data/AppData.h"
#include "index/MimeTable.h"
#include "platform/Text.h"

void CAppData::FillMimeTable() {
    m_mimeExtensions.reserve(m_mimeExtensions.size() + kMimeTableSize);
    m_mimeTypes.reserve(m_mimeTypes.size() + kMimeTableSize);
    for (size_t i = 0; i < kMimeTableSize; ++i) {
        m_mimeExtensions.emplace_back(kMimeTable[i].extension);
        m_mimeTypes.emplace_back(kMimeTable[i].type);
    }
}

std::string CAppData::GetMimeType(std::string extension) const {
    if (extension.empty()) return {};
    if (extension[0] == '.') extension.erase(0, 1);
    extension = text::Trim(text::ToLowerAscii(extension));
    if (extension.empty()) return {};
    for (size_t i = 0; i < m_mimeExtensions.size(); ++i)
        if (m_mimeExtensions[i] == extension) return m_mimeTypes[i];
    return "application/octet-stream";
}
