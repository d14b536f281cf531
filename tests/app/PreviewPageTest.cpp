#include "app/PreviewPage.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <chrono>
#include <string>
#include <vector>

#include "app/HostPace.h"
#include "app/PreviewDelegate.h"
#include "app/PreviewModel.h"
#include "tests/app/WindowFixture.h"
#include "tests/links/save/SaveTestFolder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PathServer.h"
#include "tests/support/PictureServer.h"

namespace vantrel::test {
namespace {

class Preview : public WindowFixture {
protected:
    PreviewPage* page() { return control<PreviewPage>("TabSheet3"); }
    void setSource(const std::vector<std::string>& paths) {
        QStringList lines;
        for (const auto& path : paths) lines << QString::fromStdString(m_server.url(path));
        putLines(*sourceList(), lines);
    }
    // Shows the page, which loads what the source list holds, and waits until it has.
    void look() {
        control<QTabWidget>("PageControl1")->setCurrentWidget(page());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return page()->current() && !page()->loading(); }, 20000));
    }
    QListView* list() { return control<QListView>("PreviewList"); }
    // The tiles the list shows, in the order it places them: by rows, each from the left.
    QList<QModelIndex> tiles() {
        QList<QModelIndex> shown;
        const QAbstractItemModel& model = *list()->model();
        for (int row = 0; row < model.rowCount(); ++row) shown << model.index(row, 0);
        std::sort(shown.begin(), shown.end(), [&](const QModelIndex& a, const QModelIndex& b) {
            const QRect first = list()->visualRect(a), second = list()->visualRect(b);
            return first.y() != second.y() ? first.y() < second.y() : first.x() < second.x();
        });
        return shown;
    }
    static QString sizeText(const QModelIndex& tile) { return tile.data().toString(); }
    static QString info(const QModelIndex& tile) {
        return tile.data(PreviewModel::InfoRole).toString();
    }
    static bool ticked(const QModelIndex& tile) {
        return tile.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    }
    // A click as the user's, where the list draws the tile's part.
    void click(const QModelIndex& tile, QRect PreviewDelegate::Parts::*part) {
        const auto parts = PreviewDelegate::partsOf(list()->visualRect(tile), tile, list());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, (parts.*part).center());
    }
    PictureServer m_server;
};

TEST_F(Preview, ATileForEachAddressWithSizeTypeAndWhyItFails) {
    struct Case {
        std::string path, size, info;
        bool thumbnail;
        bool ticked;  // a failed one starts unticked
    };
    const bool webp = QImageReader::supportedImageFormats().contains("webp");
    const Case cases[] = {
        {"/p/baseline-40x30.jpg", "40 × 30", "415 B · image/jpeg", true, true},
        {"/p/rgb-64x48.png", "64 × 48", "329 B · image/png", true, true},
        {"/p/missing.png", "? × ?", "HTTP 404", false, false},
        {"/p/pal-21x13.gif", "21 × 13", "55 B · image/gif", true, true},
        {"/html/rgb-64x48.png", "? × ?", "不是图片 (text/html)", false, false},
        {"/p/alpha-300x200.webp", "300 × 200", "264 B · image/webp", webp, true},
        {"/p/core-5x3.bmp", "5 × 3", "74 B · image/bmp", true, true},
        {"/disguised/rgb-64x48.png", "? × ?", "不是图片 (image/png)", false, false},
        {"/damaged/info-17x9.bmp", "? × ?", "图片已损坏", false, false},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(c.path);
    setSource(paths);
    look();
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), std::ssize(cases));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(accessible, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QModelIndex& tile = shown[static_cast<qsizetype>(i)];
        const QString address = QString::fromStdString(m_server.url(cases[i].path));
        EXPECT_EQ(tile.data(PreviewModel::AddressRole).toString(), address);
        EXPECT_EQ(sizeText(tile).toStdString(), cases[i].size) << cases[i].path;
        EXPECT_EQ(info(tile).toStdString(), cases[i].info) << cases[i].path;
        EXPECT_EQ(ticked(tile), cases[i].ticked) << cases[i].path;
        EXPECT_EQ(tile.data(PreviewModel::FileNameRole).toString().toStdString(),
                  cases[i].path.substr(cases[i].path.rfind('/') + 1));
        const QPixmap thumbnail = tile.data(Qt::DecorationRole).value<QPixmap>();
        EXPECT_EQ(!thumbnail.isNull(), cases[i].thumbnail) << cases[i].path;
        EXPECT_LE(thumbnail.width(), 120) << cases[i].path;
        EXPECT_EQ(tile.data(Qt::ToolTipRole).toString(), address);
        // A screen reader names each tile by its address, as it named each tick.
        QAccessibleInterface* cell = accessible->child(static_cast<int>(i));
        ASSERT_NE(cell, nullptr) << cases[i].path;
        EXPECT_EQ(cell->text(QAccessible::Name), address);
        EXPECT_TRUE(cell->state().checkable) << cases[i].path;
        EXPECT_EQ(cell->state().checked, cases[i].ticked) << cases[i].path;
    }
    EXPECT_EQ(control<QLabel>("PreviewStatus")->text(), "已载入 9 / 9, 失败 4, 隐藏 0");
    EXPECT_FALSE(tiles()[5].data(PreviewModel::HotlinkRole).toBool());  // not checked
}

