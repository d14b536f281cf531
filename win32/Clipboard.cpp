#include "win32/Clipboard.h"

#include <windows.h>

#include <cstring>

namespace vantrel::win32 {

void copyToClipboard(void* owner, std::wstring_view text) {
    if (!::OpenClipboard(static_cast<HWND>(owner))) return;
    ::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = ::GlobalLock(memory)) {
            std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
            static_cast<wchar_t*>(target)[text.size()] = L'\0';
            ::GlobalUnlock(memory);
            // The clipboard owns the memory once it took it.
            if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

}  // namespace vantrel::win32
