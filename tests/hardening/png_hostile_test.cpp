// Hostile PNG files: sizes that lie, cut files, broken checksums, palettes
// too long, indices past the palette. Each is refused as a bad format, taking
// little memory, and an import of one leaves the library as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <iterator>

#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Exceptions.h"
#include "platform/desktop/PngReader.h"
#include "platform/desktop/PngWriter.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/sanitizer.h"
#include "tests/hardening/child_process.h"
#include "tests/hardening/heap_meter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
    PutU32(out, std::uint32_t(data.size()));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, png::Crc32(std::span(out).subspan(at)));
}

Bytes Deflate(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// A PNG of the given header; `raw` is the filtered image data before deflate.
Bytes MakePng(std::uint32_t width, std::uint32_t height, int depth, int type, const Bytes& raw,
              const Bytes& paletteRgb = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32(header, width);
    PutU32(header, height);
    header.insert(header.end(), {std::uint8_t(depth), std::uint8_t(type), 0, 0, 0});
    Chunk(out, "IHDR", header);
    if (!paletteRgb.empty()) Chunk(out, "PLTE", paletteRgb);
    Chunk(out, "IDAT", Deflate(raw));
    Chunk(out, "IEND", {});
    return out;
}

// A sound 4 x 2 indexed image of 3 colours.
Bytes SoundIndexed() {
    return MakePng(4, 2, 8, 3, {0, 0, 1, 2, 1, 0, 2, 1, 0, 2}, {255, 0, 0, 0, 255, 0, 0, 0, 255});
}

// Offset of the first byte of the named chunk's CRC.
std::size_t CrcOffset(const Bytes& file, const char* type) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length = (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        if (std::equal(type, type + 4, file.begin() + std::ptrdiff_t(at + 4))) return at + 8 + length;
        at += 12 + length;
    }
    return 0;
}

Bytes WithBadCrc(Bytes file, const char* type) {
    file[CrcOffset(file, type)] ^= 0x55;
    return file;
}

