// The palette operations on the document: the change's colours become the
// library palette (all 256 slots), every entry's pixels go through the
// change's index map in one pass, and the undo history keeps what it needs
// to take the change back byte for byte.
#include "library/PaletteEdit.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "library/DisplayContext.h"
#include "platform/graphics/FullRange.h"
#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/File.h"
#include "platform/framework/Progress.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/WaitCursor.h"
#include "platform/graphics/Parallel.h"

using paletteops::Change;
using paletteops::Colours;
using paletteops::IndexMap;
using paletteops::kSlots;

namespace {

// The pixel storage of the 8-bit entries, in pieces of about kPieceBytes
// whole rows, so that one large entry is shared among threads as well.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

// Addresses a run of rows inside the entry's own pixel storage, so a write through rows changes
// the entry itself. It holds while that storage stays where it is, which is why each pass collects
// its pieces anew.
struct Piece {
    std::size_t entry;
    std::uint8_t* rows;
    std::size_t stride, width, height;
};

std::vector<Piece> PiecesOf(CArray<gdi::CBitmap*, gdi::CBitmap*>& list) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < std::size_t(list.GetSize()); ++i) {
        const gdi::HBITMAP bitmap = list[i]->GetSafeHandle();
        gdi::BITMAP bm{};
        if (gdi::GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm) || bm.bmBitsPixel != 8) continue;
        std::uint8_t* data = gdi::BitmapData(bitmap, true);
        if (!data) continue;
        const std::size_t stride = std::size_t(gdi::StorageRowBytes(bm)), height = std::size_t(bm.bmHeight);
        const std::size_t rowsPerPiece = std::max<std::size_t>(1, kPieceBytes / std::max<std::size_t>(stride, 1));
        for (std::size_t y = 0; y < height; y += rowsPerPiece)
            pieces.push_back({i, data + y * stride, stride, std::size_t(bm.bmWidth), std::min(rowsPerPiece, height - y)});
    }
    return pieces;
}

std::size_t BytesOf(const std::vector<Piece>& pieces) {
    std::size_t bytes = 0;
    for (const Piece& p : pieces) bytes += p.stride * p.height;
    return bytes;
}

// Pixel bytes rewritten between two progress steps. The threads end at each
// step, so the windows repaint while no thread writes pixels.
constexpr std::size_t kStepBytes = std::size_t(64) << 20;

// What a palette change shows while it rewrites or copies pixels.
const CString kRemapping = "Remapping";

// Every pixel byte (the row filler too: it is never shown or saved) through
// the map, stretch by stretch; done counts the bytes for progress.
void RewritePixels(std::vector<Piece>& pieces, const IndexMap& map, CProgress& progress, std::uint64_t& done) {
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t end = first, bytes = 0;
        for (; end < pieces.size() && (end == first || bytes < kStepBytes); ++end)
            bytes += pieces[end].stride * pieces[end].height;
        gdi::RunItems(gdi::WorkerCount(bytes), end - first, [&](std::size_t k) {
            const Piece& piece = pieces[first + k];
            paletteops::ApplyMap(map, piece.rows, piece.stride * piece.height);
        });
        done += bytes;
        progress.Step(done);
        first = end;
    }
}

// What the library's colours come from: the palette (no entries: none) and
// the display's table around it (slots past a short palette show it).
struct PaletteState {
    std::vector<gdi::PALETTEENTRY> entries;
    Colours table;
};

// The count must fit the description's entry array. CurrentState clamps it to kSlots and EntriesOf
// makes exactly kSlots. The caller owns the handle and finds out through Attach whether there is
// one.
gdi::HPALETTE CreateFrom(const gdi::PALETTEENTRY* entries, std::size_t count) {
    gdi::LOGPALETTE description;
    description.palNumEntries = gdi::WORD(count);
    std::copy_n(entries, count, description.palPalEntry);
    return gdi::CreatePalette(&description);
}

// Brings each component to the six-bit form the library keeps. ChangePalette reads its table back
// from this result, so palette and table hold the same values.
std::vector<gdi::PALETTEENTRY> EntriesOf(const Colours& colours) {
    std::vector<gdi::PALETTEENTRY> entries(kSlots);
    for (std::size_t k = 0; k < kSlots; ++k)
        entries[k] = {LibraryColours::SixBit(colours[k].red), LibraryColours::SixBit(colours[k].green),
                      LibraryColours::SixBit(colours[k].blue), 0};
    return entries;
}

