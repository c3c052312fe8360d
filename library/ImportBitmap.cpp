#include "library/ImportBitmap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <unistd.h>

#include "library/BmpReader.h"
#include "library/DisplayContext.h"
#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngReader.h"
#include "platform/framework/File.h"
#include "platform/framework/Progress.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/WaitCursor.h"
#include "platform/framework/WinApp.h"
#include "platform/graphics/DibBands.h"

namespace {

// The whole file, read after its length is known; memory is taken only for
// the bytes that are really there, and not cleared first (they are read over).
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    std::span<const std::uint8_t> Span() const { return {data.get(), size}; }
};

// Up to count bytes from the file's position; fewer only where the file ends.
FileBytes ReadUpTo(CFile& file, std::size_t count) {
    FileBytes bytes;
    bytes.data = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    while (bytes.size < count) {
        const UINT chunk = UINT(std::min<std::size_t>(count - bytes.size, std::size_t(1) << 30));
        const UINT got = file.Read(bytes.data.get() + bytes.size, chunk);
        if (got == 0) break;
        bytes.size += got;
    }
    return bytes;  // a failed read raises the file error, naming the file
}

FileBytes ReadWholeFile(CFile& file) {
    const ULONGLONG length = file.GetLength();
    if (length > std::numeric_limits<std::size_t>::max()) AfxThrowMemoryException();
    return ReadUpTo(file, std::size_t(length));  // shorter when it shrank a moment ago
}

// A bitmap file's bytes (a PNG takes the path below).
bmp::DecodedBitmap Decode(std::span<const std::uint8_t> bytes, const CString& path) {
    try {
        return bmp::DecodeBmp(bytes, bmp::TrueColourRows::FromFile);
    } catch (const bmp::BmpFormatError& e) {
        throw CFormatException(path, e.what());
    }
}

// The first import gives the library its palette, in the colours the
// library file can keep (six bits a component), so that nothing changes when
// the saved library is opened again. FALSE: the display has no palette, so
// there is none to create and nothing is imported.
bool CreateLibraryPalette(CZEBkitDoc& doc, CDisplayDC& dc, const bmp::DecodedBitmap& image) {
    if ((dc.GetDeviceCaps(gdi::RASTERCAPS) & gdi::RC_PALETTE) == 0) return false;
    gdi::LOGPALETTE description;
    description.palVersion = 0x300;
    // A true-colour file without a table, or a table too long: the halftone palette.
    if (image.colours.empty() || image.colours.size() > 256) {
        gdi::CPalette halftone;
        if (!halftone.CreateHalftonePalette(&dc)) return true;  // the pixels go onto the default colours
        description.palNumEntries =
            gdi::WORD(gdi::GetPaletteEntries(halftone.GetSafeHandle(), 0, 256, description.palPalEntry));
    } else {
        description.palNumEntries = gdi::WORD(image.colours.size());
        for (std::size_t i = 0; i < image.colours.size(); ++i)
            description.palPalEntry[i] = {image.colours[i].red, image.colours[i].green, image.colours[i].blue, 0};
    }
    for (gdi::PALETTEENTRY& entry : description.palPalEntry)
        entry = {LibraryColours::SixBit(entry.peRed), LibraryColours::SixBit(entry.peGreen),
                 LibraryColours::SixBit(entry.peBlue), 0};
    // No palette made: the pixels go onto the display's default colours.
    doc.m_palette.CreatePalette(&description);
    return true;
}

// The DIB that holds the decoded pixels: an 8-bit DIB whose 256-entry table
// is the file's colours followed by zeros, a 32-bit DIB of the expanded
// colours, or the file's own 24- or 32-bit rows (their layout, for pixels
// read in bands). The image that gave the library its palette has its table
// rounded as the palette was, so that its pixels keep their indices.
std::unique_ptr<gdi::BITMAPINFO> Describe(const bmp::DecodedBitmap& image, bool madeThePalette) {
    auto info = std::make_unique<gdi::BITMAPINFO>();
    gdi::BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = 40;
    header.biWidth = image.width;
    header.biHeight = -image.height;
    header.biPlanes = 1;
    header.biCompression = gdi::BI_RGB;
    if (image.trueColour && image.rgb.empty()) {
        header.biBitCount = gdi::WORD(image.pixelBytes * 8);
        if (image.bottomUp) header.biHeight = image.height;
        header.biSizeImage = gdi::DWORD(image.stride * std::size_t(image.height));
    } else if (image.trueColour) {
        header.biBitCount = 32;
        header.biSizeImage = gdi::DWORD(image.rgb.size() * 4);
    } else {
        header.biBitCount = 8;
        if (image.bottomUp) header.biHeight = image.height;
        header.biSizeImage = gdi::DWORD(image.stride * std::size_t(image.height));
        for (std::size_t k = 0; k < image.colours.size() && k < 256; ++k) {
            bmp::Rgb c = image.colours[k];
            if (madeThePalette)
                c = {LibraryColours::SixBit(c.red), LibraryColours::SixBit(c.green), LibraryColours::SixBit(c.blue)};
            info->bmiColors[k] = {c.blue, c.green, c.red, 0};
        }
    }
    return info;
}

