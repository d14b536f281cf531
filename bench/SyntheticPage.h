#pragma once

#include <cstddef>
#include <string>

namespace vantrel::bench {

// Realistic markup of about `bytes` bytes: an img tag per ~300 bytes, a "<" every ~25 bytes,
// half of the picture addresses repeated (none with `distinct`), some Cyrillic (UTF-8) text.
// Same bytes every time.
std::string makeSyntheticPage(std::size_t bytes, bool distinct = false);

// The address the synthetic page is scanned against.
inline constexpr const char* kSyntheticPageAddress = "http://news.example/2024/05/index.html";

}  // namespace vantrel::bench
