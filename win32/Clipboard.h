#pragma once

#include <string_view>

namespace vantrel::win32 {

// Puts `text` on the clipboard as Unicode text (CF_UNICODETEXT), owned by `owner`. Whether it
// got there is not reported: the copy command does not check the clipboard.
void copyToClipboard(void* owner, std::wstring_view text);

}  // namespace vantrel::win32
