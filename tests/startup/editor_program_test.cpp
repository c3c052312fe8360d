// The zebkit program itself: without a display it says so and ends; with the
// start-up probe it paints its window once, reports the time and closes.
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>

#include "tests/support/editor_app.h"
#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"

namespace {

const std::filesystem::path kProgram = std::filesystem::path(ZEB_BINARY_DIR) / "app" / "zebkit";

struct ProgramRun {
    // Stays -1 when the program does not finish in time or crashes, so such a run matches neither
    // the 0 nor the 1 the tests expect.
    int exitCode = -1;
    QString out, err;
};

// Blocks until the program ends, for at most 20 seconds. The given environment replaces the
// inherited one entirely, so callers start from a copy of the system's.
ProgramRun RunProgram(const QProcessEnvironment& env, const QStringList& arguments = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(kProgram.string()), arguments);
    ProgramRun run;
    // A program that could not be started also ends up here; the caller then gets -1 and two empty
    // texts.
    if (!process.waitForFinished(20000)) {
        process.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed.
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() holds no meaningful value, so the exit status is asked first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QProcessEnvironment PrivateHome() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(zebtest::Editor::Get().Folder().string());
    // The two XDG folders are set along with HOME, because values inherited from the caller's
    // session would take precedence over it.
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    return env;
}

TEST(EditorProgram, WithoutADisplayItSaysSoAndEnds) {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "zebkit is not built";
    QProcessEnvironment env = PrivateHome();
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would let the program start without any
    // display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    const ProgramRun run = RunProgram(env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), "zebkit: cannot open a display; run it on a desktop or under xvfb-run\n");
    EXPECT_TRUE(run.out.isEmpty());
}

// With a library on the command line the window paints before the load is
// over; the probe's close still waits for the load, which ends unchanged
// (nothing to ask) and goes on the recent-file list.
TEST(EditorProgram, StartUpProbeReportsTheFirstPaintAndCloses) {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "zebkit is not built";
    const auto library = zebtest::Editor::Get().Folder() / "probe.zeb";
    zebtest::FileBuilder file;
    file.Header().Word(3000);
    // Adds as many entries as the count of 3000 written after the header.
    for (unsigned k = 0; k < 3000; ++k) file.Entry(2, 2, {1, 2, 3, 4});
    zebtest::WriteFile(library, file.bytes);
    // The first pass starts with no file, the second with the library.
    for (const QStringList& arguments : {QStringList{}, QStringList{QString::fromStdString(library.string())}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcessEnvironment env = PrivateHome();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZEBKIT_EXIT_AFTER_FIRST_PAINT", "1");
        const ProgramRun run = RunProgram(env, arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith("zebkit: first paint after ")) << run.out.toStdString();
        // Ending in a newline and holding just one means the report is a single line.
        EXPECT_TRUE(run.out.endsWith(" ms\n") && run.out.count('\n') == 1) << run.out.toStdString();
        if (!arguments.isEmpty()) {
            // Read only after the program has ended, from the same configuration folder it was
            // given.
            const std::string settings = zebtest::ReadText(env.value("XDG_CONFIG_HOME").toStdString() +
                                                           "/Local AppWizard-Generated Applications/ZEBkit.ini");
            EXPECT_NE(settings.find("File1=" + library.string()), std::string::npos) << settings;
        }
    }
}

}  // namespace
