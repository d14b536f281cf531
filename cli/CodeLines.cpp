#include "cli/CodeLines.h"

#include <utility>

namespace vantrel {

CodeLines::CodeLines(std::optional<FilterList> filter, CodeFormat format,
                     std::optional<CodeTemplate> codeTemplate, std::string title, std::string link)
    : m_filter(std::move(filter)),
      m_format(format),
      m_template(std::move(codeTemplate)),
      m_title(std::move(title)),
      m_link(std::move(link)) {}

std::vector<std::string> CodeLines::of(const std::vector<std::string>& addresses, bool fromPage) {
    const bool encode =
        fromPage && (m_template ? m_template->usesSquareBrackets() : usesSquareBrackets(m_format));
    std::vector<std::string> lines;
    for (const std::string& address : addresses) {
        if (m_filter && !m_filter->passes(address)) continue;
        const std::string shown = encode ? withBracketsEncoded(address) : address;
        lines.push_back(m_template ? m_template->format(shown, m_title, m_link, ++m_written)
                                   : FormatCodeLine(shown, m_format, m_title, m_link));
    }
    return lines;
}

}  // namespace vantrel