TEST_F(Preview, FullSizeMarksUpgradedTilesAndSavingWritesTheTickedPictures) {
    const auto picture = [](std::string_view file) {
        return ServedPath{test::testPictureBytes(file), "Content-Type: image/jpeg\r\n"};
    };
    PathServer server({{"/wp-content/uploads/a-40x30.jpg", picture("baseline-40x30.jpg")},
                       {"/wp-content/uploads/a.jpg", picture("rgb-64x48.png")},
                       {"/wp-content/uploads/b-40x30.jpg", picture("progressive-33x17.jpg")},
                       {"/c.gif", picture("pal-21x13.gif")}});
    const auto url = [&](std::string_view path) {
        return QString::fromStdString(server.url(path));
    };
    putLines(*sourceList(), {url("/wp-content/uploads/a-40x30.jpg"),
                             url("/wp-content/uploads/b-40x30.jpg"), url("/c.gif")});
    control<QCheckBox>("CheckBox_FullSize")->setChecked(true);
    look();
    ASSERT_EQ(tiles().size(), 3);
    EXPECT_EQ(tiles()[0].data(PreviewModel::AddressRole).toString(),
              url("/wp-content/uploads/a.jpg"));
    EXPECT_EQ(sizeText(tiles()[0]).toStdString(), "64 × 48") << "the original's size";
    EXPECT_TRUE(info(tiles()[0]).startsWith(QStringLiteral("原图 · ")))
        << info(tiles()[0]).toStdString();
    // No original there: the thumbnail stays, unmarked.
    EXPECT_EQ(tiles()[1].data(PreviewModel::AddressRole).toString(),
              url("/wp-content/uploads/b-40x30.jpg"));
    EXPECT_FALSE(info(tiles()[1]).startsWith(QStringLiteral("原图")));

    click(tiles()[2], &PreviewDelegate::Parts::tickClick);
    SaveTestFolder folder;
    page()->saveTickedInto(QString::fromStdString(folder.path()));
    EXPECT_TRUE(control<QToolButton>("CancelFetch")->isVisibleTo(m_form.get())) << "cancel offered";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->saving(); }, 20000));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"a.png", "b-40x30.jpg"}))
        << "the ticked pictures, the original among them";
    EXPECT_TRUE(
        control<QLabel>("StatusPanel")->text().startsWith(QStringLiteral("已保存 2 张图片到")))
        << control<QLabel>("StatusPanel")->text().toStdString();
    EXPECT_FALSE(control<QToolButton>("CancelFetch")->isVisibleTo(m_form.get()));
}

