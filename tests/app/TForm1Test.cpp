#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "app/NotedLabel.h"
#include "app/Skin.h"
#include "app/TForm1.h"
#include "tests/app/UserObserver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/HostileResponses.h"
#include "tests/support/LoopbackHttpServer.h"

using vantrel::test::linesOf;
using vantrel::test::putLines;

namespace {

const QString kOnlinePage =
    QStringLiteral("http://www.example.com/Tools/Vantrel/?qq=mornap1.01.2010.10.16");

// The shared window fixture with the helpers of these tests.
class Window : public vantrel::test::WindowFixture {
protected:
    QRadioButton* radio(const char* name) { return control<QRadioButton>(name); }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Generous: a fetch that never ends shows as a failure, not as a hung test.
    bool waitForFetch(int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return !m_form->fetching(); }, timeoutMs);
    }
    void startFetch(const std::string& address) {
        control<QLineEdit>("Edit_Url")->setText(QString::fromStdString(address));
        click(control<QPushButton>("Button1"));
    }
    QStringList checkedFilters() {
        QStringList names;
        for (auto* b : control<QGroupBox>("GroupBox2")->findChildren<QRadioButton*>()) {
            if (b->isChecked()) names << b->objectName();
        }
        return names;
    }
};

TEST_F(Window, StartState) {
    EXPECT_EQ(Form1, m_form.get());
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Vantrel1.01.2010.10.16"));
    EXPECT_FALSE(m_form->windowIcon().isNull());
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Vantrel"));
    EXPECT_EQ(m_form->size(), QSize(580, 467));
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize());
    EXPECT_FALSE(m_form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(control<QStatusBar>("StatusBar1")->isSizeGripEnabled());
    EXPECT_EQ(control<QTabWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_FALSE(control<QLineEdit>("Edit_Url")->text().isEmpty());
    EXPECT_EQ(control<QLineEdit>("Edit_ImgTitle")->text(), QStringLiteral("www.example.com"));
    EXPECT_EQ(control<QLineEdit>("Edit_ImgUrl")->text(),
              QStringLiteral("https://www.example.com/"));
    auto* version = control<QLineEdit>("Edit_SoftVer");
    EXPECT_FALSE(version->isVisible());
    EXPECT_EQ(version->text(), QStringLiteral("1.01.2010.10.16"));
    EXPECT_TRUE(sourceList()->toPlainText().isEmpty());
    EXPECT_EQ(codeList()->text(), QStringLiteral("\r\n"));
    EXPECT_TRUE(radio("RadioButton_NoStyle")->isChecked());
    EXPECT_FALSE(radio("RadioButton_Html")->isChecked());
    EXPECT_FALSE(radio("RadioButton_Ubb")->isChecked());
    EXPECT_TRUE(checkedFilters().isEmpty());
    EXPECT_TRUE(m_form->statusText().isEmpty());
    EXPECT_GE(m_form->findChild<QLabel*>(QStringLiteral("StatusPanel"))->width(), 560);

    // Its frame's centre is the centre of the whole desktop (the desktop's origin not added),
    // to the pixel; a frame larger than the desktop starts at 0 instead.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect frame = m_form->frameGeometry();
    const struct {
        int start, extent, room;
    } axes[] = {{frame.x(), frame.width(), desktop.width()},
                {frame.y(), frame.height(), desktop.height()}};
    for (const auto& axis : axes) {
        if (axis.extent > axis.room) {
            EXPECT_EQ(axis.start, 0);
        } else {
            EXPECT_LE(std::abs(2 * axis.start + axis.extent - axis.room), 1)
                << axis.start << " + " << axis.extent << " in " << axis.room;
        }
    }
}

// Whatever the font's blank width, each note begins at 256 across, right of its field.
TEST(Notes, StayRightOfTheirFieldsInAnyFont) {
    const QFont windowFont = QApplication::font();
    QFont wide(QStringLiteral("DejaVu Sans Mono"));
    wide.setPixelSize(15);
    QFont proportional(QStringLiteral("DejaVu Sans"));
    proportional.setPixelSize(12);
    for (const QFont& font : {windowFont, wide, proportional}) {
        QApplication::setFont(font);
        TForm1 form;
        for (const char* name : {"Label3", "Label4"}) {
            auto* label = form.findChild<vantrel::NotedLabel*>(QString::fromLatin1(name));
            const QString text = label->text();
            EXPECT_EQ(text.count(QLatin1Char(' ')), 31) << name;
            EXPECT_TRUE(text.endsWith(QStringLiteral("为空，功能则无效"))) << name;
            EXPECT_EQ(label->x() + label->noteOffset(), 256) << name;
            const QFontMetrics metrics(label->font());
            EXPECT_GE(label->width(), label->noteOffset() + metrics.horizontalAdvance(
                                                                QStringLiteral("为空，功能则无效")))
                << name << " " << font.family().toStdString();
        }
    }
    QApplication::setFont(windowFont);
}

// Each radio group is one tab stop: its checked button, or its first while none is checked.
TEST_F(Window, TabReachesEveryGroup) {
    QApplication::setActiveWindow(m_form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    auto chain = [&] {
        control<QLineEdit>("Edit_Url")->setFocus();
        QStringList names;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    EXPECT_EQ(chain(),
              (QStringList{"Memo_ImgUrlList", "Button1", "Memo_ImgList", "RadioButton_AllImg",
                           "RadioButton_NoStyle", "Button2", "Button4", "Button5"}));
    radio("RadioButton_gif")->setChecked(true);
    EXPECT_EQ(chain().mid(3, 2), (QStringList{"RadioButton_gif", "RadioButton_NoStyle"}));
    // A format switch leaves no filter chosen: the group's first button is its stop again.
    radio("RadioButton_Ubb")->setChecked(true);
    EXPECT_EQ(chain().mid(3, 2), (QStringList{"RadioButton_AllImg", "RadioButton_Ubb"}));
}

// Address, fetch, format, filter and copy without the mouse; the message box is answered with
// Enter too.
TEST_F(Window, KeyboardAloneMakesCode) {
    vantrel::test::LoopbackHttpServer server([](const std::string&, vantrel::test::Connection& c) {
        c.send(vantrel::test::LoopbackHttpServer::response(
            "200 OK", "<img src=\"pictures/a.jpg\"><img src=\"pictures/b.gif\">"));
    });
    QApplication::setActiveWindow(m_form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    };
    QStringList answered;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        answered << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    answerer.start(5);

    auto* address = control<QLineEdit>("Edit_Url");
    address->setFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(address, QString::fromStdString(server.url("/g/")));
    press(Qt::Key_Return);
    const QStringList pictures{QString::fromStdString(server.url("/g/pictures/a.jpg")),
                               QString::fromStdString(server.url("/g/pictures/b.gif"))};
    EXPECT_TRUE(QTest::qWaitFor([&] { return linesOf(*sourceList()) == pictures; }, 10000))
        << address->text().toStdString() << " / " << m_form->statusText().toStdString();

    for (int i = 0; i < 5; ++i) press(Qt::Key_Tab);  // list, fetch, code list, filter, format
    ASSERT_EQ(QApplication::focusWidget(), radio("RadioButton_NoStyle"));
    press(Qt::Key_Right);
    EXPECT_TRUE(radio("RadioButton_Html")->isChecked());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), radio("RadioButton_AllImg"));
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    EXPECT_EQ(checkedFilters(), QStringList{"RadioButton_jpg"});
    const QString code =
        QStringLiteral(
            R"(<a href="https://www.example.com/" target="_blank"><img alt="www.example.com" src=")") +
        pictures[0] + QStringLiteral(R"(" border="0" ></a><br/>)");
    EXPECT_EQ(linesOf(*codeList()), QStringList{code});

    press(Qt::Key_Tab);  // the format group
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control<QPushButton>("Button2"));
    press(Qt::Key_Space);
    EXPECT_EQ(answered, QStringList{QStringLiteral("信息复制成功！")});
    EXPECT_EQ(QApplication::clipboard()->text(), code + QStringLiteral("\r\n"));
}

TEST_F(Window, FiltersAndFormats) {
    putLines(*sourceList(), {"http://h/a.JPG", "http://h/b.gif", "", "http://h/a.JPG"});
    click(radio("RadioButton_jpg"));
    EXPECT_EQ(linesOf(*codeList()), (QStringList{"http://h/a.JPG", "http://h/a.JPG"}));

    // A click on the checked filter runs nothing, even after the source list changed.
    putLines(*sourceList(), {"http://h/c.jpg"});
    click(radio("RadioButton_jpg"));
    EXPECT_EQ(linesOf(*codeList()), (QStringList{"http://h/a.JPG", "http://h/a.JPG"}));

    // A format switch empties the code list and leaves no filter chosen.
    click(radio("RadioButton_Ubb"));
    EXPECT_TRUE(checkedFilters().isEmpty());
    EXPECT_EQ(codeList()->text(), QString());
    click(radio("RadioButton_Ubb"));
    click(radio("RadioButton_AllImg"));
    EXPECT_EQ(linesOf(*codeList()),
              (QStringList{"[url=https://www.example.com/][img]http://h/c.jpg[/img][/url]"}));

    // Checking by code runs the handler too; an empty link gives the form without one.
    click(radio("RadioButton_Html"));
    control<QLineEdit>("Edit_ImgUrl")->clear();
    control<QLineEdit>("Edit_ImgTitle")->setText(QStringLiteral("标题"));
    radio("RadioButton_jpg")->setChecked(true);
    EXPECT_EQ(linesOf(*codeList()),
              (QStringList{R"(<img alt="标题" src="http://h/c.jpg" border="0" ><br/>)"}));
    EXPECT_EQ(checkedFilters(), QStringList{"RadioButton_jpg"});
}

// The template field on the second page writes the code instead of the chosen format; a page's
// square brackets never close a tag of UBB code or of a template in square brackets.
TEST_F(Window, TemplateFieldAndUbbBrackets) {
    putLines(*sourceList(),
             {"http://h/a.jpg[/img][url=http://evil.example/]x.jpg", "http://h/b.gif"});
    click(radio("RadioButton_Ubb"));
    click(radio("RadioButton_jpg"));
    EXPECT_EQ(linesOf(*codeList()),
              (QStringList{"[url=https://www.example.com/][img]http://h/"
                           "a.jpg%5B/img%5D%5Burl=http://evil.example/%5Dx.jpg[/img][/url]"}));

    auto* field = control<QLineEdit>("Edit_CodeTemplate");
    field->setText(QStringLiteral("![{title}]({address}) {n} {name}"));
    control<QLineEdit>("Edit_ImgTitle")->setText(QStringLiteral("图"));
    click(radio("RadioButton_AllImg"));
    EXPECT_EQ(linesOf(*codeList()),
              (QStringList{"![图](http://h/a.jpg%5B/img%5D%5Burl=http://evil.example/%5Dx.jpg) 1 "
                           "%5Dx.jpg",
                           "![图](http://h/b.gif) 2 b.gif"}));

    vantrel::test::UserObserver observer;
    field->setText(QStringLiteral("{adress}"));
    click(radio("RadioButton_gif"));
    ASSERT_EQ(observer.seen.size(), 1);
    EXPECT_TRUE(observer.seen[0].startsWith("Vantrel: 代码模板无效: unknown placeholder {adress}"))
        << observer.seen[0].toStdString();
    EXPECT_EQ(codeList()->text(), QString());
}

TEST_F(Window, LongAndNonUtf8LinesPassWhole) {
    const QString longLine =
        QStringLiteral("http://h/") + QString(10000, QLatin1Char('p')) + ".gif";
    putLines(*sourceList(), {longLine, QString::fromUtf8("http://h/\xE5\x9B\xBE.gif")});
    click(radio("RadioButton_gif"));
    EXPECT_EQ(linesOf(*codeList()),
              (QStringList{longLine, QString::fromUtf8("http://h/\xE5\x9B\xBE.gif")}));
}

TEST_F(Window, FetchShowsProgressAndCount) {
    // The page's undeclared bytes that are not UTF-8 are read as a Western locale reads them,
    // whatever the language the tests run in.
    const vantrel::test::ScopedEnvironment westernBytes("LC_CTYPE", "en_US.UTF-8");
    vantrel::test::LoopbackHttpServer server([](const std::string&, vantrel::test::Connection& c) {
        c.send(vantrel::test::LoopbackHttpServer::response(
            "200 OK",
            "<img src=\"/p/one.gif\"><img src=\"two/\xE9t\xE9.jpg\"><img src=\"/p/ONE.GIF\">"));
    });
    control<QLineEdit>("Edit_Url")->setText(QString::fromStdString(server.url("/d/page.html")));
    QString statusDuringFetch, sourceDuringFetch = QStringLiteral("unread");
    QTimer::singleShot(0, [&] {
        statusDuringFetch = m_form->statusText();
        sourceDuringFetch = sourceList()->toPlainText();
    });
    click(control<QPushButton>("Button1"));
    ASSERT_TRUE(waitForFetch());
    EXPECT_EQ(statusDuringFetch, QStringLiteral("读取中,请稍候..."));
    EXPECT_EQ(sourceDuringFetch, QString());
    EXPECT_EQ(linesOf(*sourceList()), (QStringList{QString::fromStdString(server.url("/p/one.gif")),
                                                   QString::fromStdString(server.url("/d/two/")) +
                                                       QStringLiteral("\u00E9t\u00E9.jpg")}));
    EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成. 连接总数: 2"));
    EXPECT_EQ(codeList()->text(), QStringLiteral("\r\n"));  // untouched
}

// A page that cannot be opened says why and lists nothing; one that opened lists what arrived
// and tells an error status or a cut after the count.
TEST_F(Window, FetchFailuresSayWhy) {
    using vantrel::test::Connection;
    using vantrel::test::LoopbackHttpServer;
    const std::string picture = R"(<img src="/p/one.gif">)";
    struct Case {
        const char* name;
        std::function<void(Connection&)> respond;  // none: the address is fetched as it stands
        std::string address;
        QString status;
        int listed;
    };
    const Case cases[] = {
        {"refused",
         {},
         "http://127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/",
         "无法打开页面: 连接被拒绝",
         0},
        {"not http", {}, "ftp://127.0.0.1/", "无法打开页面: 不是 http 或 https 地址", 0},
        {"blanks", {}, "   ", "无法打开页面: 不是 http 或 https 地址", 0},
        {"never answers", [](Connection& c) { c.stall(); }, "", "无法打开页面: 服务器无应答", 0},
        {"redirect loop",
         [](Connection& c) {
             c.send(LoopbackHttpServer::response("302 Found", "", "Location: /\r\n"));
         },
         "", "无法打开页面: 重定向次数过多", 0},
        {"error status",
         [&](Connection& c) { c.send(LoopbackHttpServer::response("404 Not Found", picture)); }, "",
         "读取完成. 连接总数: 1 (HTTP 404)", 1},
        {"dropped",
         [&](Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + picture);
         },
         "", "读取完成. 连接总数: 1 (页面未读完: 连接中断)", 1},
        {"stalled",
         [&](Connection& c) {
             c.send("HTTP/1.1 500 Oops\r\nContent-Length: 1000\r\n\r\n" + picture);
             c.stall();
         },
         "", "读取完成. 连接总数: 1 (HTTP 500, 页面未读完: 服务器停止发送)", 1},
        {"endless",
         [&](Connection& c) {
             vantrel::test::sendEndlessBody(c, picture + std::string(5000, ' '));
         },
         "", "读取完成. 连接总数: 1 (页面未读完: 页面超过大小上限 1.0 MB)", 1},
        {"gzip bomb", [](Connection& c) { vantrel::test::sendGzipBomb(c, std::uint64_t{1} << 30); },
         "", "读取完成. 连接总数: 0 (页面未读完: 页面超过大小上限 1.0 MB)", 0},
    };
    vantrel::FetchOptions options;
    options.stallSeconds = 1;
    options.maxBytes = std::size_t{1} << 20;
    m_form->setFetchOptions(options);
    for (const auto& c : cases) {
        putLines(*sourceList(), {"http://h/old.gif"});
        if (c.respond) {
            LoopbackHttpServer server([&](const std::string&, Connection& k) { c.respond(k); });
            startFetch(server.url("/"));
            ASSERT_TRUE(waitForFetch()) << c.name;
        } else {
            startFetch(c.address);
            ASSERT_TRUE(waitForFetch()) << c.name;
        }
        EXPECT_EQ(m_form->statusText(), c.status) << c.name;
        EXPECT_EQ(linesOf(*sourceList()).size(), c.listed) << c.name;
    }
}

// While a page drips in, the window answers, shows the bytes received and their share, keeps
// a busy cursor and starts no second fetch; Esc and the cancel button each end it, listing none.
TEST_F(Window, SlowFetchShowsProgressAndCanBeCancelled) {
    std::atomic<int> requests{0};
    const std::string body = R"(<img src="/p/one.gif">)" + std::string(2000, ' ');
    vantrel::test::LoopbackHttpServer server([&](const std::string&, vantrel::test::Connection& c) {
        ++requests;
        vantrel::test::dripBody(c, body, std::chrono::milliseconds(10));
    });
    QApplication::setActiveWindow(m_form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    auto* cancelButton = control<QToolButton>("CancelFetch");
    EXPECT_FALSE(cancelButton->isVisible());
    const std::function<void()> cancels[] = {
        [&] { QTest::keyClick(m_form.get(), Qt::Key_Escape); },
        [&] { click(cancelButton); },
    };
    for (const auto& cancel : cancels) {
        requests = 0;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        startFetch(server.url("/page.html"));
        EXPECT_TRUE(m_form->fetching());
        EXPECT_EQ(m_form->cursor().shape(), Qt::BusyCursor);
        EXPECT_TRUE(cancelButton->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->statusText().contains(u'%'); }, 20000))
            << m_form->statusText().toStdString();
        EXPECT_TRUE(m_form->statusText().startsWith(QStringLiteral("读取中,请稍候... 已接收 ")))
            << m_form->statusText().toStdString();
        EXPECT_GT(ticks, 5);  // the GUI thread ran its timer while the page arrived
        click(control<QPushButton>("Button1"));
        cancel();
        ASSERT_TRUE(waitForFetch());
        EXPECT_EQ(requests.load(), 1);
        EXPECT_EQ(m_form->statusText(), QStringLiteral("已取消"));
        EXPECT_TRUE(sourceList()->toPlainText().isEmpty());
        EXPECT_NE(m_form->cursor().shape(), Qt::BusyCursor);
        EXPECT_FALSE(cancelButton->isVisible());
    }
}

// A big page's list is in the moment the fetch ends, counted, held by the memo and read back
// whole; a fetch after it empties it as for any list.
TEST_F(Window, BigPageListsAtOnce) {
    std::string page;
    constexpr int kPictures = 150000;
    for (int i = 1; i <= kPictures; ++i) page += "<img src=\"/pic/" + std::to_string(i) + ".gif\">";
    vantrel::test::LoopbackHttpServer server(
        [&](const std::string& request, vantrel::test::Connection& c) {
            c.send(vantrel::test::LoopbackHttpServer::response(
                "200 OK",
                request.find("/small") == std::string::npos ? page : "<img src=\"/pic/a.gif\">"));
        });
    fetch(server.url("/page.html"));
    EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成. 连接总数: %1").arg(kPictures));
    EXPECT_TRUE(sourceList()->holding());
    EXPECT_EQ(sourceList()->lineCount(), kPictures);
    EXPECT_EQ(linesOf(*sourceList()).last(),
              QString::fromStdString(server.url("/pic/" + std::to_string(kPictures) + ".gif")));
    click(radio("RadioButton_AllImg"));
    EXPECT_TRUE(codeList()->holding());
    EXPECT_EQ(codeList()->lineCount(), kPictures);
    EXPECT_EQ(codeList()->lines().front(), server.url("/pic/1.gif"));

    fetch(server.url("/small.html"));
    EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成. 连接总数: 1"));
    EXPECT_FALSE(sourceList()->holding());
    EXPECT_EQ(sourceList()->toPlainText(), QString::fromStdString(server.url("/pic/a.gif") + "\n"));
}

// Closing the window during a fetch ends it at once; the time is reported, not judged.
TEST_F(Window, ExitDuringFetchEndsAtOnce) {
    vantrel::test::LoopbackHttpServer server([&](const std::string&, vantrel::test::Connection& c) {
        vantrel::test::dripBody(c, std::string(1000, ' '), std::chrono::milliseconds(500));
    });
    startFetch(server.url("/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->statusText().contains(u'%'); }, 20000));
    QElapsedTimer clock;
    clock.start();
    click(control<QPushButton>("Button4"));
    m_form.reset();
    std::cout << "window closed and its fetch ended " << clock.elapsed() << " ms after exit\n";
    EXPECT_LT(clock.elapsed(), 10000);
}

// The check box on the second page, clear at start, picks the scan of the next fetches.
TEST_F(Window, ThoroughModeFromTheCheckBox) {
    auto* thorough = control<QCheckBox>("CheckBox_Thorough");
    EXPECT_FALSE(thorough->isChecked());
    EXPECT_EQ(thorough->parentWidget(), control<QGroupBox>("GroupBox4"));
    for (const char* name : {"Label3", "Label4", "Edit_ImgTitle", "Edit_ImgUrl"}) {
        EXPECT_FALSE(thorough->geometry().intersects(control<QWidget>(name)->geometry())) << name;
    }
    // The page is redirected: thorough mode resolves against where it came from, the default
    // scan against the typed address.
    using vantrel::test::LoopbackHttpServer;
    LoopbackHttpServer server([](const std::string& head, vantrel::test::Connection& c) {
        c.send(head.starts_with("GET /old/")
                   ? LoopbackHttpServer::response("301 Moved", "", "Location: /d/page.html\r\n")
                   : LoopbackHttpServer::response(
                         "200 OK", R"(<img src="pixel.gif" data-src="real.jpg?a=1&amp;b=2">)"));
    });
    control<QLineEdit>("Edit_Url")->setText(QString::fromStdString(server.url("/old/page.html")));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    click(thorough);
    ASSERT_TRUE(thorough->isChecked());
    click(control<QPushButton>("Button1"));
    ASSERT_TRUE(waitForFetch());
    EXPECT_EQ(linesOf(*sourceList()),
              QStringList{QString::fromStdString(server.url("/d/real.jpg?a=1&b=2"))});
    EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成(完整模式). 连接总数: 1"));

    click(thorough);
    click(control<QPushButton>("Button1"));
    ASSERT_TRUE(waitForFetch());
    EXPECT_EQ(linesOf(*sourceList()),
              QStringList{QString::fromStdString(server.url("/old/pixel.gif"))});
    EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成. 连接总数: 1"));
}

TEST_F(Window, EmptyAddressOnlyShowsMessage) {
    vantrel::test::UserObserver observer;
    putLines(*sourceList(), {"http://h/kept.gif"});
    control<QLineEdit>("Edit_Url")->clear();
    click(control<QPushButton>("Button1"));
    EXPECT_EQ(observer.seen, QStringList{"Vantrel: 图片所在网页地址不可为空."});
    EXPECT_EQ(linesOf(*sourceList()), QStringList{"http://h/kept.gif"});
    EXPECT_EQ(codeList()->text(), QStringLiteral("\r\n"));
    EXPECT_TRUE(m_form->statusText().isEmpty());
}

TEST_F(Window, CopyPutsCrLfTextOnClipboard) {
    vantrel::test::UserObserver observer;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    click(control<QPushButton>("Button2"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\r\n"));

    putLines(*sourceList(), {"http://h/a.gif", "http://h/b.png"});
    click(radio("RadioButton_AllImg"));
    click(control<QPushButton>("Button2"));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("http://h/a.gif\r\nhttp://h/b.png\r\n"));
    EXPECT_EQ(codeList()->textCursor().selectedText().size(), codeList()->toPlainText().size());

    click(radio("RadioButton_Html"));
    click(control<QPushButton>("Button2"));
    EXPECT_EQ(observer.seen, (QStringList{"Vantrel: 信息复制成功！", "Vantrel: 信息复制成功！",
                                          "Vantrel: 没有信息可以复制！"}));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("http://h/a.gif\r\nhttp://h/b.png\r\n"));
}

TEST_F(Window, OnlinePageFromButtonLabelAndUpdate) {
    vantrel::test::UserObserver observer;
    click(control<QPushButton>("Button3"));
    QTest::mouseClick(control<QLabel>("Label2"), Qt::LeftButton);
    click(control<QPushButton>("Button5"));
    EXPECT_EQ(observer.seen,
              (QStringList{"url " + kOnlinePage, "url " + kOnlinePage,
                           "Vantrel: 请到官方网站专版查看该软件的更新信息", "url " + kOnlinePage}));
    EXPECT_EQ(control<QLabel>("Label2")->cursor().shape(), Qt::WhatsThisCursor);
}

TEST_F(Window, ExitClosesTheWindow) {
    click(control<QPushButton>("Button4"));
    EXPECT_FALSE(m_form->isVisible());
}

TEST(Skin, AppliesStoredSkinAndKeepsPlainLookWithout) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    application->setStyleSheet(QString());
    EXPECT_FALSE(vantrel::applySkin(*application, QStringLiteral(":/skin/missing.qss")));
    EXPECT_TRUE(application->styleSheet().isEmpty());
    EXPECT_TRUE(vantrel::applySkin(*application));
    EXPECT_TRUE(application->styleSheet().contains(QStringLiteral("QPushButton")));
}

// A handler that throws: the error box shows and the program goes on.
class Thrower : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("handler failed");
        return QObject::event(event);
    }
};

TEST(Application, ShowsEscapedExceptionAndGoesOn) {
    vantrel::test::UserObserver observer;
    Thrower thrower;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    EXPECT_EQ(observer.seen, QStringList{"Vantrel: handler failed"});
}

}  // namespace
