#include "win32/VantrelWindows.h"

#include <commctrl.h>

#include <optional>

#include "platform/SingleInstance.h"
#include "win32/TForm1.h"

namespace vantrel::win32 {

int runVantrel(int showCommand) {
    const InstanceGuardResult guard = acquireSingleInstance("title");
    if (guard.state == InstanceGuard::AlreadyRunning) return 0;
    // A guard that cannot be taken must not keep the user out: the program starts without it.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    TForm1 window;
    window.show(showCommand);
    runMessageLoop();
    return 0;
}

void runMessageLoop() {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Form1 != nullptr && Form1->handle() != nullptr && Form1->handleKey(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace vantrel::win32
