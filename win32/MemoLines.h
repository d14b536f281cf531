#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel::win32 {

// A memo of the window (an edit control) and the lines it shows. An edit control takes about
// 200 microseconds a line to take in a text under Wine (a quarter of a million lines: minutes),
// so a long list is held as its UTF-8 lines and shown by a virtual list view laid over the
// memo, which asks for the lines on screen only; such a list is shown read-only. A short list
// goes into the edit control, where the user may edit it. Either way the memo reads back the
// same lines and text.
class MemoLines {
public:
    // Lists of this many lines or more are held.
    static constexpr std::size_t kHeldFrom = 1000;

    MemoLines() = default;
    // `memo`: the edit control; the list view is made beside it, with its place and font.
    explicit MemoLines(HWND memo);

    // Replaces the lines, each UTF-8.
    void setLines(std::vector<std::string> lines);
    // The lines as UTF-8, a break after the last line starting no further line.
    std::vector<std::string> lines() const;
    std::size_t lineCount() const;
    // The whole text as the clipboard gets it: each line followed by CR LF.
    std::wstring text() const;
    // Selects the whole text of a short list; a held one stays as it is.
    void selectAll();
    bool holding() const { return m_holding; }
    HWND view() const { return m_view; }

    // Answers the list view's request for the text of a line (LVN_GETDISPINFOW); false when the
    // notification is not this memo's.
    bool answer(const NMHDR& header);

private:
    HWND m_memo = nullptr;
    HWND m_view = nullptr;
    bool m_holding = false;
    std::vector<std::string> m_held;
};

}  // namespace vantrel::win32
