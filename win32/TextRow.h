#pragma once

namespace vantrel::win32 {

// One text of the window: the Chinese it is written in and its English translation.
struct TextRow {
    const wchar_t* chinese;
    const wchar_t* english;
};

}  // namespace vantrel::win32
