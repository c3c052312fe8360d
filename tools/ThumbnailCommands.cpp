// zebtool thumbnail IN.zeb OUT.png SIZE: the desktop's thumbnail of a
// library. The first entries, as many as fit at their whole size, are laid
// out in a near-square grid on white in the colours the view shows, scaled
// by a whole number to fit SIZE x SIZE (up when small, down by averaging
// blocks when even the first is larger) and written as a PNG file.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "library/DisplayContext.h"
#include "library/LibraryFile.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngWriter.h"
#include "platform/framework/File.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"
#include "view/StripLayout.h"

namespace {

constexpr int kMaxSize = 1024;
// A grid of more than this many entries would show specks.
constexpr int kMaxShown = 64;
constexpr std::uint32_t kWhite = 0xFFFFFF;

bool ParseSize(const char* text, int& size) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, size);
    return ec == std::errc() && ptr == end && size >= 1 && size <= kMaxSize;
}

// The first entries in a near-square grid of equal cells, each as large as
// the largest of them, kStripSpacing apart and around, every entry at its
// cell's top left, as the strip's entries stand on its top line.
struct Grid {
    int count = 0, columns = 1, rows = 1;
    std::int64_t cellWidth = 0, cellHeight = 0;  // an entry's room, without the spacing
    std::int64_t Width() const { return columns * (cellWidth + kStripSpacing) + kStripSpacing; }
    std::int64_t Height() const { return rows * (cellHeight + kStripSpacing) + kStripSpacing; }
};

// The most square grid of count entries of at most width x height.
Grid MakeGrid(int count, std::int64_t width, std::int64_t height) {
    Grid best;
    for (int columns = 1; columns <= std::max(count, 1); ++columns) {
        Grid grid{count, columns, (count + columns - 1) / columns, width, height};
        if (count == 0) grid.rows = 1;
        if (best.count == 0 && best.cellWidth == 0 && columns == 1) best = grid;
        if (std::max(grid.Width(), grid.Height()) < std::max(best.Width(), best.Height())) best = grid;
    }
    return best;
}

// A library of which only the entries the thumbnail shows are read: the
// first, then as many as still fit size x size at whole size.
class CThumbnailDoc : public CZEBkitDoc {
public:
    explicit CThumbnailDoc(int size) : m_size(size) {}
    void Serialize(CArchive& ar) override {
        int count = 0;
        std::int64_t widest = 0, tallest = 0;
        ReadLibraryEntries(*this, ar, [&](int w, int h) {
            const Grid grid = MakeGrid(count + 1, std::max<std::int64_t>(widest, w), std::max<std::int64_t>(tallest, h));
            if (count > 0 && (count == kMaxShown || grid.Width() > m_size || grid.Height() > m_size)) return false;
            ++count;
            widest = std::max<std::int64_t>(widest, w);
            tallest = std::max<std::int64_t>(tallest, h);
            return true;
        });
    }

private:
    int m_size;
};

// The grid's picture at whole size, a row at a time: white, and every
// entry's pixels in the display's colours, as the view shows them.
class GridPicture {
public:
    explicit GridPicture(CZEBkitDoc& doc) : m_colours(LibraryColours(doc).Table()) {
        std::int64_t widest = 0, tallest = 0;
        for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k) {
            gdi::BITMAP bm{};
            doc.m_bitmaps[k]->GetBitmap(&bm);
            const gdi::BYTE* bits = gdi::BitmapData(doc.m_bitmaps[k]->GetSafeHandle());
            if (!bits || bm.bmBitsPixel != 8) throw CResourceException();
            m_entries.push_back({bm.bmWidth, bm.bmHeight, gdi::StorageRowBytes(bm), bits});
            widest = std::max<std::int64_t>(widest, bm.bmWidth);
            tallest = std::max<std::int64_t>(tallest, bm.bmHeight);
        }
        m_grid = MakeGrid(int(m_entries.size()), widest, tallest);
    }
    std::int64_t Width() const { return m_grid.Width(); }
    std::int64_t Height() const { return m_grid.Height(); }

    // Row y, Width() pixels of 0x00RRGGBB.
    void Row(std::int64_t y, std::uint32_t* out) const {
        std::fill(out, out + Width(), kWhite);
        const std::int64_t pitch = m_grid.cellHeight + kStripSpacing;
        const std::int64_t row = (y - kStripSpacing) / pitch, inCell = (y - kStripSpacing) % pitch;
        if (y < kStripSpacing || row >= m_grid.rows) return;
        for (int column = 0; column < m_grid.columns; ++column) {
            const std::size_t k = std::size_t(row * m_grid.columns + column);
            if (k >= m_entries.size()) break;
            const Entry& e = m_entries[k];
            if (inCell >= e.height) continue;
            const gdi::BYTE* in = e.bits + std::size_t(inCell) * std::size_t(e.stride);
            std::uint32_t* to = out + kStripSpacing + column * (m_grid.cellWidth + kStripSpacing);
            for (int x = 0; x < e.width; ++x) {
                const bmp::Rgb& c = m_colours[in[x]];
                to[x] = (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | c.blue;
            }
        }
    }

private:
    struct Entry {
        int width, height, stride;
        const gdi::BYTE* bits;
    };
    std::array<bmp::Rgb, 256> m_colours;
    std::vector<Entry> m_entries;
    Grid m_grid;
};

