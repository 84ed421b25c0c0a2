/*
 * Builds the application's extension-to-type lookup from the built-in table and answers it.
 * FillMimeTable appends each pair to two parallel vectors and maps the extension to its position.
 * TypeOf returns that position's type, or "application/octet-stream" for an unknown extension.
 */
#include "data/AppData.h"
#include "data/BuildInputs.h"
#include "index/MimeTable.h"
#include "platform/Text.h"

void CAppData::FillMimeTable() {
    m_mimeExtensions.reserve(m_mimeExtensions.size() + kMimeTableSize);
    m_mimeTypes.reserve(m_mimeTypes.size() + kMimeTableSize);
    for (size_t i = 0; i < kMimeTableSize; ++i) {
        m_mimeExtensions.emplace_back(kMimeTable[i].extension);
        m_mimeTypes.emplace_back(kMimeTable[i].type);
        m_mimeIndex.emplace(m_mimeExtensions.back(), m_mimeExtensions.size() - 1);  // first wins
    }
}

std::string CAppData::GetMimeType(std::string extension) const {
    return std::string(MimeTypeView(extension));
}

std::string_view CAppData::MimeTypeView(std::string_view extension) const {
    return MimeTypesView{&m_mimeTypes, &m_mimeIndex}.TypeOf(extension);
}

std::string_view MimeTypesView::TypeOf(std::string_view extension) const {
    if (extension.empty()) return {};
    if (extension[0] == '.') extension.remove_prefix(1);
    // Only one leading dot is dropped, before trimming. For example, ".PDF " becomes "pdf", while
    // a blank extension yields an empty type rather than the fallback.
    const std::string key = text::Trim(text::ToLowerAscii(extension));
    if (key.empty()) return {};
    auto hit = index->find(key);
    if (hit != index->end()) return (*types)[hit->second];
    return "application/octet-stream";
}
