#include "app/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "VantrelSettings.h"
#include "app/ByteText.h"
#include "app/FetchStatus.h"
#include "app/NotedLabel.h"
#include "app/PreviewPage.h"
#include "app/TMemo.h"
#include "app/WindowFrame.h"
#include "links/charset/PageCharset.h"
#include "links/page/PageScan.h"
#include "listing/CodeTemplate.h"
#include "listing/PixelSizeCode.h"
#include "ui_TForm1.h"

TForm1* Form1 = nullptr;

namespace vantrel {

// What the fetching thread hands back: the page's addresses and how its fetch ended.
struct FetchOutcome {
    FetchResult result;          // without its body, which only the scan needs
    TextLines links;             // as UTF-8, decoded from the page's character set
    PageCharset charset{};       // the set the page was read in
    bool thorough = false;       // scanned in thorough mode
    std::exception_ptr failure;  // anything else thrown, rethrown on the GUI thread
};

}  // namespace vantrel

namespace {

using vantrel::addPixelSizes;
using vantrel::AddressOrigin;
using vantrel::appendCodeList;
using vantrel::CodeStyle;
using vantrel::CodeTemplate;
using vantrel::FilterList;
using vantrel::ImageFilter;
using vantrel::imageFilter;
using vantrel::longestCodeLines;
using vantrel::PixelSize;

constexpr int kProgressIntervalMs = 250;

// Runs on the fetching thread, so it touches no control.
vantrel::FetchOutcome fetchAndScan(const std::string& address, const vantrel::FetchOptions& options,
                                   bool thorough) {
    vantrel::FetchOutcome outcome;
    outcome.thorough = thorough;
    try {
        outcome.result = vantrel::fetchPage(address, options);
        if (outcome.result.opened && outcome.result.problem != vantrel::FetchProblem::Cancelled) {
            const vantrel::FetchResult& page = outcome.result;
            const vantrel::PageScan scan = vantrel::scanPage(
                page.body, page.contentType,
                {thorough ? vantrel::ScanMode::Thorough : vantrel::ScanMode::Default, address,
                 page.finalAddress, vantrel::systemLocaleName()});
            outcome.charset = scan.charset();
            outcome.links = vantrel::shownLinks(scan.links(), scan.linksCharset());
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

// Each radio button with its click handler, and the filter or format it chooses.
struct FilterButton {
    QRadioButton* Ui::TForm1::*button;
    void (TForm1::*handler)();
    const ImageFilter& filter;
};

struct FormatButton {
    QRadioButton* Ui::TForm1::*button;
    void (TForm1::*handler)();
    CodeFormat format;
};

constexpr FilterButton kFilterButtons[] = {
    {&Ui::TForm1::RadioButton_AllImg, &TForm1::RadioButton_AllImgClick, imageFilter("all")},
    {&Ui::TForm1::RadioButton_jpg, &TForm1::RadioButton_jpgClick, imageFilter("jpg")},
    {&Ui::TForm1::RadioButton_jpeg, &TForm1::RadioButton_jpegClick, imageFilter("jpeg")},
    {&Ui::TForm1::RadioButton_gif, &TForm1::RadioButton_gifClick, imageFilter("gif")},
    {&Ui::TForm1::RadioButton_png, &TForm1::RadioButton_pngClick, imageFilter("png")},
    {&Ui::TForm1::RadioButton_bmp, &TForm1::RadioButton_bmpClick, imageFilter("bmp")},
};

// The filter of the button whose click handler is `handler`.
consteval const ImageFilter& filterOf(void (TForm1::*handler)()) {
    for (const FilterButton& choice : kFilterButtons) {
        if (choice.handler == handler) return choice.filter;
    }
    throw "no filter button has this handler";
}

// In the order in which the chosen format is read.
constexpr FormatButton kFormatButtons[] = {
    {&Ui::TForm1::RadioButton_NoStyle, &TForm1::RadioButton_NoStyleClick, CodeFormat::NoStyle},
    {&Ui::TForm1::RadioButton_Html, &TForm1::RadioButton_HtmlClick, CodeFormat::Html},
    {&Ui::TForm1::RadioButton_Ubb, &TForm1::RadioButton_UbbClick, CodeFormat::Ubb},
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm1>()), m_address(kMaxAddressLength, [this] {
          setStatus(tr("地址太长, 未放入: 网页地址最多 %1 个字符").arg(kMaxAddressLength));
      }) {
    Form1 = this;
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);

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
    // Where the page's character set is named, so a user can tell why a name looks as it does.
    m_charsetPanel = new QLabel(m_ui->StatusBar1);
    m_charsetPanel->setObjectName(QStringLiteral("StatusCharset"));
    m_charsetPanel->hide();
    m_ui->StatusBar1->addPermanentWidget(m_charsetPanel);
    // Style sheets stop a font set on the bar from reaching its widgets: each gets it itself.
    const QFont statusBarFont = QApplication::font(m_ui->StatusBar1);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_statusPanel, m_cancelButton, m_charsetPanel}) {
        widget->setFont(statusBarFont);
    }
    connect(m_cancelButton, &QToolButton::clicked, this, &TForm1::cancelFetch);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TForm1::cancelFetch);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &TForm1::showFetchProgress);

    fillPages();
    m_preview = new vantrel::PreviewPage(
        *m_ui->Memo_ImgUrlList,
        [this] {
            rebuildCodeList();
            showListCount();
        },
        m_ui->PageControl1);
    m_ui->PageControl1->addTab(m_preview, tr("预览"));
    // Saving pictures shows in the status bar, and Esc or its button cancels it as a fetch.
    connect(m_preview, &vantrel::PreviewPage::saveStatus, this,
            [this](const QString& text, bool running) {
                setStatus(text);
                if (!m_fetching) m_cancelButton->setVisible(running);
            });
    nameForScreenReaders();
    setUpFields();
    applySettings();
    placeNotes();
    new vantrel::DesktopPlacement(this);
    m_ui->Label2->installEventFilter(this);
    boundAddressPastes();
    for (QGroupBox* group : {m_ui->GroupBox2, m_ui->GroupBox3}) updateTabStops(group);
    wireRadioButtons();
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // Enter in the address field fetches, as in any address bar.
    connect(m_ui->Edit_Url, &QLineEdit::returnPressed, m_ui->Button1, &QPushButton::click);
    connect(m_ui->CheckBox_PictureSize, &QCheckBox::toggled, this, &TForm1::rebuildCodeList);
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

