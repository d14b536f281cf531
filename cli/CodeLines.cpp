#include "cli/CodeLines.h"

#include <utility>

namespace vantrel {

namespace {

CodeStyle styleOf(CodeFormat format, std::optional<CodeTemplate> codeTemplate, std::string title,
                  std::string link) {
    if (codeTemplate) return CodeStyle(std::move(*codeTemplate), std::move(title), std::move(link));
    return CodeStyle(format, std::move(title), std::move(link));
}

}  // namespace

CodeLines::CodeLines(std::optional<FilterList> filter, CodeFormat format,
                     std::optional<CodeTemplate> codeTemplate, std::string title, std::string link)
    : m_filter(filter ? std::move(*filter) : FilterList(imageFilter("all"))),
      m_style(styleOf(format, std::move(codeTemplate), std::move(title), std::move(link))) {}

std::vector<std::string> CodeLines::of(const std::vector<std::string>& addresses, bool fromPage,
                                       bool filtered) {
    static const FilterList passAll(imageFilter("all"));
    std::vector<std::string> lines;
    m_written += appendCodeList(lines, addresses, filtered ? passAll : m_filter, m_style,
                                fromPage ? AddressOrigin::Page : AddressOrigin::User, m_written);
    return lines;
}

}  // namespace vantrel
