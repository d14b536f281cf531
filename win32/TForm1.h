#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "links/fetch/FetchPage.h"
#include "listing/CodeList.h"
#include "win32/FetchThread.h"
#include "win32/MemoLines.h"
#include "win32/PreviewTab.h"
#include "win32/WindowControls.h"

namespace vantrel::win32 {

// The main window in plain Win32 and common controls. Its controls hold all of the program's
// state: the source list, the code list, the title and link, the chosen filter and format.
// Handlers read and write them directly. A page is fetched and scanned on a thread of its own
// (FetchThread), whose outcome comes back as a message. The window ends that thread when it is
// destroyed.
class TForm1 {
public:
    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND handle() const { return m_window; }
    HWND control(ControlId id) const { return (*m_controls)[id]; }
    std::wstring statusText() const;
    // The source list and the code list.
    const MemoLines& sourceList() const { return m_sourceList; }
    const MemoLines& codeList() const { return m_codeList; }
    PreviewTab& preview() { return *m_preview; }
    bool fetching() const { return m_fetching; }
    // Limits for the fetches that follow: by default none but the stall and connect limits.
    void setFetchOptions(const FetchOptions& options) { m_fetchOptions = options; }
    // Shows the window centred on the desktop.
    void show(int showCommand);
    // The window's own keys (Tab through the layout's order, Esc to cancel, Enter in the address
    // field) and the dialog keys of its controls; true when `message` was handled.
    bool handleKey(MSG& message);

    void Button1Click();  // fetch
    void RadioButton_jpgClick();
    void RadioButton_gifClick();
    void RadioButton_pngClick();
    void RadioButton_bmpClick();
    void RadioButton_jpegClick();
    void RadioButton_NoStyleClick();
    void RadioButton_HtmlClick();
    void RadioButton_UbbClick();
    void RadioButton_AllImgClick();
    void Button2Click();  // copy
    void Button4Click();  // exit
    void Button3Click();  // online page
    void Label2Click();   // site label
    void Button5Click();  // update
    void FormCreate();
    void cancelFetch();  // Esc and the status bar's cancel button: the fetch, else the preview
    void startPreview();
    void applyTicks();  // the source list keeps the ticked addresses, the code list is rebuilt

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(ControlId id, int code);
    void applySettings();
    void showPage(int index);
    void chooseRadioButton(ControlId id);
    void updateTabStops(ControlId group);
    void moveFocus(bool backwards);
    void listWithFilter(const ImageFilter& named);
    void switchFormat();
    CodeFormat chosenFormat() const;
    std::string fieldText(ControlId id) const;
    void setStatus(const std::wstring& text);
    void showMessage(const std::wstring& text);
    void showFetchProgress();
    void finishFetch(std::unique_ptr<FetchOutcome> outcome);
    void endFetch();
    void showCharset(const PageCharset& charset);
    void rebuildCodeList();

    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    HBRUSH m_faceBrush = nullptr;
    std::optional<WindowControls> m_controls;
    MemoLines m_sourceList, m_codeList;
    HWND m_cancelButton = nullptr;  // in the status bar while a fetch runs
    bool m_charsetShown = false;    // the status bar's second panel names the page's set
    FetchOptions m_fetchOptions;
    bool m_fetching = false;
    bool m_cancelled = false;
    std::optional<FetchThread> m_fetchThread;
    std::optional<PreviewTab> m_preview;  // the third page
};

// The one main window, from its creation until the program ends.
extern TForm1* Form1;

}  // namespace vantrel::win32