// The device bitmap of the decoded pixels, mapped onto the palette realised in dc.
gdi::HBITMAP Convert(CDisplayDC& dc, const bmp::DecodedBitmap& image, const CString& path, bool madeThePalette) {
    const auto info = Describe(image, madeThePalette);
    const void* bits = image.trueColour && !image.rgb.empty() ? static_cast<const void*>(image.rgb.data())
                                                              : static_cast<const void*>(image.rows.data());
    gdi::HBITMAP bitmap =
        gdi::CreateDIBitmap(dc, &info->bmiHeader, gdi::CBM_INIT, bits, info.get(), gdi::DIB_RGB_COLORS);
    if (!bitmap) throw CFormatException(path);
    return bitmap;
}

// The same for rows still in the file, read in bands by the conversion's
// threads, so that the file is never held whole.
gdi::HBITMAP ConvertFromFile(CDisplayDC& dc, const bmp::RowsInFile& rows, CFile& file, const CString& path,
                             bool madeThePalette) {
    const bmp::DecodedBitmap& image = rows.image;
    const auto info = Describe(image, madeThePalette);
    const ULONGLONG length = file.GetLength();
    const int fd = file.GetDescriptor();
    std::atomic<int> readError{0};
    std::atomic<const char*> reason{nullptr};
    auto fill = [&](std::size_t first, std::size_t count, gdi::BYTE* out) {
        const std::uint64_t at = rows.pixelOffset + first * image.stride;
        const std::uint64_t need = (count - 1) * image.stride + rows.rowBytes;
        const std::uint64_t most = std::min<std::uint64_t>(count * image.stride, length > at ? length - at : 0);
        std::uint64_t got = 0;
        while (got < need) {
            const ssize_t n = ::pread(fd, out + got, std::size_t(most - got), off_t(at + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = errno;
            if (n == 0) reason = bmp::kEndsInsidePixels;  // shorter than it was: a file cut short
            if (n <= 0) return false;
            got += std::uint64_t(n);
        }
        if (image.trueColour ||
            bmp::IndicesInTable(out, image.stride, std::size_t(image.width), count, image.colours.size()))
            return true;
        reason = bmp::kIndexBeyondTable;
        return false;
    };
    gdi::HBITMAP bitmap = gdi::CreateDIBitmapFromBands(dc, &info->bmiHeader, info.get(), fill);
    if (const int error = readError.load()) CFileException::ThrowErrno(error, path);
    if (!bitmap) throw CFormatException(path, reason.load() ? reason.load() : "");
    return bitmap;
}

// The first bytes of the file: enough for the header and colour table of a bitmap file.
FileBytes ReadHead(CFile& file) {
    constexpr std::size_t kHeadBytes = std::size_t(64) << 10;
    return ReadUpTo(file, kHeadBytes);
}

// A large uncompressed bitmap file whose rows can be read in bands; nothing
// for any other file, which is then read whole.
std::optional<bmp::RowsInFile> RowsToReadInBands(CFile& file, const FileBytes& head) {
    const ULONGLONG length = file.GetLength();
    if (length <= head.size) return std::nullopt;  // all of it is at hand already
    return bmp::FindRowsInFile(head.Span(), length);
}

// A file's bytes for the PNG decoder, read as the rows need them. A read
// error is kept here, to be raised once the decoder has given up.
class FileSource : public png::ByteSource {
public:
    explicit FileSource(CFile& file) : m_file(file) {}
    std::size_t Read(std::uint8_t* out, std::size_t count) noexcept override {
        std::size_t got = 0;
        try {
            while (got < count) {
                const UINT n = m_file.Read(out + got, UINT(std::min<std::size_t>(count - got, std::size_t(1) << 30)));
                if (n == 0) break;
                got += n;
            }
        } catch (const CFileException& e) {
            m_error = e;
        } catch (...) {
            m_error = CFileException(CFileException::genericException, 0, "");
        }
        return got;
    }
    const std::optional<CFileException>& Error() const { return m_error; }

private:
    CFile& m_file;
    std::optional<CFileException> m_error;
};

// Bytes already in memory (another program's image).
class SpanSource : public png::ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::size_t Read(std::uint8_t* out, std::size_t count) noexcept override {
        const std::size_t n = std::min(count, m_bytes.size());
        std::copy_n(m_bytes.data(), n, out);
        m_bytes = m_bytes.subspan(n);
        return n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

// Raised from the decoder's receiver when there is no palette to map onto.
struct NoLibraryPalette {};

// A PNG's rows mapped straight into the new entry a band at a time, by the
// same rule as a decoded image: indices through the PLTE as colour table,
// true colour to the nearest library colour. Only the entry and a band are
// held.
class PngEntryRows : public png::RowReceiver {
public:
    PngEntryRows(CZEBkitDoc& doc, const CString& path) : m_doc(doc), m_path(path) {}

    void Start(const png::ImageInfo& png) override {
        bmp::DecodedBitmap image = ShapeOfPng(png);
        if (!png.indexed) {
            image.pixelBytes = 3;
            image.stride = (std::size_t(png.width) * 3 + 3) & ~std::size_t(3);
        }
        m_trueColour = image.trueColour;
        m_width = png.width;
        const bool first = !m_doc.GetLibraryPalette();
        if (first && !CreateLibraryPalette(m_doc, m_dc, image)) throw NoLibraryPalette{};
        const auto info = Describe(image, first);
        m_selected.emplace(m_dc, m_doc.GetLibraryPalette());
        m_writer.emplace(m_dc, &info->bmiHeader, info.get());
        m_progress.emplace(m_path, png.height);  // within the import's own: lets the windows repaint
    }

    void Rows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::size_t stride) override {
        if (!m_trueColour) {
            if (!m_writer->Add(first, count, rows, stride)) throw CFormatException(m_path);
            m_progress->Step(first + count);
            return;
        }
        // Red, green, blue as the decoder gives them; blue, green, red as a DIB holds them.
        const std::size_t rowBytes = m_width * 3;
        m_band.resize(rowBytes * count);
        for (std::size_t y = 0; y < count; ++y) {
            const std::uint8_t* in = rows + y * stride;
            std::uint8_t* out = m_band.data() + y * rowBytes;
            for (std::size_t k = 0; k < rowBytes; k += 3) {
                out[k] = in[k + 2];
                out[k + 1] = in[k + 1];
                out[k + 2] = in[k];
            }
        }
        if (!m_writer->Add(first, count, m_band.data(), rowBytes)) throw CFormatException(m_path);
        m_progress->Step(first + count);
    }

    gdi::HBITMAP Finish() {
        gdi::HBITMAP bitmap = m_writer ? m_writer->Finish() : gdi::HBITMAP();
        if (!bitmap) throw CFormatException(m_path);
        return bitmap;
    }

private:
    CZEBkitDoc& m_doc;
    CString m_path;
    CDisplayDC m_dc;
    bool m_trueColour = false;
    std::size_t m_width = 0;
    std::optional<CForegroundPalette> m_selected;
    std::optional<gdi::DibRowWriter> m_writer;
    std::optional<CProgress> m_progress;
    std::vector<std::uint8_t> m_band;
};

// Appends the new entry and tells the views.
void Append(CZEBkitDoc& doc, gdi::HBITMAP bitmap) {
    doc.AddBitmap(bitmap);  // marks the document modified
    doc.UpdateAllViews(nullptr, CZEBkitDoc::kHintEntryAdded);
}

// The PNG in source (fileSize bytes) as the new entry. A read error of file
// is raised rather than the decoder's word for the bytes it did not get.
BOOL AddPng(CZEBkitDoc& doc, png::ByteSource& source, std::uint64_t fileSize, const CString& path,
            const FileSource* file) {
    PngEntryRows rows(doc, path);
    try {
        png::DecodePng(source, fileSize, rows);
    } catch (const NoLibraryPalette&) {
        return FALSE;
    } catch (const png::PngFormatError& e) {
        if (file && file->Error()) throw *file->Error();
        throw CFormatException(path, e.what());
    }
    Append(doc, rows.Finish());
    return TRUE;
}

// Dithering looks at the whole picture at once: the file is read and decoded
// whole, then dithered onto the palette.
BOOL ImportDithered(CZEBkitDoc& doc, CFile& file, const CString& path, Dither dither) {
    file.Seek(0, CFile::begin);
    const FileBytes bytes = ReadWholeFile(file);
    bmp::DecodedBitmap image;
    try {
        image = png::HasPngSignature(bytes.Span()) ? DecodedFromPng(png::DecodePng(bytes.Span()))
                                                   : Decode(bytes.Span(), path);
    } catch (const png::PngFormatError& e) {
        throw CFormatException(path, e.what());
    }
    CDisplayDC dc;
    const bool first = !doc.GetLibraryPalette();
    if (first && !CreateLibraryPalette(doc, dc, image)) return FALSE;
    gdi::HBITMAP bitmap;
    {
        CForegroundPalette selected(dc, doc.GetLibraryPalette());
        gdi::CPalette* palette = doc.GetLibraryPalette();
        bitmap = palette ? DitheredBitmap(image, palette->GetSafeHandle(), dither) : Convert(dc, image, path, first);
    }
    if (!bitmap) throw CFormatException(path);
    Append(doc, bitmap);
    return TRUE;
}

BOOL ImportFile(CZEBkitDoc& doc, const CString& path, Dither dither) {
    CProgress progress("Importing", 2);  // read, then mapped to the palette
    CFile file;
    CFileException error(CFileException::none, 0, path);
    if (!file.Open(path, CFile::modeRead | CFile::shareExclusive, &error)) throw error;
    if (dither != Dither::None) return ImportDithered(doc, file, path, dither);
    FileBytes bytes = ReadHead(file);
    if (png::HasPngSignature(bytes.Span())) {
        file.Seek(0, CFile::begin);
        FileSource source(file);
        return AddPng(doc, source, file.GetLength(), path, &source);
    }
    const std::optional<bmp::RowsInFile> inBands = RowsToReadInBands(file, bytes);
    if (!inBands) {
        file.Seek(0, CFile::begin);
        bytes = ReadWholeFile(file);
    }
    const bmp::DecodedBitmap image = inBands ? inBands->image : Decode(bytes.Span(), path);  // may point into bytes
    progress.Step(1);

    CDisplayDC dc;
    const bool first = !doc.GetLibraryPalette();
    if (first && !CreateLibraryPalette(doc, dc, image)) return FALSE;

    gdi::HBITMAP bitmap;
    {
        CForegroundPalette selected(dc, doc.GetLibraryPalette());
        bitmap = inBands ? ConvertFromFile(dc, *inBands, file, path, first) : Convert(dc, image, path, first);
    }
    Append(doc, bitmap);
    return TRUE;
}

}  // namespace

const CString kClipboardImage = "The clipboard's image";

namespace {

// The same for an image from the clipboard, the views not told yet.
BOOL AppendImage(CZEBkitDoc& doc, const bmp::DecodedBitmap& image) {
    CDisplayDC dc;
    const bool first = !doc.GetLibraryPalette();
    if (first && !CreateLibraryPalette(doc, dc, image)) return FALSE;
    gdi::HBITMAP bitmap;
    {
        CForegroundPalette selected(dc, doc.GetLibraryPalette());
        bitmap = Convert(dc, image, kClipboardImage, first);
    }
    doc.AddBitmap(bitmap);  // marks the document modified
    return TRUE;
}

// A device bitmap's pixels as a decoded image: 8-bit indices with the given
// colours, 1 bit as indices of black (0) and white (1), 32 bits as true colour.
bmp::DecodedBitmap DecodedOf(gdi::HBITMAP bitmap, const std::array<std::uint32_t, 256>* colours) {
    gdi::BITMAP bm{};
    const gdi::BYTE* bits = gdi::BitmapData(bitmap);
    if (gdi::GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm) || !bits) throw CFormatException(kClipboardImage);
    const std::size_t width = std::size_t(bm.bmWidth), height = std::size_t(bm.bmHeight);
    const std::size_t stride = std::size_t(gdi::StorageRowBytes(bm));
    bmp::DecodedBitmap image;
    image.width = bm.bmWidth;
    image.height = bm.bmHeight;
    if (bm.bmBitsPixel == 32) {
        image.trueColour = true;
        image.rgb.resize(width * height);
        for (std::size_t y = 0; y < height; ++y) {
            const gdi::BYTE* row = bits + y * stride;
            for (std::size_t x = 0; x < width; ++x)
                image.rgb[y * width + x] = std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
        }
        return image;
    }
    image.stride = (width + 3) & ~std::size_t(3);
    image.indices.assign(image.stride * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const gdi::BYTE* row = bits + y * stride;
        gdi::BYTE* out = image.indices.data() + y * image.stride;
        if (bm.bmBitsPixel == 8)
            std::copy_n(row, width, out);
        else
            for (std::size_t x = 0; x < width; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    image.rows = image.indices;
    if (bm.bmBitsPixel == 8 && colours)
        for (std::uint32_t c : *colours) image.colours.push_back({gdi::BYTE(c >> 16), gdi::BYTE(c >> 8), gdi::BYTE(c)});
    else
        image.colours = {{0, 0, 0}, {255, 255, 255}};
    return image;
}

bool SameColours(const LibraryColours& library, const std::array<std::uint32_t, 256>& colours) {
    for (std::size_t k = 0; k < colours.size(); ++k)
        if (library.Packed(k) != colours[k]) return false;
    return true;
}

}  // namespace

gdi::HBITMAP ToLibraryIndices(CZEBkitDoc& doc, gdi::HBITMAP bitmap) {
    gdi::BITMAP bm{};
    const gdi::BYTE* bits = gdi::BitmapData(bitmap);
    if (gdi::GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm) || !bits || bm.bmBitsPixel == 8) return bitmap;
    gdi::CBitmap original;  // destroyed however this ends
    original.Attach(bitmap);
    const std::size_t width = std::size_t(bm.bmWidth), height = std::size_t(bm.bmHeight);
    const std::size_t stride = std::size_t(gdi::StorageRowBytes(bm));
    const std::size_t rowBytes = (width + 1) & ~std::size_t(1);
    std::vector<gdi::BYTE> indices(rowBytes * height, 0);
    // The colours the display shows the pixels in: the nearest of its table
    // with the library palette realised.
    CDisplayDC dc;
    CForegroundPalette realised(dc, doc.GetLibraryPalette());
    if (bm.bmBitsPixel == 1) {
        gdi::PALETTEENTRY table[256];
        gdi::GetSystemPaletteEntries(dc, 0, 256, table);
        // A set bit is white, a clear one black.
        const gdi::BYTE black = gdi::BYTE(gdi::NearestColour(table, 256, gdi::RGB(0, 0, 0), -1));
        const gdi::BYTE white = gdi::BYTE(gdi::NearestColour(table, 256, gdi::RGB(255, 255, 255), -1));
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x)
                indices[y * rowBytes + x] = (bits[y * stride + x / 8] & (0x80 >> (x % 8))) ? white : black;
    } else {
        std::vector<gdi::BYTE> packed(width * height);
        gdi::MapToColourTable(bits, stride, int(width), int(height), packed.data());
        for (std::size_t y = 0; y < height; ++y)
            std::copy_n(packed.data() + y * width, width, indices.data() + y * rowBytes);
    }
    gdi::HBITMAP mapped = gdi::CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 8, indices.data());
    if (!mapped) AfxThrowMemoryException();
    return mapped;
}

