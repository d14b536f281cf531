#include "win32/TForm1.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "VantrelSettings.h"
#include "listing/CodeTemplate.h"
#include "listing/PixelSizeCode.h"
#include "win32/Clipboard.h"
#include "win32/FetchStatusText.h"
#include "win32/Texts.h"
#include "win32/WideText.h"

namespace vantrel::win32 {

TForm1* Form1 = nullptr;

namespace {

constexpr wchar_t kWindowClass[] = L"VantrelTForm1";
constexpr UINT kFetchDone = WM_APP + 1;
constexpr UINT kPreviewResult = WM_APP + 2;
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressIntervalMs = 250;
constexpr int kCharsetPanelWidth = 90;
constexpr int kCancelWidth = 48;
constexpr int kCancelCommand = 99;
constexpr COLORREF kLabelGreen = RGB(0, 128, 0);

// Each radio button with its click handler; the format buttons also with the format they choose.
struct RadioChoice {
    ControlId button;
    void (TForm1::*handler)();
};

struct FormatChoice {
    ControlId button;
    void (TForm1::*handler)();
    CodeFormat format;
};

constexpr RadioChoice kFilterButtons[] = {
    {ControlId::RadioButton_AllImg, &TForm1::RadioButton_AllImgClick},
    {ControlId::RadioButton_jpg, &TForm1::RadioButton_jpgClick},
    {ControlId::RadioButton_jpeg, &TForm1::RadioButton_jpegClick},
    {ControlId::RadioButton_gif, &TForm1::RadioButton_gifClick},
    {ControlId::RadioButton_png, &TForm1::RadioButton_pngClick},
    {ControlId::RadioButton_bmp, &TForm1::RadioButton_bmpClick},
};

// In the order in which the chosen format is read.
constexpr FormatChoice kFormatButtons[] = {
    {ControlId::RadioButton_NoStyle, &TForm1::RadioButton_NoStyleClick, CodeFormat::NoStyle},
    {ControlId::RadioButton_Html, &TForm1::RadioButton_HtmlClick, CodeFormat::Html},
    {ControlId::RadioButton_Ubb, &TForm1::RadioButton_UbbClick, CodeFormat::Ubb},
};

// The other commands' controls and their handlers.
constexpr RadioChoice kCommandButtons[] = {
    {ControlId::Button1, &TForm1::Button1Click}, {ControlId::Button2, &TForm1::Button2Click},
    {ControlId::Button3, &TForm1::Button3Click}, {ControlId::Button4, &TForm1::Button4Click},
    {ControlId::Button5, &TForm1::Button5Click}, {ControlId::Label2, &TForm1::Label2Click},
};

bool isChecked(HWND button) { return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The window font: 宋体, a character height of 12 pixels.
HFONT songFont() {
    return ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"\u5B8B\u4F53");
}

void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
}

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

}  // namespace

TForm1::TForm1() {
    registerWindowClass();
    m_font = songFont();
    m_faceBrush = ::GetSysColorBrush(COLOR_BTNFACE);
    RECT outer{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
    m_window = ::CreateWindowExW(0, kWindowClass, translatedDesignText(kWindowCaption).c_str(),
                                 kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (m_window == nullptr) throw std::runtime_error("cannot create the main window");
    Form1 = this;
    m_controls.emplace(m_window, m_font);
    m_sourceList = MemoLines(control(ControlId::Memo_ImgUrlList));
    m_codeList = MemoLines(control(ControlId::Memo_ImgList));
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm1::windowProc));
    m_cancelButton = ::CreateWindowExW(
        0, L"BUTTON", TR(L"取消").c_str(), WS_CHILD | BS_PUSHBUTTON | BS_FLAT, 0, 0, kCancelWidth,
        0, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelCommand)),
        ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(m_cancelButton, WM_SETFONT,
                   ::SendMessageW(control(ControlId::StatusBar1), WM_GETFONT, 0, 0), FALSE);
    m_fetchThread.emplace(m_window, kFetchDone);
    m_preview.emplace(m_controls->addPage(TR(L"预览")), m_font, m_window, kPreviewResult);
    applySettings();
    for (ControlId group : {ControlId::GroupBox2, ControlId::GroupBox3}) updateTabStops(group);
    handleMessage(WM_SIZE, 0, 0);
    FormCreate();
}

