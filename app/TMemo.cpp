#include "app/TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "app/ByteText.h"
#include "app/JoinedDocument.h"

namespace {

using vantrel::bytesFromText;
using vantrel::joinedText;
using vantrel::joinedUtf8;
using vantrel::textFromBytes;
using vantrel::TextLines;

// The held lines measured when held; the view widens as it draws any line wider still.
constexpr std::size_t kMeasuredLongest = 64;

// Whether every byte of `line` is ASCII from the blank up: none of the marks below can be in it.
// Eight bytes at a time, since a fetched list is checked whole on the GUI thread.
bool printableAscii(std::string_view line) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::uint64_t flags = 0;
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, 8);
        // The top bit of a byte is set by a byte from 0x80, or (past any borrow) below 0x20.
        flags |= word | (word - 0x20 * kOnes);
    }
    for (; i < line.size(); ++i) {
        const unsigned byte = static_cast<unsigned char>(line[i]);
        flags |= byte | (byte - 0x20u);
    }
    return (flags & 0x8080808080808080ull) == 0;
}

// Whether the document would break `line` at more places than its LF: at an LF or CR inside it
// and at the paragraph and frame separators, which a text block cannot hold.
bool breaksElsewhere(std::string_view line) {
    for (const std::string_view mark :
         {"\n", "\r", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"}) {
        if (line.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

// Lays out a held line as the document lays out a block of the same text.
void layOut(QTextLayout& layout, const QTextDocument& document) {
    const qreal margin = document.documentMargin();
    layout.setFont(document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(qreal(INT_MAX) - 2 * margin);
    line.setPosition(QPointF(margin, 0));
    layout.endLayout();
}

// A laid-out row's width as the document counts it for its horizontal bar, margins included.
int rowWidth(const QTextLayout& layout, const QTextDocument& document) {
    return qCeil(layout.lineAt(0).naturalTextWidth() + 2 * document.documentMargin());
}

qreal rowHeight(const QTextLayout& layout) {
    const QTextLine line = layout.lineAt(0);
    return line.height() + (line.leading() < 0 ? qCeil(line.leading()) : 0);
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // The text edit pages through its own bar by moving its document's top block, which sends a
    // held view back to the top; a plain bar pages through lines alike in both.
    setVerticalScrollBar(new QScrollBar(Qt::Vertical, this));
    verticalScrollBar()->setSingleStep(1);
    watchDocument();
}

void TMemo::setLines(TextLines utf8Lines) {
    // A document still being made for the lines replaced is dropped, and the input waiting for it.
    ++m_generation;
    if (std::exchange(m_releasing, false)) viewport()->setCursor(Qt::IBeamCursor);
    m_waiting.clear();
    const bool wasHolding = m_holding;
    m_allSelected = false;
    m_lines = std::move(utf8Lines);
    // Lines that the document would split are read back as it splits them, held or not; held
    // lines are drawn unwrapped, one row each.
    bool whole = true;
    bool oneRowEach = true;
    // Most lists are printable ASCII throughout, which one look at all their bytes shows.
    if (!printableAscii(m_lines.bytes())) {
        for (const std::string_view line : m_lines) {
            if (printableAscii(line)) continue;
            const bool breaks = breaksElsewhere(line);
            whole = whole && !breaks;
            // A line separator (U+2028) stays in its block but starts a row of its own.
            oneRowEach =
                oneRowEach && !breaks && line.find("\xE2\x80\xA8") == std::string_view::npos;
        }
    }
    const bool longLine = std::any_of(m_lines.begin(), m_lines.end(), [](std::string_view line) {
        return line.size() > kLongestShown;
    });
    m_holding = (m_lines.size() >= kHeldFrom || longLine) && lineWrapMode() == NoWrap && oneRowEach;
    m_linesCurrent = whole;
    {
        // Told once, below, with the memo already as it stays.
        const QSignalBlocker quiet(this);
        putInDocument(m_holding ? QString() : joinedText(m_lines, u"\n"));
    }
    if (m_holding) {
        m_top = 0;
        m_left = 0;
        measureHeld();
        fitScrollBars();
    }
    if (m_holding || wasHolding) viewport()->update();
    emit textChanged();
}

void TMemo::putInDocument(const QString& text) {
    m_putting = true;
    setPlainText(text);
    m_putting = false;
}

const TextLines& TMemo::lines() {
    if (!m_linesCurrent) {
        m_lines.clear();
        const QTextDocument& document = *this->document();
        m_lines.reserve(static_cast<std::size_t>(document.blockCount()),
                        static_cast<std::size_t>(document.characterCount()));
        // Each block's text: toPlainText() would turn a no-break space into a blank and U+2028
        // into a line break.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            m_lines.push_back(bytesFromText(block.text()));
        }
        if (m_lines.back().empty()) m_lines.pop_back();
        m_linesCurrent = true;
    }
    return m_lines;
}

std::size_t TMemo::lineCount() const {
    if (m_holding) return m_lines.size();
    const QTextDocument& document = *this->document();
    return static_cast<std::size_t>(document.blockCount()) -
           (document.lastBlock().length() == 1 ? 1 : 0);
}

QString TMemo::text() const {
    if (m_holding) return joinedText(m_lines, u"\r\n");
    // The raw text has a paragraph separator between blocks and nowhere else, since inserting
    // one starts a new block: one copy of the text, not a string per block.
    const QString raw = document()->toRawText();
    const QStringView rest(raw);
    const qsizetype breaks = rest.count(QChar::ParagraphSeparator);
    QString text(raw.size() + breaks, Qt::Uninitialized);
    QChar* out = text.data();
    for (const QChar c : rest) {
        if (c == QChar::ParagraphSeparator) {
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
        } else {
            *out++ = c;
        }
    }
    return text;
}

QByteArray TMemo::utf8Text() const {
    return m_holding ? joinedUtf8(m_lines, "\r\n") : text().toUtf8();
}

void TMemo::copyToClipboard(QByteArray utf8) {
    // Qt reads a U+FEFF at the start of UTF-8 plain text as a byte order mark and drops it;
    // such a text goes on as text.
    if (utf8.startsWith("\xEF\xBB\xBF")) {
        QGuiApplication::clipboard()->setText(vantrel::utf8Decoder().decode(utf8));
        return;
    }
    auto* data = new QMimeData;
    // Plain text is UTF-8 to Qt and to the platforms' clipboards, which convert it when asked.
    data->setData(QStringLiteral("text/plain"), utf8);
    QGuiApplication::clipboard()->setMimeData(data);
}

void TMemo::selectAll() {
    if (!m_holding) return QPlainTextEdit::selectAll();
    m_allSelected = true;
    viewport()->update();
    emit copyAvailable(true);
    emit selectionChanged();
}

// A text document takes about a second for a few hundred thousand lines, so the held lines
// go into one on a thread of their own while the memo keeps drawing them; the input that
// started it and any that follows waits, and goes on in order once the document is in place.
void TMemo::startRelease() {
    if (!m_holding || m_releasing) return;
    QString text = joinedText(m_lines, u"\n");  // first: should it fail, nothing waits
    m_releasing = true;
    viewport()->setCursor(Qt::BusyCursor);
    m_builder.start(std::move(text), font(), document()->documentMargin(),
                    [this, generation = m_generation](const std::shared_ptr<QTextDocument>& built) {
                        adopt(built, generation);
                    });
}

void TMemo::releaseNow() {
    startRelease();
    if (m_releasing) m_builder.finish();
}

// Puts the document in place of the held lines, where the view, the selection and the caret
// go on as the user left them, and lets the input that waited go on.
void TMemo::adopt(const std::shared_ptr<QTextDocument>& built, unsigned generation) {
    if (generation != m_generation || !m_holding) return;
    if (!built) {  // no memory for it: the lines stay held, what waited is dropped
        m_releasing = false;
        m_waiting.clear();
        viewport()->setCursor(Qt::IBeamCursor);
        return;
    }
    const int top = m_top, left = m_left;
    m_holding = false;
    m_releasing = false;
    // The text edit deletes a document of its own as it takes another; one adopted earlier is
    // this memo's to delete.
    const QPointer<QTextDocument> old = document();
    built->setParent(this);
    {
        // The text stays what it was: no one is told it changed.
        const QSignalBlocker quiet(this);
        setDocument(built.get());
        built->documentLayout()->setPaintDevice(viewport());
        if (m_allSelected) QPlainTextEdit::selectAll();
    }
    if (old && old->parent() == this) delete old;
    watchDocument();
    m_linesCurrent = true;
    m_allSelected = false;
    // The document learns a line's width as it lays it out: the lines in view first, or the
    // view could not stay as far right as it was.
    auto& layout = *qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    int rows = viewport()->height() / std::max(1, QFontMetrics(font()).height()) + 1;
    for (QTextBlock block = document()->findBlockByNumber(top); block.isValid() && rows-- > 0;
         block = block.next()) {
        layout.ensureBlockLayout(block);
    }
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    viewport()->setCursor(Qt::IBeamCursor);
    for (auto& [target, event] : std::exchange(m_waiting, {})) {
        if (target) QCoreApplication::sendEvent(target, event.get());
    }
}

void TMemo::watchDocument() {
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_putting) return;
        m_linesCurrent = false;
        // Someone replaced the text past this class: what it holds no longer stands.
        if (m_holding) {
            m_holding = false;
            m_lines.clear();
            viewport()->update();
        }
    });
}

// While the held lines go into the document, the user's input waits for it, in order.
bool TMemo::waits(QEvent* event, QWidget* target) {
    if (!m_releasing) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            m_waiting.push_back({target, std::unique_ptr<QEvent>(event->clone())});
            event->accept();
            return true;
        default:
            return false;
    }
}

