#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// Puts lines into one memo and keeps them. A text block costs the memo's document some
// microseconds, so a list of a few hundred thousand lines is put in slices, each on its own turn
// of the event loop, and the window keeps painting; what the memo ends up holding is exactly
// what setMemoLines() gives. The lines put in are kept as UTF-8 until the memo changes, so that
// a list is read back without a string per text block. Made as a child of its memo.
class MemoFill : public QObject {
    Q_OBJECT

public:
    // With Keep::Nothing the lines are dropped once in, for a memo whose lines are read back
    // rarely: lines() then reads them from the memo.
    enum class Keep { Lines, Nothing };
    explicit MemoFill(QPlainTextEdit& memo, Keep keep = Keep::Lines);

    // Replaces the memo's text with `utf8Lines`, each followed by a line break, stopping a fill
    // under way. `done` runs once all of them are in: before this returns when they fit in one
    // slice, as a short list always does.
    void fill(std::vector<std::string> utf8Lines, std::function<void()> done = {});
    // Puts the rest of a fill under way in at once (running its `done`).
    void finish();
    // Stops a fill under way, leaving the lines put in so far; its `done` never runs.
    void stop();
    bool filling() const { return m_filling; }

    // The memo's lines as UTF-8, as bytesFromTexts(memoLines(memo)) reads them, a fill under
    // way finished first; read from the memo only when it changed since the last fill or read.
    const std::vector<std::string>& lines();

private:
    void putSlice(qint64 budgetMs);
    void put(std::size_t end);
    void end();

    QPlainTextEdit& m_memo;
    bool m_keep;
    std::vector<std::string> m_lines;  // the fill's, then the memo's as last read
    bool m_linesCurrent = false;       // m_lines is what the memo holds (once a fill ends)
    bool m_putting = false;            // the memo's changes are this fill's own
    bool m_filling = false;
    bool m_started = false;       // the first slice has replaced the memo's text
    std::size_t m_next = 0;       // the first line not yet in
    std::size_t m_perInsert = 0;  // lines per insertion, as fast as the memo takes them
    unsigned m_generation = 0;    // of the fill under way, so that a stopped one's turns do nothing
    std::string m_slice;          // the bytes of the slice being put in, its buffer reused
    std::function<void()> m_done;
};

}  // namespace vantrel
