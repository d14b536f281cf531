#pragma once

#include <string>
#include <string_view>

namespace vantrel::test {

// `text` with its ASCII letters upper-cased: the key under which two addresses are duplicates.
inline std::string foldAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
    return folded;
}

}  // namespace vantrel::test
