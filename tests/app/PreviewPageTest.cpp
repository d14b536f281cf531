#include "app/PreviewPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <string>
#include <vector>

#include "tests/app/WindowFixture.h"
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
    QList<QWidget*> tiles(bool shownOnly = false) {
        QList<QWidget*> all = page()->findChildren<QWidget*>("PreviewTile");
        std::sort(all.begin(), all.end(), [](QWidget* a, QWidget* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        if (shownOnly) all.removeIf([](QWidget* tile) { return tile->isHidden(); });
        return all;
    }
    static QString text(QWidget* tile, const char* part) {
        if (auto* box = tile->findChild<QCheckBox*>(part)) return box->text();
        return tile->findChild<QLabel*>(part)->text();
    }
    PictureServer m_server;
};

TEST_F(Preview, ATileForEachAddressWithSizeTypeAndWhyItFails) {
    struct Case {
        std::string path, size, info;
        bool thumbnail;
    };
    const bool webp = QImageReader::supportedImageFormats().contains("webp");
    const Case cases[] = {
        {"/p/baseline-40x30.jpg", "40 × 30", "415 B · image/jpeg", true},
        {"/p/rgb-64x48.png", "64 × 48", "329 B · image/png", true},
        {"/p/missing.png", "? × ?", "HTTP 404", false},
        {"/p/pal-21x13.gif", "21 × 13", "55 B · image/gif", true},
        {"/html/rgb-64x48.png", "? × ?", "不是图片 (text/html)", false},
        {"/p/alpha-300x200.webp", "300 × 200", "264 B · image/webp", webp},
        {"/p/core-5x3.bmp", "5 × 3", "74 B · image/bmp", true},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(c.path);
    setSource(paths);
    look();
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), std::ssize(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QWidget* tile = shown[static_cast<qsizetype>(i)];
        EXPECT_EQ(tile->property("address").toString().toStdString(), m_server.url(cases[i].path));
        EXPECT_EQ(text(tile, "PreviewTick").toStdString(), cases[i].size) << cases[i].path;
        EXPECT_EQ(text(tile, "PreviewInfo").toStdString(), cases[i].info) << cases[i].path;
        EXPECT_TRUE(tile->findChild<QCheckBox*>("PreviewTick")->isChecked()) << cases[i].path;
        const QPixmap thumbnail = tile->findChild<QLabel*>("PreviewThumbnail")->pixmap();
        EXPECT_EQ(!thumbnail.isNull(), cases[i].thumbnail) << cases[i].path;
        EXPECT_LE(thumbnail.width(), 120) << cases[i].path;
    }
    EXPECT_TRUE(tiles()[5]->findChild<QLabel*>("PreviewHotlink")->isHidden());  // not checked
}

TEST_F(Preview, AppliedTicksRewriteTheSourceListAndRebuildTheCode) {
    setSource({"/p/baseline-40x30.jpg", "/p/rgb-64x48.png", "/p/pal-21x13.gif",
               "/p/progressive-33x17.jpg"});
    control<QLineEdit>("Edit_ImgUrl")->clear();
    control<QRadioButton>("RadioButton_Ubb")->click();
    control<QRadioButton>("RadioButton_jpg")->click();
    look();
    tiles()[0]->findChild<QCheckBox*>("PreviewTick")->setChecked(false);
    tiles()[2]->findChild<QCheckBox*>("PreviewTick")->setChecked(false);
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
    for (QWidget* tile : tiles(true)) shown << text(tile, "PreviewTick");
    // 40 × 30 is one row too low, 21 × 13 too narrow; the failed one has no size to judge.
    EXPECT_EQ(shown, (QStringList{"64 × 48", "300 × 200", "? × ?"}));
    QTest::mouseClick(control<QPushButton>("PreviewApply"), Qt::LeftButton);
    EXPECT_EQ(linesOf(*sourceList()).size(), 3);
    control<QCheckBox>("CheckBox_MinSize")->setChecked(false);
    EXPECT_EQ(tiles(true).size(), 3);  // the applied ones are gone for good
}

TEST_F(Preview, HotlinkMarkOnPicturesAForumCannotShow) {
    setSource({"/p/rgb-64x48.png", "/hotlink/rgb-64x48.png", "/swap/pal-21x13.gif"});
    control<QLineEdit>("Edit_ForumUrl")->setText("https://bbs.example/thread-1.html");
    look();
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 3);
    const bool want[] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(!shown[i]->findChild<QLabel*>("PreviewHotlink")->isHidden(), want[i]) << i;
        EXPECT_EQ(text(shown[i], "PreviewTick"), i == 2 ? "21 × 13" : "64 × 48") << i;
    }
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return text(tiles()[2], "PreviewInfo") == "329 B · image/png"; }, 20000));
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server.slowClients() == 0; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->loading(); }, 20000));
    EXPECT_EQ(text(tiles()[0], "PreviewInfo"), "已取消");
    EXPECT_EQ(text(tiles()[2], "PreviewInfo"), "329 B · image/png");  // kept as it came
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

}  // namespace
}  // namespace vantrel::test
