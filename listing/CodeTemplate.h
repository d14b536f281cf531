#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A code line of the user's own: text with the placeholders {address}, {title}, {link}, {n} (the
// line's number) and {name} (the file name of the address), and {{ and }} for literal braces.
class CodeTemplate {
public:
    // Throws std::invalid_argument naming an unknown placeholder, an unclosed { or a lone }.
    explicit CodeTemplate(std::string_view text);

    // Whether the template's own text holds square brackets, as forum code does: a bracket in an
    // address could then end its tag.
    bool usesSquareBrackets() const;

    // The line for `address` as line `number`; every value is copied in unchanged.
    std::string format(std::string_view address, std::string_view title, std::string_view link,
                       std::size_t number) const;

private:
    enum class Field { Text, Address, Title, Link, Number, Name };
    struct Piece {
        Field field;
        std::string text;  // for Field::Text
    };
    std::vector<Piece> m_pieces;
};


}  // namespace vantrel
