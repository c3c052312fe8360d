// The system-wide installation: `cmake --install` into a private prefix puts
// the programs and the desktop's files where a package would, and a start of
// the installed program then finds them and writes nothing of its own.
#include "platform/desktop/PngWriter.h"
#include "platform/framework/ShellServices.h"
#include "platform/qt/QtWindows.h"
#include "resources/Resource.h"
#include "resources/ZebResources.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

const fs::path kDesktopFolder = fs::path(ZEB_SOURCE_DIR) / "resources" / "desktop";

struct IconFile {
    const char* path;  // below share/icons/hicolor and resources/desktop/icons
    const ShellIconImage& image;
};

// The installed icons are files of the source tree; they must stay the
// pictures of the resources. ZEB_UPDATE_ICONS=1 writes them anew.
TEST(StartupInstall, InstalledIconsAreTheResourcesPictures) {
    AfxSetResources(&ZebResources());
    const ShellIcons icons = AfxShellIcons(IDR_MAINFRAME);
    const IconFile files[] = {{"16x16/zebkit.png", icons.app16},
                              {"32x32/zebkit.png", icons.app32},
                              {"16x16/application-x-zebkit-document.png", icons.doc16},
                              {"32x32/application-x-zebkit-document.png", icons.doc32}};
    const bool update = std::getenv("ZEB_UPDATE_ICONS") && std::string(std::getenv("ZEB_UPDATE_ICONS")) == "1";
    for (const IconFile& f : files) {
        const std::vector<std::uint8_t> png = png::EncodeRgba(f.image.width, f.image.height, f.image.rgba);
        ASSERT_FALSE(png.empty()) << f.path;
        const fs::path path = kDesktopFolder / "icons" / f.path;
        if (update) {
            fs::create_directories(path.parent_path());
            WriteFile(path, png);
        }
        const std::string file = ReadText(path);
        EXPECT_EQ(file, std::string(png.begin(), png.end())) << path << " differs; run with ZEB_UPDATE_ICONS=1";
    }
}

// The large and scalable icons are what make_icons.py draws from the shapes
// the program's own pictures come from: a change to the shapes that was not
// drawn again shows here.
TEST(StartupInstall, LargeIconsAreDrawnFromTheSameShapes) {
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "Pillow is missing (Debian's python3-pil)";
        return;
    }
    TempFolder scratch;
    for (const char* file : {"make_icons.py", "pictures.txt"})
        fs::copy_file(kDesktopFolder / "icons" / file, scratch.path() / file);
    ProgramRun run = RunCommand("cd " + Quote(scratch.path().string()) + " && /usr/bin/python3 make_icons.py",
                                scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* folder : {"48x48", "64x64", "128x128", "256x256", "scalable"})
        for (const auto& drawn : fs::directory_iterator(scratch.path() / folder)) {
            const fs::path kept = kDesktopFolder / "icons" / folder / drawn.path().filename();
            EXPECT_EQ(ReadText(drawn.path()), ReadText(kept)) << kept << " differs; run make_icons.py";
        }
}

// The window's icon shows the same pixels as the installed files.
TEST(StartupInstall, WindowIconsAreTheInstalledPictures) {
    const struct { UINT id; const char* name; } icons[] = {{IDR_MAINFRAME, "zebkit"},
                                                           {IDR_ZEBKITTYPE, "application-x-zebkit-document"}};
    for (const auto& icon : icons)
        for (const IconImage& image : ZebResources().icons.at(icon.id).images) {
            const fs::path file = kDesktopFolder / "icons" /
                                  (std::to_string(image.width) + "x" + std::to_string(image.width)) /
                                  (std::string(icon.name) + ".png");
            const QImage installed = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
            const QImage shown = ImageFromIcon(image);
            ASSERT_EQ(installed.size(), shown.size()) << file;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    ASSERT_EQ(shown.pixel(x, y), installed.pixel(x, y)) << file << " at " << x << ", " << y;
        }
}

TEST(StartupInstall, InstalledProgramFindsItsRegistrationInPlace) {
    if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is not on the PATH";
    PrivateHome home;
    const fs::path prefix = home.root / "prefix";
    ProgramRun install = RunCommand("cmake --install " + Quote(ZEB_BINARY_DIR) + " --prefix " + Quote(prefix.string()),
                                    home.root);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    for (const char* file : {"bin/zebkit", "bin/zebtool", "share/applications/zebkit.desktop",
                             "share/mime/packages/zebkit.xml", "share/thumbnailers/zebkit.thumbnailer",
                             "share/icons/hicolor/16x16/apps/zebkit.png", "share/icons/hicolor/32x32/apps/zebkit.png",
                             "share/icons/hicolor/16x16/mimetypes/application-x-zebkit-document.png",
                             "share/icons/hicolor/32x32/mimetypes/application-x-zebkit-document.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(ReadText(prefix / "share/mime/packages/zebkit.xml"), ReadText(kDesktopFolder / "zebkit.xml"));

    // The installed program's own prefix is searched, whatever XDG_DATA_DIRS says.
    ProgramRun run = RunCommand(home.Env() + "ZEBKIT_EXIT_AFTER_FIRST_PAINT=1 timeout 60 " +
                                    Quote((prefix / "bin/zebkit").string()),
                                home.root);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(home.Data())) << "the per-user registration was written";

    ProgramRun tool = RunCommand(Quote((prefix / "bin/zebtool").string()) + " --version", home.root);
    EXPECT_EQ(tool.status, 0);
}

}  // namespace
