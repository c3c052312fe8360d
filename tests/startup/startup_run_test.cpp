// Whole runs of the built zebkit in a private HOME: settings, desktop
// registration, command-line forms, printing into a PDF file and execute
// requests over the program's socket. Message boxes go to a log file
// (ZEBKIT_PROMPT_LOG) instead of the screen.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/qt/IpcService.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

const std::vector<EntrySpec> kRgb = {{30, 20, 1}, {20, 40, 2}, {40, 10, 3}};  // red, green, blue

class StartupRun : public testing::Test {
protected:
    fs::path Library(const std::string& name, const std::vector<EntrySpec>& entries = kRgb) {
        const fs::path path = home.root / name;
        WriteFile(path, LibraryBytes(entries));
        return path;
    }
    // One run; "first paint" ends a run that would wait for the user.
    ProgramRun Zebkit(const std::string& arguments, bool closeAfterFirstPaint = false) {
        std::string command = home.Env() + "ZEBKIT_PROMPT_LOG=" + Quote(Log().string()) + " ";
        if (closeAfterFirstPaint) command += "ZEBKIT_EXIT_AFTER_FIRST_PAINT=1 ";
        return RunCommand(command + "timeout 60 " + Quote(ZebkitPath()) + " " + arguments, home.root);
    }
    fs::path Log() const { return home.root / "prompts.log"; }
    // The message boxes shown since the last call, one per line.
    std::vector<std::string> Prompts() {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(Log()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::error_code ec;
        fs::remove(Log(), ec);
        return lines;
    }
    std::string Settings() { return ReadText(home.Settings()); }
    // Every file below the data folder with its modification time.
    std::map<std::string, std::int64_t> DataFiles() {
        std::map<std::string, std::int64_t> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(home.Data(), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) {
                struct stat st {};
                ::stat(it->path().c_str(), &st);
                files[it->path().string()] = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            }
        return files;
    }

    PrivateHome home;
};

TEST_F(StartupRun, FirstStartRegistersTheFileTypeAndTheSecondWritesNothing) {
    ProgramRun first = Zebkit("", true);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Prompts(), std::vector<std::string>{});
    const fs::path data = home.Data();
    for (const char* file : {"applications/zebkit.desktop", "mime/packages/zebkit.xml",
                             "thumbnailers/zebkit.thumbnailer", "icons/hicolor/16x16/apps/zebkit.png",
                             "icons/hicolor/32x32/apps/zebkit.png",
                             "icons/hicolor/16x16/mimetypes/application-x-zebkit-document.png",
                             "icons/hicolor/32x32/mimetypes/application-x-zebkit-document.png"})
        EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    EXPECT_NE(ReadText(data / "mime/packages/zebkit.xml").find("<glob pattern=\"*.zeb\"/>"), std::string::npos);
    const std::string thumbnailer = ReadText(data / "thumbnailers/zebkit.thumbnailer");
    EXPECT_NE(thumbnailer.find("Exec=\"" + ZebtoolPath() + "\" thumbnail %i %o %s\n"), std::string::npos)
        << thumbnailer;
    const QImage icon(QString::fromStdString((data / "icons/hicolor/32x32/apps/zebkit.png").string()));
    EXPECT_EQ(icon.size(), QSize(32, 32));

    const auto before = DataFiles();
    ASSERT_FALSE(before.empty());
    ProgramRun second = Zebkit("", true);
    ASSERT_EQ(second.status, 0) << second.err;
    // Not one file touched, the desktop's caches included: no update tool ran.
    EXPECT_EQ(DataFiles(), before);
}

