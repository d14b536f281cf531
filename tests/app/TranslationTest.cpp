// The window's texts in the language of the system (ctest runs these under LANG=zh_CN.UTF-8 and
// LANG=en_US.UTF-8), every text fitting its designed control, and the names screen readers read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <utility>

#include "app/FetchStatus.h"
#include "app/Skin.h"
#include "app/TForm1.h"

namespace {

bool chinese() { return QLocale::system().language() == QLocale::Chinese; }

struct Text {
    const char* control;
    const char* chinese;
    const char* english;
};

QString want(const Text& text) {
    return QString::fromUtf8(chinese() ? text.chinese : text.english);
}

// The window as users see it: with its skin, whose paddings take room from the texts.
class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        m_unskinned = qApp->styleSheet();
        ASSERT_TRUE(vantrel::applySkin(*qApp));
        m_form = std::make_unique<TForm1>();
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void TearDown() override {
        m_form.reset();
        qApp->setStyleSheet(m_unskinned);
    }
    template <class T>
    T* control(const char* name) {
        T* widget = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString m_unskinned;
    std::unique_ptr<TForm1> m_form;
};

TEST_F(Translation, WindowTextsFollowTheSystemLanguage) {
    // The caption is the product name and the version, in every language.
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Vantrel1.01.2010.10.16"));
    const Text buttons[] = {
        {"Button1", "批量获取图片地址", "Get image links"},
        {"Button2", "复制", "Copy"},
        {"Button3", "在线版", "Online"},
        {"Button4", "退出", "Exit"},
        {"Button5", "更新", "Update"},
        {"RadioButton_AllImg", "全部", "All"},
        {"RadioButton_jpg", "jpg", "jpg"},
        {"RadioButton_bmp", "bmp", "bmp"},
        {"RadioButton_NoStyle", "无格式", "Plain"},
        {"RadioButton_Html", "Html格式", "HTML"},
        {"RadioButton_Ubb", "UBB格式", "UBB"},
    };
    for (const Text& text : buttons) {
        EXPECT_EQ(control<QAbstractButton>(text.control)->text(), want(text)) << text.control;
    }
    const Text groups[] = {{"GroupBox2", "筛选类型", "File type"},
                           {"GroupBox3", "代码格式", "Code format"}};
    for (const Text& text : groups) {
        EXPECT_EQ(control<QGroupBox>(text.control)->title(), want(text)) << text.control;
    }
    const Text labels[] = {
        {"Label1", "获取图片链接:", "Picture links:"},
        {"Label3", "图片说明:                               为空，功能则无效",
         "Title:                               Leave empty to omit"},
        {"Label4", "图片链接:                               为空，功能则无效",
         "Link:                               Leave empty to omit"},
    };
    for (const Text& text : labels) {
        EXPECT_EQ(control<QLabel>(text.control)->text(), want(text)) << text.control;
    }
    auto* pages = control<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->tabText(0), want({"", "主选项", "Main"}));
    EXPECT_EQ(pages->tabText(1), want({"", "辅助项", "Options"}));
    EXPECT_EQ(control<QLineEdit>("Edit_SoftVer")->text(), QStringLiteral("1.01.2010.10.16"));

    // Status texts of a fetch.
    vantrel::FetchResult unreachable;
    unreachable.problem = vantrel::FetchProblem::HostNotFound;
    EXPECT_EQ(vantrel::FetchStatus::failed(unreachable),
              want({"", "无法打开页面: 找不到主机", "Cannot open the page: host not found"}));
    EXPECT_EQ(vantrel::FetchStatus::cancelled(), want({"", "已取消", "Cancelled"}));
    EXPECT_EQ(vantrel::FetchStatus::reading(),
              want({"", "读取中,请稍候...", "Reading, please wait..."}));
}

// Each message box shows its whole text, in the system language.
TEST_F(Translation, MessageBoxesShowTheirWholeTexts) {
    QStringList seen;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        EXPECT_LE(label->sizeHint().width(), label->width()) << box->text().toStdString();
        seen << box->windowTitle() + QStringLiteral(": ") + box->text();
        box->buttons().front()->click();
    });
    answerer.start(5);
    auto click = [](QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); };
    control<QLineEdit>("Edit_Url")->clear();
    click(control<QPushButton>("Button1"));
    click(control<QPushButton>("Button2"));  // the code list's one empty line is copied
    click(control<QAbstractButton>("RadioButton_Html"));  // and a format switch empties it
    click(control<QPushButton>("Button2"));
    const Text messages[] = {
        {"", "图片所在网页地址不可为空.", "The page address must not be empty."},
        {"", "信息复制成功！", "Copied to the clipboard!"},
        {"", "没有信息可以复制！", "Nothing to copy!"},
    };
    QStringList want;
    for (const Text& message : messages) want << QStringLiteral("Vantrel: ") + ::want(message);
    EXPECT_EQ(seen, want);
}

// The room the style leaves a button's text: a push button's frame and padding or a radio
// button's or check box's indicator taken off. Size hints would add the style's minimum sizes,
// which the designed 75-pixel buttons are below in every language.
QRect textRoom(QAbstractButton* button) {
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        return push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
    return button->style()->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
}

