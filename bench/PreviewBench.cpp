// 500 pictures from a loopback server, fetched by the core alone and then shown by the preview
// page: pictures per second, and the longest gap of a 10 ms timer on the GUI thread while they
// load (how long the window could not answer). Then a list of 60,000 addresses, its fetch
// stopped at once: how long the page takes to show them and to take every outcome.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/PreviewPage.h"
#include "app/TForm1.h"
#include "app/TMemo.h"
#include "links/picture/PictureFetch.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

constexpr int kPictures = 500;
constexpr int kLongList = 60000;

// A JPEG of the given size with something to compress in it.
std::string jpegOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.drawEllipse(image.rect().adjusted(width / 4, height / 4, -width / 4, -height / 4));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A forum's mix: mostly photos, some large, some icons.
    const std::vector<std::string> pictures = {jpegOf(800, 600), jpegOf(1920, 1080), jpegOf(64, 64),
                                               jpegOf(1280, 720)};
    vantrel::test::LoopbackHttpServer server(
        [&](const std::string& head, vantrel::test::Connection& connection) {
            const std::size_t number = std::stoul(head.substr(head.find("/p") + 2));
            connection.send(vantrel::test::LoopbackHttpServer::response(
                "200 OK", pictures[number % pictures.size()], "Content-Type: image/jpeg\r\n"));
        },
        vantrel::test::LoopbackHttpServer::Serving::Concurrently);
    std::vector<std::string> addresses;
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    for (int i = 0; i < kPictures; ++i) {
        addresses.push_back(server.url("/p" + std::to_string(i) + ".jpg"));
        lines.push_back(addresses.back());
        bytes += pictures[static_cast<std::size_t>(i) % pictures.size()].size();
    }
    std::printf("%d pictures, %.1f MB in all\n", kPictures, bytes / 1e6);

    QElapsedTimer clock;
    clock.start();
    int fetched = 0;
    vantrel::fetchPictures(addresses, {}, [&](vantrel::PictureOutcome&& outcome) {
        fetched += outcome.fetch.complete && outcome.header.sized();
    });
    const double coreSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("core fetch and header: %d read, %.2f s, %.0f pictures/s\n", fetched, coreSeconds,
                kPictures / coreSeconds);

    TForm1 window;
    window.show();
    auto* preview = window.findChild<vantrel::PreviewPage*>("TabSheet3");
    window.findChild<TMemo*>("Memo_ImgUrlList")->setLines(lines);
    qint64 longestGap = 0, last = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    bool finished = false;
    QObject::connect(preview, &vantrel::PreviewPage::previewFinished, [&] { finished = true; });
    clock.restart();
    ticker.start();
    window.findChild<QTabWidget*>("PageControl1")->setCurrentWidget(preview);
    std::printf("showing the page and making its tiles: %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    if (!QTest::qWaitFor([&] { return finished; }, 600000)) {
        std::printf("the preview did not finish\n");
        return 1;
    }
    const double viewSeconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    std::printf(
        "preview (fetch, decode, tiles): %.2f s, %.0f pictures/s, longest GUI timer gap "
        "%lld ms (10 ms timer)\n",
        viewSeconds, kPictures / viewSeconds, static_cast<long long>(longestGap));

    auto* pages = window.findChild<QTabWidget*>("PageControl1");
    pages->setCurrentIndex(0);
    window.findChild<TMemo*>("Memo_ImgUrlList")
        ->setLines(std::vector<std::string>(kLongList, addresses.front()));
    finished = false;
    longestGap = last = 0;
    clock.restart();
    ticker.start();
    pages->setCurrentWidget(preview);
    const qint64 shownMs = clock.elapsed();
    preview->cancelPreview();
    const qint64 stoppedMs = clock.elapsed();
    if (!QTest::qWaitFor([&] { return finished; }, 600000)) {
        std::printf("the long preview did not finish\n");
        return 1;
    }
    std::printf(
        "%d addresses, stopped at once: shown in %lld ms, stopped at %lld ms, every outcome in "
        "%.2f s, longest GUI timer gap %lld ms\n",
        kLongList, static_cast<long long>(shownMs), static_cast<long long>(stoppedMs),
        clock.nsecsElapsed() / 1e9, static_cast<long long>(longestGap));
    return 0;
}
