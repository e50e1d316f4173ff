#include "core/pdf/detail/PdfStoredObjects.h"

#include <algorithm>

namespace orvane::pdf::detail {

StoredObjects::StoredObjects(QPDF& qpdf, std::string_view file) : m_file(file)
{
    for (const auto& [id, entry] : qpdf.getXRefTable()) {
        if (entry.getType() == 1 && entry.getOffset() >= 0 &&
            static_cast<std::size_t>(entry.getOffset()) < file.size()) {
            m_offsets.emplace(id, static_cast<std::size_t>(entry.getOffset()));
            m_starts.push_back(static_cast<std::size_t>(entry.getOffset()));
        }
    }
    std::sort(m_starts.begin(), m_starts.end());
}

bool StoredObjects::closesStrings(QPDFObjGen id) const
{
    const auto known = m_closes.find(id);
    if (known != m_closes.end()) {
        return known->second;
    }
    return m_closes.emplace(id, readClosesStrings(id)).first->second;
}

std::vector<QPDFObjGen> StoredObjects::unclosed() const
{
    std::vector<QPDFObjGen> found;
    for (const auto& [id, offset] : m_offsets) {
        if (!closesStrings(id)) {
            found.push_back(id);
        }
    }
    return found;
}

bool StoredObjects::readClosesStrings(QPDFObjGen id) const
{
    const auto found = m_offsets.find(id);
    if (found == m_offsets.end()) {
        return true;
    }
    const std::size_t start = found->second;
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), start);
    const std::size_t end = next == m_starts.end() ? m_file.size() : *next;
    int depth = 0;
    for (std::size_t i = start; i < end; ++i) {
        const char c = m_file[i];
        if (depth > 0) {
            if (c == '\\') {
                ++i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            }
        } else if (c == '(') {
            depth = 1;
        } else if (c == '%') {
            while (i < end && m_file[i] != '\n' && m_file[i] != '\r') {
                ++i;
            }
        } else if (c == 's' && m_file.substr(i, 6) == "stream") {
            return true;
        }
    }
    return depth == 0;
}

} // namespace orvane::pdf::detail
