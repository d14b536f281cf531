// The window tests run inside one application object on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>

#include "app/VantrelApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vantrel::VantrelApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
