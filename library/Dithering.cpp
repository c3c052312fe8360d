#include "library/Dithering.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Colour = std::array<int, 3>;  // red, green, blue, 0-255

Colour ColourOf(gdi::DWORD rgb) { return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }
gdi::DWORD RgbOf(const Colour& c) { return gdi::DWORD(c[0]) << 16 | gdi::DWORD(c[1]) << 8 | gdi::DWORD(c[2]); }

// The palette as the conversion sees it, and the nearest rule over it.
class PaletteColours {
public:
    explicit PaletteColours(gdi::HPALETTE palette) : m_palette(palette) {
        std::array<gdi::PALETTEENTRY, 256> entries{};
        m_count = int(gdi::GetPaletteEntries(palette, 0, 256, entries.data()));
        for (int k = 0; k < m_count; ++k)
            m_rgb[std::size_t(k)] = gdi::DWORD(entries[std::size_t(k)].peRed) << 16 |
                                    gdi::DWORD(entries[std::size_t(k)].peGreen) << 8 | entries[std::size_t(k)].peBlue;
    }
    int Count() const { return m_count; }
    gdi::DWORD Rgb(int slot) const { return m_rgb[std::size_t(slot)]; }
    int Nearest(gdi::DWORD rgb) const { return std::max(gdi::NearestPaletteSlot(m_palette, rgb), 0); }
    // The slot that holds the colour exactly (the own one first), or -1. The
    // library keeps six bits a component, so a colour that differs from a
    // palette colour only in the two low bits is that colour.
    int Exact(gdi::DWORD rgb, int own) const {
        for (const gdi::DWORD colour : {rgb, rgb & 0xFCFCFCu}) {
            if (own >= 0 && own < m_count && m_rgb[std::size_t(own)] == colour) return own;
            const int slot = Nearest(colour);
            if (slot < m_count && m_rgb[std::size_t(slot)] == colour) return slot;
        }
        return -1;
    }
    // How far apart the palette's colours typically lie: the mean distance
    // from each colour to its nearest other one. The ordered threshold spans it.
    double Spacing() const {
        double sum = 0;
        int counted = 0;
        for (int a = 0; a < m_count; ++a) {
            double best = -1;
            for (int b = 0; b < m_count; ++b) {
                if (m_rgb[std::size_t(a)] == m_rgb[std::size_t(b)]) continue;
                const Colour p = ColourOf(m_rgb[std::size_t(a)]), q = ColourOf(m_rgb[std::size_t(b)]);
                const double d = std::sqrt(double((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                                  (p[2] - q[2]) * (p[2] - q[2])));
                if (best < 0 || d < best) best = d;
            }
            if (best > 0) {
                sum += best;
                ++counted;
            }
        }
        return counted ? sum / counted : 0;
    }

private:
    gdi::HPALETTE m_palette;
    int m_count = 0;
    std::array<gdi::DWORD, 256> m_rgb{};
};

// Pixel (x, y) of the decoded picture: its colour, and its index for
// pictures with a colour table (-1 otherwise).
struct Source {
    const bmp::DecodedBitmap& image;
    gdi::DWORD Rgb(int x, int y, int& index) const {
        if (!image.trueColour) {
            index = image.Row(y)[x];
            const bmp::Rgb& c = image.colours[std::size_t(index)];
            return gdi::DWORD(c.red) << 16 | gdi::DWORD(c.green) << 8 | c.blue;
        }
        index = -1;
        if (!image.rgb.empty()) return image.rgb[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] & 0xFFFFFFu;
        const std::uint8_t* p = image.Row(y) + std::size_t(x) * image.pixelBytes;  // blue, green, red
        return gdi::DWORD(p[2]) << 16 | gdi::DWORD(p[1]) << 8 | p[0];
    }
};

int Clamp(int v) { return std::clamp(v, 0, 255); }
// An error kept in sixteenths, rounded to whole levels.
int Sixteenths(int e) { return (e >= 0 ? e + 8 : e - 8) / 16; }

// The 8 x 8 Bayer matrix: thresholds 0-63 spread evenly over every block.
constexpr std::array<std::array<int, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

}  // namespace

std::optional<Dither> DitherByName(std::string_view name) {
    for (Dither d : {Dither::None, Dither::Ordered, Dither::FloydSteinberg})
        if (name == DitherName(d)) return d;
    return std::nullopt;
}

