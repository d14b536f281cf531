#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "app/JoinedDocument.h"
#include "app/TextLines.h"

class QTextDocument;

// A memo: a multi-line field whose text is a list of lines, as the window's two lists are.
//
// A text document costs some microseconds for each line put in and keeps about 200 bytes for
// it, so a list of a few hundred thousand lines would take a second to go in and several times
// its own size. A long list is therefore held as the UTF-8 lines it was given and drawn from
// them, the document left empty, until the user does more than look at it: scrolling (bars,
// wheel), selecting all and copying all stay with the held lines; the first key that edits or
// moves the caret, a click, a drop, an input method or the context menu puts
// the lines into the document once, on a thread of its own, and the input goes on there as in
// any memo once it is in (meanwhile the memo still draws the lines and the input waits). A short
// list goes into the document at once. Either way the memo reads back the same lines and text.
// A list with a line longer than kLongestShown bytes is held too, whatever its length, and such
// a line is drawn cut, with a note of its length: laying out a line of megabytes takes seconds.
//
// A paste of a long list or of much text goes in as the memo's new lines, spliced in where the
// caret or selection was, and held as a fetched list is, rather than through the document: the
// lines are made on a thread of their own while the input waits, that paste has nothing to undo,
// and the view shows where it ends.
//
// Replace, empty, count, read and select its lines through this class, not through the text
// edit's own setPlainText(), clear(), toPlainText(), insertPlainText() or paste(), which know
// nothing of held lines.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    // Lists of this many lines or more are held (unwrapped, and each line one row).
    static constexpr std::size_t kHeldFrom = 1000;
    // Lines longer than this are held and drawn cut.
    static constexpr std::size_t kLongestShown = 10000;
    // A paste of more characters than this, or of kHeldFrom lines or more, is spliced in.
    static constexpr qsizetype kSplicedFrom = 64 * 1024;

    explicit TMemo(QWidget* parent = nullptr);

    // Replaces the memo's text with `utf8Lines`, each followed by a line break, its own caret at
    // the start, with nothing to undo.
    void setLines(vantrel::TextLines utf8Lines);
    void clear() { setLines({}); }

    // The memo's lines as UTF-8, each exactly as it stands (a no-break space or a U+2028 inside
    // a line stays what it is). A break after the last line starts no further line, so "a\n"
    // is one line, "\n" one empty line, "" none. No line is cut. Read from the document only
    // when it changed since the last read.
    const vantrel::TextLines& lines();
    std::size_t lineCount() const;

    // The whole current text as the clipboard gets it: the lines as they stand, CR LF between
    // them, and a CR LF at the end only where the text ends with a line break.
    QString text() const;
    // The same text as UTF-8, the way the clipboard gets it: a long list is held as UTF-8
    // already, and its UTF-16 text would take twice the memory.
    QByteArray utf8Text() const;
    // Puts `utf8` on the clipboard as its plain text.
    static void copyToClipboard(QByteArray utf8);

    void selectAll();
    // Whether the lines are held and drawn without the document.
    bool holding() const { return m_holding; }
    // Whether held lines are going into the document, or a large paste into held lines, the
    // user's input waiting for it.
    bool releasing() const { return m_releasing; }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void putInDocument(const QString& text);
    void startRelease();
    void releaseNow();
    void adopt(const std::shared_ptr<QTextDocument>& built, unsigned generation);
    void watchDocument();
    bool waits(QEvent* event, QWidget* target);
    void waitForDocument(QEvent* event, QWidget* target);
    void measureHeld();
    void fitScrollBars();
    template <class Call>
    void keepingHeldView(Call call);
    void paintHeld();
    QString shownLine(std::size_t line) const;
    struct Spliced {
        vantrel::TextLines lines;
        std::size_t pastedEnd = 0;  // the line the paste ends in
    };
    void splice(const QString& pasted);
    void takeSpliced(unsigned generation, const std::shared_ptr<Spliced>& spliced);

    vantrel::TextLines m_lines;  // held, or the document's as last read
    bool m_linesCurrent = true;  // m_lines is what the memo holds
    bool m_putting = false;      // the document's changes are this memo's own
    bool m_holding = false;
    bool m_allSelected = false;  // of the held lines
    bool m_settingBars = false;  // the text edit is setting its bars for its empty document
    int m_top = 0;               // the held line at the top of the view
    int m_left = 0;              // the held view's horizontal offset, in pixels
    int m_heldWidth = 0;         // the widest held line drawn or measured, margins included
    bool m_releasing = false;    // a document for the held lines is being made
    unsigned m_generation = 0;   // of the lines, so that a document made for others is dropped
    struct Waiting {
        QPointer<QWidget> target;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Waiting> m_waiting;  // input that came while the document was being made
    // Last, so that they go first: their threads end before anything they could reach.
    std::jthread m_splicer;  // makes the lines of a large paste
    vantrel::DocumentBuilder m_builder{*this};
};