TForm1::~TForm1() {
    // A fetch or preview under way stops at once; what they posted already is freed here, since
    // no window takes it any more.
    m_fetchThread.reset();
    m_preview.reset();
    MSG posted;
    while (::PeekMessageW(&posted, nullptr, kFetchDone, kFetchDone, PM_REMOVE)) {
        FetchThread::takeOutcome(posted.lParam);
    }
    while (::PeekMessageW(&posted, nullptr, kPreviewResult, kPreviewResult, PM_REMOVE)) {
        PreviewTab::takeResult(posted.lParam);
    }
    if (m_window != nullptr) {
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        ::DestroyWindow(m_window);
    }
    ::DeleteObject(m_font);
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::applySettings() {
    using namespace vantrel::settings;
    ::SetWindowTextW(control(ControlId::Edit_Url), wideFromUtf8(kPortalUrl).c_str());
    ::SetWindowTextW(control(ControlId::Edit_ImgTitle), wideFromUtf8(kMakerHost).c_str());
    ::SetWindowTextW(control(ControlId::Edit_ImgUrl), wideFromUtf8(kMakerHome).c_str());
    HWND label = control(ControlId::Label2);
    const std::wstring site = wideFromUtf8(std::string(kMakerSite) + ' ' + kMakerHost);
    ::SetWindowTextW(label, site.c_str());
    SIZE size{};
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    ::GetTextExtentPoint32W(dc, site.c_str(), static_cast<int>(site.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    RECT place;
    ::GetWindowRect(label, &place);
    ::SetWindowPos(label, nullptr, 0, 0, size.cx, place.bottom - place.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The code list starts with one empty line.
    m_codeList.setLines({std::string()});
}

void TForm1::FormCreate() {
    const std::wstring caption =
        windowText(m_window) + windowText(control(ControlId::Edit_SoftVer));
    ::SetWindowTextW(m_window, caption.c_str());
}

// Centred over the whole desktop, all monitors together, its origin not added.
void TForm1::show(int showCommand) {
    RECT outer;
    ::GetWindowRect(m_window, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int desktopWidth = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int desktopHeight = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    ::SetWindowPos(m_window, nullptr, std::max(0, (desktopWidth - width) / 2),
                   std::max(0, (desktopHeight - height) / 2), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_window, showCommand);
    ::UpdateWindow(m_window);
    ::SetFocus(control(ControlId::PageControl1));
}

LRESULT CALLBACK TForm1::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the system's frames: what escapes a handler is shown, and the
    // program goes on.
    std::wstring failure;
    try {
        return form->handleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        failure = wideFromUtf8(error.what());
    } catch (...) {
        failure = TR(L"未知错误");
    }
    ::MessageBoxW(window, failure.c_str(), L"Vantrel", MB_OK | MB_ICONERROR);
    return 0;
}

LRESULT TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == kCancelCommand) {
                cancelFetch();
            } else if (id == PreviewTab::kRefreshCommand && HIWORD(wParam) == BN_CLICKED) {
                startPreview();
            } else if (id == PreviewTab::kApplyCommand && HIWORD(wParam) == BN_CLICKED) {
                applyTicks();
            } else if (id >= WindowControls::kFirstCommandId &&
                       id < WindowControls::kFirstCommandId + kControlCount) {
                onCommand(WindowControls::idOf(id), HIWORD(wParam));
            }
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (m_sourceList.answer(*header) || m_codeList.answer(*header) ||
                m_preview->handleNotify(*header)) {
                return 0;
            }
            if (header->hwndFrom == control(ControlId::PageControl1) &&
                header->code == TCN_SELCHANGE) {
                showPage(static_cast<int>(::SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const HWND from = reinterpret_cast<HWND>(lParam);
            if (from == control(ControlId::Edit_SoftVer)) break;
            ::SetBkMode(dc, TRANSPARENT);
            if (from == control(ControlId::Label2)) ::SetTextColor(dc, kLabelGreen);
            return reinterpret_cast<LRESULT>(m_faceBrush);
        }
        case WM_SETCURSOR:
            // The site label shows the help cursor, an arrow with a question mark.
            if (reinterpret_cast<HWND>(wParam) == control(ControlId::Label2)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HELP));
                return TRUE;
            }
            if (m_fetching) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
                return TRUE;
            }
            break;
        case WM_SIZE: {
            HWND bar = control(ControlId::StatusBar1);
            ::SendMessageW(bar, WM_SIZE, 0, 0);
            RECT area;
            ::GetClientRect(bar, &area);
            const bool charset = m_charsetShown;
            int edges[] = {charset ? area.right - kCharsetPanelWidth : -1, -1};
            ::SendMessageW(bar, SB_SETPARTS, charset ? 2 : 1, reinterpret_cast<LPARAM>(edges));
            RECT barPlace;
            ::GetWindowRect(bar, &barPlace);
            ::MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&barPlace), 2);
            const int right = charset ? barPlace.right - kCharsetPanelWidth : barPlace.right;
            ::SetWindowPos(m_cancelButton, HWND_TOP, right - kCancelWidth - 2, barPlace.top + 2,
                           kCancelWidth, barPlace.bottom - barPlace.top - 3, SWP_NOACTIVATE);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kProgressTimer) showFetchProgress();
            return 0;
        case kFetchDone:
            finishFetch(FetchThread::takeOutcome(lParam));
            return 0;
        case kPreviewResult:
            m_preview->showResult(PreviewTab::takeResult(lParam));
            return 0;
        case WM_CLOSE:
            ::DestroyWindow(m_window);
            return 0;
        case WM_DESTROY:
            m_window = nullptr;
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