TEST_F(StartupRun, ExtensionClaimedByAnotherTypeKeepsItsOwner) {
    fs::create_directories(home.Data() / "mime/packages");
    const std::string other =
        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-other\"><glob pattern=\"*.zeb\"/></mime-type>\n</mime-info>\n";
    WriteFile(home.Data() / "mime/packages/other.xml", Bytes(other.begin(), other.end()));
    ASSERT_EQ(Zebkit("", true).status, 0);
    const std::string ours = ReadText(home.Data() / "mime/packages/zebkit.xml");
    EXPECT_NE(ours.find("application/x-zebkit-document"), std::string::npos);
    EXPECT_EQ(ours.find("<glob"), std::string::npos) << ours;
    EXPECT_TRUE(fs::is_regular_file(home.Data() / "applications/zebkit.desktop"));
    EXPECT_EQ(ReadText(home.Data() / "mime/packages/other.xml"), other);
}

TEST_F(StartupRun, CommandLineFormsThatEndTheRun) {
    const fs::path lib = Library("lib.zeb");
    struct Case {
        std::string arguments;
        std::vector<std::string> prompts;
        int status;  // 1: the request failed
    };
    const std::string missing = (home.root / "missing.zeb").string();
    const Case cases[] = {
        {"/p " + Quote(lib.string()), {"Could not start print job."}, 1},
        {"-P " + Quote(lib.string()), {"Could not start print job."}, 1},
        {"/p", {"The /p option needs the name of the file to print."}, 1},
        {"/pt " + Quote(lib.string()) + " printer",
         {"The /pt option needs a file name, a printer name, a driver name and a port name."}, 1},
        {"/dde", {}, 0},
        {"/Embedding /Unregserver", {}, 0},
    };
    for (const Case& c : cases) {
        ProgramRun run = Zebkit(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
        EXPECT_EQ(Prompts(), c.prompts) << c.arguments;
    }
    // A file that does not open: the open failure is told, nothing is printed,
    // and the run ends before any window waits for the user.
    fs::remove(home.Settings());
    for (const char* form : {"/p ", ""}) {
        ProgramRun run = Zebkit(form + Quote(missing));
        EXPECT_EQ(run.status, 1) << form;
        const auto prompts = Prompts();
        ASSERT_EQ(prompts.size(), 1u) << form;
        EXPECT_NE(prompts[0].find(missing), std::string::npos) << prompts[0];
    }
    // The settings were still written at the end of those runs.
    EXPECT_TRUE(fs::exists(home.Settings()));
}

TEST_F(StartupRun, RecentFilesAreKeptAcrossRunsMostRecentFirst) {
    std::vector<fs::path> libs;
    for (const char* name : {"a.zeb", "b.zeb", "c.zeb", "d.zeb", "e.zeb"}) libs.push_back(Library(name));
    // A second plain argument is ignored; the last file is named through a link.
    fs::create_symlink(libs[4], home.root / "link.zeb");
    const std::string args[] = {Quote(libs[0].string()) + " " + Quote(libs[1].string()),
                                Quote(libs[1].string()), Quote(libs[2].string()), Quote(libs[3].string()),
                                Quote((home.root / "link.zeb").string())};
    for (const std::string& a : args) ASSERT_EQ(Zebkit(a, true).status, 0) << a;
    EXPECT_EQ(Prompts(), std::vector<std::string>{});
    EXPECT_EQ(Settings(), "[Recent File List]\nFile1=" + libs[4].string() + "\nFile2=" + libs[3].string() +
                              "\nFile3=" + libs[2].string() + "\nFile4=" + libs[1].string() + "\n");
}

TEST_F(StartupRun, EmptyRunWritesNeitherListNorPreviewPages) {
    ASSERT_EQ(Zebkit("", true).status, 0);
    const std::string settings = Settings();
    EXPECT_EQ(settings.find("Recent File List"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("PreviewPages"), std::string::npos) << settings;

    // A value that is not 0 is written back at the end of the run.
    const std::string kept = "[Settings]\nPreviewPages=2\n";
    WriteFile(home.Settings(), Bytes(kept.begin(), kept.end()));
    ASSERT_EQ(Zebkit("", true).status, 0);
    EXPECT_EQ(Settings(), kept);
}

TEST_F(StartupRun, UnregisterRemovesRegistrationAndSettingsAndWritesNone) {
    ASSERT_EQ(Zebkit(Quote(Library("a.zeb").string()), true).status, 0);
    ASSERT_TRUE(fs::exists(home.Settings()));
    ASSERT_TRUE(fs::exists(home.Data() / "applications/zebkit.desktop"));
    ProgramRun run = Zebkit("/Unregister");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Prompts(), std::vector<std::string>{
                             "System registry entries have been removed and the INI file (if any) was deleted."});
    EXPECT_FALSE(fs::exists(home.Settings()));
    EXPECT_FALSE(fs::exists(home.Data() / "applications/zebkit.desktop"));
    EXPECT_FALSE(fs::exists(home.Data() / "mime/packages/zebkit.xml"));
    EXPECT_FALSE(fs::exists(home.Data() / "icons/hicolor/32x32/apps/zebkit.png"));
}

// The colours along one row of a picture, as runs of red, green, blue (r, g, b)
// and white (w); pale edge pixels between runs are skipped.
std::string ColourRuns(const QImage& image, int y) {
    std::string runs;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        char k = '?';
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200) k = 'w';
        else if (c.red() > 200 && c.green() < 140 && c.blue() < 140) k = 'r';
        else if (c.green() > 200 && c.red() < 140 && c.blue() < 140) k = 'g';
        else if (c.blue() > 200 && c.red() < 140 && c.green() < 140) k = 'b';
        if (k != '?' && (runs.empty() || runs.back() != k)) runs += k;
    }
    return runs;
}

