// main() of every test program: a real application object, on the offscreen platform unless the
// environment asks for another, and the program's font substitutes.
#include "app/FormSet.h"
#include "app/ShellApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ShellApplication app(argc, argv);
    InstallFontSubstitutes();
    return RUN_ALL_TESTS();
}
