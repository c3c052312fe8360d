// The clipboard test program. Run normally it is a GoogleTest program on
// the platform its environment names (offscreen under ctest). Run with
// --clipboard-helper it is a second editor process on the X server of
// ZEB_X_DISPLAY, for the tests that cross processes (cross_process.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstring>

#include "tests/clipboard/cross_process.h"
#include "platform/qt/QtClipboard.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], zebtest::kHelperFlag) == 0) return zebtest::RunClipboardHelper(argc, argv);

    // Settings and desktop files of the editor go to a folder of this run.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InstallQtClipboard();
    return RUN_ALL_TESTS();
}
