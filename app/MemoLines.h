#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace vantrel {

// A memo's lines, each exactly as its text block holds it (a no-break space or a U+2028 inside
// a line stays what it is). A break after the last line starts no further line, so "a\n" is one
// line, "\n" one empty line, "" none. No line is cut.
QStringList memoLines(const QPlainTextEdit& memo);

// memoLines(memo).size(), without reading the lines.
qsizetype memoLineCount(const QPlainTextEdit& memo);

// Replaces the memo's text with `lines`, each followed by a line break.
void setMemoLines(QPlainTextEdit& memo, const QStringList& lines);

// The memo's whole current text as the clipboard gets it: its lines as they stand, CR LF between
// them, and a CR LF at the end only where the text ends with a line break.
QString memoText(const QPlainTextEdit& memo);

}  // namespace vantrel