BOOL PasteImageFile(CZEBkitDoc& doc, std::span<const std::uint8_t> bytes) {
    return WithMemoryException([&] {
        CProgress progress("Pasting", 2);  // decoded, then mapped to the palette
        if (png::HasPngSignature(bytes)) {
            SpanSource source(bytes);
            return AddPng(doc, source, bytes.size(), kClipboardImage, nullptr);
        }
        const bmp::DecodedBitmap image = Decode(bytes, kClipboardImage);
        progress.Step(1);
        if (!AppendImage(doc, image)) return FALSE;
        doc.UpdateAllViews(nullptr, CZEBkitDoc::kHintEntryAdded);
        return TRUE;
    });
}

namespace {

// One pasted bitmap as the new last entry, the views not told yet.
BOOL AppendPasted(CZEBkitDoc& doc, gdi::HBITMAP bitmap, const std::array<std::uint32_t, 256>* colours) {
    gdi::BITMAP bm{};
    if (gdi::GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm)) return FALSE;
    // Pixel values that mean the same colours here are kept as they are.
    const bool sameMeaning =
        bm.bmBitsPixel == 8 && (!colours || (doc.GetLibraryPalette() && SameColours(LibraryColours(doc), *colours)));
    if (sameMeaning) return doc.AddBitmap(DuplicateBitmap(bitmap));
    CProgress progress("Pasting", 2);
    const bmp::DecodedBitmap image = DecodedOf(bitmap, colours);
    progress.Step(1);
    return AppendImage(doc, image);
}

}  // namespace