// A copy of the colours as they are now, independent of the document's palette object. Without a
// palette the entries stay empty, which Install takes to mean that the document shall have none.
PaletteState CurrentState(CZEBkitDoc& doc) {
    PaletteState state{{}, LibraryColours(doc).Table()};
    if (gdi::CPalette* palette = doc.GetLibraryPalette()) {
        // The vector is sized before the call because GetPaletteEntries writes straight into it.
        // The clamp turns a negative count into 0 and anything above 256 into 256.
        state.entries.resize(std::size_t(std::clamp(palette->GetEntryCount(), 0, int(kSlots))));
        gdi::GetPaletteEntries(*palette, 0, UINT(state.entries.size()), state.entries.data());
    }
    return state;
}

// The scoped object does the work. It is destroyed before the display context it was given, since
// locals go in reverse order.
void Realise(gdi::CPalette* palette) {
    CDisplayDC dc;
    CForegroundPalette realised(dc, palette);
}

// The document's palette becomes state's, and the display shows what it did
// with it: the table first, for the slots a short palette (or none) leaves.
void Install(CZEBkitDoc& doc, const PaletteState& state) {
    // Everything that can throw here is created before the old palette is deleted, so a failure
    // leaves the document with the palette it had.
    gdi::CPalette fresh;
    if (!state.entries.empty() && !fresh.Attach(CreateFrom(state.entries.data(), state.entries.size())))
        AfxThrowResourceException();
    // With a palette of 16 entries, the table sets all 256 slots and the palette then covers 0 to
    // 15, leaving the table's colours in 16 to 255. A full palette covers every slot and needs no
    // table.
    if (state.entries.size() < kSlots) {
        gdi::CPalette table;
        if (!table.Attach(CreateFrom(EntriesOf(state.table).data(), kSlots))) AfxThrowResourceException();
        Realise(&table);
    }
    if (doc.m_palette.GetSafeHandle()) doc.m_palette.DeleteObject();
    if (fresh.GetSafeHandle()) {
        // Detach hands the handle over; otherwise fresh would delete the document's palette on
        // leaving.
        doc.m_palette.Attach(fresh.Detach());
        Realise(&doc.m_palette);
    }
}

// One palette operation in the undo history. A map that only reorders the
// slots is taken back through its inverse; one that merges slots (compact,
// remap) keeps the entries' old pixels.
class PaletteStep : public EditHistory::WholeChange {
public:
    // The step keeps a reference to the document, which must outlive it. Empty oldPixels tell
    // Apply that the map itself is enough for undoing.
    PaletteStep(CZEBkitDoc& doc, PaletteState before, PaletteState after, const IndexMap& map,
                std::vector<std::vector<std::uint8_t>> oldPixels)
        : m_doc(doc), m_before(std::move(before)), m_after(std::move(after)), m_map(map),
          m_oldPixels(std::move(oldPixels)) {}

    bool Apply(EditHistory::EntryList& list, bool forward) override {
        auto pieces = PiecesOf(list);
        if (!m_oldPixels.empty() && !Fits(list)) return false;
        Install(m_doc, forward ? m_after : m_before);
        CProgress progress(kRemapping, BytesOf(pieces));
        std::uint64_t done = 0;
        if (forward)
            RewritePixels(pieces, m_map, progress, done);
        else if (!m_oldPixels.empty())
            Restore(list, progress);
        else if (!paletteops::IsIdentity(m_map))
            RewritePixels(pieces, paletteops::Inverse(m_map), progress, done);
        return true;
    }

private:
    bool Fits(EditHistory::EntryList& list) const {
        if (std::size_t(list.GetSize()) != m_oldPixels.size()) return false;
        for (std::size_t i = 0; i < m_oldPixels.size(); ++i) {
            const gdi::HBITMAP bitmap = list[i]->GetSafeHandle();
            gdi::BITMAP bm{};
            gdi::GetObject(bitmap, sizeof bm, &bm);
            const std::size_t bytes = bm.bmBitsPixel == 8 ? std::size_t(gdi::StorageRowBytes(bm)) * std::size_t(bm.bmHeight) : 0;
            if (bytes != m_oldPixels[i].size()) return false;
        }
        return true;
    }
    void Restore(EditHistory::EntryList& list, CProgress& progress) const {
        std::uint64_t done = 0;
        for (std::size_t i = 0; i < m_oldPixels.size(); ++i) {
            if (m_oldPixels[i].empty()) continue;
            std::copy(m_oldPixels[i].begin(), m_oldPixels[i].end(), gdi::BitmapData(list[i]->GetSafeHandle(), true));
            progress.Step(done += m_oldPixels[i].size());
        }
    }

