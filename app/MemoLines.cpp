#include "app/MemoLines.h"

#include <QTextBlock>
#include <QTextDocument>

namespace vantrel {
namespace {

// Each block's text; toPlainText() would turn a no-break space into a blank and U+2028 into a
// line break.
QStringList blockTexts(const QPlainTextEdit& memo) {
    QStringList texts;
    const QTextDocument& document = *memo.document();
    texts.reserve(document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        texts.append(block.text());
    }
    return texts;
}

}  // namespace

QStringList memoLines(const QPlainTextEdit& memo) {
    QStringList lines = blockTexts(memo);
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void setMemoLines(QPlainTextEdit& memo, const QStringList& lines) {
    QString text;
    qsizetype size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    text.reserve(size);
    for (const auto& line : lines) text.append(line).append(QLatin1Char('\n'));
    memo.setPlainText(text);
}

qsizetype memoLineCount(const QPlainTextEdit& memo) {
    const QTextDocument& document = *memo.document();
    return document.blockCount() - (document.lastBlock().length() == 1 ? 1 : 0);
}

// The document's raw text has a paragraph separator between blocks and nowhere else, since
// inserting one starts a new block: one copy of the text, not a string per block.
QString memoText(const QPlainTextEdit& memo) {
    const QString raw = memo.document()->toRawText();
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

}  // namespace vantrel
