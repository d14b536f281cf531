// The window shows, keeps and copies text exactly as the page and the user gave it. Each test
// names the case in which it once did not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/Skin.h"
#include "tests/app/UserObserver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/LoopbackHttpServer.h"

using vantrel::test::linesOf;
using vantrel::test::putLines;

namespace {

class WindowText : public vantrel::test::WindowFixture {
protected:
    void click(const char* name) {
        QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton);
    }
};

// "请到官方网站专版查看该软件的更新信息" lost "信息" to the skin's minimum label width.
TEST_F(WindowText, MessageBoxesShowTheirWholeText) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString oldSheet = application->styleSheet();
    const QFont windowFont = QApplication::font();
    ASSERT_TRUE(vantrel::applySkin(*application));
    QFont wide(QStringLiteral("DejaVu Sans"));
    wide.setPixelSize(17);
    QFont narrow(QStringLiteral("DejaVu Sans Condensed"));
    narrow.setPixelSize(9);
    for (const QFont& font : {windowFont, wide, narrow}) {
        QApplication::setFont(font);
        vantrel::test::UserObserver observer;
        control<QLineEdit>("Edit_Url")->clear();
        click("Button1");  // the empty address
        click("Button2");  // copied
        click("RadioButton_Html");
        click("Button2");  // nothing to copy
        click("Button5");  // the update notice
        EXPECT_EQ(observer.seen.size(), 5) << font.family().toStdString();
        EXPECT_EQ(observer.clipped.join(QStringLiteral("; ")).toStdString(), "")
            << font.family().toStdString();
        click("RadioButton_NoStyle");
    }
    QApplication::setFont(windowFont);
    application->setStyleSheet(oldSheet);
}

// A pasted "http://…/page.html" with a line break behind it fetched nothing; a title with a line
// break turned 2 addresses into 4 code lines; a link with CR LF split the UBB tag.
TEST_F(WindowText, SingleLineFieldsKeepTheFirstLineOfAPaste) {
    struct Case {
        const char* field;
        QString before;
        int cursor;
        QString pasted, want;
    };
    const Case cases[] = {
        {"Edit_Url", "", 0, "http://h/d/page.html\n", "http://h/d/page.html"},
        {"Edit_ImgTitle", "", 0, "first\nsecond", "first"},
        {"Edit_ImgUrl", "", 0, "http://l/\r\n", "http://l/"},
        {"Edit_ImgUrl", "http://l/", 7, "x\ry\r\nz", "http://xl/"},  // the text around stays
        {"Edit_ImgTitle", "ab", 1, QStringLiteral("one\u2028two\u2029"), "aoneb"},
        {"Edit_ImgTitle", "ab", 2, QStringLiteral("\u0085tail"), "ab"},
        {"Edit_ImgTitle", "", 0, QStringLiteral("a\u00A0b\tc"), QStringLiteral("a\u00A0b\tc")},
    };
    for (const auto& c : cases) {
        auto* field = control<QLineEdit>(c.field);
        field->setText(c.before);
        field->setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(c.pasted);
        field->paste();
        EXPECT_EQ(field->text(), c.want) << c.field << " " << c.pasted.toStdString();
    }

    // Composed through an input method.
    auto* title = control<QLineEdit>("Edit_ImgTitle");
    title->clear();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("标题\n第二行"));
    QApplication::sendEvent(title, &composed);
    EXPECT_EQ(title->text(), QStringLiteral("标题"));

    // Two addresses, one code line each.
    putLines(*sourceList(), {"http://h/a.gif", "http://h/b.gif"});
    click("RadioButton_Html");
    click("RadioButton_AllImg");
    EXPECT_EQ(linesOf(*codeList()).size(), 2);
}

// Two addresses holding U+2028 counted as 4, and a no-break space read back as a blank.
TEST_F(WindowText, ListLinesAreExactlyWhatTheyHold) {
    vantrel::test::LoopbackHttpServer server([](const std::string&, vantrel::test::Connection& c) {
        c.send(vantrel::test::LoopbackHttpServer::response(
            "200 OK",
            "<img src=\"/one\xE2\x80\xA8line.gif\"><img src=\"/two\xC2\xA0words.gif\">"
            "<img src=\"/three\xE2\x80\xA8more.gif\">"));
    });
    fetch(server.url("/"));
    const QString root = QString::fromStdString(server.url("/"));
    const QStringList want = {root + QStringLiteral("one\u2028line.gif"),
                              root + QStringLiteral("two\u00A0words.gif"),
                              root + QStringLiteral("three\u2028more.gif")};
    EXPECT_EQ(m_form->statusText(), QStringLiteral("读取完成. 连接总数: 3"));
    EXPECT_EQ(linesOf(*sourceList()), want);
    click("RadioButton_gif");
    EXPECT_EQ(linesOf(*codeList()), want);
}