// The first input that needs the document: it waits for it, and starts it.
void TMemo::waitForDocument(QEvent* event, QWidget* target) {
    startRelease();
    waits(event, target);
}

bool TMemo::event(QEvent* event) {
    if (waits(event, this)) return true;
    return QPlainTextEdit::event(event);
}

bool TMemo::viewportEvent(QEvent* event) {
    if (waits(event, viewport())) return true;
    return QPlainTextEdit::viewportEvent(event);
}

// The widest of the longest lines: a proportional font may draw a shorter one wider, which the
// view then finds as it draws it.
void TMemo::measureHeld() {
    std::vector<std::size_t> longest(m_lines.size());
    for (std::size_t line = 0; line < longest.size(); ++line) longest[line] = line;
    const std::size_t measured = std::min(kMeasuredLongest, longest.size());
    std::partial_sort(
        longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured), longest.end(),
        [this](std::size_t a, std::size_t b) { return m_lines[a].size() > m_lines[b].size(); });
    m_heldWidth = 0;
    for (std::size_t i = 0; i < measured; ++i) {
        QTextLayout row(shownLine(longest[i]));
        layOut(row, *document());
        m_heldWidth = std::max(m_heldWidth, rowWidth(row, *document()));
    }
}

// As the text edit sets its bars for the same lines: one step a line, the last line (the empty
// one after the last break) fully in view at the bottom.
void TMemo::fitScrollBars() {
    // The rows that fit above the bottom margin, counted up from the last, as tall as the
    // document makes each.
    const qreal margin = document()->documentMargin();
    const qreal visible = viewport()->height() - margin - 1;
    QTextLayout empty{QString()};
    layOut(empty, *document());
    qreal y = rowHeight(empty) + margin;
    int fitting = y > visible ? 0 : 1;
    for (std::size_t line = m_lines.size(); y <= visible && line-- > 0;) {
        QTextLayout row(shownLine(line));
        layOut(row, *document());
        y += rowHeight(row);
        if (y <= visible) ++fitting;
    }
    const int rowsInView = std::max(1, fitting);
    const int rows = static_cast<int>(std::min<std::size_t>(m_lines.size() + 1, INT_MAX));
    QScrollBar& vertical = *verticalScrollBar();
    vertical.setRange(0, std::max(0, rows - rowsInView));
    vertical.setPageStep(rowsInView);
    vertical.setValue(m_top);
    QScrollBar& horizontal = *horizontalScrollBar();
    horizontal.setRange(0, std::max(0, m_heldWidth - viewport()->width()));
    horizontal.setPageStep(viewport()->width());
    horizontal.setValue(m_left);
}