const char* DitherName(Dither dither) {
    switch (dither) {
        case Dither::Ordered: return "ordered";
        case Dither::FloydSteinberg: return "floyd-steinberg";
        case Dither::None: break;
    }
    return "none";
}

std::vector<std::uint8_t> DitherToPalette(const bmp::DecodedBitmap& image, gdi::HPALETTE palette, Dither dither) {
    const PaletteColours colours(palette);
    const Source source{image};
    const int width = image.width, height = image.height;
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height));
    const double spread = dither == Dither::Ordered ? colours.Spacing() : 0;
    // Floyd-Steinberg's error for this row and the next, in sixteenths, with
    // a pixel of room at either end.
    std::vector<Colour> here(std::size_t(width) + 2, Colour{}), below(std::size_t(width) + 2, Colour{});
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            int index = -1;
            const gdi::DWORD rgb = source.Rgb(x, y, index);
            Colour& error = here[std::size_t(x) + 1];
            const int exact = colours.Exact(rgb, index);
            if (exact >= 0 || dither == Dither::None) {
                // Exact colours keep their slot, and the error that reached them stops here.
                row[x] = std::uint8_t(exact >= 0 ? exact : colours.Nearest(rgb));
                error = {};
                continue;
            }
            Colour want = ColourOf(rgb);
            if (dither == Dither::Ordered) {
                const int shift = int(std::lround((kBayer[std::size_t(y & 7)][std::size_t(x & 7)] - 31.5) / 64.0 * spread));
                for (int& c : want) c = Clamp(c + shift);
            } else {
                for (int c = 0; c < 3; ++c) want[std::size_t(c)] = Clamp(want[std::size_t(c)] + Sixteenths(error[std::size_t(c)]));
            }
            const int slot = colours.Nearest(RgbOf(want));
            row[x] = std::uint8_t(slot);
            if (dither != Dither::FloydSteinberg) continue;
            const Colour got = ColourOf(colours.Rgb(slot));
            for (std::size_t c = 0; c < 3; ++c) {
                const int e = want[c] - got[c];
                here[std::size_t(x) + 2][c] += 7 * e;
                below[std::size_t(x)][c] += 3 * e;
                below[std::size_t(x) + 1][c] += 5 * e;
                below[std::size_t(x) + 2][c] += e;
            }
            error = {};
        }
        std::swap(here, below);
        std::fill(below.begin(), below.end(), Colour{});
    }
    return out;
}

gdi::HBITMAP DitheredBitmap(const bmp::DecodedBitmap& image, gdi::HPALETTE palette, Dither dither) {
    const std::vector<std::uint8_t> slots = DitherToPalette(image, palette, dither);
    const std::size_t width = std::size_t(image.width), stride = (width + 1) & ~std::size_t(1);
    std::vector<std::uint8_t> rows(stride * std::size_t(image.height), 0);
    for (std::size_t y = 0; y < std::size_t(image.height); ++y)
        std::copy_n(slots.data() + y * width, width, rows.data() + y * stride);
    return gdi::CreateBitmap(image.width, image.height, 1, 8, rows.data());
}

bmp::DecodedBitmap ShapeOfPng(const png::ImageInfo& png) {
    bmp::DecodedBitmap image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.trueColour = !png.indexed;
    if (png.indexed) {
        for (std::size_t k = 0; k + 2 < png.palette.size(); k += 3)
            image.colours.push_back({png.palette[k], png.palette[k + 1], png.palette[k + 2]});
        // Rows of an 8-bit DIB, as the plain conversion takes them.
        image.stride = (std::size_t(png.width) + 3) & ~std::size_t(3);
    }
    return image;
}

bmp::DecodedBitmap DecodedFromPng(png::DecodedPng&& png) {
    bmp::DecodedBitmap image = ShapeOfPng(png);
    if (png.indexed) {
        image.indices.assign(image.stride * png.height, 0);
        for (std::size_t y = 0; y < png.height; ++y)
            std::copy_n(png.indices.data() + y * png.width, png.width, image.indices.data() + y * image.stride);
        image.rows = image.indices;
    } else {
        image.rgb.resize(std::size_t(png.width) * png.height);
        const std::uint8_t* in = png.rgb.data();
        for (std::uint32_t& pixel : image.rgb) {
            pixel = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
            in += 3;
        }
    }
    return image;
}
