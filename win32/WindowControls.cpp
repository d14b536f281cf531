#include "win32/WindowControls.h"

#include <commctrl.h>

#include <string>
#include <string_view>

#include "win32/Texts.h"
#include "win32/WideText.h"

namespace vantrel::win32 {

namespace {

constexpr int kNoteLeft = 256;  // where the notes beside the option fields begin, in their box
constexpr wchar_t kPageClass[] = L"VantrelPage";

// Commands, notifications and colour requests of a container's children go to the top window.
bool passesOn(UINT message) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (passesOn(message))
        return ::SendMessageW(::GetAncestor(page, GA_ROOT), message, wParam, lParam);
    return ::DefWindowProcW(page, message, wParam, lParam);
}

LRESULT CALLBACK groupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    if (passesOn(message))
        return ::SendMessageW(::GetAncestor(box, GA_ROOT), message, wParam, lParam);
    return ::DefSubclassProc(box, message, wParam, lParam);
}

// Tab leaves a memo, as in the Linux window, rather than going into its text.
LRESULT CALLBACK memoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
    LRESULT result = ::DefSubclassProc(memo, message, wParam, lParam);
    if (message == WM_GETDLGCODE && lParam != 0 &&
        reinterpret_cast<const MSG*>(lParam)->wParam == VK_TAB) {
        result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    }
    return result;
}

void registerPageClass() {
    WNDCLASSEXW pageClass{};
    pageClass.cbSize = sizeof pageClass;
    pageClass.lpfnWndProc = pageProc;
    pageClass.hInstance = ::GetModuleHandleW(nullptr);
    pageClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    pageClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    pageClass.lpszClassName = kPageClass;
    ::RegisterClassExW(&pageClass);  // fails harmlessly when already registered
}

struct ClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