TEST_F(Preview, ClicksAndKeysTurnTheTicksAndTabStepsThroughThem) {
    setSource({"/p/baseline-40x30.jpg", "/p/rgb-64x48.png", "/p/pal-21x13.gif"});
    look();
    click(tiles()[0], &PreviewDelegate::Parts::tickClick);
    click(tiles()[1], &PreviewDelegate::Parts::thumbnail);  // beside the tick: nothing
    EXPECT_FALSE(ticked(tiles()[0]));
    EXPECT_TRUE(ticked(tiles()[1]));
    click(tiles()[0], &PreviewDelegate::Parts::tickClick);
    EXPECT_TRUE(ticked(tiles()[0]));
    // From the apply button, Tab reaches each tick in turn, Space turns the one it is on, and
    // past the last one the focus leaves the list; Shift+Tab comes back to the last one.
    auto* apply = control<QPushButton>("PreviewApply");
    apply->setFocus();
    for (int row = 0; row < 3; ++row) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), list()) << row;
        EXPECT_EQ(list()->currentIndex().row(), row);
    }
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_FALSE(ticked(tiles()[2]));
    QTest::keyClick(list(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), list());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(list()->currentIndex().row(), 2);
    QTest::keyClick(list(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(list()->currentIndex().row(), 1);
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_FALSE(ticked(tiles()[1]));
    QTest::keyClick(list(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(list(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), apply);
}

TEST_F(Preview, AppliedTicksRewriteTheSourceListAndRebuildTheCode) {
    setSource({"/p/baseline-40x30.jpg", "/p/rgb-64x48.png", "/p/pal-21x13.gif",
               "/p/progressive-33x17.jpg"});
    control<QLineEdit>("Edit_ImgUrl")->clear();
    control<QRadioButton>("RadioButton_Ubb")->click();
    control<QRadioButton>("RadioButton_jpg")->click();
    look();
    click(tiles()[0], &PreviewDelegate::Parts::tickClick);
    click(tiles()[2], &PreviewDelegate::Parts::tickClick);
    QTest::mouseClick(control<QPushButton>("PreviewApply"), Qt::LeftButton);
    const QString png = QString::fromStdString(m_server.url("/p/rgb-64x48.png"));
    const QString jpg = QString::fromStdString(m_server.url("/p/progressive-33x17.jpg"));
    EXPECT_EQ(linesOf(*sourceList()), (QStringList{png, jpg}));
    EXPECT_EQ(linesOf(*codeList()), (QStringList{"[img]" + jpg + "[/img]"}));
    // The view shows the list as it now is, without fetching it again.
    EXPECT_TRUE(page()->current());
    EXPECT_EQ(tiles().size(), 2);
    // An edit of the list outdates the view; showing it again loads the list as edited.
    control<QTabWidget>("PageControl1")->setCurrentIndex(0);
    sourceList()->appendPlainText(QString::fromStdString(m_server.url("/p/pal-21x13.gif")));
    EXPECT_FALSE(page()->current());
    EXPECT_TRUE(tiles().isEmpty());
    look();
    EXPECT_EQ(tiles().size(), 3);
}

TEST_F(Preview, HtmlCodeCarriesThePixelSizeWhenAsked) {
    setSource({"/p/rgb-64x48.png", "/p/missing.png"});
    look();
    control<QLineEdit>("Edit_ImgUrl")->clear();
    control<QLineEdit>("Edit_ImgTitle")->setText("t");
    control<QRadioButton>("RadioButton_Html")->click();
    control<QRadioButton>("RadioButton_AllImg")->click();
    const QString png = QString::fromStdString(m_server.url("/p/rgb-64x48.png"));
    const QString missing = QString::fromStdString(m_server.url("/p/missing.png"));
    const QString plain = R"(<img alt="t" src="%1" border="0" ><br/>)";
    EXPECT_EQ(linesOf(*codeList()), (QStringList{plain.arg(png), plain.arg(missing)}));
    control<QCheckBox>("CheckBox_PictureSize")->setChecked(true);
    EXPECT_EQ(
        linesOf(*codeList()),
        (QStringList{
            QString(R"(<img alt="t" src="%1" border="0" width="64" height="48" ><br/>)").arg(png),
            plain.arg(missing)}));
}

TEST_F(Preview, MinimumSizeUnticksAndHidesSmallPictures) {
    setSource({"/p/baseline-40x30.jpg", "/p/rgb-64x48.png", "/p/pal-21x13.gif",
               "/p/alpha-300x200.webp", "/p/missing.png"});
    look();
    control<QSpinBox>("SpinBox_MinWidth")->setValue(40);
    control<QSpinBox>("SpinBox_MinHeight")->setValue(31);
    control<QCheckBox>("CheckBox_MinSize")->setChecked(true);
    QStringList shown;
    for (const QModelIndex& tile : tiles()) shown << sizeText(tile);
    // 40 × 30 is one row too low, 21 × 13 too narrow; the failed one has no size to judge.
    EXPECT_EQ(shown, (QStringList{"64 × 48", "300 × 200", "? × ?"}));
    EXPECT_EQ(control<QLabel>("PreviewStatus")->text(), "已载入 5 / 5, 失败 1, 隐藏 2");
    // Shown again, they are ticked again (the failed one stays unticked); hidden, they are
    // dropped with the unticked.
    control<QCheckBox>("CheckBox_MinSize")->setChecked(false);
    ASSERT_EQ(tiles().size(), 5);
    for (const QModelIndex& tile : tiles())
        EXPECT_EQ(ticked(tile), !tile.data(PreviewModel::FailedRole).toBool())
            << sizeText(tile).toStdString();
    EXPECT_EQ(control<QLabel>("PreviewStatus")->text(), "已载入 5 / 5, 失败 1, 隐藏 0");
    control<QCheckBox>("CheckBox_MinSize")->setChecked(true);
    QTest::mouseClick(control<QPushButton>("PreviewApply"), Qt::LeftButton);
    EXPECT_EQ(linesOf(*sourceList()).size(), 2);
    control<QCheckBox>("CheckBox_MinSize")->setChecked(false);
    EXPECT_EQ(tiles().size(), 2);  // the applied ones are gone for good
}

TEST_F(Preview, HotlinkMarkOnPicturesAForumCannotShowOnEnterInTheForumField) {
    setSource({"/p/rgb-64x48.png", "/hotlink/rgb-64x48.png", "/swap/pal-21x13.gif"});
    look();
    EXPECT_EQ(control<QLabel>("PreviewStatus")->text(), "已载入 3 / 3, 失败 0, 隐藏 0");
    auto* forum = control<QLineEdit>("Edit_ForumUrl");
    forum->setText("https://bbs.example/thread-1.html");
    QTest::keyClick(forum, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->loading(); }, 20000));
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 3);
    const bool want[] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].data(PreviewModel::HotlinkRole).toBool(), want[i]) << i;
        EXPECT_EQ(ticked(shown[i]), !want[i]) << i;
        EXPECT_EQ(sizeText(shown[i]), i == 2 ? "21 × 13" : "64 × 48") << i;
    }
    EXPECT_EQ(control<QLabel>("PreviewStatus")->text(), "已载入 3 / 3, 失败 2, 隐藏 0");
}

