#pragma once

#include <windows.h>

namespace vantrel::win32 {

// The program: takes the single-instance guard (a second start ends at once and silently), sets
// up the common controls, shows the main window and runs the message loop until it closes.
// Returns the exit status, 0 on every path.
int runVantrel(int showCommand);

// The message loop: runs until WM_QUIT, the main window's keys going to it first.
void runMessageLoop();

}  // namespace vantrel::win32