void TForm1::onCommand(ControlId id, int code) {
    if (code != BN_CLICKED && code != STN_CLICKED) return;
    if (id == ControlId::CheckBox_PictureSize) return rebuildCodeList();
    for (const auto& choice : kCommandButtons) {
        if (choice.button == id) return (this->*choice.handler)();
    }
    for (const auto& choice : kFilterButtons) {
        if (choice.button != id || isChecked(control(id))) continue;
        chooseRadioButton(id);
        return (this->*choice.handler)();
    }
    for (const auto& choice : kFormatButtons) {
        if (choice.button != id || isChecked(control(id))) continue;
        chooseRadioButton(id);
        return (this->*choice.handler)();
    }
}

void TForm1::showPage(int index) {
    const auto& pages = m_controls->pages();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        ::ShowWindow(pages[page], static_cast<int>(page) == index ? SW_SHOW : SW_HIDE);
    }
    // The preview shows the source list as it stands when its page comes to the front.
    if (pages[static_cast<std::size_t>(index)] == ::GetParent(m_preview->list()) &&
        !m_preview->shows(m_sourceList.lines())) {
        startPreview();
    }
}

// Checking a radio button unchecks the others of its own group only.
void TForm1::chooseRadioButton(ControlId id) {
    HWND group = ::GetParent(control(id));
    for (HWND sibling = ::GetWindow(group, GW_CHILD); sibling != nullptr;
         sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
        ::SendMessageW(sibling, BM_SETCHECK, sibling == control(id) ? BST_CHECKED : BST_UNCHECKED,
                       0);
    }
    const ControlRow* row = m_controls->rowOf(group);
    if (row != nullptr) updateTabStops(row->id);
}

