#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace vantrel {

// A memo's lines: its text split at line breaks, a break after the last line starting no
// further line (so "a\n" is one line, "\n" one empty line, "" none). No line is cut.
QStringList memoLines(const QPlainTextEdit& memo);

// Replaces the memo's text with `lines`, each followed by a line break.
void setMemoLines(QPlainTextEdit& memo, const QStringList& lines);

// The memo's text as the clipboard gets it: every line followed by CR LF.
QString memoText(const QPlainTextEdit& memo);

}  // namespace vantrel