// A code list edited by hand to "abc" was copied as "abc\r\n".
TEST_F(WindowText, CopyTakesTheCodeListsWholeTextUnchanged) {
    vantrel::test::UserObserver observer;
    struct Case {
        QString typed, want;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"abc\n", "abc\r\n"},
        {"\n", "\r\n"},
        {"a\n\nb", "a\r\n\r\nb"},
        {QStringLiteral("no\u00A0break\u2028inside"), QStringLiteral("no\u00A0break\u2028inside")},
    };
    for (const auto& c : cases) {
        codeList()->setPlainText(c.typed);
        click("Button2");
        EXPECT_EQ(QApplication::clipboard()->text(), c.want) << c.typed.toStdString();
    }
}

// The site label opened the page on a release after pressing elsewhere, and twice on a double
// click.
TEST_F(WindowText, SiteLabelActsOnAClickOnce) {
    struct Case {
        const char* gesture;
        void (*act)(QWidget* label);
        int opened;
    };
    const Case cases[] = {
        {"click", [](QWidget* l) { QTest::mouseClick(l, Qt::LeftButton); }, 1},
        {"double click",  // as Qt delivers it: the second press comes with a double-click event
         [](QWidget* l) {
             QTest::mouseClick(l, Qt::LeftButton);
             QTest::mousePress(l, Qt::LeftButton);
             QTest::mouseDClick(l, Qt::LeftButton);
             QTest::mouseRelease(l, Qt::LeftButton);
         },
         1},
        {"release only", [](QWidget* l) { QTest::mouseRelease(l, Qt::LeftButton); }, 0},
        {"press, release outside",
         [](QWidget* l) {
             QTest::mousePress(l, Qt::LeftButton);
             QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(l->width() + 20, -20));
         },
         0},
        {"right click", [](QWidget* l) { QTest::mouseClick(l, Qt::RightButton); }, 0},
    };
    for (const auto& c : cases) {
        vantrel::test::UserObserver observer;
        c.act(control<QLabel>("Label2"));
        EXPECT_EQ(observer.seen.size(), c.opened) << c.gesture;
    }
}

// The status bar showed the window font, the skin keeping the bar's own font from its label.
TEST(WindowStatusBar, UsesTheSystemsStatusBarFont) {
    const QFont oldFont = QApplication::font("QStatusBar");
    QFont system(QStringLiteral("DejaVu Sans"));
    system.setPixelSize(14);
    QApplication::setFont(system, "QStatusBar");
    {
        TForm1 form;
        const auto* panel = form.findChild<QLabel*>(QStringLiteral("StatusPanel"));
        EXPECT_EQ(panel->font(), system);
        EXPECT_NE(panel->font(), QApplication::font());
    }
    QApplication::setFont(oldFont, "QStatusBar");
}

// A theme tool that replaced the application font (qt6ct) cut texts and wrapped tile texts: the
// skin pins the designed font of every control, the status bar keeping the system's own.
TEST_F(WindowText, TheSkinPinsTheDesignedFontsUnderAnyApplicationFont) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString oldSheet = application->styleSheet();
    const QFont windowFont = QApplication::font();
    const QFont statusBarFont = QApplication::font("QStatusBar");
    ASSERT_TRUE(vantrel::applySkin(*application));
    QFont themed(QStringLiteral("DejaVu Sans"));
    themed.setPointSize(14);
    QApplication::setFont(themed);  // as the theme sets it, once the window is up
    QApplication::setFont(themed, "QStatusBar");
    const QStringList designed{
        "Label1",          "Edit_Url",     "Memo_ImgUrlList", "Button1",        "RadioButton_jpg",
        "RadioButton_Ubb", "Button2",      "Label3",          "Edit_ImgTitle",  "CheckBox_Thorough",
        "Button4",         "PageControl1", "PreviewRefresh",  "PreviewLoadAll", "PreviewOrder",
        "PreviewStatus",   "PreviewList",  "CheckBox_MinSize"};
    for (const QString& name : designed) {
        auto* widget = m_form->findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        const QFontInfo font(widget->font());
        EXPECT_EQ(font.pixelSize(), 12) << name.toStdString();
        EXPECT_EQ(widget->font().families().value(0), QStringLiteral("宋体")) << name.toStdString();
    }
    EXPECT_EQ(control<QLabel>("StatusPanel")->font().family(), statusBarFont.family());
    QApplication::setFont(windowFont);
    QApplication::setFont(statusBarFont, "QStatusBar");
    application->setStyleSheet(oldSheet);
}

