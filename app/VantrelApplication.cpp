#include "app/VantrelApplication.h"

#include <QAccessible>
#include <QByteArray>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/Skin.h"
#include "app/TForm1.h"
#include "app/TabBarAccessible.h"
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

// While the application object opens the display, Qt's platform messages are held back. When it
// cannot open it, Qt would print several of them and abort; the user gets one line and status 1
// instead. When it can, the messages held back are passed on as they came.
class DisplayOpening {
public:
    DisplayOpening() : m_previous(qInstallMessageHandler(&DisplayOpening::onMessage)) {
        s_current = this;
    }
    ~DisplayOpening() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
        for (const Held& held : m_held) {
            const QMessageLogContext context(held.file.constData(), held.line,
                                             held.function.constData(), held.category.constData());
            pass(held.type, context, held.message);
        }
    }
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString message;
    };

    static void onMessage(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
        if (type == QtFatalMsg) {
            const char* display = std::getenv("DISPLAY");
            const std::string line =
                display == nullptr || display[0] == '\0'
                    ? "vantrel: cannot open the display: DISPLAY is not set\n"
                    : "vantrel: cannot open the display \"" + std::string(display) + "\"\n";
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);  // Qt is half set up: no clean-up may run now
        }
        if (context.category != nullptr && QByteArray(context.category).startsWith("qt.qpa")) {
            s_current->m_held.append(
                {type, context.file, context.function, context.category, context.line, message});
            return;
        }
        s_current->pass(type, context, message);
    }

    void pass(QtMsgType type, const QMessageLogContext& context, const QString& message) const {
        if (m_previous != nullptr) {
            m_previous(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        }
    }

    static inline DisplayOpening* s_current = nullptr;
    QtMessageHandler m_previous;
    QList<Held> m_held;
};

}  // namespace

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    registerResources();
    setApplicationName(QStringLiteral("Vantrel"));
    // No display name: the platform would append it to every window caption.
    setDesktopFileName(QStringLiteral("com.example.vantrel"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
    QAccessible::installFactory(&tabBarAccessible);
    // The status bar keeps the system's status-bar font, read before the window font replaces
    // the platform's fonts.
    const QFont statusBarFont = QApplication::font("QStatusBar");
    setFont(windowFont());
    setFont(statusBarFont, "QStatusBar");
    if (QLocale::system().language() != QLocale::Chinese &&
        m_english.load(QStringLiteral(":/i18n/vantrel_en.qm"))) {
        installTranslator(&m_english);
    }
}

bool VantrelApplication::notify(QObject* receiver, QEvent* event) {
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QCoreApplication::translate("VantrelApplication", "未知错误");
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
    auto opening = std::make_unique<DisplayOpening>();
    VantrelApplication application(applicationArgc, argv);
    opening.reset();
    applySkin(application);
    TForm1 window;
    window.show();
    application.exec();
    // A stop reaches a fetch between two reads, but a compressed answer may take seconds to
    // decode and a scan of a large page as long: the window is closed and the program writes
    // nothing (unless it saves pictures), so the process ends without waiting for them, the
    // guard going with it.
    if (window.endsAtOnce()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace vantrel