// The page as poppler draws it at 96 dots per inch, one view pixel per dot.
std::optional<QImage> RenderPdf(const fs::path& pdf, const fs::path& scratch) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) return std::nullopt;
    const fs::path base = scratch / "page";
    const std::string command =
        "pdftoppm -r 96 -png -singlefile " + Quote(pdf.string()) + " " + Quote(base.string()) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return QImage();
    return QImage(QString::fromStdString(base.string() + ".png"));
}

// The first row (from the top) where the picture is not white.
int FirstInkedRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 200) return y;
    return -1;
}

TEST_F(StartupRun, PrintToPdfDrawsTheStripFromItsLeftEnd) {
    const fs::path pdf = home.root / "out.pdf";
    ProgramRun run = Zebkit("/pt " + Quote(Library("lib.zeb").string()) + " " + Quote(pdf.string()) + " driver port");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Prompts(), std::vector<std::string>{});
    const auto page = RenderPdf(pdf, home.root);
    if (!page) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    ASSERT_FALSE(page->isNull());
    // All three entries share their top line; 5 dots below it they all show.
    const int top = FirstInkedRow(*page);
    ASSERT_GE(top, 0);
    EXPECT_EQ(ColourRuns(*page, top + 5), "wrwgwbw");
    // The tallest (green) entry alone reaches 35 dots down.
    EXPECT_EQ(ColourRuns(*page, top + 35), "wgw");
}

TEST_F(StartupRun, PrintToAnUnknownPrinterCannotStart) {
    ProgramRun run = Zebkit("/pt " + Quote(Library("lib.zeb").string()) + " no-such-printer driver port");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Could not start print job."});
}

// A running zebkit, reached over its socket as a second program would.
class StartupService : public StartupRun {
protected:
    bool StartEditor(const fs::path& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : home.Variables())
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        env.insert("ZEBKIT_PROMPT_LOG", QString::fromStdString(Log().string()));
        editor.setProcessEnvironment(env);
        editor.start(QString::fromStdString(ZebkitPath()), {QString::fromStdString(file.string())});
        if (!editor.waitForStarted(10000)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(fs::symlink_status(home.root / "run" / "zebkit"))) {
            if (std::chrono::steady_clock::now() > deadline || editor.state() != QProcess::Running) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool Send(const std::string& command) {
        // The client finds the service through the runtime folder of the editor.
        ScopedEnv runtime("XDG_RUNTIME_DIR", (home.root / "run").string());
        return ipc::SendDdeCommand(command, "zebkit", 10000);
    }
    void TearDown() override {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(5000);
        }
    }
    QProcess editor;
};

