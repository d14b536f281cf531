#include "tests/app/UserObserver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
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
    EXPECT_EQ(box->buttons().size(), 1) << box->text().toStdString();
    box->buttons().front()->click();
}

}  // namespace vantrel::test