TEST_F(Preview, LargestFirstBesideListOrder) {
    setSource({"/p/pal-21x13.gif", "/p/missing.png", "/p/alpha-300x200.webp", "/p/rgb-64x48.png",
               "/p/baseline-40x30.jpg"});
    look();
    const auto sizes = [&] {
        QStringList shown;
        for (const QModelIndex& tile : tiles()) shown << sizeText(tile);
        return shown;
    };
    const QStringList listed{"21 × 13", "? × ?", "300 × 200", "64 × 48", "40 × 30"};
    EXPECT_EQ(sizes(), listed);
    auto* order = control<QComboBox>("PreviewOrder");
    order->setCurrentIndex(1);
    EXPECT_EQ(sizes(), (QStringList{"300 × 200", "64 × 48", "40 × 30", "21 × 13", "? × ?"}));
    order->setCurrentIndex(0);
    EXPECT_EQ(sizes(), listed);
}

// The view holds two rows of four tiles and part of a third: with its margin (a row above, a
// view's worth below) at most 28 tiles are asked for, far fewer than the list holds.
TEST_F(Preview, AsksOnlyForTheTilesInSightAndPausesWhenLeft) {
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QString::fromStdString(m_server.url("/slow/rgb-64x48.png"));
    putLines(*sourceList(), lines);
    auto* pages = control<QTabWidget>("PageControl1");
    pages->setCurrentWidget(page());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() > 0; }, 20000));
    QTest::qWait(300);
    const int asked = m_server.requests();
    EXPECT_GT(asked, 0);
    EXPECT_LE(asked, 28);
    EXPECT_TRUE(page()->loading());
    // Left, the page stops asking at once; its unfinished tiles wait, not cancelled.
    pages->setCurrentIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 0; }, 20000));
    const int whenLeft = m_server.requests();
    QTest::qWait(300);
    EXPECT_EQ(m_server.requests(), whenLeft);
    EXPECT_EQ(info(list()->model()->index(0, 0)), "");
    // Shown again, it asks for the same tiles again, where it stopped.
    pages->setCurrentWidget(page());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() > 0; }, 20000));
    QTest::qWait(300);
    EXPECT_LE(m_server.requests(), whenLeft + 28);
    // Scrolled to the end, the last tiles are asked for, and only those near them.
    const int beforeScroll = m_server.requests();
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->loading(); }, 20000));
    QTest::mouseClick(control<QPushButton>("PreviewRefresh"), Qt::LeftButton);
    list()->scrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() > 0; }, 20000));
    QTest::qWait(300);
    EXPECT_LE(m_server.requests(), beforeScroll + 2 * 28);
}

