// zebtool thumbnail, run as the built program: the picture the desktop's
// thumbnailer entry asks for.
#include <QImage>

#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

class StartupThumbnail : public testing::Test {
protected:
    ProgramRun Thumbnail(const std::string& arguments) {
        return RunCommand(Quote(ZebtoolPath()) + " thumbnail " + arguments, home.root);
    }
    fs::path Library(const std::vector<EntrySpec>& entries) {
        const fs::path path = home.root / "lib.zeb";
        WriteFile(path, LibraryBytes(entries));
        return path;
    }
    // Thumbnail of entries at size; null image when it failed.
    QImage Picture(const std::vector<EntrySpec>& entries, int size) {
        const fs::path out = home.root / "thumb.png";
        ProgramRun run = Thumbnail(Quote(Library(entries).string()) + " " + Quote(out.string()) + " " +
                                   std::to_string(size));
        EXPECT_EQ(run.status, 0) << run.err;
        return QImage(QString::fromStdString(out.string()));
    }
    PrivateHome home;
};

QRgb Colour(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
constexpr QRgb kRed = 0xFC0000, kGreen = 0x00FC00, kBlue = 0x0000FC, kWhite = 0xFFFFFF;

TEST_F(StartupThumbnail, StripDrawnAsTheViewDrawsIt) {
    const QImage image = Picture({{30, 20, 1}, {20, 40, 2}, {40, 10, 3}}, 256);
    ASSERT_EQ(image.size(), QSize(120, 50));  // not scaled up
    EXPECT_EQ(Colour(image, 5, 5), kWhite);
    EXPECT_EQ(Colour(image, 10, 10), kRed);
    EXPECT_EQ(Colour(image, 39, 29), kRed);
    EXPECT_EQ(Colour(image, 40, 10), kWhite);
    EXPECT_EQ(Colour(image, 50, 49), kGreen);
    EXPECT_EQ(Colour(image, 80, 10), kBlue);
    EXPECT_EQ(Colour(image, 119, 19), kBlue);
    EXPECT_EQ(Colour(image, 119, 20), kWhite);
}

TEST_F(StartupThumbnail, ScaledDownToFitTheSize) {
    const QImage image = Picture({{30, 20, 1}, {20, 40, 2}, {40, 10, 3}}, 60);
    ASSERT_EQ(image.size(), QSize(60, 25));
    EXPECT_EQ(Colour(image, 12, 8), kRed);
    EXPECT_EQ(Colour(image, 30, 20), kGreen);
    EXPECT_EQ(Colour(image, 50, 7), kBlue);
    EXPECT_EQ(Colour(image, 1, 1), kWhite);
    // Tall entries are fitted by their height.
    EXPECT_EQ(Picture({{10, 190, 4}}, 50).size(), QSize(5, 50));
}

TEST_F(StartupThumbnail, LongLibraryShowsItsFirstEntries) {
    std::vector<EntrySpec> many(200, EntrySpec{30, 20, 1});
    many[0].fill = 3;
    const QImage image = Picture(many, 64);
    // Six entries of 40 fit in four thumbnails' width; scaled to 64 wide.
    ASSERT_EQ(image.size(), QSize(64, 8));
    EXPECT_EQ(Colour(image, 5, 5) & 0xFF0000, 0u);  // the first (blue) entry comes first
    EXPECT_GT(Colour(image, 5, 5) & 0xFF, 0x80u);
    // An empty library gives a small white picture.
    const QImage empty = Picture({}, 64);
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(Colour(empty, 0, 0), kWhite);
}

TEST_F(StartupThumbnail, BadArgumentsAndFilesThatDoNotOpen) {
    const std::string lib = Quote(Library({{4, 4, 1}}).string()), out = Quote((home.root / "t.png").string());
    for (const std::string& args : {lib + " " + out, lib + " " + out + " 0", lib + " " + out + " 12x",
                                    lib + " " + out + " 5000", lib + " " + out + " -3", lib + " " + out + " 8 9"}) {
        ProgramRun run = Thumbnail(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("usage: zebtool thumbnail"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(home.root / "t.png"));
    ProgramRun missing = Thumbnail(Quote((home.root / "none.zeb").string()) + " " + out + " 64");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.zeb"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(home.root / "t.png"));
    // The help lists the command.
    ProgramRun help = RunCommand(Quote(ZebtoolPath()) + " --help", home.root);
    EXPECT_NE(help.out.find("thumbnail IN OUT.png SIZE"), std::string::npos);
}

}  // namespace
