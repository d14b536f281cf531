#pragma once

#include <string>
#include <string_view>

#include "links/charset/Charset.h"

namespace vantrel::test {

// 图片/风景.jpg in GBK and 圖片/風景.jpg in Big5; the '/' between the words is ASCII in both.
inline const std::string kGbkName = "\xCD\xBC\xC6\xAC/\xB7\xE7\xBE\xB0.jpg";
inline const std::string kBig5Name = "\xB9\xCF\xA4\xF9/\xAD\xB7\xB4\xBA.jpg";

// The name of `charset`, "none" for nullptr.
inline std::string_view nameOf(const Charset* charset) {
    return charset == nullptr ? "none" : charset->name;
}

}  // namespace vantrel::test