TEST_F(StartupService, PrintToRequestPrintsAndEndsTheRun) {
    const fs::path lib = Library("lib.zeb"), pdf = home.root / "dde.pdf";
    ASSERT_TRUE(StartEditor(Library("first.zeb", {{8, 8, 4}})));

    // A path that does not open: told why, nothing printed, the editor stays.
    const std::string missing = (home.root / "missing.zeb").string();
    ASSERT_TRUE(Send("[printto(\"" + missing + "\",\"" + pdf.string() + "\",\"d\",\"p\")]"));
    EXPECT_FALSE(editor.waitForFinished(700));
    EXPECT_FALSE(fs::exists(pdf));
    // Text that is no request is ignored, and not even answered.
    ASSERT_FALSE(Send("[open(" + lib.string() + ")]"));

    ASSERT_TRUE(Send("[printto(\"" + lib.string() + "\",\"" + pdf.string() + "\",\"d\",\"p\")]"));
    ASSERT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
    const auto prompts = Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(missing), std::string::npos) << prompts[0];
    ASSERT_TRUE(fs::exists(pdf));
    const auto page = RenderPdf(pdf, home.root);
    if (!page) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const int top = FirstInkedRow(*page);
    ASSERT_GE(top, 0);
    EXPECT_EQ(ColourRuns(*page, top + 5), "wrwgwbw");
    // The printed library went on the recent-file list before the run ended.
    EXPECT_NE(Settings().find("File1=" + lib.string()), std::string::npos) << Settings();
}

// Opening a file from the desktop while an editor runs: the new run hands the
// file to that editor and ends at once, and the editor opens it (a broken
// file there, so that its message shows who tried).
TEST_F(StartupService, ASecondStartHandsItsFileToTheRunningEditor) {
    const fs::path first = Library("first.zeb"), second = Library("second.zeb"), broken = home.root / "broken.zeb";
    WriteFile(broken, Bytes{'Z', 'E', 'B', 1, 2});
    ASSERT_TRUE(StartEditor(first));

    ProgramRun handed = Zebkit(Quote(broken.string()));
    EXPECT_EQ(handed.status, 0) << handed.err;  // a run of its own would have failed the open
    EXPECT_EQ(handed.out + handed.err, "");
    EXPECT_FALSE(fs::exists(home.Settings())) << "the run that handed its file on wrote settings";
    std::vector<std::string> prompts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (prompts.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        prompts = Prompts();
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{"Unexpected file format.", "The file ends inside the palette.", broken.string()}));
    EXPECT_EQ(editor.state(), QProcess::Running);

    // Relative to the folder the second run started in.
    handed = RunCommand("cd " + Quote(home.root.string()) + " && " + home.Env() + "timeout 60 " +
                            Quote(ZebkitPath()) + " second.zeb",
                        home.root);
    EXPECT_EQ(handed.status, 0) << handed.err;
    ASSERT_TRUE(Send("[print(\"" + second.string() + "\")]"));
    ASSERT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Could not start print job."});
    EXPECT_NE(Settings().find("File1=" + second.string() + "\nFile2=" + first.string() + "\n"), std::string::npos)
        << Settings();
}

// A request comes from a program whose current folder is not the editor's:
// a PDF file is taken only by its full path.
TEST_F(StartupService, PrintToRequestTakesAPdfOnlyByItsFullPath) {
    const fs::path lib = Library("lib.zeb");
    ASSERT_TRUE(StartEditor(lib));
    ASSERT_TRUE(Send("[printto(\"" + lib.string() + "\",\"relative.pdf\",\"d\",\"p\")]"));
    ASSERT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Could not start print job."});
    EXPECT_FALSE(fs::exists(home.root / "relative.pdf"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative.pdf"));
}

TEST_F(StartupService, PrintRequestWithoutPrinterTellsAndEndsTheRun) {
    ASSERT_TRUE(StartEditor(Library("first.zeb")));
    ASSERT_TRUE(Send("[print(\"" + Library("lib.zeb").string() + "\")]"));
    ASSERT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Could not start print job."});
}

}  // namespace
