#pragma once

#include <QApplication>
#include <QString>

namespace vantrel {

inline const QString kSkinResource = QStringLiteral(":/skin/vantrel.qss");

// Dresses the whole application, message boxes included, in the style sheet at `resource`, with
// the status bar's font as QApplication::font("QStatusBar") is now, pinned as the sheet pins the
// others: fonts set later (a system theme's) change no control. When the sheet cannot be read the
// plain look stays and nothing is reported; returns whether applied.
bool applySkin(QApplication& application, const QString& resource = kSkinResource);

}  // namespace vantrel
