#include "win32/MemoLines.h"

#include <commctrl.h>

#include <utility>

#include "win32/WideText.h"

namespace vantrel::win32 {

namespace {

constexpr int kViewColumnWidth = 4000;  // wide enough for long addresses, with a scroll bar

}  // namespace

MemoLines::MemoLines(HWND memo) : m_memo(memo) {
    RECT place;
    ::GetWindowRect(memo, &place);
    HWND parent = ::GetParent(memo);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    m_view =
        ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                              LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                          place.left, place.top, place.right - place.left, place.bottom - place.top,
                          parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Right after the memo in the tab order, which only one of them is in at a time.
    ::SetWindowPos(m_view, memo, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageW(m_view, WM_SETFONT, ::SendMessageW(memo, WM_GETFONT, 0, 0), FALSE);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = kViewColumnWidth;
    ::SendMessageW(m_view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

void MemoLines::setLines(std::vector<std::string> lines) {
    m_holding = lines.size() >= kHeldFrom;
    if (m_holding) {
        m_held = std::move(lines);
        ::SetWindowTextW(m_memo, L"");
        ::SendMessageW(m_view, LVM_SETITEMCOUNT, m_held.size(), 0);
        ::InvalidateRect(m_view, nullptr, TRUE);
    } else {
        m_held.clear();
        ::SetWindowTextW(m_memo, memoTextFromLines(lines).c_str());
    }
    const bool focused = ::GetFocus() == m_memo || ::GetFocus() == m_view;
    ::ShowWindow(m_view, m_holding ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(m_memo, m_holding ? SW_HIDE : SW_SHOWNA);
    if (focused) ::SetFocus(m_holding ? m_view : m_memo);
}

std::vector<std::string> MemoLines::lines() const {
    return m_holding ? m_held : linesFromMemoText(windowText(m_memo));
}

std::size_t MemoLines::lineCount() const {
    if (m_holding) return m_held.size();
    // The break after the last line starts no further line.
    const auto rows = static_cast<std::size_t>(::SendMessageW(m_memo, EM_GETLINECOUNT, 0, 0));
    const int length = ::GetWindowTextLengthW(m_memo);
    if (length == 0) return 0;
    const LRESULT lastStart = ::SendMessageW(m_memo, EM_LINEINDEX, rows - 1, 0);
    return lastStart == length ? rows - 1 : rows;
}

std::wstring MemoLines::text() const {
    return m_holding ? memoTextFromLines(m_held) : windowText(m_memo);
}

void MemoLines::selectAll() {
    // A held list is not selected line by line: Wine's list view takes half a minute to select
    // a quarter of a million lines, and the copy takes the held lines whole anyway.
    if (!m_holding) ::SendMessageW(m_memo, EM_SETSEL, 0, -1);
}

bool MemoLines::answer(const NMHDR& header) {
    if (header.hwndFrom != m_view || header.code != LVN_GETDISPINFOW) return false;
    auto& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
    if ((item.mask & LVIF_TEXT) && item.iItem >= 0 &&
        static_cast<std::size_t>(item.iItem) < m_held.size()) {
        const std::wstring line = wideFromUtf8(m_held[static_cast<std::size_t>(item.iItem)]);
        ::lstrcpynW(item.pszText, line.c_str(), item.cchTextMax);
    }
    return true;
}

}  // namespace vantrel::win32
