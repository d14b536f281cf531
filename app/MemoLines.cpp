#include "app/MemoLines.h"

namespace vantrel {

QStringList memoLines(const QPlainTextEdit& memo) {
    const QString text = memo.toPlainText();
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();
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

QString memoText(const QPlainTextEdit& memo) {
    QString text;
    for (const auto& line : memoLines(memo)) text.append(line).append(QLatin1String("\r\n"));
    return text;
}

}  // namespace vantrel