ClassAndStyle classAndStyle(const ControlRow& row) {
    switch (row.kind) {
        case ControlKind::Tabs:
            return {WC_TABCONTROLW, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
        case ControlKind::Page:
            return {kPageClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
        case ControlKind::GroupBox:
            return {L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
        case ControlKind::Label:
            return {L"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0};
        case ControlKind::Field:
            return {L"EDIT", ES_AUTOHSCROLL | WS_BORDER, 0};
        case ControlKind::Memo:
            return {L"EDIT",
                    ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL |
                        WS_HSCROLL | WS_VSCROLL | WS_BORDER,
                    0};
        case ControlKind::Button:
            return {L"BUTTON", BS_PUSHBUTTON, 0};
        case ControlKind::RadioButton:
            return {L"BUTTON", BS_RADIOBUTTON, 0};
        case ControlKind::CheckBox:
            return {L"BUTTON", BS_AUTOCHECKBOX, 0};
        case ControlKind::StatusBar:
            return {STATUSCLASSNAMEW, 0, 0};
    }
    return {L"STATIC", 0, 0};
}

// The name of a noted label, before its run of blanks, and its note, after it.
std::pair<std::wstring, std::wstring> nameAndNote(const std::wstring& text) {
    const std::size_t blanks = text.find(L"  ");
    if (blanks == std::wstring::npos) return {text, {}};
    const std::size_t note = text.find_first_not_of(L' ', blanks);
    return {text.substr(0, blanks), note == std::wstring::npos ? L"" : text.substr(note)};
}

SIZE textSize(HWND window, HFONT font, const std::wstring& text) {
    SIZE size{};
    HDC dc = ::GetDC(window);
    HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size;
}

// The tabs of a tab control's pages, made before the pages so that each page can fill the area
// below them.
void addPageTabs(HWND tabs, ControlId id) {
    int index = 0;
    for (const ControlRow& page : kControlRows) {
        if (page.parent != id || page.kind != ControlKind::Page) continue;
        std::wstring title = translatedDesignText(page.text);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        ::SendMessageW(tabs, TCM_INSERTITEMW, index++, reinterpret_cast<LPARAM>(&item));
    }
}

}  // namespace

WindowControls::WindowControls(HWND window, HFONT font) {
    registerPageClass();
    m_handles[static_cast<int>(ControlId::TForm1)] = window;
    for (const ControlRow& row : kControlRows) {
        HWND handle = create(row, (*this)[row.parent], font);
        m_handles[static_cast<int>(row.id)] = handle;
        if (row.kind == ControlKind::Page) m_pages.push_back(handle);
    }
}

HWND WindowControls::create(const ControlRow& row, HWND parent, HFONT font) {
    const auto [className, style, extendedStyle] = classAndStyle(row);
    const std::wstring text =
        row.has(ControlRow::Translated) ? translatedDesignText(row.text) : std::wstring(row.text);
    DWORD fullStyle = WS_CHILD | style;
    if (!row.has(ControlRow::Hidden) && row.kind != ControlKind::Page) fullStyle |= WS_VISIBLE;
    if (row.has(ControlRow::TabStop) && row.kind != ControlKind::RadioButton)
        fullStyle |= WS_TABSTOP;
    auto [x, y, width, height] = row.place;
    if (row.kind == ControlKind::Page) {
        // A page fills its tab control's page area, below the tabs of all the pages.
        RECT area;
        ::GetClientRect(parent, &area);
        ::SendMessageW(parent, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        x = area.left;
        y = area.top;
        width = area.right - area.left;
        height = area.bottom - area.top;
        if (::GetWindow(parent, GW_CHILD) == nullptr) fullStyle |= WS_VISIBLE;  // the first page
    }
    HWND handle = ::CreateWindowExW(
        extendedStyle, className, row.kind == ControlKind::Page ? L"" : text.c_str(), fullStyle, x,
        y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<int>(row.id) + kFirstCommandId)),
        ::GetModuleHandleW(nullptr), nullptr);
    // Later siblings come after in the tab order.
    ::SetWindowPos(handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The status bar keeps the system's status-bar font.
    if (row.kind != ControlKind::StatusBar)
        ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (row.kind) {
        case ControlKind::Tabs:
            addPageTabs(handle, row.id);
            break;
        case ControlKind::GroupBox:
            ::SetWindowSubclass(handle, groupBoxProc, 0, 0);
            break;
        case ControlKind::Memo:
            ::SetWindowSubclass(handle, memoProc, 0, 0);
            [[fallthrough]];
        case ControlKind::Field:
            // No length limit, as in the Linux window.
            ::SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);
            if (*row.hint != L'\0') {
                const std::wstring hint = translatedDesignText(row.hint);
                ::SendMessageW(handle, EM_SETCUEBANNER, TRUE,
                               reinterpret_cast<LPARAM>(hint.c_str()));
            }
            break;
        case ControlKind::Label:
            placeLabel(handle, row, font);
            break;
        case ControlKind::RadioButton:
        case ControlKind::CheckBox:
            if (row.has(ControlRow::Checked)) ::SendMessageW(handle, BM_SETCHECK, BST_CHECKED, 0);
            break;
        default:
            break;
    }
    return handle;
}

// Labels size themselves to their text; a label whose text has a run of blanks shows its name
// where it stands and its note at the right of the field that covers the blanks.
void WindowControls::placeLabel(HWND label, const ControlRow& row, HFONT font) {
    const auto [name, note] = nameAndNote(windowText(label));
    ::SetWindowTextW(label, name.c_str());
    const SIZE size = textSize(label, font, name);
    ::SetWindowPos(label, nullptr, 0, 0, size.cx, row.place.height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (note.empty()) return;
    const SIZE noteSize = textSize(label, font, note);
    HWND noteLabel =
        ::CreateWindowExW(0, L"STATIC", note.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                          kNoteLeft, row.place.y, noteSize.cx, row.place.height, ::GetParent(label),
                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowPos(noteLabel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageW(noteLabel, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

HWND WindowControls::addPage(const std::wstring& title) {
    HWND tabs = (*this)[ControlId::PageControl1];
    std::wstring text = title;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    ::SendMessageW(tabs, TCM_INSERTITEMW, m_pages.size(), reinterpret_cast<LPARAM>(&item));
    RECT area;
    ::GetWindowRect(m_pages.front(), &area);
    ::MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&area), 2);
    HWND page =
        ::CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPCHILDREN,
                          area.left, area.top, area.right - area.left, area.bottom - area.top, tabs,
                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowPos(page, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_pages.push_back(page);
    return page;
}

const ControlRow* WindowControls::rowOf(HWND handle) const {
    for (const ControlRow& row : kControlRows) {
        if ((*this)[row.id] == handle) return &row;
    }
    return nullptr;
}

}  // namespace vantrel::win32