// No text is cut: each text lies within the room its designed control gives it, and labels'
// and group boxes' size hints, which hold their whole texts, within their designed sizes.
TEST_F(Translation, EveryTextFitsItsControl) {
    for (QAbstractButton* button : m_form->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QTabBar*>(button->parentWidget()) != nullptr) continue;  // scroll arrows
        if (qobject_cast<QToolButton*>(button) != nullptr) continue;  // sized by its layout
        const QFontMetrics metrics(button->font());
        const QRect room = textRoom(button);
        EXPECT_LE(metrics.horizontalAdvance(button->text()), room.width())
            << button->objectName().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << button->objectName().toStdString();
        EXPECT_TRUE(button->rect().contains(room)) << button->objectName().toStdString();
    }
    for (QLabel* label : m_form->findChildren<QLabel*>()) {
        if (label->isHidden()) continue;  // the status bar's charset, shown after a fetch
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
        EXPECT_LE(label->sizeHint().height(), label->height()) << label->objectName().toStdString();
        // Labels that size themselves to their text must still end inside their box.
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()))
            << label->objectName().toStdString();
    }
    for (QGroupBox* group : m_form->findChildren<QGroupBox*>()) {
        EXPECT_LE(group->minimumSizeHint().width(), group->width())  // the title's width
            << group->objectName().toStdString();
    }
    // The names at the left of the option fields end where the fields begin.
    const std::pair<const char*, const char*> named[] = {{"Label3", "Edit_ImgTitle"},
                                                         {"Label4", "Edit_ImgUrl"}};
    for (const auto& [labelName, fieldName] : named) {
        auto* label = control<QLabel>(labelName);
        const QString name = label->text().section(QStringLiteral("  "), 0, 0);
        EXPECT_LE(label->x() + QFontMetrics(label->font()).horizontalAdvance(name),
                  control<QWidget>(fieldName)->x())
            << labelName;
    }
    // The status bar's cancel button, shown while a page arrives, gets the room its text asks.
    auto* cancel = control<QToolButton>("CancelFetch");
    cancel->show();
    QApplication::processEvents();
    EXPECT_LE(cancel->sizeHint().width(), cancel->width());
    EXPECT_LE(QFontMetrics(cancel->font()).height(), cancel->height());
    auto* pages = control<QTabWidget>("PageControl1");
    EXPECT_LE(pages->tabBar()->sizeHint().width(), pages->width());
    for (int i = 0; i < pages->count(); ++i) {
        const QFontMetrics metrics(pages->tabBar()->font());
        EXPECT_LE(metrics.horizontalAdvance(pages->tabText(i)), pages->tabBar()->tabRect(i).width())
            << i;
    }
}

// Every input that takes the focus has a name for screen readers, in the window's language.
TEST_F(Translation, EveryInputHasAnAccessibleName) {
    const Text named[] = {
        {"Edit_Url", "图片所在网页地址", "Page address"},
        {"Memo_ImgUrlList", "获取图片链接", "Picture links"},
        {"Memo_ImgList", "生成的代码", "Code lines"},
        {"Edit_ImgTitle", "图片说明", "Picture title"},
        {"Edit_ImgUrl", "图片链接", "Picture link"},
        {"Edit_SoftVer", "版本号", "Version"},
        {"StatusBar1", "状态栏", "Status bar"},
        {"StatusPanel", "状态", "Status"},
    };
    for (const Text& text : named) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(control<QWidget>(text.control));
        ASSERT_NE(accessible, nullptr) << text.control;
        EXPECT_EQ(accessible->text(QAccessible::Name), want(text)) << text.control;
    }
    for (const char* field : {"Edit_ImgTitle", "Edit_ImgUrl"}) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(control<QWidget>(field));
        EXPECT_EQ(accessible->text(QAccessible::Description),
                  want({"", "为空，功能则无效", "Leave empty to omit"}))
            << field;
    }
    QList<QWidget*> inputs;
    for (auto* w : m_form->findChildren<QLineEdit*>()) inputs << w;
    for (auto* w : m_form->findChildren<QPlainTextEdit*>()) inputs << w;
    for (auto* w : m_form->findChildren<QAbstractButton*>()) inputs << w;
    for (QWidget* input : inputs) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(input);
        ASSERT_NE(accessible, nullptr) << input->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << input->objectName().toStdString();
    }
}

// Qt reported the current tab as focused wherever the focus was, and named the tab bar's scroll
// buttons in English alone.
TEST_F(Translation, TabsAsScreenReadersShouldSeeThem) {
    auto* pages = control<QTabWidget>("PageControl1");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(pages->tabBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), pages->count() + 2);
    const auto tabState = [&](int tab) { return bar->child(tab)->state(); };
    control<QLineEdit>("Edit_Url")->setFocus();
    for (int tab = 0; tab < pages->count(); ++tab) {
        EXPECT_EQ(bar->child(tab)->role(), QAccessible::PageTab);
        EXPECT_EQ(bar->child(tab)->text(QAccessible::Name), pages->tabText(tab));
        EXPECT_FALSE(tabState(tab).focused) << tab;
        EXPECT_EQ(tabState(tab).selected, tab == 0) << tab;
        EXPECT_EQ(bar->indexOfChild(bar->child(tab)), tab);
    }
    pages->tabBar()->setFocus();
    EXPECT_TRUE(tabState(0).focused);
    EXPECT_FALSE(tabState(1).focused);
    bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(tabState(1).focused && tabState(1).selected);
    EXPECT_EQ(bar->child(pages->count())->text(QAccessible::Name),
              want({"", "向左滚动", "Scroll left"}));
    EXPECT_EQ(bar->child(pages->count() + 1)->text(QAccessible::Name),
              want({"", "向右滚动", "Scroll right"}));
    pages->setCurrentIndex(0);
}

}  // namespace