    CZEBkitDoc& m_doc;
    // Both states are whole, not differences, so either direction is a single Install.
    PaletteState m_before, m_after;
    // From the old pixel value to the new one; undo needs the inverse, which exists when no two
    // slots share a target.
    IndexMap m_map;
    std::vector<std::vector<std::uint8_t>> m_oldPixels;  // per entry; empty for entries of other depths
};

// Each entry's pixel storage as it is (empty for entries of other depths);
// done counts the bytes for progress.
std::vector<std::vector<std::uint8_t>> CopyPixels(CArray<gdi::CBitmap*, gdi::CBitmap*>& list, CProgress& progress,
                                                  std::uint64_t& done) {
    std::vector<std::vector<std::uint8_t>> copies(std::size_t(list.GetSize()));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const gdi::HBITMAP bitmap = list[i]->GetSafeHandle();
        gdi::BITMAP bm{};
        if (gdi::GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm) || bm.bmBitsPixel != 8) continue;
        const std::uint8_t* data = gdi::BitmapData(bitmap);
        copies[i].assign(data, data + std::size_t(gdi::StorageRowBytes(bm)) * std::size_t(bm.bmHeight));
        progress.Step(done += copies[i].size());
    }
    return copies;
}

}  // namespace

// Counts for each slot the pixels that use it and the entries it occurs in. The pieces are counted
// in parallel, then the pixel totals are added up and the pieces of each entry are joined.
paletteops::Usage CZEBkitDoc::CountUsage() {
    auto pieces = PiecesOf(m_bitmaps);
    const unsigned threads = gdi::WorkerCount(BytesOf(pieces));
    // Each part of the work adds to its own totals, so no two threads write the same counter.
    std::vector<paletteops::Usage> parts(gdi::ItemParts(threads, pieces.size()));
    // Which indices each piece holds, so an entry split into pieces counts once.
    std::vector<std::array<bool, kSlots>> present(pieces.size());
    // Piece k writes only present[k], so these flags need no lock either.
    gdi::RunItems(threads, pieces.size(), [&](std::size_t k, unsigned part) {
        paletteops::Usage piece;
        // Width and stride are both passed because the filler after a row's pixels is not to be
        // counted.
        paletteops::CountEntry(pieces[k].rows, pieces[k].stride, pieces[k].width, pieces[k].height, piece);
        for (std::size_t c = 0; c < kSlots; ++c) {
            parts[part].pixels[c] += piece.pixels[c];
            present[k][c] = piece.pixels[c] != 0;
        }
    });
    paletteops::Usage usage;
    for (const auto& part : parts)
        for (std::size_t c = 0; c < kSlots; ++c) usage.pixels[c] += part.pixels[c];
    // Takes one entry's run of pieces at a time. If an entry has three pieces and slot 9 occurs in
    // two of them, entries[9] rises by 1, not by 2.
    for (std::size_t k = 0; k < pieces.size();) {
        std::array<bool, kSlots> inEntry{};
        std::size_t end = k;
        for (; end < pieces.size() && pieces[end].entry == pieces[k].entry; ++end)
            for (std::size_t c = 0; c < kSlots; ++c) inEntry[c] = inEntry[c] || present[end][c];
        for (std::size_t c = 0; c < kSlots; ++c) usage.entries[c] += inEntry[c] ? 1 : 0;
        // The inner loop accepts at least piece k itself, so end is past k and the walk always
        // moves on.
        k = end;
    }
    return usage;
}

void CZEBkitDoc::ChangePalette(const Change& change) {
    WithMemoryException([&] {
        PaletteState before = CurrentState(*this);
        PaletteState after{EntriesOf(change.colours), {}};
        for (std::size_t k = 0; k < kSlots; ++k)
            after.table[k] = {after.entries[k].peRed, after.entries[k].peGreen, after.entries[k].peBlue};
        const bool keepsPixels = paletteops::IsIdentity(change.map);
        const bool keepsOldPixels = m_recording && !keepsPixels && !paletteops::IsPermutation(change.map);
        auto pieces = PiecesOf(m_bitmaps);
        // The copy for undo and the rewrite, one pass over the pixels each.
        const std::uint64_t bytes = BytesOf(pieces);
        CProgress progress(kRemapping, keepsPixels ? 0 : keepsOldPixels ? 2 * bytes : bytes);
        std::uint64_t done = 0;
        std::vector<std::vector<std::uint8_t>> oldPixels;
        if (keepsOldPixels) oldPixels = CopyPixels(m_bitmaps, progress, done);
        std::unique_ptr<PaletteStep> step;
        if (m_recording) step = std::make_unique<PaletteStep>(*this, before, after, change.map, std::move(oldPixels));

        Install(*this, after);
        if (!keepsPixels) RewritePixels(pieces, change.map, progress, done);
        ListChanged();
        if (step)
            m_history.Changed(std::move(step));
        else
            ForgetHistory();
    });
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintPaletteChanged);
}

