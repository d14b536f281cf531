#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "win32/WindowLayout.h"

namespace vantrel::win32 {

// The window's controls, made from the layout's rows with their places, texts (in the window's
// language), fonts and settings. Every container (tab page, group box) passes its children's
// commands and notifications on to the top window, so the window alone handles them.
class WindowControls {
public:
    // Command identifiers are the ControlId plus this, clear of IDOK and IDCANCEL.
    static constexpr int kFirstCommandId = 100;

    WindowControls(HWND window, HFONT font);

    HWND operator[](ControlId id) const { return m_handles[static_cast<int>(id)]; }
    // The row of the control that has `handle`, or null for none of the layout's.
    const ControlRow* rowOf(HWND handle) const;
    // The tab pages' handles, in tab order.
    const std::vector<HWND>& pages() const { return m_pages; }
    // A further page of the tab control, made in code, last in the tab order; its controls are
    // the caller's to make.
    HWND addPage(const std::wstring& title);

    static ControlId idOf(int commandId) {
        return static_cast<ControlId>(commandId - kFirstCommandId);
    }

private:
    HWND create(const ControlRow& row, HWND parent, HFONT font);
    void placeLabel(HWND label, const ControlRow& row, HFONT font);

    std::array<HWND, kControlCount> m_handles{};
    std::vector<HWND> m_pages;
};

}  // namespace vantrel::win32
