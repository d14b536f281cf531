#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::win32 {

// UTF-8 to UTF-16 and back, invalid sequences replaced (U+FFFD), as the window's controls hold
// UTF-16 and the core speaks UTF-8.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);
// A message of the system's: UTF-8 where it is valid UTF-8, else in the ANSI code page, in which
// the system words its messages (WinINet's under a Chinese Windows, for one).
std::wstring wideFromSystemMessage(std::string_view text);

// A memo's text from lines: each line followed by CR LF, as the lines of an edit control stand.
// `Lines`: any list of UTF-8 byte strings.
template <class Lines>
std::wstring memoTextFromLines(const Lines& lines) {
    std::string utf8;
    std::size_t bytes = 0;
    for (const std::string_view line : lines) bytes += line.size() + 2;
    utf8.reserve(bytes);
    for (const std::string_view line : lines) {
        utf8 += line;
        utf8 += "\r\n";
    }
    return wideFromUtf8(utf8);
}

// A memo's lines as UTF-8: the text cut at each CR LF (or lone LF or CR), a break after the last
// line starting no further line, so "a\r\n" is one line, "\r\n" one empty line, "" none.
std::vector<std::string> linesFromMemoText(std::wstring_view text);

// The current text of a window (an edit field, a memo, a label).
std::wstring windowText(void* window);

}  // namespace vantrel::win32