std::vector<bmp::Rgb> ReadPaletteFile(const CString& path) {
    // More than any palette needs, and less than memory: a bigger file is no palette.
    constexpr std::size_t kMaxBytes = std::size_t(256) << 20;
    CFile file;
    // Open answers false and fills in error instead of throwing, so the throw is made here, by
    // value, as the catch by reference in PaletteEditReported expects.
    CFileException error(CFileException::none, 0, path);
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) throw error;
    return WithMemoryException([&] {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[65536];
        // Read answers 0 at the end of the file. The limit is tested before each append, so a file
        // of exactly kMaxBytes passes and bytes never grows beyond that.
        for (UINT got; (got = file.Read(chunk, sizeof chunk)) > 0;) {
            if (bytes.size() + got > kMaxBytes)
                throw CPaletteFileException(path + ": the file is too large for a palette.");
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        try {
            return palettefile::ReadPalette(bytes, path);
        } catch (const palettefile::PaletteFileError& e) {
            // Turned into a CException, the kind PaletteEditReported catches and shows.
            throw CPaletteFileException(e.what());
        }
    });
}

// The result has 256 colours even when the palette is short or missing.
std::vector<bmp::Rgb> ExportColours(CZEBkitDoc& doc) {
    const LibraryColours colours(doc);
    std::vector<bmp::Rgb> out(kSlots);
    for (std::size_t k = 0; k < kSlots; ++k)
        out[k] = {FullRange(colours[k].red), FullRange(colours[k].green), FullRange(colours[k].blue)};
    return out;
}

void SavePaletteFile(CZEBkitDoc& doc, const CString& path, palettefile::Format format) {
    // The whole content is built before the target is touched, so a failure here leaves an
    // existing file alone.
    const auto bytes = WithMemoryException([&] {
        // The file name without folder and extension becomes the palette's name: "forest.gpl"
        // gives "forest". Of the formats, GIMP alone writes it.
        return palettefile::WritePalette(format, ExportColours(doc), std::filesystem::path(path).stem().string());
    });
    ReplaceFileContents(path, bytes.data(), bytes.size());
}

void LoadPalette(CZEBkitDoc& doc, std::span<const bmp::Rgb> colours, bool remap) {
    // Compared and kept as the library keeps colours.
    std::vector<bmp::Rgb> stored(colours.begin(), colours.begin() + std::ptrdiff_t(std::min(colours.size(), kSlots)));
    // Reduced before Remap looks for the nearest colour, so pixels are matched with the values the
    // library will really hold. Colours past the 256th have been dropped above.
    for (bmp::Rgb& c : stored)
        c = {LibraryColours::SixBit(c.red), LibraryColours::SixBit(c.green), LibraryColours::SixBit(c.blue)};
    doc.ChangePalette(remap ? paletteops::Remap(LibraryColours(doc).Table(), stored) : paletteops::KeepIndices(stored));
}

void SwapColours(CZEBkitDoc& doc, int a, int b, bool movePixels) {
    // Slots out of range and a slot swapped with itself return before ChangePalette, so the
    // library is not marked as modified.
    if (a < 0 || b < 0 || a >= int(kSlots) || b >= int(kSlots) || a == b) return;
    doc.ChangePalette(paletteops::Swap(LibraryColours(doc).Table(), std::size_t(a), std::size_t(b), movePixels));
}

void SortPalette(CZEBkitDoc& doc, paletteops::SortKey key) {
    // Counting goes through all pixels, so it is done just for the key that needs it; the others
    // get zeros.
    const paletteops::Usage usage =
        key == paletteops::SortKey::Usage ? doc.CountUsage() : paletteops::Usage{};
    doc.ChangePalette(paletteops::Sort(LibraryColours(doc).Table(), usage, key));
}

