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

// Three entries in the most square grid, two columns of cells as large as
// the largest entry (40 x 40), 10 apart: 110 x 110, doubled to fit 256.
TEST_F(StartupThumbnail, EntriesInAGridScaledUpByAWholeNumber) {
    const fs::path out = home.root / "thumb.png";
    const QImage image = Picture({{30, 20, 1}, {20, 40, 2}, {40, 10, 3}}, 256);
    ASSERT_EQ(image.size(), QSize(220, 220));
    struct Point { int x, y; QRgb colour; };
    for (const Point& p : {Point{5, 5, kWhite}, Point{10, 10, kRed}, Point{39, 29, kRed}, Point{40, 10, kWhite},
                           Point{60, 10, kGreen}, Point{79, 49, kGreen}, Point{80, 10, kWhite},
                           Point{10, 60, kBlue}, Point{49, 69, kBlue}, Point{50, 60, kWhite},
                           Point{60, 60, kWhite}, Point{109, 109, kWhite}})
        for (int dx : {0, 1})
            for (int dy : {0, 1})
                EXPECT_EQ(Colour(image, 2 * p.x + dx, 2 * p.y + dy), p.colour) << p.x << ", " << p.y;
    // Opaque, so indexed: PNG colour type 3.
    const Bytes file = ReadFile(out);
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[25], 3);
}

// At SIZE 60 only the first entry fits at whole size; a first entry larger
// than SIZE is shown alone, each block of pixels averaged.
TEST_F(StartupThumbnail, ScaledDownByAveragingBlocks) {
    const QImage first = Picture({{30, 20, 1}, {20, 40, 2}, {40, 10, 3}}, 60);
    ASSERT_EQ(first.size(), QSize(50, 40));
    EXPECT_EQ(Colour(first, 39, 29), kRed);
    const QImage image = Picture({{100, 40, 1}, {20, 40, 2}}, 60);
    ASSERT_EQ(image.size(), QSize(60, 30));  // 120 x 60 in blocks of 2 x 2
    EXPECT_EQ(Colour(image, 30, 15), kRed);
    EXPECT_EQ(Colour(image, 1, 1), kWhite);
    EXPECT_EQ(Colour(image, 58, 28), kWhite);
    // 30 x 210 in blocks of 5.
    EXPECT_EQ(Picture({{10, 190, 4}}, 50).size(), QSize(6, 42));
}

TEST_F(StartupThumbnail, LongLibraryShowsItsFirstEntries) {
    std::vector<EntrySpec> many(500, EntrySpec{16, 16, 1});
    for (std::size_t k = 0; k < many.size(); ++k) many[k].fill = 1 + int(k % 3);
    // The first 64 in 8 rows of 8 cells of 26.
    const QImage image = Picture(many, 256);
    ASSERT_EQ(image.size(), QSize(218, 218));
    for (int k : {0, 1, 7, 8, 9, 63}) {
        const QRgb expected[] = {kRed, kGreen, kBlue};
        EXPECT_EQ(Colour(image, 10 + 26 * (k % 8) + 8, 10 + 26 * (k / 8) + 8), expected[k % 3]) << k;
    }
    // Only the first fits 64: whole size.
    std::vector<EntrySpec> wide(200, EntrySpec{30, 20, 1});
    wide[0].fill = 3;
    const QImage first = Picture(wide, 64);
    ASSERT_EQ(first.size(), QSize(50, 40));
    EXPECT_EQ(Colour(first, 20, 20), kBlue);
    // An empty library gives a small white picture.
    const QImage empty = Picture({}, 64);
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(Colour(empty, 0, 0), kWhite);
}

// An entry as wide as the format allows still gives a picture within the size.
TEST_F(StartupThumbnail, AFirstEntryOf65535PixelsThumbnails) {
    const QImage image = Picture({{65535, 300, 1}, {4, 4, 2}}, 128);
    ASSERT_EQ(image.size(), QSize(128, 1));  // 65555 x 320 in blocks of 513
    EXPECT_GT(qRed(image.pixel(64, 0)), 240);
    EXPECT_LT(qGreen(image.pixel(64, 0)), 120);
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
