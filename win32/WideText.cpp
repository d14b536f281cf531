#include "win32/WideText.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace vantrel::win32 {

namespace {

int checkedLength(std::size_t size) {
    if (size > INT_MAX) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = checkedLength(utf8.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), wide);
    return out;
}

std::wstring wideFromSystemMessage(std::string_view text) {
    if (text.empty()) return {};
    const int length = checkedLength(text.size());
    const bool utf8 =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0) != 0;
    const UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
    const int wide = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), wide);
    return out;
}

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = checkedLength(wide.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::vector<std::string> linesFromMemoText(std::wstring_view text) {
    const std::string utf8 = utf8FromWide(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < utf8.size()) {
        const std::size_t end = utf8.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.emplace_back(utf8.substr(start));
            break;
        }
        lines.emplace_back(utf8.substr(start, end - start));
        start = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::wstring windowText(void* window) {
    const HWND handle = static_cast<HWND>(window);
    const int length = ::GetWindowTextLengthW(handle);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(handle, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

}  // namespace vantrel::win32