BOOL PasteBitmaps(CZEBkitDoc& doc, std::span<const gdi::HBITMAP> bitmaps, const std::array<std::uint32_t, 256>* colours) {
    // The views are told once, after the last: a strip laid out again for
    // every one of thousands of entries would take seconds.
    BOOL pasted = FALSE;
    auto tell = [&] {
        if (pasted) doc.UpdateAllViews(nullptr, CZEBkitDoc::kHintEntryAdded);
    };
    try {
        WithMemoryException([&] {
            std::optional<CProgress> progress;
            if (bitmaps.size() > 1) progress.emplace("Pasting", bitmaps.size());
            for (std::size_t k = 0; k < bitmaps.size() && AppendPasted(doc, bitmaps[k], colours); ++k) {
                pasted = TRUE;
                if (progress) progress->Step(k + 1);
            }
        });
    } catch (...) {
        tell();
        throw;
    }
    tell();
    return pasted;
}

BOOL ImportBitmapFile(CZEBkitDoc& doc, const CString& path, Dither dither) {
    return WithMemoryException([&] { return ImportFile(doc, path, dither); });
}

void CZEBkitDoc::OnFileImportBitmap() {
    if (ReportIfFull()) return;
    FileDialogRequest request;
    request.open = true;
    request.title = "Import";
    request.kind = "Import";  // starts where the last import was
    request.filters = {{"Images (*.bmp *.png)", "*.bmp;*.png"},
                       {"Bitmap Files (*.bmp)", "*.bmp"},
                       {"All files (*.*)", "*.*"}};
    request.selectedFilter = 0;
    request.initialName = "*.bmp";
    request.defaultExtension = "bmp";
    request.fileMustExist = true;
    request.allowMultiple = true;
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok) return;

    // Each file is an import of its own: a failure is reported and the next
    // file still goes in.
    CProgress progress("Importing", chosen.paths.size());
    for (std::size_t k = 0; k < chosen.paths.size(); ++k) {
        if (!ImportBitmapFileReported(*this, chosen.paths[k], ImportDithering())) break;
        progress.Step(k + 1);
    }
}

