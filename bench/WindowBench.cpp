// The window on a big page, on the offscreen platform against a server on 127.0.0.1: from the
// fetch command to the count shown, against the same fetch and scan without the window; a
// listing, a format switch and a copy. Each reports the longest time the GUI thread went without
// running its event loop (gui_block_ms) and the process's peak memory so far (peak_mb).
//
// The server runs in a child process, so that the page it holds counts in neither figure.
// Window benchmarks run first: the peak then belongs to the window alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/TForm1.h"
#include "app/TMemo.h"
#include "app/VantrelApplication.h"
#include "bench/SyntheticPage.h"
#include "links/charset/PageCharset.h"
#include "links/fetch/FetchPage.h"
#include "links/scan/ImageLinkScan.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

constexpr std::size_t kPageBytes = 64u << 20;

// The page's address on the server child, which lives until this process ends.
std::string g_pageAddress;

// Serves the page from a child process; returns its address. The child ends when the pipe to it
// closes, that is when this process ends.
std::string startServerChild() {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) std::abort();
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        const std::string response = vantrel::test::LoopbackHttpServer::response(
            "200 OK", vantrel::bench::makeSyntheticPage(kPageBytes, true),
            "Content-Type: text/html; charset=utf-8\r\n");
        vantrel::test::LoopbackHttpServer server(
            [&response](const std::string&, vantrel::test::Connection& c) { c.send(response); });
        const std::string address = server.url("/2024/05/index.html") + "\n";
        if (::write(fromChild[1], address.data(), address.size()) < 0) ::_exit(1);
        char byte;
        while (::read(toChild[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::string address;
    char byte;
    while (::read(fromChild[0], &byte, 1) == 1 && byte != '\n') address += byte;
    return address;
}

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// The longest gap between the ticks of a 1 ms timer on the GUI thread while it lives.
class BlockWatch {
public:
    BlockWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() {
        tick();
        return static_cast<double>(m_longestNs) / 1e6;
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0, m_longestNs = 0;
};

// Runs the event loop until `done` holds.
void spinUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    poll.start();
    if (!done()) loop.exec();
}

template <class T>
T* control(TForm1& form, const char* name) {
    T* widget = form.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) std::abort();
    return widget;
}

// The window's work is done: no fetch under way.
bool idle(const TForm1& form) { return !form.fetching(); }

void fetchInWindow(TForm1& form) {
    control<QLineEdit>(form, "Edit_Url")->setText(QString::fromStdString(g_pageAddress));
    control<QPushButton>(form, "Button1")->click();
    spinUntil([&] { return idle(form); });
}

// One window for all the benchmarks, with the page fetched.
TForm1& window() {
    static TForm1* form = [] {
        auto* made = new TForm1;
        made->show();
        QApplication::processEvents();
        fetchInWindow(*made);
        return made;
    }();
    return *form;
}

void report(benchmark::State& state, double longestBlockMs) {
    state.counters["gui_block_ms"] = longestBlockMs;
    state.counters["peak_mb"] = peakMegabytes();
}

// Each iteration runs `prepare` untimed, then times `step` from its start until the window is
// idle again (or, where `step` sets it, until `finished`). Returns the seconds timed in all.
template <class Prepare, class Step>
double timeSteps(benchmark::State& state, Prepare prepare, Step step) {
    TForm1& form = window();
    double longest = 0;
    double seconds = 0;
    for (auto _ : state) {
        prepare(form);
        spinUntil([&] { return idle(form); });
        QElapsedTimer clock;
        qint64 finished = -1;
        BlockWatch watch;
        clock.start();
        step(form, [&] { finished = clock.nsecsElapsed(); });
        spinUntil([&] { return idle(form); });
        if (finished < 0) finished = clock.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(finished) / 1e9);
        seconds += static_cast<double>(finished) / 1e9;
        longest = std::max(longest, watch.longestMs());
    }
    report(state, longest);
    return seconds;
}

using Finish = std::function<void()>;

void nothing(TForm1&) {}

// What vantrel-links does with the same page: the fetch and the scan.
void fetchAndScanBare() {
    const vantrel::FetchResult page = vantrel::fetchPage(g_pageAddress);
    const auto charset = vantrel::detectPageCharset(page.contentType, page.body, "C");
    benchmark::DoNotOptimize(vantrel::scanImageLinks(g_pageAddress, page.body).size());
    benchmark::DoNotOptimize(charset);
}

void WindowFetchToCount(benchmark::State& state) {
    timeSteps(state, nothing, [](TForm1& form, const Finish&) { fetchInWindow(form); });
    state.counters["lines"] =
        static_cast<double>(control<TMemo>(window(), "Memo_ImgUrlList")->lineCount());
}

// A click on the format not chosen: the code list is cleared, the filter unchecked.
void switchFormat(TForm1& form) {
    const bool plain = control<QRadioButton>(form, "RadioButton_NoStyle")->isChecked();
    control<QRadioButton>(form, plain ? "RadioButton_Html" : "RadioButton_NoStyle")->click();
}

void listAll(TForm1& form) { control<QRadioButton>(form, "RadioButton_AllImg")->click(); }

void fillCodeList(TForm1& form) {
    switchFormat(form);
    spinUntil([&] { return idle(form); });
    listAll(form);
}

