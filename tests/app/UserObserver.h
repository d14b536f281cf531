#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace vantrel::test {

// Records what the user would see pop up, in order: each message box ("title: text", answered
// with its one button) and each address handed to the desktop ("url ..."). A message box whose
// label is smaller than its text needs goes into `clipped` too.
class UserObserver : public QObject {
    Q_OBJECT
public:
    UserObserver();
    ~UserObserver() override;
    QStringList seen;
    QStringList clipped;

public slots:
    void openUrl(const QUrl& url);

private:
    void answerMessageBox();
    QTimer m_poll;
};

}  // namespace vantrel::test
