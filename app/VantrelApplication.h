#pragma once

#include <QApplication>
#include <QTranslator>

namespace vantrel {

// The application object. Its texts are Chinese; under any other system language it installs
// the English translation before any window is made. An exception that escapes an event handler
// is shown in an error box captioned with the application title, and the program goes on.
class VantrelApplication : public QApplication {
public:
    VantrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator m_english;
};

// Start-up: the single-instance guard, the application with its title and skin, the main window
// and the message loop. Reads no arguments of its own. Returns 0, also when another instance
// runs; without a display it prints one line saying so and ends the process with status 1.
// Closed while a thread of the window is at work, it ends the process at once, with status 0.
int runVantrel(int argc, char** argv);

}  // namespace vantrel
