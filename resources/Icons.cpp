/*
 * Draws the icons from a table of rectangles compiled in from IconShapes.inc. Picture starts a
 * transparent Canvas, and Draw paints the shapes of the wanted picture on it in table order, so
 * later shapes cover earlier ones. Shapes stay in grid units until Canvas applies its scale. The
 * result holds colour indices with a mask beside them, 1 for transparent and 0 for opaque.
 */
#include "resources/Icons.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// One shape of resources/desktop/icons/pictures.txt: a rectangle on a 16 x 16
// grid, scaled to the picture's size.
struct Shape {
    enum class Kind { entry, mark, page, fold };
    std::string_view picture;
    Kind kind;
    int x, y, w, h;
    COLORREF colour;
};

constexpr Shape kShapes[] = {
#include "IconShapes.inc"
};

constexpr BYTE kBlack = 0;  // outlines; index into IconImage::StandardColours()

// A colour that is not in the table gives the table's length.
constexpr int StandardIndex(COLORREF colour) {
    const auto colours = IconImage::StandardColours();
    return int(std::find(colours.begin(), colours.end(), colour) - colours.begin());
}
// Checked at compile time, which also keeps the cast to BYTE in Draw lossless.
static_assert(std::all_of(std::begin(kShapes), std::end(kShapes),
                          [](const Shape& s) { return StandardIndex(s.colour) < 16; }),
              "an icon colour is not one of the 16 standard colours");

// A rectangle in grid units with the index of its colour.
struct Tile {
    int x, y, w, h;
    BYTE colour;
};

class Canvas {
public:
    // The scale is a whole number, so size should be a multiple of 16: 32 gives 2 and 16 gives 1.
    explicit Canvas(int size) : m_image{size, size, std::vector<BYTE>(size * size, kBlack),
                                        std::vector<BYTE>(size * size, 1), {}},
                                m_scale(size / 16) {
        m_image.colours = IconImage::StandardColours();
    }

    void Fill(const Tile& t) {
        // At scale 2, a tile with x 3 and w 2 fills columns 6 to 9.
        const int s = m_scale;
        for (int y = t.y * s; y < (t.y + t.h) * s; ++y)
            for (int x = t.x * s; x < (t.x + t.w) * s; ++x) Set(x, y, t.colour);
    }
    // A one-pixel line around the tile, whatever the scale.
    void Outline(const Tile& t, BYTE colour) {
        const int s = m_scale;
        // right and bottom are the last pixels inside the tile, so the line covers its rim and
        // does not enlarge it.
        const int left = t.x * s, top = t.y * s, right = (t.x + t.w) * s - 1, bottom = (t.y + t.h) * s - 1;
        for (int x = left; x <= right; ++x) Set(x, top, colour), Set(x, bottom, colour);
        for (int y = top; y <= bottom; ++y) Set(left, y, colour), Set(right, y, colour);
    }
    // Does not clip as Set does: x and y must lie inside the picture.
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
    // Moves the image out, so the canvas must not be drawn on afterwards.
    IconImage Take() { return std::move(m_image); }

private:
    IconImage m_image;
    int m_scale;
};

void Draw(Canvas& c, const Shape& shape) {
    const Tile t{shape.x, shape.y, shape.w, shape.h, BYTE(StandardIndex(shape.colour))};
    switch (shape.kind) {
    case Shape::Kind::entry:
        c.Fill(t);
        if (c.Scale() > 1) c.Outline(t, kBlack);  // at 16 pixels an outline would hide the entry
        break;
    case Shape::Kind::mark:
        c.Fill(t);
        break;
    case Shape::Kind::page:
        c.Fill(t);
        c.Outline(t, kBlack);
        break;
    case Shape::Kind::fold: {
        // Cut the square's top-right triangle; draw the diagonal and the fold's two edges.
        const int s = c.Scale(), size = t.w * s, left = t.x * s, top = t.y * s, right = left + size - 1;
        // With size 4, row 0 loses all four pixels and row 3 only the last. Clearing comes first
        // because it takes in the diagonal pixel drawn next; the edges come last, so both ends of
        // the diagonal get the fold's colour. The page must be drawn before its fold, or it would
        // fill the cut corner again.
        for (int d = 0; d < size; ++d) {
            for (int x = left + d; x <= right; ++x) c.Clear(x, top + d);
            c.Set(left + d, top + d, kBlack);
            c.Set(left, top + d, t.colour);
            c.Set(left + d, top + size - 1, t.colour);
        }
        break;
    }
    }
}

// A name that matches no shape gives a wholly transparent picture.
IconImage Picture(std::string_view name, int size) {
    Canvas c(size);
    for (const Shape& shape : kShapes)
        if (shape.picture == name) Draw(c, shape);
    return c.Take();
}

}  // namespace

IconResource MakeApplicationIcon() { return {{Picture("zebkit", 32), Picture("zebkit", 16)}}; }
IconResource MakeDocumentIcon() {
    return {{Picture("application-x-zebkit-document", 32), Picture("application-x-zebkit-document", 16)}};
}