void TMemo::paintEvent(QPaintEvent* event) {
    if (!m_holding) return QPlainTextEdit::paintEvent(event);
    paintHeld();
}

void TMemo::paintHeld() {
    QPainter painter(viewport());
    const qreal margin = document()->documentMargin();
    qreal y = m_top == 0 ? margin : 0;
    const QPalette& colors = palette();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.setPen(colors.text().color());
    int widest = m_heldWidth;
    for (std::size_t line = static_cast<std::size_t>(m_top);
         line < m_lines.size() && y < viewport()->height(); ++line) {
        const QString text = shownLine(line);
        QTextLayout row(text);
        layOut(row, *document());
        QList<QTextLayout::FormatRange> selections;
        if (m_allSelected) {
            QTextLayout::FormatRange all;
            all.start = 0;
            all.length = static_cast<int>(text.size()) + 1;  // the line break too
            all.format.setBackground(colors.brush(group, QPalette::Highlight));
            all.format.setForeground(colors.brush(group, QPalette::HighlightedText));
            selections.append(all);
        }
        const QPointF at(-m_left, y);
        row.draw(&painter, at, selections);
        // The caret stays at the start until the user moves it, which puts the lines in.
        if (hasFocus() && line == 0) row.drawCursor(&painter, at, 0, cursorWidth());
        widest = std::max(widest, rowWidth(row, *document()));
        y += rowHeight(row);
    }
    if (widest > m_heldWidth) {
        m_heldWidth = widest;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_holding) fitScrollBars();
            },
            Qt::QueuedConnection);
    }
}