TEST_F(Preview, LoadAllFetchesTheRestWithinTheHostBound) {
    setSource(std::vector<std::string>(60, "/p/rgb-64x48.png"));
    page()->setHostBound(10, std::chrono::minutes(1));
    // The view asks for its tiles, of which the bound lets ten go.
    control<QTabWidget>("PageControl1")->setCurrentWidget(page());
    auto* status = control<QLabel>("PreviewStatus");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return status->text().startsWith("已载入 10 / 60"); }, 20000));
    QTest::mouseClick(control<QPushButton>("PreviewLoadAll"), Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_EQ(m_server.requests(), 10);
    EXPECT_TRUE(page()->loading());  // waiting for the bound
    // A wider bound lets the rest go, with 全部载入 in force.
    page()->setHostBound(100, std::chrono::minutes(1));
    QTest::mouseClick(control<QPushButton>("PreviewLoadAll"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->loading(); }, 20000));
    EXPECT_EQ(status->text(), "已载入 60 / 60, 失败 0, 隐藏 0");
    EXPECT_EQ(m_server.requests(), 60);
    // With the hotlink check, each picture is two requests.
    page()->setHostBound(10, std::chrono::minutes(1));
    control<QLineEdit>("Edit_ForumUrl")->setText("https://bbs.example/");
    QTest::mouseClick(control<QPushButton>("PreviewRefresh"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("已载入 5 / 60"); }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(m_server.requests(), 70);
}

TEST_F(Preview, ReasonsInTheWindowsLanguage) {
    // Nothing listens on port 1 of the loopback address: the connection is refused.
    putLines(*sourceList(), {"http://127.0.0.1:1/a.png", "notaddress"});
    look();
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(info(shown[0]), "连接被拒绝");
    EXPECT_EQ(info(shown[1]), "不是 http 或 https 地址");
    for (const QModelIndex& tile : shown) EXPECT_FALSE(ticked(tile)) << info(tile).toStdString();
}

TEST_F(Preview, AppliedTicksCountInTheStatusBar) {
    const std::string page = "<img src=\"" + m_server.url("/p/rgb-64x48.png") + "\"><img src=\"" +
                             m_server.url("/p/missing.png") + "\"><img src=\"" +
                             m_server.url("/p/pal-21x13.gif") + "\">";
    LoopbackHttpServer pages([&](const std::string&, Connection& connection) {
        connection.send(
            LoopbackHttpServer::response("200 OK", page, "Content-Type: text/html\r\n"));
    });
    fetch(pages.url("/thread.html"));
    EXPECT_EQ(m_form->statusText(), "读取完成. 连接总数: 3");
    look();
    QTest::mouseClick(control<QPushButton>("PreviewApply"), Qt::LeftButton);
    EXPECT_EQ(linesOf(*sourceList()).size(), 2);
    EXPECT_EQ(m_form->statusText(), "读取完成. 连接总数: 2");
}

