#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "win32/WindowTexts.h"

namespace vantrel::win32 {

// A text of the string table, found while compiling: a Chinese text that the translation source
// does not hold does not compile.
struct TextKey {
    std::size_t row;
};

consteval TextKey textKey(std::wstring_view chinese) {
    for (std::size_t row = 0; row < std::size(kTextRows); ++row) {
        if (std::wstring_view(kTextRows[row].chinese) == chinese) return {row};
    }
    throw "the translation source has no such text";
}

// Whether the window speaks Chinese: when the user's interface language is Chinese, as the Linux
// window follows the system's language. Set once, before the first text is read.
bool chineseInterface();
void setChineseInterface(bool chinese);

// The text in the window's language.
std::wstring tr(TextKey key);
// A design text of the layout in the window's language: its translation when the string table
// holds it, else the text itself.
std::wstring translatedDesignText(const wchar_t* chinese);
// `text` with %1, %2... replaced by the arguments in order.
std::wstring withArguments(std::wstring text, std::initializer_list<std::wstring_view> arguments);

}  // namespace vantrel::win32

// The text of a Chinese literal in the window's language: TR(L"复制").
#define TR(chinese) ::vantrel::win32::tr(::vantrel::win32::textKey(chinese))
