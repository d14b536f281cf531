#include "app/TForm1.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <new>

#include "VantrelSettings.h"
#include "app/ByteText.h"
#include "app/FetchStatus.h"
#include "app/MemoLines.h"
#include "app/NotedLabel.h"
#include "links/GetLinks.h"
#include "ui_TForm1.h"

TForm1* Form1 = nullptr;

namespace vantrel {

// What the fetching thread hands back: the page's addresses and how its fetch ended.
struct FetchOutcome {
    FetchResult result;  // without its body, which only the scan needs
    QStringList links;
    std::exception_ptr failure;  // anything else thrown, rethrown on the GUI thread
};

}  // namespace vantrel

namespace {

constexpr int kProgressIntervalMs = 250;

// Runs on the fetching thread, so it touches no control.
vantrel::FetchOutcome fetchAndScan(const std::string& address,
                                   const vantrel::FetchOptions& options) {
    vantrel::FetchOutcome outcome;
    try {
        outcome.result = vantrel::fetchPage(address, options);
        if (outcome.result.opened && outcome.result.problem != vantrel::FetchProblem::Cancelled) {
            outcome.links = vantrel::textsFromBytes(
                vantrel::scanImageLinks(address, outcome.result.body).toStrings());
        }
        outcome.result.body = std::string();
    } catch (const std::bad_alloc&) {
        // The page or its list did not fit: none of it is shown, and the program goes on.
        outcome = vantrel::FetchOutcome{};
        outcome.result.problem = vantrel::FetchProblem::OutOfMemory;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

constexpr int kClientWidth = 580;
constexpr int kClientHeight = 467;
constexpr int kNoteLeft = 256;  // where the notes beside the option fields begin, in their box

// Each radio button with its click handler; the format buttons also with the format they choose.
struct FilterButton {
    QRadioButton* Ui::TForm1::*button;
    void (TForm1::*handler)();
};

struct FormatButton {
    QRadioButton* Ui::TForm1::*button;
    void (TForm1::*handler)();
    CodeFormat format;
};

constexpr FilterButton kFilterButtons[] = {
    {&Ui::TForm1::RadioButton_AllImg, &TForm1::RadioButton_AllImgClick},
    {&Ui::TForm1::RadioButton_jpg, &TForm1::RadioButton_jpgClick},
    {&Ui::TForm1::RadioButton_jpeg, &TForm1::RadioButton_jpegClick},
    {&Ui::TForm1::RadioButton_gif, &TForm1::RadioButton_gifClick},
    {&Ui::TForm1::RadioButton_png, &TForm1::RadioButton_pngClick},
    {&Ui::TForm1::RadioButton_bmp, &TForm1::RadioButton_bmpClick},
};

// In the order in which the chosen format is read.
constexpr FormatButton kFormatButtons[] = {
    {&Ui::TForm1::RadioButton_NoStyle, &TForm1::RadioButton_NoStyleClick, CodeFormat::NoStyle},
    {&Ui::TForm1::RadioButton_Html, &TForm1::RadioButton_HtmlClick, CodeFormat::Html},
    {&Ui::TForm1::RadioButton_Ubb, &TForm1::RadioButton_UbbClick, CodeFormat::Ubb},
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TForm1>()) {
    Form1 = this;
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);

    m_ui->StatusBar1->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_ui->Label2->setStyleSheet(QStringLiteral("color: rgb(0, 128, 0);"));
    m_statusPanel = new QLabel(m_ui->StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_ui->StatusBar1->addWidget(m_statusPanel, 1);
    m_cancelButton = new QToolButton(m_ui->StatusBar1);
    m_cancelButton->setObjectName(QStringLiteral("CancelFetch"));
    m_cancelButton->setText(tr("取消"));
    m_cancelButton->setToolTip(tr("取消读取 (Esc)"));
    m_cancelButton->setAutoRaise(true);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setCursor(Qt::ArrowCursor);
    m_ui->StatusBar1->addPermanentWidget(m_cancelButton);
    m_cancelButton->hide();
    connect(m_cancelButton, &QToolButton::clicked, this, &TForm1::cancelFetch);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TForm1::cancelFetch);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &TForm1::showFetchProgress);

    applySettings();
    placeNotes();
    m_ui->Label2->installEventFilter(this);
    for (QGroupBox* group : {m_ui->GroupBox2, m_ui->GroupBox3}) updateTabStops(group);
    wireRadioButtons();
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(m_ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(m_ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    FormCreate();
}

TForm1::~TForm1() {
    // A fetch under way stops at once; its outcome, if already posted, dies with this object.
    m_fetchThread.request_stop();
    if (m_fetchThread.joinable()) m_fetchThread.join();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::applySettings() {
    using namespace vantrel::settings;
    m_ui->Edit_Url->setText(QString::fromUtf8(kPortalUrl));
    m_ui->Edit_ImgTitle->setText(QString::fromUtf8(kMakerHost));
    m_ui->Edit_ImgUrl->setText(QString::fromUtf8(kMakerHome));
    m_ui->Label2->setText(QString::fromUtf8(kMakerSite) + QLatin1Char(' ') +
                          QString::fromUtf8(kMakerHost));
    for (QLabel* label : {m_ui->Label1, m_ui->Label2}) label->adjustSize();
    // The code list starts with one empty line.
    vantrel::setMemoLines(*m_ui->Memo_ImgList, {QString()});
}

// The notes begin at the designed place, right of the fields that cover the blanks.
void TForm1::placeNotes() {
    for (NotedLabel* label : {m_ui->Label3, m_ui->Label4}) {
        label->setNoteOffset(kNoteLeft - label->x());
        label->adjustSize();
    }
}

void TForm1::wireRadioButtons() {
    // Handlers run when a button turns checked, by the user or by code, never on unchecking.
    auto wire = [this](QRadioButton* button, void (TForm1::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, button, handler](bool checked) {
            updateTabStops(qobject_cast<QGroupBox*>(button->parentWidget()));
            if (checked) (this->*handler)();
        });
    };
    for (const auto& choice : kFilterButtons) wire((*m_ui).*choice.button, choice.handler);
    for (const auto& choice : kFormatButtons) wire((*m_ui).*choice.button, choice.handler);
}

// Only the checked button of a group is a tab stop; a group with none checked is passed over.
void TForm1::updateTabStops(QGroupBox* group) {
    for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TForm1::FormCreate() { setWindowTitle(windowTitle() + m_ui->Edit_SoftVer->text()); }

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    // Centred over the whole desktop, all monitors together, its origin not added.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->virtualGeometry();
    const QSize outer = frameGeometry().size();
    move(std::max(0, (desktop.width() - outer.width()) / 2),
         std::max(0, (desktop.height() - outer.height()) / 2));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::setStatus(const QString& text) { m_statusPanel->setText(text); }

void TForm1::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    this);
    box.exec();
}

void TForm1::Button1Click() {
    if (m_fetching) return;  // one fetch at a time
    if (m_ui->Edit_Url->text().isEmpty()) {
        showMessage(QStringLiteral("图片所在网页地址不可为空."));
        return;
    }
    m_ui->Memo_ImgUrlList->clear();
    setStatus(vantrel::FetchStatus::reading());
    startFetch(vantrel::bytesFromText(m_ui->Edit_Url->text()));
}

void TForm1::startFetch(const std::string& address) {
    m_fetching = true;
    m_cancelled = false;
    m_received = 0;
    m_announced = 0;
    setCursor(Qt::BusyCursor);
    m_cancelButton->show();
    m_progressTimer->start();
    if (m_fetchThread.joinable()) m_fetchThread.join();  // the last one has already posted
    m_fetchThread =
        std::jthread([this, address, options = m_fetchOptions](std::stop_token stop) mutable {
            options.stop = std::move(stop);
            options.progress = [this](std::uint64_t received, std::uint64_t announced) {
                m_received = received;
                m_announced = announced;
            };
            auto outcome = std::make_shared<vantrel::FetchOutcome>(fetchAndScan(address, options));
            QMetaObject::invokeMethod(
                this, [this, outcome] { finishFetch(*outcome); }, Qt::QueuedConnection);
        });
}

void TForm1::showFetchProgress() {
    setStatus(vantrel::FetchStatus::reading(m_received, m_announced));
}

void TForm1::cancelFetch() {
    if (!m_fetching) return;
    m_cancelled = true;
    m_fetchThread.request_stop();
}

void TForm1::finishFetch(const vantrel::FetchOutcome& outcome) {
    m_fetching = false;
    m_progressTimer->stop();
    m_cancelButton->hide();
    unsetCursor();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    const vantrel::FetchResult& result = outcome.result;
    if (m_cancelled || result.problem == vantrel::FetchProblem::Cancelled) {
        setStatus(vantrel::FetchStatus::cancelled());
    } else if (!result.opened) {
        setStatus(vantrel::FetchStatus::failed(result));
    } else {
        vantrel::setMemoLines(*m_ui->Memo_ImgUrlList, outcome.links);
        const auto count = vantrel::memoLines(*m_ui->Memo_ImgUrlList).size();
        setStatus(vantrel::FetchStatus::done(count, result, m_fetchOptions.maxBytes));
    }
}

CodeFormat TForm1::chosenFormat() const {
    for (const auto& choice : kFormatButtons) {
        if (((*m_ui).*choice.button)->isChecked()) return choice.format;
    }
    return CodeFormat::NoStyle;
}

void TForm1::listWithFilter(const ImageFilter& filter) {
    m_ui->Memo_ImgList->clear();
    const auto source = vantrel::bytesFromTexts(vantrel::memoLines(*m_ui->Memo_ImgUrlList));
    const auto lines = BuildCodeList(source, filter.suffix, chosenFormat(),
                                     vantrel::bytesFromText(m_ui->Edit_ImgTitle->text()),
                                     vantrel::bytesFromText(m_ui->Edit_ImgUrl->text()));
    vantrel::setMemoLines(*m_ui->Memo_ImgList, vantrel::textsFromBytes(lines));
}

void TForm1::switchFormat() {
    for (QRadioButton* button : m_ui->GroupBox2->findChildren<QRadioButton*>()) {
        // A checked auto-exclusive button can only be cleared with its exclusivity off.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    m_ui->Memo_ImgList->clear();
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
    const QString text = vantrel::memoText(*m_ui->Memo_ImgList);
    if (text.isEmpty()) {
        showMessage(QStringLiteral("没有信息可以复制！"));
        return;
    }
    m_ui->Memo_ImgList->selectAll();
    QGuiApplication::clipboard()->setText(text);
    showMessage(QStringLiteral("信息复制成功！"));
}

void TForm1::Button4Click() { close(); }

void TForm1::Button3Click() {
    const QString address =
        QStringLiteral("http://") + QString::fromUtf8(vantrel::settings::kMakerHost) +
        QStringLiteral("/Tools/Vantrel/?qq=mornap") + m_ui->Edit_SoftVer->text();
    // Handed to the desktop's URL handler as one address, never through a shell.
    QDesktopServices::openUrl(QUrl(address));
}

void TForm1::Label2Click() { m_ui->Button3->click(); }

void TForm1::Button5Click() {
    showMessage(QStringLiteral("请到官方网站专版查看该软件的更新信息"));
    m_ui->Button3->click();
}