void CompactPalette(CZEBkitDoc& doc) {
    // Table and usage both describe the library before the change. Slots may merge here, so undo
    // may need the full pixel copies.
    doc.ChangePalette(paletteops::Compact(LibraryColours(doc).Table(), doc.CountUsage()));
}

void SetPaletteColour(CZEBkitDoc& doc, int index, const bmp::Rgb& colour) {
    if (index < 0 || index >= int(kSlots)) return;
    // The identity map leaves the pixels alone, so this change costs no pixel copies for undo.
    Change change{LibraryColours(doc).Table(), paletteops::Identity()};
    change.colours[std::size_t(index)] = colour;
    doc.ChangePalette(change);
}

namespace {

// One palette command: one undo step, under the wait cursor.
template <class Work>
void PaletteCommand(CZEBkitDoc& doc, Work work) {
    WithMemoryException([&] {
        CWaitCursor wait;
        // Declared after the cursor, so the edit ends before the cursor is restored, also when
        // work throws.
        CZEBkitDoc::UndoableEdit edit(doc);
        work();
    });
}

}  // namespace

void PaletteEditReported(CZEBkitDoc& doc, const std::function<void(CZEBkitDoc&)>& edit) {
    try {
        // Other exceptions than CException pass on to the caller.
        PaletteCommand(doc, [&] { edit(doc); });
    } catch (const CException& e) {
        AfxReportException(e);
    }
}

void CZEBkitDoc::OnPaletteLoad() {
    FileDialogRequest request;
    request.open = true;
    request.title = "Load Palette";
    request.filters = {{"Palette Files (*.gpl;*.pal;*.act;*.hex;*.txt;*.png;*.bmp)",
                        "*.gpl;*.pal;*.act;*.hex;*.txt;*.png;*.bmp"},
                       {"All files (*.*)", "*.*"}};
    request.fileMustExist = true;
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok || chosen.paths.empty()) return;
    // Read before the question is asked and before the undo step opens, so an unreadable file or a
    // cancelled question leaves the history untouched.
    const std::vector<bmp::Rgb> colours = ReadPaletteFile(chosen.paths.front());
    bool remap = false;
    // With no entry there is nothing to keep or move.
    if (m_bitmaps.GetSize() > 0) {
        const int answer = AfxMessageBox(
            "Keep the pixels' indices?\n\n"
            "Yes: every pixel keeps its index and shows the new palette's colour there.\n"
            "No: every pixel moves to the nearest colour of the new palette, so the library looks as it did as far "
            "as the new colours allow.",
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return;
        // Yes keeps the indices, No remaps; Cancel has already returned.
        remap = answer == IDNO;
    }
    PaletteCommand(*this, [&] { LoadPalette(*this, colours, remap); });
}

void CZEBkitDoc::OnPaletteSaveAs() {
    FileDialogRequest request;
    request.open = false;
    request.title = "Save Palette As";
    request.filters = {{"GIMP Palette (*.gpl)", "*.gpl"},
                       {"JASC Palette (*.pal)", "*.pal"},
                       {"Adobe Colour Table (*.act)", "*.act"},
                       {"Hex Colours (*.hex)", "*.hex"}};
    request.defaultExtension = "gpl";
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok || chosen.paths.empty()) return;
    const CString& path = chosen.paths.front();
    // The name says the format; a name of another kind gets a GIMP palette.
    palettefile::Format format = palettefile::Format::Gimp;
    // "Forest.GPL" gives ".GPL", then "GPL" without the dot, then "gpl", the form FormatFromName
    // compares with.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The answer is not needed: an unknown extension leaves format at Gimp.
    palettefile::FormatFromName(extension, format);
    SavePaletteFile(*this, path, format);
}

void CZEBkitDoc::OnPaletteSortHue() {
    PaletteCommand(*this, [&] { SortPalette(*this, paletteops::SortKey::Hue); });
}

void CZEBkitDoc::OnPaletteSortLightness() {
    PaletteCommand(*this, [&] { SortPalette(*this, paletteops::SortKey::Lightness); });
}

// The one sort that counts the pixels first.
void CZEBkitDoc::OnPaletteSortUse() {
    PaletteCommand(*this, [&] { SortPalette(*this, paletteops::SortKey::Usage); });
}

void CZEBkitDoc::OnPaletteCompact() {
    PaletteCommand(*this, [&] { CompactPalette(*this); });
}
