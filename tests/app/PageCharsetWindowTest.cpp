// Pages in their own character sets, fetched by the window from a loopback server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <string>

#include "tests/app/UserObserver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/LoopbackHttpServer.h"

using vantrel::test::linesOf;
using vantrel::test::putLines;

namespace {

using vantrel::test::LoopbackHttpServer;

// 图片/风景.jpg in GBK and 圖片/風景.jpg in Big5.
const std::string kGbkImage = "<img src=\"\xCD\xBC\xC6\xAC/\xB7\xE7\xBE\xB0.jpg\">";
const std::string kBig5Image = "<img src=\"\xB9\xCF\xA4\xF9/\xAD\xB7\xB4\xBA.jpg\">";
const QString kGbkName = QStringLiteral("图片/风景.jpg");
const QString kBig5Name = QStringLiteral("圖片/風景.jpg");

struct Page {
    std::string headers, body;
};

// Serves each page at its path.
class PageServer {
public:
    explicit PageServer(std::map<std::string, Page> pages)
        : m_pages(std::move(pages)),
          m_server([this](const std::string& head, vantrel::test::Connection& connection) {
              const std::size_t start = head.find(' ') + 1;
              const auto found = m_pages.find(head.substr(start, head.find(' ', start) - start));
              connection.send(found == m_pages.end()
                                  ? LoopbackHttpServer::response("404 Not Found", "")
                                  : LoopbackHttpServer::response("200 OK", found->second.body,
                                                                 found->second.headers));
          }) {}
    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    std::map<std::string, Page> m_pages;
    LoopbackHttpServer m_server;
};

class PageCharsets : public vantrel::test::WindowFixture {
protected:
    QLabel* charsetPanel() { return control<QLabel>("StatusCharset"); }
};

TEST_F(PageCharsets, AddressesDecodedFromTheCharsetOfTheirPage) {
    const std::string gbkHeader = "Content-Type: text/html; charset=GBK\r\n";
    const std::string htmlHeader = "Content-Type: text/html\r\n";
    const std::string big5Header = "Content-Type: text/html; charset=big5\r\n";
    const PageServer server({
        {"/gbk/header", {gbkHeader, kGbkImage}},
        {"/gbk/meta", {htmlHeader, "<meta charset=\"gb2312\">" + kGbkImage}},
        {"/gbk/pragma",
         {"", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">" + kGbkImage}},
        {"/gbk/undeclared", {htmlHeader, kGbkImage}},
        {"/big5/header", {big5Header, kBig5Image}},
        {"/big5/meta", {htmlHeader, "<META CHARSET=Big5>" + kBig5Image}},
        {"/big5/undeclared", {htmlHeader, kBig5Image}},
        {"/utf8/bom", {"", "\xEF\xBB\xBF<img src=\"\xE5\x9B\xBE\xE7\x89\x87/a.png\">"}},
        // Declared as UTF-8 but written in GBK: only the bytes that are no UTF-8 are replaced.
        {"/wrong", {"Content-Type: text/html; charset=utf-8\r\n", kGbkImage}},
    });
    struct Case {
        std::string path;
        const char* locale;
        QString want;  // the file name, relative to the page's folder
        QString charset;
    };
    const Case cases[] = {
        {"/gbk/header", "en_US.UTF-8", kGbkName, "GBK"},
        {"/gbk/meta", "en_US.UTF-8", kGbkName, "GBK"},
        {"/gbk/pragma", "en_US.UTF-8", kGbkName, "GBK"},
        {"/gbk/undeclared", "zh_CN.UTF-8", kGbkName, "gb18030"},
        {"/gbk/undeclared", "en_US.UTF-8",
         QStringLiteral("\u00CD\u00BC\u00C6\u00AC/\u00B7\u00E7\u00BE\u00B0.jpg"), "windows-1252"},
        {"/big5/header", "en_US.UTF-8", kBig5Name, "Big5"},
        {"/big5/meta", "zh_CN.UTF-8", kBig5Name, "Big5"},
        {"/big5/undeclared", "zh_TW.UTF-8", kBig5Name, "Big5"},
        {"/utf8/bom", "zh_CN.UTF-8", QStringLiteral("图片/a.png"), "UTF-8"},
        {"/wrong", "zh_CN.UTF-8", QStringLiteral("\u037C\u01AC/\uFFFD\u7FB0.jpg"), "UTF-8"},
    };
    for (const auto& c : cases) {
        const vantrel::test::ScopedEnvironment locale("LC_ALL", c.locale);
        const std::string address = server.url(c.path);
        fetch(address);
        const std::string folder = address.substr(0, address.rfind('/') + 1);
        EXPECT_EQ(linesOf(*sourceList()), QStringList{QString::fromStdString(folder) + c.want})
            << c.path << " " << c.locale;
        EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成. 连接总数: 1")) << c.path;
        EXPECT_TRUE(charsetPanel()->isVisible()) << c.path;
        EXPECT_EQ(charsetPanel()->text(), c.charset) << c.path << " " << c.locale;
        EXPECT_TRUE(charsetPanel()->toolTip().contains(c.charset)) << c.path;
    }
}

// A GBK page naming 图片/风景.jpg gives that address in the code list and on the clipboard.
TEST_F(PageCharsets, CodeLinesAndClipboardHoldTheText) {
    const PageServer server(
        {{"/d/page.html", {"Content-Type: text/html; charset=gbk\r\n", kGbkImage}}});
    vantrel::test::UserObserver observer;
    fetch(server.url("/d/page.html"));
    const QString address = QString::fromStdString(server.url("/d/")) + kGbkName;
    control<QRadioButton>("RadioButton_Ubb")->click();
    control<QRadioButton>("RadioButton_jpg")->click();
    EXPECT_EQ(linesOf(*codeList()),
              QStringList{"[url=https://www.example.com/][img]" + address + "[/img][/url]"});
    QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "[url=https://www.example.com/][img]" + address + "[/img][/url]\r\n");
}

// A page that never arrived names no charset, nor the charset of the page before it.
TEST_F(PageCharsets, NoCharsetWithoutAPage) {
    const PageServer server({{"/page.html", {"", kGbkImage}}});
    fetch(server.url("/page.html"));
    EXPECT_TRUE(charsetPanel()->isVisible());
    fetch("http://127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/");
    EXPECT_FALSE(charsetPanel()->isVisible());
    EXPECT_TRUE(sourceList()->toPlainText().isEmpty());
}

}  // namespace