QString TMemo::shownLine(std::size_t line) const {
    const std::string_view bytes = m_lines[line];
    if (bytes.size() <= kLongestShown) return textFromBytes(bytes);
    // Cut before a character, never inside one.
    std::size_t cut = kLongestShown;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return textFromBytes(bytes.substr(0, cut)) +
           tr(" … (此行共 %1 字节, 只显示开头)").arg(bytes.size());
}

void TMemo::scrollContentsBy(int dx, int dy) {
    if (!m_holding) return QPlainTextEdit::scrollContentsBy(dx, dy);
    if (m_settingBars) return;
    m_top = verticalScrollBar()->value();
    m_left = horizontalScrollBar()->value();
    viewport()->update();
}

// The text edit sets its bars from its (empty) document as it resizes, shows and restyles; the
// held view keeps its place and sets them again.
template <class Call>
void TMemo::keepingHeldView(Call call) {
    m_settingBars = m_holding;
    call();
    m_settingBars = false;
    if (m_holding) fitScrollBars();
}

void TMemo::resizeEvent(QResizeEvent* event) {
    keepingHeldView([&] { QPlainTextEdit::resizeEvent(event); });
}

void TMemo::showEvent(QShowEvent* event) {
    keepingHeldView([&] { QPlainTextEdit::showEvent(event); });
}

void TMemo::changeEvent(QEvent* event) {
    const bool restyled =
        event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
    keepingHeldView([&] {
        QPlainTextEdit::changeEvent(event);
        if (m_holding && restyled) measureHeld();
    });
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (!m_holding) return QPlainTextEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::SelectAll)) return selectAll();
    if (event->matches(QKeySequence::Copy)) {
        // As the text edit copies a selection: LF between lines, no-break spaces as blanks.
        if (m_allSelected) copyToClipboard(joinedUtf8(m_lines, "\n").replace("\xC2\xA0", " "));
        return;
    }
    // Any key that moves the caret or edits needs the document; a modifier alone, or a key
    // that does nothing in a memo, keeps the lines held.
    switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Escape:
        case Qt::Key_unknown:
            event->ignore();
            return;
        default:
            break;
    }
    waitForDocument(event, this);
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    if (!m_holding) return QPlainTextEdit::mousePressEvent(event);
    waitForDocument(event, viewport());
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_holding) return QPlainTextEdit::mouseDoubleClickEvent(event);
    waitForDocument(event, viewport());
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_holding) return QPlainTextEdit::contextMenuEvent(event);
    // From the keyboard it comes to the memo, from the mouse through its viewport.
    waitForDocument(event, event->reason() == QContextMenuEvent::Mouse ? viewport() : this);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_holding) return QPlainTextEdit::inputMethodEvent(event);
    // An input method says it has nothing as the memo gets the focus.
    if (event->commitString().isEmpty() && event->preeditString().isEmpty() &&
        event->attributes().isEmpty() && event->replacementLength() == 0) {
        return event->accept();
    }
    waitForDocument(event, this);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (m_holding || !source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
    const QString pasted = source->text();
    // CR LF counts twice: a paste of some hundred lines too many is spliced, none too few.
    if (pasted.size() <= kSplicedFrom &&
        pasted.count(QLatin1Char('\n')) + pasted.count(QLatin1Char('\r')) + 1 <
            static_cast<qsizetype>(kHeldFrom))
        return QPlainTextEdit::insertFromMimeData(source);
    splice(pasted);
}

