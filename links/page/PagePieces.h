#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vantrel {

// What readPagePieces hands each piece to: (bytes, index of their first byte in the file, whether
// they run to its end); returns how many of them it is done with, the rest coming again at the
// start of the next piece.
using PieceUse = std::function<std::size_t(std::string_view, std::size_t, bool)>;

// Reads `file` (named `name`) from where it stands to its end, a few MiB at a time, handing each
// piece to `use`. The buffer grows only while `use` holds on to more than half of it (a value or
// tag running on). Throws std::runtime_error naming the file when it cannot be read.
void readPagePieces(std::istream& file, const std::string& name, const PieceUse& use);

}  // namespace vantrel