// Names a screen reader says for controls that have no text of their own, and for the tab bar's
// scroll buttons, which Qt names in English alone.
void TForm1::nameForScreenReaders() {
    m_ui->StatusBar1->setAccessibleName(tr("状态栏"));
    m_statusPanel->setAccessibleName(tr("状态"));
    m_ui->Edit_SoftVer->setAccessibleName(tr("版本号"));
    for (QToolButton* button :
         m_ui->PageControl1->tabBar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        button->setAccessibleName(button->arrowType() == Qt::LeftArrow ? tr("向左滚动")
                                                                       : tr("向右滚动"));
    }
}

bool TForm1::endsAtOnce() const {
    // A save's stop removes the file it was writing: that one is waited for.
    if (m_preview->saving()) return false;
    return m_fetching || m_preview->loading() || m_ui->Memo_ImgUrlList->releasing() ||
           m_ui->Memo_ImgList->releasing();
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
    m_ui->Memo_ImgList->setLines({std::string()});
}

// The first page's box spans its page at its designed height; the second page's fills its page.
void TForm1::fillPages() {
    struct PageBox {
        QWidget* page;
        QGroupBox* box;
        bool fillsHeight;
    };
    for (const auto& [page, box, fillsHeight] : {PageBox{m_ui->TabSheet1, m_ui->GroupBox1, false},
                                                 PageBox{m_ui->TabSheet2, m_ui->GroupBox4, true}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!fillsHeight) box->setFixedHeight(box->height());
        layout->addWidget(box);
        if (!fillsHeight) layout->addStretch(1);
    }
}

