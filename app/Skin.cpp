#include "app/Skin.h"

#include <QFile>
#include <QFont>

namespace vantrel {

bool applySkin(QApplication& application, const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QString sheet = QString::fromUtf8(file.readAll());
    if (sheet.isEmpty()) return false;
    const QFont bar = QApplication::font("QStatusBar");
    const QString size = bar.pixelSize() > 0 ? QStringLiteral("%1px").arg(bar.pixelSize())
                                             : QStringLiteral("%1pt").arg(bar.pointSizeF());
    sheet +=
        QStringLiteral("\nQStatusBar, QStatusBar QWidget { font-family: \"%1\"; font-size: %2; }\n")
            .arg(bar.family(), size);
    application.setStyleSheet(sheet);
    return true;
}

}  // namespace vantrel
