#include "win32/Texts.h"

#include <windows.h>

#include <optional>

namespace vantrel::win32 {

namespace {

std::optional<bool> s_chinese;

}  // namespace

bool chineseInterface() {
    if (!s_chinese) s_chinese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE;
    return *s_chinese;
}

void setChineseInterface(bool chinese) { s_chinese = chinese; }

std::wstring tr(TextKey key) {
    const TextRow& row = kTextRows[key.row];
    return chineseInterface() ? row.chinese : row.english;
}

std::wstring translatedDesignText(const wchar_t* chinese) {
    if (chineseInterface()) return chinese;
    for (const TextRow& row : kTextRows) {
        if (std::wstring_view(row.chinese) == chinese) return row.english;
    }
    return chinese;
}

std::wstring withArguments(std::wstring text, std::initializer_list<std::wstring_view> arguments) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t number = i + 1 < text.size() ? std::size_t(text[i + 1] - L'0') : 0;
        if (text[i] == L'%' && number >= 1 && number <= arguments.size()) {
            out += *(arguments.begin() + (number - 1));
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace vantrel::win32
