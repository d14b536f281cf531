#include "app/MemoFill.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/ByteText.h"
#include "app/MemoLines.h"

namespace vantrel {
namespace {

// A slice's share of a turn of the event loop: well under the 100 ms at which a window feels
// stuck, on a busy machine too.
constexpr qint64 kSliceMs = 20;
// Lines put in with one insertion, between two looks at the clock: each insertion also costs
// the document a copy of much of its text, so they are made as large as the slice allows.
constexpr std::size_t kFewestPerInsert = 256, kMostPerInsert = 16384;

// Whether the memo would break `bytes` at more places than its LF: at a CR and at the
// paragraph and frame separators, which a text block cannot hold.
bool breaksElsewhere(std::string_view bytes) {
    for (const std::string_view mark : {"\r", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"}) {
        if (bytes.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

MemoFill::MemoFill(QPlainTextEdit& memo, Keep keep)
    : QObject(&memo), m_memo(memo), m_keep(keep == Keep::Lines) {
    connect(memo.document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_putting) m_linesCurrent = false;
    });
}

void MemoFill::fill(std::vector<std::string> utf8Lines, std::function<void()> done) {
    stop();
    m_lines = std::move(utf8Lines);
    m_linesCurrent = true;  // until the memo changes otherwise than by this fill
    m_next = 0;
    m_filling = true;
    m_started = false;
    m_perInsert = kFewestPerInsert;
    m_done = std::move(done);
    ++m_generation;
    putSlice(kSliceMs);
}

void MemoFill::finish() {
    if (m_filling) putSlice(-1);
}

void MemoFill::stop() {
    if (!m_filling) return;
    m_filling = false;
    m_linesCurrent = false;
    m_done = nullptr;
    m_memo.document()->setUndoRedoEnabled(true);
}

const std::vector<std::string>& MemoFill::lines() {
    finish();
    if (!m_linesCurrent) {
        m_lines = bytesFromTexts(memoLines(m_memo));
        m_linesCurrent = true;
    }
    return m_lines;
}

// Puts lines in until `budgetMs` has passed (all of them for a negative budget), then leaves
// the rest to the next turn of the event loop.
void MemoFill::putSlice(qint64 budgetMs) {
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_lines.size() && (budgetMs < 0 || clock.elapsed() < budgetMs)) {
        const qint64 start = clock.elapsed();
        put(std::min(m_lines.size(), m_next + m_perInsert));
        const qint64 took = clock.elapsed() - start;
        if (took < kSliceMs / 4) m_perInsert = std::min(kMostPerInsert, 2 * m_perInsert);
        if (took > kSliceMs / 2) m_perInsert = std::max(kFewestPerInsert, m_perInsert / 2);
    }
    if (m_next == m_lines.size()) {
        end();
        return;
    }
    // Queued behind the paint and input events that came meanwhile; a stop or a new fill
    // leaves nothing for this one to do.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (m_filling && m_generation == generation) putSlice(kSliceMs);
    });
}

// The first lines replace the memo's text as setMemoLines() does, which leaves the memo's own
// cursor at the start; the rest are appended to them, without an undo step for each.
void MemoFill::put(std::size_t end) {
    m_slice.clear();
    for (std::size_t i = m_next; i < end; ++i) m_slice.append(m_lines[i]).push_back('\n');
    // Lines the memo splits are read back from it as it holds them.
    if (breaksElsewhere(m_slice)) m_linesCurrent = false;
    const QString text = textFromBytes(m_slice);
    m_putting = true;
    if (!m_started) {
        m_memo.setPlainText(text);
        m_memo.document()->setUndoRedoEnabled(false);
        m_started = true;
    } else {
        QTextCursor cursor(m_memo.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    m_putting = false;
    m_next = end;
}

void MemoFill::end() {
    if (!m_started) put(0);  // no lines: the memo is emptied all the same
    m_filling = false;
    m_memo.document()->setUndoRedoEnabled(true);
    if (!m_keep) {
        m_lines = {};
        m_linesCurrent = false;
    }
    if (auto done = std::exchange(m_done, nullptr)) done();
}

}  // namespace vantrel
