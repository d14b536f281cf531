// The window tests run inside one application object on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>

#include "app/VantrelApplication.h"

namespace {

// The tests' language is LANG's alone (ctest runs them under zh_CN.UTF-8, and the window's texts
// once more under en_US.UTF-8); a LANG that names no language gives the window's own, Chinese.
void chooseTestLanguage() {
    for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) qunsetenv(overriding);
    const QByteArray lang = qgetenv("LANG");
    if (lang.isEmpty() || lang == "C" || lang.startsWith("C.") || lang == "POSIX") {
        qputenv("LANG", "zh_CN.UTF-8");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseTestLanguage();
    vantrel::VantrelApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
