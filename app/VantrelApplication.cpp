#include "app/VantrelApplication.h"

#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>

#include "app/Skin.h"
#include "app/TForm1.h"
#include "platform/SingleInstance.h"

// The skin is compiled into a static library, whose resources must be registered by hand.
static void registerResources() { Q_INIT_RESOURCE(vantrel); }

namespace vantrel {
namespace {

// "宋体" at a character height of 12 px, with Song-style faces for systems without it. It is the
// application's font rather than the window's, since style sheets stop font propagation.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(12);
    return font;
}

}  // namespace

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    registerResources();
    setApplicationName(QStringLiteral("Vantrel"));
    // No display name: the platform would append it to every window caption.
    setDesktopFileName(QStringLiteral("com.example.Vantrel"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
    setFont(windowFont());
}

bool VantrelApplication::notify(QObject* receiver, QEvent* event) {
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
    return false;
}

int runVantrel(int argc, char** argv) {
    const InstanceGuardResult guard = acquireSingleInstance("title");
    if (guard.state == InstanceGuard::AlreadyRunning) return 0;
    // The guard is a convenience: a lock that cannot be taken must not keep the user out.
    if (guard.state == InstanceGuard::Failed) {
        std::fprintf(stderr, "vantrel: starting without the single-instance guard: %s\n",
                     guard.reason.c_str());
    }
    // No argument is read, not even Qt's own options: the application sees the program name only.
    int applicationArgc = argc > 0 ? 1 : 0;
    VantrelApplication application(applicationArgc, argv);
    applySkin(application);
    TForm1 window;
    window.show();
    application.exec();
    return 0;
}

}  // namespace vantrel