// The single-line fields take, of a pasted text, its first line; of any length but the address,
// which the validator bounds (a cut would hide that the address is not what was pasted).
void TForm1::setUpFields() {
    for (QLineEdit* field :
         {m_ui->Edit_Url, m_ui->Edit_ImgTitle, m_ui->Edit_ImgUrl, m_ui->Edit_CodeTemplate}) {
        field->setMaxLength(std::numeric_limits<int>::max());
        field->setValidator(field == m_ui->Edit_Url ? &m_address : &m_firstLine);
    }
}

// The notes begin at the designed place, right of the fields that cover the blanks.
void TForm1::placeNotes() {
    for (vantrel::NotedLabel* label : {m_ui->Label3, m_ui->Label4}) {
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

// A group is one tab stop: its checked button, or while none is checked its first button from
// the left, so that the keyboard can reach a group with no choice made (Space then checks it).
void TForm1::updateTabStops(QGroupBox* group) {
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
    const auto checked = std::find_if(buttons.begin(), buttons.end(),
                                      [](const QRadioButton* b) { return b->isChecked(); });
    const QRadioButton* stop =
        checked != buttons.end()
            ? *checked
            : *std::min_element(
                  buttons.begin(), buttons.end(),
                  [](const QRadioButton* a, const QRadioButton* b) { return a->x() < b->x(); });
    for (QRadioButton* button : buttons) {
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TForm1::FormCreate() { setWindowTitle(windowTitle() + m_ui->Edit_SoftVer->text()); }

// A line edit keeps an undo step for each character pasted: a paste of megabytes would take
// seconds and hundreds of megabytes before the validator could refuse it. Pastes into the address
// field (the keys, the middle button, the context menu) are measured first and refused whole.
void TForm1::boundAddressPastes() {
    QLineEdit* field = m_ui->Edit_Url;
    field->installEventFilter(this);
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field, &QLineEdit::customContextMenuRequested, this, [this, field](const QPoint& at) {
        const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QStringLiteral("edit-paste")) continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, field] {
                if (addressPasteFits(QClipboard::Clipboard)) field->paste();
            });
        }
        menu->exec(field->mapToGlobal(at));
    });
}

// Whether the first line of the clipboard's text, in place of the selection, leaves an address
// the field takes; if not, the status bar says why.
bool TForm1::addressPasteFits(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    const QLineEdit* field = m_ui->Edit_Url;
    const auto lineEnd = std::find_if(pasted.begin(), pasted.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
    if (field->text().size() - field->selectedText().size() + (lineEnd - pasted.begin()) <=
        kMaxAddressLength)
        return true;
    refuseLongAddress();
    return false;
}

void TForm1::refuseLongAddress() {
    setStatus(tr("地址太长, 未放入: 网页地址最多 %1 个字符").arg(kMaxAddressLength));
}

// The site label acts on a click: the left button pressed and released on it, once for a double
// click too.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->Edit_Url) {
        const bool keys = event->type() == QEvent::KeyPress &&
                          static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste);
        const bool middle = event->type() == QEvent::MouseButtonRelease &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        if (keys || middle) {
            return !addressPasteFits(keys ? QClipboard::Clipboard : QClipboard::Selection);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_ui->Label2) return QWidget::eventFilter(watched, event);
    const auto leftButton = [event] {
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (leftButton()) m_labelPressed = true;
            return true;
        case QEvent::MouseButtonRelease:
            if (!leftButton()) return true;
            if (std::exchange(m_labelPressed, false) &&
                m_ui->Label2->rect().contains(
                    static_cast<QMouseEvent*>(event)->position().toPoint())) {
                Label2Click();
            }
            return true;
        case QEvent::MouseButtonDblClick:  // the second press of a double click clicks nothing
            m_labelPressed = false;
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void TForm1::setStatus(const QString& text) {
    m_reported.reset();
    m_statusPanel->setText(text);
}

void TForm1::showListCount() {
    if (!m_reported) return;
    vantrel::FetchResult reported = std::move(*m_reported);
    setStatus(vantrel::FetchStatus::done(static_cast<qsizetype>(m_ui->Memo_ImgUrlList->lineCount()),
                                         reported, m_fetchOptions.maxBytes, m_reportedThorough));
    m_reported = std::move(reported);
}

void TForm1::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    this);
    box.exec();
}

