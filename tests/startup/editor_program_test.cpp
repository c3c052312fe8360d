// The zebkit program itself: without a display it says so and ends; with the
// start-up probe it paints its window once, reports the time and closes.
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>

#include "tests/support/editor_app.h"

namespace {

const std::filesystem::path kProgram = std::filesystem::path(ZEB_BINARY_DIR) / "app" / "zebkit";

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

ProgramRun RunProgram(const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(kProgram.string()), {});
    ProgramRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QProcessEnvironment PrivateHome() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(zebtest::Editor::Get().Folder().string());
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    return env;
}

TEST(EditorProgram, WithoutADisplayItSaysSoAndEnds) {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "zebkit is not built";
    QProcessEnvironment env = PrivateHome();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    const ProgramRun run = RunProgram(env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), "zebkit: cannot open a display; run it on a desktop or under xvfb-run\n");
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(EditorProgram, StartUpProbeReportsTheFirstPaintAndCloses) {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "zebkit is not built";
    QProcessEnvironment env = PrivateHome();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZEBKIT_EXIT_AFTER_FIRST_PAINT", "1");
    const ProgramRun run = RunProgram(env);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("zebkit: first paint after ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(" ms\n")) << run.out.toStdString();
}

}  // namespace
