#include "app/TextLines.h"

#include <algorithm>

namespace vantrel {

TextLines::TextLines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) push_back(line);
}

TextLines::TextLines(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    reserve(lines.size(), bytes);
    for (const std::string& line : lines) push_back(line);
}

void TextLines::reserve(std::size_t lines, std::size_t bytes) {
    m_ends.reserve(lines);
    m_bytes.reserve(bytes);
}

void TextLines::push_back(std::string_view line) {
    m_bytes.append(line);
    m_ends.push_back(m_bytes.size());
}

void TextLines::clear() {
    m_bytes.clear();
    m_ends.clear();
}

std::vector<std::string> TextLines::strings() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (const std::string_view line : *this) lines.emplace_back(line);
    return lines;
}

bool operator==(const TextLines& lines, const std::vector<std::string>& strings) {
    return lines.size() == strings.size() &&
           std::equal(strings.begin(), strings.end(), lines.begin(),
                      [](const std::string& a, std::string_view b) { return a == b; });
}

}  // namespace vantrel
