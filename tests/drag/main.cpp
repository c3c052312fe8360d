// The drag test program. Run normally it is a GoogleTest program whose
// editor runs on the X server of ZEB_X_DISPLAY (the drags need a real one);
// run with --drop-target it is the program the drags end in (drop_target.h).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "tests/drag/drop_target.h"
#include "tests/support/x_input_turn.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], zebtest::kDropTargetFlag) == 0) return zebtest::RunDropTarget(argc, argv);

    // The drag's files go to a runtime folder of this run.
    QTemporaryDir runtime;
    ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The editor's window may have the focus for as long as the program runs.
    std::optional<zebtest::XInputTurn> turn;
    if (!qEnvironmentVariableIsEmpty("ZEB_X_DISPLAY")) {
        turn.emplace(qEnvironmentVariable("ZEB_X_DISPLAY").toStdString());
        qputenv("DISPLAY", qgetenv("ZEB_X_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