TEST_F(Preview, NewPreviewNewFetchAndClosingCancelTheTransfers) {
    setSource({"/slow/rgb-64x48.png", "/slow/pal-21x13.gif", "/p/rgb-64x48.png"});
    control<QTabWidget>("PageControl1")->setCurrentWidget(page());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 2; }, 20000))
        << m_server.requests() << " " << m_server.slowClients();
    QTest::mouseClick(control<QPushButton>("PreviewRefresh"), Qt::LeftButton);
    EXPECT_TRUE(page()->loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 2; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server.requests() == 6; }, 20000));
    // Esc stops them, once the quick one is in; the tiles say so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return info(tiles()[2]) == "329 B · image/png"; }, 20000));
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 0; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->loading(); }, 20000));
    EXPECT_EQ(info(tiles()[0]), "已取消");
    EXPECT_EQ(info(tiles()[2]), "329 B · image/png");  // kept as it came
    QTest::mouseClick(control<QPushButton>("PreviewRefresh"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 2; }, 20000));
    // A page fetch empties the source list: the view's transfers end with it.
    fetch(m_server.url("/html/rgb-64x48.png"));
    EXPECT_FALSE(page()->loading());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 0; }, 20000));
    EXPECT_TRUE(tiles().isEmpty());

    control<QTabWidget>("PageControl1")->setCurrentIndex(0);
    setSource({"/slow/rgb-64x48.png"});
    control<QTabWidget>("PageControl1")->setCurrentWidget(page());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 1; }, 20000));
    m_form.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 0; }, 20000));
}

// The tiles are entries of a model, drawn by the list: a list of any length makes no widget for
// each address, and is shown and scrolled through whole.
TEST_F(Preview, SixtyThousandAddressesMakeNoWidgetEach) {
    const QList<QWidget*> widgets = page()->findChildren<QWidget*>();
    constexpr int kAddresses = 60000;
    QStringList lines;
    for (int i = 0; i < kAddresses; ++i)
        lines << QString::fromStdString(m_server.url("/slow/rgb-64x48.png"));
    putLines(*sourceList(), lines);
    control<QTabWidget>("PageControl1")->setCurrentWidget(page());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() > 0; }, 20000))
        << m_server.requests() << " " << m_server.slowClients();
    EXPECT_EQ(list()->model()->rowCount(), kAddresses);
    EXPECT_EQ(page()->findChildren<QWidget*>(), widgets);
    // Stopped, every one of them says so, and the last one is reached at the list's end.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->loading(); }, 60000));
    // Only what the view holds and its margin was asked for; the rest says it was cancelled.
    EXPECT_LE(m_server.requests(), 120);
    EXPECT_EQ(control<QLabel>("PreviewStatus")->text(), "已载入 0 / 60000, 失败 0, 隐藏 0");
    const QModelIndex last = list()->model()->index(kAddresses - 1, 0);
    EXPECT_EQ(info(last), "已取消");
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_End);
    EXPECT_EQ(list()->currentIndex(), last);
    EXPECT_TRUE(list()->viewport()->rect().contains(list()->visualRect(last)));
    EXPECT_EQ(list()->indexAt(list()->visualRect(last).center()), last);
    EXPECT_EQ(page()->findChildren<QWidget*>(), widgets);
}

// Each step: `requests` more to `host` at `at` seconds, and whether they may go; a bound of three
// a minute.
TEST(HostPace, AtMostTheBoundWithinAnyWindowForEachHost) {
    struct Step {
        const char* host;
        int requests;
        int at;
        bool goes;
    };
    const Step steps[] = {
        {"a", 2, 0, true},   {"a", 2, 1, false},  // 4 > 3
        {"a", 1, 1, true},   {"b", 3, 2, true},   // hosts apart
        {"a", 1, 59, false}, {"a", 2, 60, true},  // the first two have aged out at 60
        {"a", 1, 60, false}, {"a", 1, 61, true},  // and the third at 61
        {"c", 5, 62, true},                       // alone, past the bound
        {"c", 1, 63, false},
    };
    HostPace pace(3, std::chrono::minutes(1));
    const auto start = HostPace::Clock::now();
    for (const Step& step : steps) {
        EXPECT_EQ(pace.take(step.host, step.requests, start + std::chrono::seconds(step.at)),
                  step.goes)
            << step.host << " " << step.requests << " at " << step.at;
    }
    // The next chance is the earliest at which a refused one could go: a's first at 0 + 60.
    EXPECT_EQ(pace.nextChance(), start + std::chrono::seconds(60));
    EXPECT_EQ(pace.nextChance(), std::nullopt);
    EXPECT_EQ(hostOf("http://Img.Example.net:8080/a.png?x"), "img.example.net");
    EXPECT_EQ(hostOf("notaddress"), "notaddress");
}

}  // namespace
}  // namespace vantrel::test
