#pragma once

#include <QApplication>

namespace vantrel {

// The application object. An exception that escapes an event handler is shown in an error box
// captioned with the application title, and the program goes on.
class VantrelApplication : public QApplication {
public:
    VantrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Start-up: the single-instance guard, the application with its title and skin, the main window
// and the message loop. Reads no arguments of its own. Returns 0, also when another instance
// runs; without a display it prints one line saying so and ends the process with status 1.
int runVantrel(int argc, char** argv);

}  // namespace vantrel
