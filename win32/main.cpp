#include "win32/VantrelWindows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    return vantrel::win32::runVantrel(showCommand);
}
