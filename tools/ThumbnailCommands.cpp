// zebtool thumbnail IN.zeb OUT.png SIZE: the desktop's thumbnail of a
// library. The first entries are drawn as the strip view draws them, on
// white, then the picture is scaled down to fit SIZE x SIZE and written as a PNG file.
#include <algorithm>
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
#include "view/StripDrawing.h"

namespace {

constexpr int kMaxSize = 1024;
// The strip is drawn no wider than this many thumbnails side by side: a long
// library shows its first entries, not a line of specks.
constexpr int kStripWidthPerSize = 4;
constexpr std::int64_t kMaxSourcePixels = 16 * 1024 * 1024;

bool ParseSize(const char* text, int& size) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, size);
    return ec == std::errc() && ptr == end && size >= 1 && size <= kMaxSize;
}

// A library of which only the entries the strip can show are read.
class CStripDoc : public CZEBkitDoc {
public:
    explicit CStripDoc(int maxWidth) : m_maxWidth(maxWidth) {}
    void Serialize(CArchive& ar) override {
        // The same rule as DrawPicture: at least the first, then those that fit.
        StripLayout read;
        ReadLibraryEntries(*this, ar, [&](int w, int h) {
            if (read.GetCount() > 0 && read.GetNextLeft() + w > m_maxWidth) return false;
            read.Append({w, h});
            return true;
        });
    }

private:
    int m_maxWidth;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// The strip from its left end: the entries that fit within maxWidth, but
// at least the first, on the white background.
Picture DrawPicture(CZEBkitDoc& doc, int maxWidth) {
    Picture picture;
    // The view's extent over the entries that fit.
    StripLayoutCache cache;
    const StripLayout& layout = cache.Get(doc);
    const std::ptrdiff_t count = layout.CountWithin(maxWidth);
    std::int64_t width = count > 0 ? layout.GetEntryRect(count - 1).right : 0;
    std::int64_t height = std::int64_t(kStripSpacing) + layout.GetTallest(count);
    // An empty library still gives a (white) picture.
    width = std::clamp<std::int64_t>(width, kStripSpacing, kMaxSourcePixels / kStripSpacing);
    height = std::min<std::int64_t>(height, kMaxSourcePixels / width);
    picture.width = int(width);
    picture.height = int(height);

    gdi::CSurface surface;
    if (!surface.Create(picture.width, picture.height)) throw CResourceException();
    {
        gdi::CSurfaceDC dc(surface, gdi::RECT{0, 0, picture.width, picture.height});
        if (!dc.IsReady()) throw CResourceException();
        // The entries past those that fit lie beyond the picture's right edge.
        CForegroundPalette palette(dc, doc.GetLibraryPalette());
        DrawStrip(doc, layout, &dc, {});
    }
    const gdi::BYTE* bits = gdi::BitmapData(surface.GetSafeHandle());
    gdi::BITMAP info{};
    gdi::GetObject(surface.GetSafeHandle(), sizeof info, &info);
    if (!bits || info.bmWidthBytes < picture.width * 4) throw CResourceException();
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&picture.pixels[std::size_t(y) * std::size_t(picture.width)],
                    bits + std::size_t(y) * std::size_t(info.bmWidthBytes), std::size_t(picture.width) * 4);
    return picture;
}

// Scaled down (never up) to fit size x size; each pixel the average of the
// source pixels it covers.
std::vector<std::uint8_t> FitToRgba(const Picture& in, int size, int& outWidth, int& outHeight) {
    const double scale = std::min({1.0, double(size) / in.width, double(size) / in.height});
    outWidth = std::max(1, int(in.width * scale));
    outHeight = std::max(1, int(in.height * scale));
    std::vector<std::uint8_t> rgba(std::size_t(outWidth) * std::size_t(outHeight) * 4);
    for (int ty = 0; ty < outHeight; ++ty) {
        const int y0 = int(std::int64_t(ty) * in.height / outHeight);
        const int y1 = std::max(y0 + 1, int(std::int64_t(ty + 1) * in.height / outHeight));
        for (int tx = 0; tx < outWidth; ++tx) {
            const int x0 = int(std::int64_t(tx) * in.width / outWidth);
            const int x1 = std::max(x0 + 1, int(std::int64_t(tx + 1) * in.width / outWidth));
            std::uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = in.pixels[std::size_t(y) * std::size_t(in.width) + std::size_t(x)];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            std::uint8_t* out = &rgba[(std::size_t(ty) * std::size_t(outWidth) + std::size_t(tx)) * 4];
            out[0] = std::uint8_t((r + n / 2) / n);
            out[1] = std::uint8_t((g + n / 2) / n);
            out[2] = std::uint8_t((b + n / 2) / n);
            out[3] = 0xFF;
        }
    }
    return rgba;
}

}  // namespace

int RunThumbnail(int argc, char** argv) {
    int size = 0;
    if (argc != 4 || !ParseSize(argv[3], size)) return CommandUsage(argv[0]);
    const std::string in = argv[1], out = argv[2];
    CStripDoc doc(size * kStripWidthPerSize);
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    int result = kExitOk;
    try {
        const Picture strip = DrawPicture(doc, size * kStripWidthPerSize);
        int width = 0, height = 0;
        const std::vector<std::uint8_t> rgba = FitToRgba(strip, size, width, height);
        const std::vector<std::uint8_t> pngBytes = png::EncodeRgba(std::uint32_t(width), std::uint32_t(height), rgba);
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
