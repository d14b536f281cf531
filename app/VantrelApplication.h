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
// and the message loop. Reads no arguments of its own; returns 0 on every path.
int runVantrel(int argc, char** argv);

}  // namespace vantrel
