#pragma once

#include <QApplication>
#include <QString>

namespace vantrel {

inline const QString kSkinResource = QStringLiteral(":/skin/vantrel.qss");

// Dresses the whole application, message boxes included, in the style sheet at `resource`.
// When it cannot be read the plain look stays and nothing is reported; returns whether applied.
bool applySkin(QApplication& application, const QString& resource = kSkinResource);

}  // namespace vantrel