// The lines as they would stand with `pasted` in place of the selection, made on a thread of
// their own (a million lines take about a second to split) while the memo's input waits, as it
// waits for a document: the lines before and after the selection as they are, the paste split at
// its breaks (CR LF, CR, LF and the paragraph separator, as the document splits them).
void TMemo::splice(const QString& pasted) {
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    QString before = first.text().left(cursor.selectionStart() - first.position());
    QString after = last.text().mid(cursor.selectionEnd() - last.position());
    const auto firstLine = static_cast<std::size_t>(first.blockNumber());
    const auto lastLine = static_cast<std::size_t>(last.blockNumber());
    m_builder.finish();  // one thread at a time; none is under way while the memo takes input
    if (m_splicer.joinable()) m_splicer.join();
    m_releasing = true;
    viewport()->setCursor(Qt::BusyCursor);
    m_splicer = std::jthread([this, old = lines(), before = std::move(before), pasted = pasted,
                              after = std::move(after), firstLine, lastLine,
                              generation = m_generation]() mutable {
        std::shared_ptr<Spliced> spliced;
        try {
            spliced = std::make_shared<Spliced>();
            QString middle = before + pasted + after;
            pasted = QString();
            middle.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            const std::string bytes = bytesFromText(middle);
            middle = QString();
            TextLines& lines = spliced->lines;
            lines.reserve(old.size() + 1, old.bytes().size() + bytes.size());
            for (std::size_t line = 0; line < firstLine && line < old.size(); ++line)
                lines.push_back(old[line]);
            std::size_t start = 0;
            for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos;
                 start = end + 1)
                lines.push_back(std::string_view(bytes).substr(start, end - start));
            lines.push_back(std::string_view(bytes).substr(start));
            spliced->pastedEnd = lines.size() - 1;
            for (std::size_t line = lastLine + 1; line < old.size(); ++line)
                lines.push_back(old[line]);
            // A break at the very end starts no further line.
            if (lastLine + 1 >= old.size() && lines.back().empty()) lines.pop_back();
        } catch (const std::bad_alloc&) {
            spliced.reset();
        }
        QMetaObject::invokeMethod(
            this, [this, generation, spliced] { takeSpliced(generation, spliced); },
            Qt::QueuedConnection);
    });
}

// Puts the spliced lines in, the view where the paste ends as after typing it, and lets the
// input that waited go on. Without memory for them, nothing was pasted.
void TMemo::takeSpliced(unsigned generation, const std::shared_ptr<Spliced>& spliced) {
    if (generation != m_generation) return;  // other lines came meanwhile
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    m_releasing = false;
    viewport()->setCursor(Qt::IBeamCursor);
    if (spliced) {
        setLines(std::move(spliced->lines));
        if (m_holding) {
            verticalScrollBar()->setValue(
                static_cast<int>(std::min<std::size_t>(spliced->pastedEnd, INT_MAX)));
        } else {
            QTextCursor end(document()->findBlockByNumber(static_cast<int>(spliced->pastedEnd)));
            end.movePosition(QTextCursor::EndOfBlock);
            setTextCursor(end);
        }
    }
    for (auto& [target, event] : waiting) {
        if (target) QCoreApplication::sendEvent(target, event.get());
    }
}

// What is dropped lives only as long as the drop: the document is waited for.
void TMemo::dropEvent(QDropEvent* event) {
    releaseNow();
    QPlainTextEdit::dropEvent(event);
}