bool ImportBitmapFileReported(CZEBkitDoc& doc, const CString& path, Dither dither) {
    if (doc.ReportIfFull()) return false;
    const bool hadPalette = doc.GetLibraryPalette() != nullptr;
    try {
        WithMemoryException([&] {
            CWaitCursor wait;  // gone again before a failure is reported
            CZEBkitDoc::UndoableEdit edit(doc);  // one step of the undo history
            ImportFile(doc, path, dither);
        });
    } catch (const CException& e) {
        AfxReportException(e);
    }
    // The palette stays through undo, so the file's state is out of reach.
    if (!hadPalette && doc.GetLibraryPalette()) doc.ForgetSavedState();
    return true;
}

Dither ImportDithering() {
    CWinApp* app = AfxGetApp();
    if (!app) return Dither::None;
    return DitherByName(app->GetProfileString("Settings", "ImportDithering", "none")).value_or(Dither::None);
}

void SetImportDithering(Dither dither) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileString("Settings", "ImportDithering", DitherName(dither));
}

bool IsImageFile(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
    std::uint8_t head[8] = {};
    UINT got = 0;
    try {
        got = file.Read(head, sizeof head);
    } catch (const CException&) {
        return false;
    }
    const std::span<const std::uint8_t> bytes(head, got);
    return png::HasPngSignature(bytes) || (got >= 2 && head[0] == 'B' && head[1] == 'M');
}