// Pasting 10 MB into the address field froze the window for 40 s: a paste that would make the
// address longer than any server takes is refused whole, what was typed kept, and the status bar
// says why.
TEST_F(WindowText, TheAddressFieldRefusesTextPastAnAddressLength) {
    auto* field = control<QLineEdit>("Edit_Url");
    field->clear();
    QTest::keyClicks(field, QStringLiteral("http://h/"));
    QApplication::clipboard()->setText(QString(TForm1::kMaxAddressLength, QLatin1Char('x')) +
                                       QStringLiteral("\nsecond line"));
    // The keys and the context menu's paste are measured before the field takes the text; a
    // paste by any other way is refused as it goes in.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("http://h/"));
    EXPECT_EQ(m_form->statusText(), QStringLiteral("地址太长, 未放入: 网页地址最多 65536 个字符"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("http://h/"));
    EXPECT_EQ(m_form->statusText(), QStringLiteral("地址太长, 未放入: 网页地址最多 65536 个字符"));
    // Up to the bound it goes in.
    QApplication::clipboard()->setText(QString(TForm1::kMaxAddressLength - 9, QLatin1Char('x')));
    field->paste();
    EXPECT_EQ(field->text().size(), TForm1::kMaxAddressLength);
    QTest::keyClicks(field, QStringLiteral("y"));
    EXPECT_EQ(field->text().size(), TForm1::kMaxAddressLength);
}

// The fields stopped at 32,767 characters.
TEST_F(WindowText, FieldsTakeTextOfAnyLength) {
    const QString longText = QStringLiteral("http://h/") + QString(40000, QLatin1Char('x'));
    for (const char* name : {"Edit_Url", "Edit_ImgTitle", "Edit_ImgUrl"}) {
        auto* field = control<QLineEdit>(name);
        field->clear();
        QApplication::clipboard()->setText(longText);
        field->paste();
        QTest::keyClicks(field, QStringLiteral("yz"));
        EXPECT_EQ(field->text().size(), longText.size() + 2) << name;
    }
}

// A 6 px strip showed at the right and bottom of both pages.
TEST_F(WindowText, BoxesFillTheirPages) {
    auto* tabs = control<QTabWidget>("PageControl1");
    struct Case {
        const char* page;
        const char* box;
        int height;  // 0: the page's
    };
    const Case cases[] = {{"TabSheet1", "GroupBox1", 380}, {"TabSheet2", "GroupBox4", 0}};
    for (const auto& c : cases) {
        auto* page = control<QWidget>(c.page);
        tabs->setCurrentWidget(page);
        QApplication::processEvents();
        const QSize want(page->width(), c.height != 0 ? c.height : page->height());
        EXPECT_EQ(control<QGroupBox>(c.box)->geometry(), QRect(QPoint(0, 0), want)) << c.box;
    }
    tabs->setCurrentIndex(0);
}

// Without a display the window aborted with status 134 and Qt's messages.
TEST(WindowStart, WithoutADisplaySaysSoInOneLineAndFails) {
    struct Case {
        const char* display;   // nullptr: not set
        const char* platform;  // nullptr: not set
    };
    const Case cases[] = {{nullptr, nullptr}, {"", "xcb"}, {":97", nullptr}, {":97", "xcb"}};
    for (const auto& c : cases) {
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (c.display) environment.insert("DISPLAY", c.display);
        if (c.platform) environment.insert("QT_QPA_PLATFORM", c.platform);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());  // a guard of its own
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VANTREL_WINDOW_PROGRAM), {});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString display = c.display ? c.display : "(unset)";
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << display.toStdString();
        EXPECT_EQ(process.exitCode(), 1) << display.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("vantrel: cannot open the display")))
            << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