std::vector<std::pair<std::string, Bytes>> HostileFiles() {
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("60000 x 60000, a few KB", MakePng(60000, 60000, 8, 2, Bytes(1 << 20, 0)));
    files.emplace_back("8000 x 8000 (within the pixel bound), a few KB", MakePng(8000, 8000, 8, 6, Bytes(1 << 20, 0)));
    files.emplace_back("65536 wide", MakePng(65536, 1, 8, 0, Bytes(65537, 0)));
    files.emplace_back("0 high", MakePng(4, 0, 8, 0, {}));
    files.emplace_back("bad IHDR CRC", WithBadCrc(SoundIndexed(), "IHDR"));
    files.emplace_back("bad PLTE CRC", WithBadCrc(SoundIndexed(), "PLTE"));
    files.emplace_back("bad IDAT CRC", WithBadCrc(SoundIndexed(), "IDAT"));
    Bytes longPalette;
    for (int k = 0; k < 300; ++k) longPalette.insert(longPalette.end(), {std::uint8_t(k), 0, 0});
    files.emplace_back("PLTE of 300 entries", MakePng(4, 2, 8, 3, Bytes(10, 0), longPalette));
    files.emplace_back("index past the palette", MakePng(4, 2, 8, 3, {0, 0, 1, 2, 7, 0, 2, 1, 0, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    files.emplace_back("indexed without PLTE", MakePng(4, 2, 8, 3, Bytes(10, 0)));
    files.emplace_back("one row of two", MakePng(4, 2, 8, 0, {0, 1, 2, 3, 4}));
    files.emplace_back("unknown filter", MakePng(2, 1, 8, 0, {9, 1, 2}));
    files.emplace_back("bad colour type", MakePng(2, 1, 8, 5, {0, 1, 2}));
    // A text chunk that claims 750 MB and holds a few bytes.
    const Bytes base = SoundIndexed();
    Bytes text(base.begin(), base.begin() + 33);
    text.insert(text.end(), {0x2C, 0xE3, 0x95, 0xB0, 'z', 'T', 'X', 't', 'a', 0, 0, 0x78, 0x9C});
    files.emplace_back("zTXt claiming 750 MB", text);
    const Bytes sound = SoundIndexed();
    for (std::size_t length : {8ul, 20ul, 33ul, 40ul, sound.size() - 13, sound.size() - 1})
        files.emplace_back("cut to " + std::to_string(length) + " bytes",
                           Bytes(sound.begin(), sound.begin() + std::ptrdiff_t(length)));
    return files;
}

}  // namespace

TEST(PngHostile, TheSoundBaseDecodes) {
    const png::DecodedPng image = png::DecodePng(SoundIndexed());
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.indices, (Bytes{0, 1, 2, 1, 2, 1, 0, 2}));
}

TEST(PngHostile, EachIsRefusedInLittleMemory) {
    for (const auto& [name, bytes] : HostileFiles()) {
        SCOPED_TRACE(name);
        zebtest::heap::Meter meter;
        EXPECT_THROW(png::DecodePng(bytes), png::PngFormatError);
        EXPECT_LT(meter.Peak(), 64u * 1024) << "bytes taken";
    }
}

// The same files under a real address-space limit, in a child: libpng's own
// memory counts there too. Address sanitizer builds reserve terabytes of
// shadow memory, so there the meter above stands alone.
TEST(PngHostile, EachIsRefusedUnderAnAddressSpaceLimit) {
    if (zebtest::kSanitizerShadowMemory) GTEST_SKIP() << "address space limits do not apply under a sanitizer";
    const auto files = HostileFiles();
    const std::string report = zebtest::child::Run([&](zebtest::child::Report& r) {
        zebtest::child::LimitAddressSpace(r, 64 * 1024 * 1024);
        for (const auto& [name, bytes] : files) {
            try {
                png::DecodePng(bytes);
                r.Expect(false, name + ": decoded");
            } catch (const png::PngFormatError&) {
            } catch (const std::bad_alloc&) {
                r.Expect(false, name + ": out of memory");
            }
        }
    });
    EXPECT_EQ(report, "");
}

// Every prefix of a real file, and every single damaged byte, is either read
// or refused: no crash, no other exception.
TEST(PngHostile, EveryCutAndEveryFlippedByteIsReadOrRefused) {
    const auto path = std::filesystem::path(ZEB_SOURCE_DIR) / "tests/fixtures/png/im-rgba16-interlaced-9.png";
    const Bytes file = zebtest::ReadFile(path);
    ASSERT_GT(file.size(), 100u);
    for (std::size_t length = 0; length < file.size(); ++length)
        EXPECT_THROW(png::DecodePng(std::span(file).first(length)), png::PngFormatError) << length;
    for (std::size_t at = 0; at < file.size(); ++at) {
        Bytes damaged = file;
        damaged[at] ^= 0xFF;
        try {
            png::DecodePng(damaged);
        } catch (const png::PngFormatError&) {
        }
    }
}

TEST(PngHostile, AnImportReportsTheFileAndLeavesTheLibraryAsItWas) {
    zebtest::TempFolder dir;
    for (const auto& [name, bytes] : HostileFiles()) {
        SCOPED_TRACE(name);
        const std::string path = dir.File("hostile.png");
        zebtest::WriteFile(path, bytes);
        CZEBkitDoc doc;
        try {
            ImportBitmapFile(doc, path);
            ADD_FAILURE() << "imported";
        } catch (const CFormatException& e) {
            EXPECT_EQ(e.GetErrorMessage(), path + " has a bad format.");
        }
        EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
        EXPECT_FALSE(doc.IsModified());
        doc.DeleteContents();
    }
}

namespace {

// Bytes in memory, counted as the decoder takes them.
class CountingSource : public png::ByteSource {
public:
    explicit CountingSource(const Bytes& bytes) : m_bytes(bytes) {}
    std::size_t Read(std::uint8_t* out, std::size_t count) noexcept override {
        const std::size_t n = std::min(count, m_bytes.size() - m_read);
        std::copy_n(m_bytes.data() + m_read, n, out);
        m_read += n;
        return n;
    }
    std::size_t BytesRead() const { return m_read; }

private:
    const Bytes& m_bytes;
    std::size_t m_read = 0;
};

class KeptRows : public png::RowReceiver {
public:
    void Start(const png::ImageInfo&) override {}
    void Rows(std::uint32_t, std::uint32_t count, const std::uint8_t* rows, std::size_t stride) override {
        for (std::uint32_t k = 0; k < count; ++k) kept.insert(kept.end(), rows + k * stride, rows + k * stride + 3);
    }
    Bytes kept;
};

}  // namespace

// A 1 x 1 image whose data runs on for a megabyte past its only row (data
// that inflates a thousandfold would cost seconds): the rows are read, and
// little of what follows.
TEST(PngHostile, DataRunningOnPastTheRowsIsLeftUnread) {
    Bytes raw = {0, 10, 20, 30};
    std::uint32_t seed = 1;  // bytes that do not compress
    for (std::size_t k = 0; k < (1u << 20); ++k) {
        seed = seed * 1664525u + 1013904223u;
        raw.push_back(std::uint8_t(seed >> 24));
    }
    const Bytes file = MakePng(1, 1, 8, 2, raw);
    ASSERT_GT(file.size(), 1u << 20);
    CountingSource source(file);
    KeptRows rows;
    png::DecodePng(source, file.size(), rows);
    EXPECT_EQ(rows.kept, (Bytes{10, 20, 30}));
    EXPECT_LT(source.BytesRead(), 256u << 10);
}

// An import holds the entry and a band of rows, not the file or the whole
// true-colour image: its peak stays within 2.5 bytes a pixel.
TEST(PngHostile, AnImportOfALargeImageTakesLittleMoreThanItsEntry) {
    constexpr std::uint32_t kSide = 2048;
    Bytes rgba(std::size_t(kSide) * kSide * 4);
    for (std::size_t k = 0; k < rgba.size(); ++k) rgba[k] = std::uint8_t(k * 2654435761u >> 24);
    const Bytes file = png::EncodeRgba(kSide, kSide, rgba);
    ASSERT_FALSE(file.empty());
    rgba = {};
    zebtest::TempFolder dir;
    const std::string path = dir.File("large.png");
    zebtest::WriteFile(path, file);
    CZEBkitDoc doc;
    ASSERT_TRUE(ImportBitmapFile(doc, path));  // gives the library its palette
    std::size_t peak = 0;
    {
        zebtest::heap::Meter meter;
        ASSERT_TRUE(ImportBitmapFile(doc, path));
        peak = meter.Peak();
    }
    EXPECT_LT(peak, std::size_t(kSide) * kSide * 5 / 2);
    doc.DeleteContents();
}