// A group is one tab stop: its checked button, or while none is checked its first button from
// the left, so that the keyboard can reach a group with no choice made (Space then checks it).
void TForm1::updateTabStops(ControlId group) {
    HWND box = control(group);
    HWND stop = nullptr;
    int leftmost = 0;
    for (HWND button = ::GetWindow(box, GW_CHILD); button != nullptr;
         button = ::GetWindow(button, GW_HWNDNEXT)) {
        RECT place;
        ::GetWindowRect(button, &place);
        if (isChecked(button)) {
            stop = button;
            break;
        }
        if (stop == nullptr || place.left < leftmost) {
            stop = button;
            leftmost = place.left;
        }
    }
    for (HWND button = ::GetWindow(box, GW_CHILD); button != nullptr;
         button = ::GetWindow(button, GW_HWNDNEXT)) {
        const LONG_PTR style = ::GetWindowLongPtrW(button, GWL_STYLE);
        ::SetWindowLongPtrW(button, GWL_STYLE,
                            button == stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
    }
}

bool TForm1::handleKey(MSG& message) {
    if (message.message == WM_KEYDOWN && ::IsChild(m_window, message.hwnd)) {
        if (message.wParam == VK_TAB && (::GetKeyState(VK_CONTROL) & 0x8000) == 0) {
            moveFocus((::GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return true;
        }
        if (message.wParam == VK_ESCAPE) {
            cancelFetch();
            return true;
        }
        if (message.wParam == VK_RETURN && message.hwnd == control(ControlId::Edit_Url)) {
            Button1Click();
            return true;
        }
    }
    return ::IsDialogMessageW(m_window, &message) != 0;
}

// Tab goes through the layout's tab order, page contents between the page control and the
// buttons below it, as the Linux window does; a control takes the focus when it and all its
// parents are shown and enabled and it is a tab stop.
void TForm1::moveFocus(bool backwards) {
    std::vector<HWND> order;
    for (const ControlRow& row : kControlRows) {
        // The preview page's controls, made in code, come after the layout's pages.
        if (row.id == ControlId::Button4) {
            for (HWND handle :
                 {m_preview->refreshButton(), m_preview->applyButton(), m_preview->list()}) {
                if (::IsWindowVisible(handle)) order.push_back(handle);
            }
        }
        HWND handle = control(row.id);
        // A memo holding a long list is its list view.
        if (row.id == ControlId::Memo_ImgUrlList && m_sourceList.holding())
            handle = m_sourceList.view();
        if (row.id == ControlId::Memo_ImgList && m_codeList.holding()) handle = m_codeList.view();
        const LONG_PTR style = ::GetWindowLongPtrW(handle, GWL_STYLE);
        if ((style & WS_TABSTOP) && ::IsWindowVisible(handle) && ::IsWindowEnabled(handle)) {
            order.push_back(handle);
        }
    }
    if (order.empty()) return;
    HWND focus = ::GetFocus();
    const auto at = std::find(order.begin(), order.end(), focus);
    std::size_t index = at == order.end() ? 0 : static_cast<std::size_t>(at - order.begin());
    if (at != order.end()) {
        index = backwards ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
    }
    HWND next = order[index];
    ::SetFocus(next);
    // A field reached by Tab has its text selected, as in any dialog.
    if (const ControlRow* row = m_controls->rowOf(next); row && row->kind == ControlKind::Field) {
        ::SendMessageW(next, EM_SETSEL, 0, -1);
    }
}

std::wstring TForm1::statusText() const {
    HWND bar = control(ControlId::StatusBar1);
    const auto length = LOWORD(::SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(length + 1u, L'\0');
    ::SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

void TForm1::setStatus(const std::wstring& text) {
    ::SendMessageW(control(ControlId::StatusBar1), SB_SETTEXTW, 0,
                   reinterpret_cast<LPARAM>(text.c_str()));
}

void TForm1::showMessage(const std::wstring& text) {
    ::MessageBoxW(m_window, text.c_str(), L"Vantrel", MB_OK);
}

std::string TForm1::fieldText(ControlId id) const { return utf8FromWide(windowText(control(id))); }

void TForm1::Button1Click() {
    if (m_fetching) return;  // one fetch at a time
    if (::GetWindowTextLengthW(control(ControlId::Edit_Url)) == 0) {
        showMessage(TR(L"图片所在网页地址不可为空."));
        return;
    }
    m_sourceList.setLines({});
    m_charsetShown = false;
    handleMessage(WM_SIZE, 0, 0);
    setStatus(FetchStatusText::reading());
    m_fetching = true;
    m_cancelled = false;
    ::ShowWindow(m_cancelButton, SW_SHOWNOACTIVATE);
    ::SetTimer(m_window, kProgressTimer, kProgressIntervalMs, nullptr);
    m_fetchThread->start(fieldText(ControlId::Edit_Url), m_fetchOptions,
                         isChecked(control(ControlId::CheckBox_Thorough)));
}

void TForm1::showFetchProgress() {
    setStatus(FetchStatusText::reading(m_fetchThread->received(), m_fetchThread->announced()));
}

void TForm1::cancelFetch() {
    if (!m_fetching) return m_preview->cancel();
    m_cancelled = true;
    m_fetchThread->cancel();
}

void TForm1::endFetch() {
    m_fetching = false;
    ::KillTimer(m_window, kProgressTimer);
    // The focus leaves the cancel button before it hides, for the window to keep one.
    if (::GetFocus() == m_cancelButton) ::SetFocus(control(ControlId::Button1));
    ::ShowWindow(m_cancelButton, SW_HIDE);
}

void TForm1::finishFetch(std::unique_ptr<FetchOutcome> outcome) {
    const FetchResult& result = outcome->result;
    const bool cancelled = m_cancelled || result.problem == FetchProblem::Cancelled;
    endFetch();
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if (cancelled || !result.opened) {
        setStatus(cancelled ? FetchStatusText::cancelled() : FetchStatusText::failed(result));
        return;
    }
    m_sourceList.setLines(std::move(outcome->lines));
    setStatus(FetchStatusText::done(m_sourceList.lineCount(), result, m_fetchOptions.maxBytes,
                                    outcome->thorough));
    if (outcome->charset) showCharset(*outcome->charset);
}

void TForm1::showCharset(const PageCharset& charset) {
    const std::wstring name = wideFromUtf8(charset.charset->name);
    m_charsetShown = true;
    handleMessage(WM_SIZE, 0, 0);
    ::SendMessageW(control(ControlId::StatusBar1), SB_SETTEXTW, 1,
                   reinterpret_cast<LPARAM>(name.c_str()));
}

CodeFormat TForm1::chosenFormat() const {
    for (const auto& choice : kFormatButtons) {
        if (isChecked(control(choice.button))) return choice.format;
    }
    return CodeFormat::NoStyle;
}

void TForm1::listWithFilter(const ImageFilter& named) {
    m_codeList.setLines({});
    const FilterList filter(named);
    // Typed lines or fetched, the source list is taken as a page's: its brackets must not close
    // a forum tag.
    const std::vector<std::string> source = m_sourceList.lines();
    std::string title = fieldText(ControlId::Edit_ImgTitle);
    std::string link = fieldText(ControlId::Edit_ImgUrl);
    const std::string templateText = fieldText(ControlId::Edit_CodeTemplate);
    std::vector<std::string> lines;
    try {
        const CodeStyle style =
            templateText.empty()
                ? CodeStyle(chosenFormat(), std::move(title), std::move(link))
                : CodeStyle(CodeTemplate(templateText), std::move(title), std::move(link));
        lines = BuildCodeList(source, filter, style, AddressOrigin::Page);
        if (templateText.empty() && chosenFormat() == CodeFormat::Html &&
            isChecked(control(ControlId::CheckBox_PictureSize))) {
            addPixelSizes(lines, source, filter,
                          [this](std::string_view address) -> std::optional<PixelSize> {
                              const auto size = m_preview->pictureSize(address);
                              if (!size) return std::nullopt;
                              return PixelSize{size->first, size->second};
                          });
        }
    } catch (const std::invalid_argument& error) {
        showMessage(withArguments(TR(L"代码模板无效: %1"), {wideFromUtf8(error.what())}));
        return;
    }
    m_codeList.setLines(std::move(lines));
}

// After the ticks or the size choice changed: the code list as the chosen filter builds it.
void TForm1::rebuildCodeList() {
    for (const auto& choice : kFilterButtons) {
        if (isChecked(control(choice.button))) (this->*choice.handler)();
    }
}

void TForm1::startPreview() { m_preview->start(m_sourceList.lines(), m_fetchOptions); }

void TForm1::applyTicks() {
    // Ticks of rows that no longer show the source list are not applied.
    if (!m_preview->shows(m_sourceList.lines())) return;
    m_sourceList.setLines(m_preview->ticked());
    rebuildCodeList();
    startPreview();
}

void TForm1::switchFormat() {
    for (const auto& choice : kFilterButtons) {
        ::SendMessageW(control(choice.button), BM_SETCHECK, BST_UNCHECKED, 0);
    }
    updateTabStops(ControlId::GroupBox2);
    m_codeList.setLines({});
}

void TForm1::RadioButton_AllImgClick() { listWithFilter(imageFilter("all")); }
void TForm1::RadioButton_jpgClick() { listWithFilter(imageFilter("jpg")); }
void TForm1::RadioButton_jpegClick() { listWithFilter(imageFilter("jpeg")); }
void TForm1::RadioButton_gifClick() { listWithFilter(imageFilter("gif")); }
void TForm1::RadioButton_pngClick() { listWithFilter(imageFilter("png")); }
void TForm1::RadioButton_bmpClick() { listWithFilter(imageFilter("bmp")); }
void TForm1::RadioButton_NoStyleClick() { switchFormat(); }
void TForm1::RadioButton_HtmlClick() { switchFormat(); }
void TForm1::RadioButton_UbbClick() { switchFormat(); }

void TForm1::Button2Click() {
    const std::wstring text = m_codeList.text();
    if (text.empty()) {
        showMessage(TR(L"没有信息可以复制！"));
        return;
    }
    m_codeList.selectAll();
    copyToClipboard(m_window, text);
    showMessage(TR(L"信息复制成功！"));
}

void TForm1::Button4Click() { ::SendMessageW(m_window, WM_CLOSE, 0, 0); }

void TForm1::Button3Click() {
    const std::wstring address = L"http://" + wideFromUtf8(vantrel::settings::kMakerHost) +
                                 L"/Tools/Vantrel/?qq=mornap" +
                                 windowText(control(ControlId::Edit_SoftVer));
    // Handed to the shell as one address to open, never as a command line.
    ::ShellExecuteW(m_window, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::Label2Click() { ::SendMessageW(control(ControlId::Button3), BM_CLICK, 0, 0); }

void TForm1::Button5Click() {
    showMessage(TR(L"请到官方网站专版查看该软件的更新信息"));
    ::SendMessageW(control(ControlId::Button3), BM_CLICK, 0, 0);
}

}  // namespace vantrel::win32
