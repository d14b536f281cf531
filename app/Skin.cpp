#include "app/Skin.h"

#include <QFile>

namespace vantrel {

bool applySkin(QApplication& application, const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    const QString sheet = QString::fromUtf8(file.readAll());
    if (sheet.isEmpty()) return false;
    application.setStyleSheet(sheet);
    return true;
}

}  // namespace vantrel
