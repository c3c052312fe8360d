#include "resources/Icons.h"

#include <vector>

namespace {

// Indices into IconImage::StandardColours().
constexpr BYTE kBlack = 0, kGrey = 8, kRed = 9, kGreen = 10, kYellow = 11, kBlue = 12, kWhite = 15;

// A rectangle on a 16 x 16 grid, scaled to the picture's size.
struct Tile {
    int x, y, w, h;
    BYTE colour;
};

class Canvas {
public:
    explicit Canvas(int size) : m_image{size, size, std::vector<BYTE>(size * size, kBlack),
                                        std::vector<BYTE>(size * size, 1), {}},
                                m_scale(size / 16) {
        m_image.colours = IconImage::StandardColours();
    }

    void Fill(const Tile& t) {
        const int s = m_scale;
        for (int y = t.y * s; y < (t.y + t.h) * s; ++y)
            for (int x = t.x * s; x < (t.x + t.w) * s; ++x) Set(x, y, t.colour);
    }
    // A one-pixel line around the tile, whatever the scale.
    void Outline(const Tile& t, BYTE colour) {
        const int s = m_scale;
        const int left = t.x * s, top = t.y * s, right = (t.x + t.w) * s - 1, bottom = (t.y + t.h) * s - 1;
        for (int x = left; x <= right; ++x) Set(x, top, colour), Set(x, bottom, colour);
        for (int y = top; y <= bottom; ++y) Set(left, y, colour), Set(right, y, colour);
    }
    void Clear(int x, int y) {  // back to transparent, in pixels
        const int i = y * m_image.width + x;
        m_image.pixels[i] = kBlack;
        m_image.mask[i] = 1;
    }
    void Set(int x, int y, BYTE colour) {
        if (x < 0 || y < 0 || x >= m_image.width || y >= m_image.height) return;
        const int i = y * m_image.width + x;
        m_image.pixels[i] = colour;
        m_image.mask[i] = 0;
    }
    int Scale() const { return m_scale; }
    int Size() const { return m_image.width; }
    IconImage Take() { return std::move(m_image); }

private:
    IconImage m_image;
    int m_scale;
};

// Three entries of different sizes, top-aligned, as the strip shows them.
void PaintStrip(Canvas& c, const std::vector<Tile>& tiles) {
    for (const Tile& t : tiles) {
        c.Fill(t);
        if (c.Scale() > 1) c.Outline(t, kBlack);
    }
}

IconImage ApplicationPicture(int size) {
    Canvas c(size);
    PaintStrip(c, {{1, 3, 4, 8, kRed}, {6, 3, 3, 10, kGreen}, {10, 3, 5, 5, kBlue}});
    // A yellow mark under the third entry: the selection.
    c.Fill({10, 10, 5, 1, kYellow});
    return c.Take();
}

IconImage DocumentPicture(int size) {
    Canvas c(size);
    const Tile page{2, 0, 12, 16, kWhite};
    c.Fill(page);
    c.Outline(page, kBlack);
    // The folded corner: cut the top-right triangle, draw its fold.
    const int s = c.Scale(), fold = 3 * s, right = 14 * s - 1;
    for (int d = 0; d < fold; ++d) {
        for (int x = right - fold + 1 + d; x <= right; ++x) c.Clear(x, d);
        c.Set(right - fold + 1 + d, d, kBlack);
        c.Set(right - fold + 1, d, kGrey);
        c.Set(right - fold + 1 + d, fold - 1, kGrey);
    }
    PaintStrip(c, {{4, 6, 2, 5, kRed}, {7, 6, 2, 7, kGreen}, {10, 6, 2, 3, kBlue}});
    return c.Take();
}

}  // namespace

IconResource MakeApplicationIcon() { return {{ApplicationPicture(32), ApplicationPicture(16)}}; }
IconResource MakeDocumentIcon() { return {{DocumentPicture(32), DocumentPicture(16)}}; }
