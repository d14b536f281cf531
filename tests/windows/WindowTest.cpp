// The Win32 window driven through its controls, in-process under Wine, against the test server
// that window-under-wine.py runs on 127.0.0.1 (its address in VANTREL_TEST_SERVER). Copies made
// for the corpus pages are written to VANTREL_TEST_OUTPUT for the script to compare with the
// Linux vantrel-links listing of the same pages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/PreviewTab.h"
#include "win32/TForm1.h"
#include "win32/Texts.h"
#include "win32/WideText.h"

namespace vantrel::win32 {
namespace {

using Clock = std::chrono::steady_clock;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

std::wstring server() { return wideFromUtf8(environment("VANTREL_TEST_SERVER")); }

// Handles what is queued for this thread's windows, the form's keys first.
void pumpMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (Form1 != nullptr && Form1->handleKey(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Answers the next message box of the window from another thread, as a user would: reads its
// text and presses OK.
class MessageBoxAnswer {
public:
    MessageBoxAnswer()
        : m_thread([this] {
              const auto end = Clock::now() + std::chrono::seconds(20);
              while (Clock::now() < end) {
                  if (HWND box = ::FindWindowW(L"#32770", L"Vantrel")) {
                      wchar_t text[512] = {};
                      ::GetDlgItemTextW(box, 0xFFFF, text, 512);
                      m_text = text;
                      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                      m_answered = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    // The text of the box that was answered; empty when none came.
    std::wstring text() {
        m_thread.join();
        return m_answered ? m_text : std::wstring();
    }

private:
    std::wstring m_text;
    std::atomic<bool> m_answered{false};
    std::thread m_thread;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setChineseInterface(true);
        m_form = std::make_unique<TForm1>();
        m_form->show(SW_SHOWNORMAL);
        pumpMessages();
    }
    void TearDown() override {
        m_form.reset();
        pumpMessages();
    }

    HWND control(ControlId id) const { return m_form->control(id); }
    std::wstring text(ControlId id) const { return windowText(control(id)); }
    void setText(ControlId id, const std::wstring& text) {
        ::SetWindowTextW(control(id), text.c_str());
    }
    void click(ControlId id) {
        ::SendMessageW(control(id), BM_CLICK, 0, 0);
        pumpMessages();
    }
    bool checked(ControlId id) const {
        return ::SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // Clicks `id` and answers the message box it shows; gives the box's text.
    std::wstring clickAndAnswer(ControlId id) {
        MessageBoxAnswer answer;
        click(id);
        return answer.text();
    }
    void pressKey(UINT key) {
        MSG message{::GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        if (!m_form->handleKey(message)) ::DispatchMessageW(&message);
        pumpMessages();
    }
    // Fetches `address` and waits for the fetch to end; gives the status text.
    std::wstring fetch(const std::wstring& address) {
        setText(ControlId::Edit_Url, address);
        click(ControlId::Button1);
        waitForFetch();
        return m_form->statusText();
    }
    void waitForFetch() {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (m_form->fetching() && Clock::now() < end) {
            pumpMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        ASSERT_FALSE(m_form->fetching()) << "the fetch did not end";
    }
    static std::wstring clipboardText() {
        std::wstring text;
        if (!::OpenClipboard(nullptr)) return text;
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
                text = chars;
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
        return text;
    }

    std::unique_ptr<TForm1> m_form;
};

TEST_F(WindowTest, StartsAsDesigned) {
    EXPECT_EQ(windowText(m_form->handle()), L"Vantrel1.01.2010.10.16");
    RECT client;
    ::GetClientRect(m_form->handle(), &client);
    EXPECT_EQ(client.right, kClientWidth);
    EXPECT_EQ(client.bottom, kClientHeight);
    // Every placed control stands where the layout puts it (labels size themselves).
    for (const ControlRow& row : kControlRows) {
        if (row.kind == ControlKind::Page || row.kind == ControlKind::StatusBar) continue;
        RECT place;
        ::GetWindowRect(control(row.id), &place);
        ::MapWindowPoints(nullptr, ::GetParent(control(row.id)), reinterpret_cast<POINT*>(&place),
                          2);
        EXPECT_EQ(place.left, row.place.x) << static_cast<int>(row.id);
        EXPECT_EQ(place.top, row.place.y) << static_cast<int>(row.id);
        if (row.kind == ControlKind::Label) continue;
        EXPECT_EQ(place.right - place.left, row.place.width) << static_cast<int>(row.id);
        EXPECT_EQ(place.bottom - place.top, row.place.height) << static_cast<int>(row.id);
    }
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"\r\n");
    EXPECT_EQ(text(ControlId::Memo_ImgUrlList), L"");
    EXPECT_TRUE(checked(ControlId::RadioButton_NoStyle));
    for (ControlId id :
         {ControlId::RadioButton_AllImg, ControlId::RadioButton_jpg, ControlId::RadioButton_jpeg,
          ControlId::RadioButton_gif, ControlId::RadioButton_png, ControlId::RadioButton_bmp}) {
        EXPECT_FALSE(checked(id)) << static_cast<int>(id);
    }
    EXPECT_EQ(m_form->statusText(), L"");
    EXPECT_FALSE(::IsWindowVisible(control(ControlId::Edit_SoftVer)));
    EXPECT_EQ(text(ControlId::Edit_SoftVer), L"1.01.2010.10.16");
    EXPECT_EQ(text(ControlId::Button1), L"批量获取图片地址");
    const LONG_PTR style = ::GetWindowLongPtrW(m_form->handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
}

TEST_F(WindowTest, TabGoesThroughTheDesignedOrder) {
    ::SetFocus(control(ControlId::PageControl1));
    const ControlId order[] = {
        ControlId::Edit_Url,
        ControlId::Memo_ImgUrlList,
        ControlId::Button1,
        ControlId::Memo_ImgList,
        ControlId::RadioButton_AllImg,
        ControlId::RadioButton_NoStyle,
        ControlId::Button2,
        ControlId::Button4,
        ControlId::Button5,
        ControlId::Button3,
        ControlId::PageControl1,
    };
    for (ControlId id : order) {
        pressKey(VK_TAB);
        EXPECT_EQ(::GetFocus(), control(id)) << "expected " << static_cast<int>(id);
    }
    // Once a filter is chosen, it is its group's tab stop.
    click(ControlId::RadioButton_png);
    ::SetFocus(control(ControlId::Memo_ImgList));
    pressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), control(ControlId::RadioButton_png));
}

TEST_F(WindowTest, EmptyAddressShowsOnlyTheMessage) {
    setText(ControlId::Memo_ImgUrlList, L"http://h/kept.jpg\r\n");
    setText(ControlId::Edit_Url, L"");
    EXPECT_EQ(clickAndAnswer(ControlId::Button1), L"图片所在网页地址不可为空.");
    EXPECT_EQ(text(ControlId::Memo_ImgUrlList), L"http://h/kept.jpg\r\n");
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"\r\n");
    EXPECT_EQ(m_form->statusText(), L"");
    EXPECT_FALSE(m_form->fetching());
}

TEST_F(WindowTest, FetchesFiltersFormatsAndCopies) {
    // A.JPG is a.jpg again: addresses differing only in case are duplicates.
    EXPECT_EQ(fetch(server() + L"/gallery/page.html"), L"读取完成. 连接总数: 4");
    const std::wstring base = server();
    EXPECT_EQ(text(ControlId::Memo_ImgUrlList), base + L"/gallery/pics/a.jpg\r\n" + base +
                                                    L"/top/b.GIF\r\nhttp://cdn.example/c.png\r\n" +
                                                    base + L"/gallery/图/片.jpg\r\n");
    // The status bar names the set the page was read in.
    HWND bar = control(ControlId::StatusBar1);
    wchar_t charset[64] = {};
    ::SendMessageW(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(charset));
    EXPECT_STREQ(charset, L"UTF-8");

    click(ControlId::RadioButton_jpg);
    EXPECT_EQ(text(ControlId::Memo_ImgList),
              base + L"/gallery/pics/a.jpg\r\n" + base + L"/gallery/图/片.jpg\r\n");
    // Another format empties the code list and leaves no filter chosen.
    click(ControlId::RadioButton_Ubb);
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"");
    EXPECT_FALSE(checked(ControlId::RadioButton_jpg));
    EXPECT_EQ(clickAndAnswer(ControlId::Button2), L"没有信息可以复制！");

    setText(ControlId::Edit_ImgUrl, L"");
    click(ControlId::RadioButton_gif);
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"[img]" + base + L"/top/b.GIF[/img]\r\n");
    click(ControlId::RadioButton_Html);
    setText(ControlId::Edit_ImgTitle, L"T\"&");
    setText(ControlId::Edit_ImgUrl, L" ");
    click(ControlId::RadioButton_png);
    const std::wstring html =
        L"<a href=\" \" target=\"_blank\"><img alt=\"T\"&\" src=\"http://cdn.example/c.png\" "
        L"border=\"0\" ></a><br/>\r\n";
    EXPECT_EQ(text(ControlId::Memo_ImgList), html);
    // Clicking the filter that is already chosen runs nothing.
    setText(ControlId::Memo_ImgList, L"edited\r\n");
    click(ControlId::RadioButton_png);
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"edited\r\n");
    setText(ControlId::Memo_ImgList, html);

    EXPECT_EQ(clickAndAnswer(ControlId::Button2), L"信息复制成功！");
    EXPECT_EQ(clipboardText(), html);
    DWORD start = 0, end = 0;
    ::SendMessageW(control(ControlId::Memo_ImgList), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end - start, html.size()) << "the copy selects the whole code list";

    // A new fetch leaves the code list as it was.
    EXPECT_EQ(fetch(server() + L"/gallery/page.html"), L"读取完成. 连接总数: 4");
    EXPECT_EQ(text(ControlId::Memo_ImgList), html);
}

TEST_F(WindowTest, ThoroughModeListsWhatABrowserShows) {
    const std::wstring page = server() + L"/gallery/thorough.html";
    EXPECT_EQ(fetch(page), L"读取完成. 连接总数: 0");
    click(ControlId::CheckBox_Thorough);
    EXPECT_EQ(fetch(page), L"读取完成(完整模式). 连接总数: 2");
    EXPECT_EQ(text(ControlId::Memo_ImgUrlList),
              server() + L"/gallery/y.jpg\r\n" + server() + L"/gallery/bg.png\r\n");
}

TEST_F(WindowTest, CopiesTheStartingLineBreak) {
    EXPECT_EQ(clickAndAnswer(ControlId::Button2), L"信息复制成功！");
    EXPECT_EQ(clipboardText(), L"\r\n");
}

TEST_F(WindowTest, TellsWhyAPageGaveNothing) {
    struct Case {
        std::wstring address, status;
    };
    const Case cases[] = {
        {server() + L"/missing", L"读取完成. 连接总数: 1 (HTTP 404)"},
        {server() + L"/empty", L"读取完成. 连接总数: 0"},
        {L"ftp://127.0.0.1/", L"无法打开页面: 不是 http 或 https 地址"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fetch(c.address), c.status) << utf8FromWide(c.address);
    }
    // The refused port: Wine's WinINet words it as it does, but never as a finished fetch.
    const std::wstring refused = fetch(L"http://127.0.0.1:1/");
    EXPECT_EQ(refused.rfind(L"无法打开页面: ", 0), 0u) << utf8FromWide(refused);
    EXPECT_EQ(text(ControlId::Memo_ImgUrlList), L"");
}

TEST_F(WindowTest, EscapeCancelsASlowFetchAndTheWindowKeepsAnswering) {
    setText(ControlId::Edit_Url, server() + L"/slow");
    click(ControlId::Button1);
    EXPECT_TRUE(m_form->fetching());
    // The window answers while the page trickles in: a filter runs at once.
    setText(ControlId::Memo_ImgUrlList, L"http://h/x.bmp\r\n");
    click(ControlId::RadioButton_bmp);
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"http://h/x.bmp\r\n");
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (m_form->statusText().find(L"已接收") == std::wstring::npos && Clock::now() < end) {
        pumpMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_NE(m_form->statusText().find(L"读取中,请稍候... 已接收"), std::wstring::npos)
        << utf8FromWide(m_form->statusText());
    pressKey(VK_ESCAPE);
    waitForFetch();
    EXPECT_EQ(m_form->statusText(), L"已取消");

    // The status bar's cancel button, shown while a fetch runs, does the same.
    click(ControlId::Button1);
    HWND cancel = ::FindWindowExW(m_form->handle(), nullptr, L"BUTTON", L"取消");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(::IsWindowVisible(cancel));
    ::SendMessageW(cancel, BM_CLICK, 0, 0);
    waitForFetch();
    EXPECT_EQ(m_form->statusText(), L"已取消");
    EXPECT_FALSE(::IsWindowVisible(cancel));
}

TEST_F(WindowTest, SpeaksEnglishOutsideAChineseInterface) {
    setChineseInterface(false);
    TearDown();
    m_form = std::make_unique<TForm1>();
    EXPECT_EQ(text(ControlId::Button1), L"Get image links");
    setText(ControlId::Edit_Url, L"");
    EXPECT_EQ(clickAndAnswer(ControlId::Button1), L"The page address must not be empty.");
}

TEST_F(WindowTest, PreviewsTicksAndSizesThePictures) {
    const std::wstring base = server() + L"/pics/";
    setText(ControlId::Memo_ImgUrlList, base + L"a.png\r\n" + base + L"b.gif\r\n" + base +
                                            L"nope.jpg\r\n" + base + L"text.jpg\r\n");
    // The preview page comes to the front as a click on its tab brings it.
    HWND tabs = control(ControlId::PageControl1);
    ::SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
    NMHDR change{tabs, static_cast<UINT_PTR>(::GetDlgCtrlID(tabs)),
                 static_cast<UINT>(TCN_SELCHANGE)};
    ::SendMessageW(m_form->handle(), WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
    PreviewTab& preview = m_form->preview();
    EXPECT_TRUE(::IsWindowVisible(preview.list()));
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (preview.loading() && Clock::now() < end) {
        pumpMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // The missing picture and the text start unticked, and are counted.
    EXPECT_EQ(preview.statusText(), L"已载入 4 / 4, 失败 2, 隐藏 0");
    const auto size = preview.pictureSize(utf8FromWide(base + L"a.png"));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, std::make_pair(16u, 8u));
    EXPECT_FALSE(preview.pictureSize(utf8FromWide(base + L"text.jpg")).has_value());

    // The Html code carries the sizes the preview read, when asked to.
    click(ControlId::RadioButton_Html);
    setText(ControlId::Edit_ImgUrl, L"");
    setText(ControlId::Edit_ImgTitle, L"");
    click(ControlId::CheckBox_PictureSize);
    click(ControlId::RadioButton_png);
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"<img alt=\"\" src=\"" + base +
                                                 L"a.png\" border=\"0\" width=\"16\" "
                                                 L"height=\"8\" ><br/>\r\n");

    // Space unticks the focused row; applying keeps the ticked addresses and lists them again.
    LVITEMW focus{};
    focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    ::SendMessageW(preview.list(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    ::SetFocus(preview.list());
    ::SendMessageW(preview.list(), WM_KEYDOWN, VK_SPACE, 0);
    pumpMessages();
    click(ControlId::RadioButton_AllImg);
    ::SendMessageW(preview.applyButton(), BM_CLICK, 0, 0);
    pumpMessages();
    EXPECT_EQ(text(ControlId::Memo_ImgUrlList), base + L"b.gif\r\n");
    EXPECT_EQ(m_form->codeList().lineCount(), 1u);
    preview.stop();
}

// A quarter of a million addresses go in and out without the window stalling: the times are
// printed, for the notes, not asserted.
TEST_F(WindowTest, ListsALongPage) {
    const auto started = Clock::now();
    EXPECT_EQ(fetch(server() + L"/many"), L"读取完成. 连接总数: 249000");
    const auto fetched = Clock::now();
    click(ControlId::RadioButton_AllImg);
    const auto listed = Clock::now();
    EXPECT_EQ(m_form->codeList().lineCount(), 249000u);
    EXPECT_TRUE(m_form->codeList().holding());
    EXPECT_EQ(clickAndAnswer(ControlId::Button2), L"信息复制成功！");
    const auto copied = Clock::now();
    EXPECT_EQ(clipboardText(), m_form->codeList().text());
    // Going back to a short list puts it into the memo, where it can be edited.
    click(ControlId::RadioButton_gif);
    EXPECT_FALSE(m_form->codeList().holding());
    EXPECT_EQ(text(ControlId::Memo_ImgList), L"");
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::printf("249,000 addresses: fetched and shown %lld ms, listed %lld ms, copied %lld ms\n",
                static_cast<long long>(duration_cast<milliseconds>(fetched - started).count()),
                static_cast<long long>(duration_cast<milliseconds>(listed - fetched).count()),
                static_cast<long long>(duration_cast<milliseconds>(copied - listed).count()));
}

// Each corpus page as the window lists it, in two formats, for the comparison with the Linux
// command line.
TEST_F(WindowTest, CopiesCorpusPages) {
    const std::string output = environment("VANTREL_TEST_OUTPUT");
    std::istringstream names(environment("VANTREL_TEST_CORPUS"));
    std::string name;
    while (names >> name) {
        EXPECT_EQ(fetch(server() + L"/corpus/" + wideFromUtf8(name)).rfind(L"读取完成", 0), 0u)
            << name;
        struct Listing {
            ControlId format, filter;
            const char* suffix;
        };
        for (const Listing& listing :
             {Listing{ControlId::RadioButton_Html, ControlId::RadioButton_AllImg, "html"},
              Listing{ControlId::RadioButton_Ubb, ControlId::RadioButton_jpg, "ubb"}}) {
            click(listing.format);
            click(listing.filter);
            // An empty code list is not copied: its copy is then empty.
            const std::wstring answer = clickAndAnswer(ControlId::Button2);
            EXPECT_TRUE(answer == L"信息复制成功！" || answer == L"没有信息可以复制！") << name;
            std::ofstream(output + "/" + name + "." + listing.suffix, std::ios::binary)
                << (answer == L"信息复制成功！" ? utf8FromWide(clipboardText()) : std::string());
        }
    }
}

}  // namespace
}  // namespace vantrel::win32