void TForm1::Button1Click() {
    if (m_fetching) return;  // one fetch at a time
    if (m_ui->Edit_Url->text().isEmpty()) {
        showMessage(tr("图片所在网页地址不可为空."));
        return;
    }
    m_ui->Memo_ImgUrlList->clear();
    m_charsetPanel->hide();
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
    const bool thorough = m_ui->CheckBox_Thorough->isChecked();
    m_fetchThread = std::jthread(
        [this, address, options = m_fetchOptions, thorough](std::stop_token stop) mutable {
            options.stop = std::move(stop);
            options.progress = [this](std::uint64_t received, std::uint64_t announced) {
                m_received = received;
                m_announced = announced;
            };
            auto outcome =
                std::make_shared<vantrel::FetchOutcome>(fetchAndScan(address, options, thorough));
            QMetaObject::invokeMethod(
                this, [this, outcome] { finishFetch(std::move(*outcome)); }, Qt::QueuedConnection);
        });
}

void TForm1::showFetchProgress() {
    setStatus(vantrel::FetchStatus::reading(m_received, m_announced));
}

void TForm1::setFetchOptions(const vantrel::FetchOptions& options) {
    m_fetchOptions = options;
    m_preview->setFetchOptions(options);
}

void TForm1::cancelFetch() {
    if (!m_fetching && m_preview->saving()) return m_preview->cancelSave();
    if (!m_fetching) return m_preview->cancelPreview();
    m_cancelled = true;
    m_fetchThread.request_stop();
}

void TForm1::endFetch() {
    m_fetching = false;
    m_progressTimer->stop();
    m_cancelButton->hide();
    unsetCursor();
}

void TForm1::finishFetch(vantrel::FetchOutcome outcome) {
    const vantrel::FetchResult& result = outcome.result;
    const bool cancelled = m_cancelled || result.problem == vantrel::FetchProblem::Cancelled;
    endFetch();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    if (cancelled || !result.opened) {
        setStatus(cancelled ? vantrel::FetchStatus::cancelled()
                            : vantrel::FetchStatus::failed(result));
        return;
    }
    m_ui->Memo_ImgUrlList->setLines(std::move(outcome.links));
    m_reported = result;
    m_reportedThorough = outcome.thorough;
    showListCount();
    showCharset(outcome.charset);
}

void TForm1::showCharset(const vantrel::PageCharset& charset) {
    using enum vantrel::CharsetSource;
    struct SourceText {
        vantrel::CharsetSource source;
        const char* text;
    };
    static constexpr SourceText kSourceTexts[] = {
        {ByteOrderMark, QT_TR_NOOP("网页开头的字节顺序标记")},
        {ContentType, QT_TR_NOOP("服务器的 Content-Type 头")},
        {Meta, QT_TR_NOOP("网页的 meta 声明")},
        {Utf8Bytes, QT_TR_NOOP("网页未声明, 内容是有效的 UTF-8")},
        {Locale, QT_TR_NOOP("网页未声明, 按系统区域设置")},
    };
    const QString name = QString::fromUtf8(charset.charset->name.data(),
                                           static_cast<qsizetype>(charset.charset->name.size()));
    m_charsetPanel->setText(name);
    for (const auto& row : kSourceTexts) {
        if (row.source == charset.source) {
            m_charsetPanel->setToolTip(tr("网页字符集 %1, 取自%2").arg(name, tr(row.text)));
        }
    }
    m_charsetPanel->show();
}

CodeFormat TForm1::chosenFormat() const {
    for (const auto& choice : kFormatButtons) {
        if (((*m_ui).*choice.button)->isChecked()) return choice.format;
    }
    return CodeFormat::NoStyle;
}