struct Thumbnail {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// The picture at a whole-pixel scale that fits size x size: each pixel made
// a block when the picture is small, else each block of pixels averaged.
Thumbnail Scaled(const GridPicture& picture, int size) {
    const std::int64_t width = picture.Width(), height = picture.Height(), longest = std::max(width, height);
    Thumbnail out;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    if (longest <= size) {
        const std::int64_t scale = size / longest;
        out.width = std::uint32_t(width * scale);
        out.height = std::uint32_t(height * scale);
        out.pixels.resize(std::size_t(out.width) * out.height);
        for (std::int64_t y = 0; y < height; ++y) {
            picture.Row(y, row.data());
            std::uint32_t* first = &out.pixels[std::size_t(y * scale) * out.width];
            for (std::int64_t x = 0; x < width; ++x) std::fill_n(first + x * scale, scale, row[std::size_t(x)]);
            for (std::int64_t k = 1; k < scale; ++k) std::copy_n(first, out.width, first + k * out.width);
        }
        return out;
    }
    const std::int64_t block = (longest + size - 1) / size;
    out.width = std::uint32_t((width + block - 1) / block);
    out.height = std::uint32_t((height + block - 1) / block);
    out.pixels.resize(std::size_t(out.width) * out.height);
    std::vector<std::uint64_t> sums(std::size_t(out.width) * 4);  // red, green, blue, count
    for (std::uint32_t ty = 0; ty < out.height; ++ty) {
        std::fill(sums.begin(), sums.end(), 0);
        for (std::int64_t y = ty * block; y < std::min(height, (ty + 1) * block); ++y) {
            picture.Row(y, row.data());
            for (std::int64_t x = 0; x < width; ++x) {
                std::uint64_t* sum = &sums[std::size_t(x / block) * 4];
                const std::uint32_t p = row[std::size_t(x)];
                sum[0] += (p >> 16) & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += p & 0xFF;
                ++sum[3];
            }
        }
        for (std::uint32_t tx = 0; tx < out.width; ++tx) {
            const std::uint64_t* sum = &sums[std::size_t(tx) * 4];
            const std::uint64_t n = sum[3];
            out.pixels[std::size_t(ty) * out.width + tx] = std::uint32_t((sum[0] + n / 2) / n) << 16 |
                                                          std::uint32_t((sum[1] + n / 2) / n) << 8 |
                                                          std::uint32_t((sum[2] + n / 2) / n);
        }
    }
    return out;
}

// An opaque picture as the smaller PNG form: indexed when it has at most
// 256 colours (always so at whole size), else RGB.
std::vector<std::uint8_t> Encode(const Thumbnail& t) {
    std::vector<std::uint32_t> colours(t.pixels);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() <= 256) {
        std::vector<std::uint8_t> palette, indices(t.pixels.size());
        for (std::uint32_t c : colours) palette.insert(palette.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        for (std::size_t i = 0; i < t.pixels.size(); ++i)
            indices[i] = std::uint8_t(std::lower_bound(colours.begin(), colours.end(), t.pixels[i]) - colours.begin());
        return png::EncodeIndexed(t.width, t.height, indices, palette);
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(t.pixels.size() * 3);
    for (std::uint32_t p : t.pixels) rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    return png::EncodeRgb(t.width, t.height, rgb);
}

}  // namespace

int RunThumbnail(int argc, char** argv) {
    int size = 0;
    if (argc != 4 || !ParseSize(argv[3], size)) return CommandUsage(argv[0]);
    const std::string in = argv[1], out = argv[2];
    CThumbnailDoc doc(size);
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    int result = kExitOk;
    try {
        const std::vector<std::uint8_t> pngBytes = Encode(Scaled(GridPicture(doc), size));
        if (pngBytes.empty()) throw CResourceException();
        WriteWholeFile(out, pngBytes);
    } catch (const CException& e) {
        Failed(out, e);
        result = kExitFailed;
    } catch (const std::bad_alloc&) {
        Failed(out, CMemoryException());
        result = kExitFailed;
    }
    doc.DeleteContents();
    return result;
}