void WindowListAll(benchmark::State& state) {
    timeSteps(state, switchFormat, [](TForm1& form, const Finish&) { listAll(form); });
    state.counters["lines"] =
        static_cast<double>(control<TMemo>(window(), "Memo_ImgList")->lineCount());
}

// A format switch with the whole list shown.
void WindowFormatSwitch(benchmark::State& state) {
    timeSteps(state, fillCodeList, [](TForm1& form, const Finish&) { switchFormat(form); });
}

// From the copy's click until its message box shows, the text then on the clipboard.
void WindowCopy(benchmark::State& state) {
    timeSteps(state, fillCodeList, [](TForm1& form, const Finish& finish) {
        QTimer::singleShot(0, [finish] {
            finish();
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        control<QPushButton>(form, "Button2")->click();
    });
}

// The first key typed into the whole code list, until it is in: the held lines go into the
// memo's document first, the one step that still costs a text block per line.
void WindowFirstEdit(benchmark::State& state) {
    timeSteps(state, fillCodeList, [](TForm1& form, const Finish& finish) {
        TMemo* codeList = control<TMemo>(form, "Memo_ImgList");
        if (!codeList->holding()) std::abort();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(codeList, &press);
        spinUntil([&] { return !codeList->holding(); });
        finish();
    });
}

// Each window fetch right after the same fetch and scan without the window, on a machine whose
// speed drifts from one second to the next: vs_bare is the one's time over the other's.
void WindowFetchVsBare(benchmark::State& state) {
    double bareSeconds = 0;
    const double windowSeconds = timeSteps(
        state,
        [&](TForm1&) {
            QElapsedTimer clock;
            clock.start();
            fetchAndScanBare();
            bareSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        },
        [](TForm1& form, const Finish&) { fetchInWindow(form); });
    state.counters["vs_bare"] = windowSeconds / bareSeconds;
}

// Edits that froze the window, each in a window of its own with nothing fetched, so that run
// alone (--benchmark_filter=WindowPaste...) its peak is the edit's: a paste into the address
// field, into the source list, and a list whose one line is 100 MB, as a page may list it.
template <class Edit>
void editFreshWindow(benchmark::State& state, Edit edit,
                     const std::function<void()>& prepare = {}) {
    TForm1 form;
    form.show();
    QApplication::processEvents();
    auto* sources = control<TMemo>(form, "Memo_ImgUrlList");
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        control<QLineEdit>(form, "Edit_Url")->clear();
        sources->clear();
        if (prepare) prepare();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        BlockWatch watch;
        clock.start();
        edit(form, *sources);
        spinUntil([&] { return !sources->releasing(); });
        QApplication::processEvents();  // drawn
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        longest = std::max(longest, watch.longestMs());
    }
    report(state, longest);
}

QString addressLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("http://img.example.net/a/%1.jpg\n").arg(i);
    return text;
}

void WindowPasteAddress10MB(benchmark::State& state) {
    QApplication::clipboard()->setText(QStringLiteral("http://h/") +
                                       QString(10 << 20, QLatin1Char('x')));
    // Ctrl+V, as the user pastes.
    editFreshWindow(state, [](TForm1& form, TMemo&) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(control<QLineEdit>(form, "Edit_Url"), &press);
    });
}

void WindowPasteLines(benchmark::State& state) {
    QApplication::clipboard()->setText(addressLines(static_cast<int>(state.range(0))));
    editFreshWindow(state, [](TForm1&, TMemo& sources) { sources.paste(); });
}

// The list as the fetching thread hands it over, made untimed.
void WindowListOneHugeLine(benchmark::State& state) {
    vantrel::TextLines huge;
    editFreshWindow(
        state, [&](TForm1&, TMemo& sources) { sources.setLines(std::move(huge)); },
        [&] { huge = vantrel::TextLines{"http://h/" + std::string(100u << 20, 'x') + ".jpg"}; });
}

void BareFetchScan(benchmark::State& state) {
    for (auto _ : state) fetchAndScanBare();
    state.counters["peak_mb"] = peakMegabytes();
}

// One run each, five times over: the medians are the figures to quote. The window's steps
// time themselves; the bare fetch is timed by the clock.
void oneRunFiveTimes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
}
void windowStep(benchmark::internal::Benchmark* benchmark) {
    oneRunFiveTimes(benchmark->UseManualTime());
}

BENCHMARK(WindowFetchToCount)->Apply(windowStep);
BENCHMARK(WindowListAll)->Apply(windowStep);
BENCHMARK(WindowFormatSwitch)->Apply(windowStep);
BENCHMARK(WindowCopy)->Apply(windowStep);
BENCHMARK(WindowFirstEdit)->Apply(windowStep);
BENCHMARK(WindowPasteAddress10MB)->Apply(windowStep);
BENCHMARK(WindowPasteLines)->Arg(100000)->Arg(1000000)->Apply(windowStep);
BENCHMARK(WindowListOneHugeLine)->Apply(windowStep);
// After the window's own steps, since the bare fetches raise the peak.
BENCHMARK(WindowFetchVsBare)->Apply(windowStep);
BENCHMARK(BareFetchScan)->UseRealTime()->Apply(oneRunFiveTimes);

}  // namespace

int main(int argc, char** argv) {
    g_pageAddress = startServerChild();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vantrel::VantrelApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
