#include "listing/CodeTemplate.h"

#include <stdexcept>
#include <utility>

#include "links/base/AddressFileName.h"

namespace vantrel {

CodeTemplate::CodeTemplate(std::string_view text) {
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        {"address", Field::Address}, {"title", Field::Title}, {"link", Field::Link},
        {"n", Field::Number},        {"name", Field::Name},
    };
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) m_pieces.push_back({Field::Text, std::move(literal)});
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if (c == '}') {
            if (!doubled) throw std::invalid_argument("a lone } in the template (}} writes one)");
            literal += '}';
            ++i;
        } else if (c == '{' && doubled) {
            literal += '{';
            ++i;
        } else if (c == '{') {
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos)
                throw std::invalid_argument("an unclosed { in the template ({{ writes one)");
            const std::string_view name = text.substr(i + 1, close - i - 1);
            bool known = false;
            for (const auto& [fieldName, field] : kFields) {
                if (fieldName != name) continue;
                flush();
                m_pieces.push_back({field, {}});
                known = true;
            }
            if (!known)
                throw std::invalid_argument("unknown placeholder {" + std::string(name) +
                                            "} in the template; known: {address}, {title}, "
                                            "{link}, {n}, {name}");
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
}

bool CodeTemplate::usesSquareBrackets() const {
    for (const Piece& piece : m_pieces) {
        if (piece.field == Field::Text && piece.text.find_first_of("[]") != std::string::npos)
            return true;
    }
    return false;
}

std::string CodeTemplate::format(std::string_view address, std::string_view title,
                                 std::string_view link, std::size_t number) const {
    std::string line;
    for (const Piece& piece : m_pieces) {
        switch (piece.field) {
            case Field::Text:
                line += piece.text;
                break;
            case Field::Address:
                line += address;
                break;
            case Field::Title:
                line += title;
                break;
            case Field::Link:
                line += link;
                break;
            case Field::Number:
                line += std::to_string(number);
                break;
            case Field::Name:
                line += fileNameOf(address);
                break;
        }
    }
    return line;
}

}  // namespace vantrel
