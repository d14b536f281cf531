#include "tests/app/UserObserver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>

namespace vantrel::test {

UserObserver::UserObserver() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    connect(&m_poll, &QTimer::timeout, this, &UserObserver::answerMessageBox);
    m_poll.start(5);
}

UserObserver::~UserObserver() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

void UserObserver::openUrl(const QUrl& url) { seen << QStringLiteral("url ") + url.toString(); }

void UserObserver::answerMessageBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen << box->windowTitle() + QStringLiteral(": ") + box->text();
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // A wrapping label shows all its text when tall enough for its width, any other when its
    // size hint fits.
    const QSize need = label->wordWrap()
                           ? QSize(label->width(), label->heightForWidth(label->width()))
                           : label->sizeHint();
    const int needHeight = need.height();
    if (label->width() < need.width() || label->height() < needHeight) {
        clipped << QStringLiteral("%1 (%2x%3 of %4x%5)")
                       .arg(box->text())
                       .arg(label->width())
                       .arg(label->height())
                       .arg(need.width())
                       .arg(needHeight);
    }
    EXPECT_EQ(box->buttons().size(), 1) << box->text().toStdString();
    box->buttons().front()->click();
}

}  // namespace vantrel::test