void TForm1::listWithFilter(const vantrel::ImageFilter& named) {
    m_ui->Memo_ImgList->clear();
    const FilterList filter(named);
    // Typed lines or fetched, the source list is taken as a page's: its brackets must not close
    // a forum tag.
    const vantrel::TextLines& source = m_ui->Memo_ImgUrlList->lines();
    std::string title = vantrel::bytesFromText(m_ui->Edit_ImgTitle->text());
    std::string link = vantrel::bytesFromText(m_ui->Edit_ImgUrl->text());
    const QString templateText = m_ui->Edit_CodeTemplate->text();
    vantrel::TextLines lines;
    if (!templateText.isEmpty()) {
        try {
            const CodeStyle style(CodeTemplate(vantrel::bytesFromText(templateText)),
                                  std::move(title), std::move(link));
            appendCodeList(lines, source, filter, style, AddressOrigin::Page);
        } catch (const std::invalid_argument& error) {
            showMessage(tr("代码模板无效: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
    } else if (chosenFormat() == CodeFormat::Html && m_ui->CheckBox_PictureSize->isChecked()) {
        // The sizes go into the lines as built, a string each.
        std::vector<std::string> html = BuildCodeList(
            source, filter, CodeStyle(CodeFormat::Html, std::move(title), std::move(link)),
            AddressOrigin::Page);
        addPixelSizes(html, source.strings(), filter,
                      [this](std::string_view address) -> std::optional<PixelSize> {
                          const auto size = m_preview->pictureSize(vantrel::textFromBytes(address));
                          if (!size) return std::nullopt;
                          return PixelSize{size->first, size->second};
                      });
        lines = html;
    } else {
        // Room for the longest lines the format makes of the addresses as listed, so that the
        // list does not grow as it is built unless brackets are encoded; room left untouched
        // costs address space only.
        lines.reserve(source.size(), longestCodeLines(source.size(), source.bytes().size(),
                                                      title.size(), link.size()));
        appendCodeList(lines, source, filter,
                       CodeStyle(chosenFormat(), std::move(title), std::move(link)),
                       AddressOrigin::Page);
    }
    m_ui->Memo_ImgList->setLines(std::move(lines));
}

// After the preview rewrote the source list: the code list as the chosen filter builds it.
void TForm1::rebuildCodeList() {
    for (const auto& choice : kFilterButtons) {
        if (((*m_ui).*choice.button)->isChecked()) (this->*choice.handler)();
    }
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

void TForm1::RadioButton_AllImgClick() {
    listWithFilter(filterOf(&TForm1::RadioButton_AllImgClick));
}
void TForm1::RadioButton_jpgClick() { listWithFilter(filterOf(&TForm1::RadioButton_jpgClick)); }
void TForm1::RadioButton_jpegClick() { listWithFilter(filterOf(&TForm1::RadioButton_jpegClick)); }
void TForm1::RadioButton_gifClick() { listWithFilter(filterOf(&TForm1::RadioButton_gifClick)); }
void TForm1::RadioButton_pngClick() { listWithFilter(filterOf(&TForm1::RadioButton_pngClick)); }
void TForm1::RadioButton_bmpClick() { listWithFilter(filterOf(&TForm1::RadioButton_bmpClick)); }
void TForm1::RadioButton_NoStyleClick() { switchFormat(); }
void TForm1::RadioButton_HtmlClick() { switchFormat(); }
void TForm1::RadioButton_UbbClick() { switchFormat(); }

void TForm1::Button2Click() {
    QByteArray text = m_ui->Memo_ImgList->utf8Text();
    if (text.isEmpty()) {
        showMessage(tr("没有信息可以复制！"));
        return;
    }
    m_ui->Memo_ImgList->selectAll();
    TMemo::copyToClipboard(std::move(text));
    showMessage(tr("信息复制成功！"));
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
    showMessage(tr("请到官方网站专版查看该软件的更新信息"));
    m_ui->Button3->click();
}
