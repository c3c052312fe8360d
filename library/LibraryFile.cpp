// The library file's reader and writer.
//
// All numbers little-endian, no padding anywhere, nothing after the last entry:
//
// | offset | size   | field                                                        |
// |--------|--------|--------------------------------------------------------------|
// | 0      | 3      | magic "ZEB" (read, never compared)                           |
// | 3      | 768    | palette: 256 x red, green, blue; each a component >> 2, 0-63 |
// | 771    | 2      | entry count n                                                |
// | 773    |        | n entries, in strip order:                                   |
// |   +0   | 9      |   tag "zebLib100" (read, never compared)                     |
// |   +9   | 2      |   height H, 1-65535                                          |
// |   +11  | 2      |   width W, 1-65535                                           |
// |   +13  | W x H  |   pixels, column by column, each column top to bottom; one   |
// |        |        |   index into the file's palette per pixel                    |
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/BitmapShells.h"
#include "library/DisplayContext.h"
#include "library/LibraryColours.h"
#include "library/LibraryFile.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Progress.h"
#include "platform/graphics/DibBands.h"
#include "platform/graphics/Parallel.h"
#include "platform/graphics/Transpose.h"

namespace {

constexpr char kMagic[] = "ZEB";
constexpr char kTag[] = "zebLib100";
constexpr UINT kMagicLength = 3;
constexpr UINT kTagLength = 9;
constexpr UINT kColours = 256;
constexpr std::size_t kFieldLimit = 65535;  // the format's 16-bit count and sizes
// The largest pixel storage of one device bitmap.
constexpr std::size_t kMaxEntryBytes = std::size_t(1) << 30;
// A load stages the pixels it reads in a few buffers of this size, hands
// them to its threads in jobs of about kLoadJobBytes, and makes the entries in
// groups of at most kEntriesMadeAtOnce entries or about kBytesMadeAtOnce pixels.
// Each buffer is a 64th of the file, within these bounds: a column of 65535
// pixels always fits.
constexpr std::size_t kStagingBytes = std::size_t(1) << 20;
constexpr std::size_t kSmallestStaging = std::size_t(64) << 10;
constexpr std::size_t kLoadJobBytes = std::size_t(256) << 10;
constexpr unsigned kStagingBuffers = 4;
constexpr std::size_t kEntriesMadeAtOnce = 4096;
// Entries this large are not staged: the threads that transpose them read
// their columns from the file themselves, a span of at most kSpanBytes at a
// time into a buffer of their own, so that the reading is shared out too.
constexpr std::size_t kDirectBytes = std::size_t(16) << 10;
constexpr std::size_t kSpanBytes = std::size_t(128) << 10;
constexpr std::size_t kBytesMadeAtOnce = std::size_t(8) << 20;
// From this many small entries on, their CBitmap objects are made on a second thread.
constexpr std::size_t kShellsFrom = 2 * kEntriesMadeAtOnce;

// A library the format cannot hold (too many entries, an entry too large, or
// one whose pixels cannot be had). Raised before anything is written; the
// save sequence reports it as a failed save.
class CLibraryNotSavableException : public CException {
public:
    CString GetErrorMessage() const override { return "Failed to save document."; }
};

[[noreturn]] void ThrowNotSavable() { throw CLibraryNotSavableException(); }

// A file that does not hold what its counts and sizes announce; the reason says where it ends.
[[noreturn]] void ThrowBadFile(const CArchive& ar, const CString& reason) {
    AfxThrowArchiveException(CArchiveException::endOfFile,
                             ar.GetFile() ? ar.GetFile()->GetFilePath() : CString(), reason);
}

// Not cleared: every byte is written over.
std::unique_ptr<BYTE[]> AllocateBytes(std::size_t count) { return std::make_unique_for_overwrite<BYTE[]>(count); }

void ReadExactly(CArchive& ar, void* buffer, UINT count, const CString& where) {
    if (ar.Read(buffer, count) != count) ThrowBadFile(ar, "the file ends inside " + where);
}

WORD ReadWord(CArchive& ar, const CString& where) {
    BYTE bytes[2];
    ReadExactly(ar, bytes, 2, where);
    return WORD(bytes[0] | (bytes[1] << 8));
}

void WriteWord(CArchive& ar, std::size_t value) {
    const BYTE bytes[2] = {BYTE(value), BYTE(value >> 8)};
    ar.Write(bytes, 2);
}

// Bytes of the file the writer gathers before it writes them; pieces of
// about kPieceBytes are what its threads transpose. Small entries all go on
// the writer's own thread, through smaller buffers: fewer fresh pages to fault in.
constexpr std::size_t kGroupBytes = std::size_t(4) << 20;
constexpr std::size_t kSmallEntriesGroupBytes = std::size_t(256) << 10;
constexpr std::size_t kPieceBytes = std::size_t(64) << 10;
constexpr std::size_t kInlineBytes = 1024;
// The writer looks its entries up in runs of this many.
constexpr std::size_t kEntriesGatheredAtOnce = 1024;

void WriteLibrary(CZEBkitDoc& doc, CArchive& ar) {
    // Everything the format cannot hold is refused before the first byte.
    const std::size_t count = std::size_t(doc.m_bitmaps.GetSize());
    if (count > kFieldLimit) ThrowNotSavable();
    // The rows are read where they are, without a copy of a large entry.
    struct Entry {
        const BYTE* rows;  // unpadded: 8-bit storage rows are width bytes long
        WORD width, height;
    };
    // Looked up on several threads for a large library: nothing makes or
    // destroys objects meanwhile, and the entries' pages are faulted in where they are written.
    const std::unique_ptr<Entry[]> entries = std::make_unique_for_overwrite<Entry[]>(count);
    std::atomic<bool> savable{true};
    gdi::RunItems(gdi::WorkerCount(count * sizeof(Entry)), (count + kEntriesGatheredAtOnce - 1) / kEntriesGatheredAtOnce,
                  [&](std::size_t item) {
        const std::size_t end = std::min(count, (item + 1) * kEntriesGatheredAtOnce);
        for (std::size_t i = item * kEntriesGatheredAtOnce; i < end; ++i) {
            auto refuse = [&] { savable.store(false, std::memory_order_relaxed); };
            const gdi::CBitmap& bitmap = *doc.m_bitmaps[std::ptrdiff_t(i)];
            gdi::BITMAP bm;
            if (!bitmap.GetBitmap(&bm)) return refuse();
            const bool knownDepth = bm.bmBitsPixel == 8;  // every entry holds indices
            const std::uint64_t bytes = std::uint64_t(std::max(bm.bmWidthBytes, 0)) * std::uint64_t(std::max(bm.bmHeight, 0));
            if (bm.bmWidth < 1 || bm.bmHeight < 1 || std::size_t(bm.bmWidth) > kFieldLimit ||
                std::size_t(bm.bmHeight) > kFieldLimit || bm.bmPlanes != 1 || !knownDepth ||
                bytes > std::uint64_t(std::numeric_limits<LONG>::max()))
                return refuse();
            const BYTE* rows = gdi::BitmapData(bitmap.GetSafeHandle());
            if (!rows) return refuse();
            entries[i] = {rows, WORD(bm.bmWidth), WORD(bm.bmHeight)};
        }
    });
    if (!savable) ThrowNotSavable();

    ar.WriteString(kMagic);

    // The stored pixels index the library's colours, so they are the palette written.
    const LibraryColours colours(doc);
    BYTE stored[3 * kColours];
    for (UINT k = 0; k < kColours; ++k) {
        const bmp::Rgb& c = colours[k];
        stored[3 * k] = LibraryColours::Stored(c.red);
        stored[3 * k + 1] = LibraryColours::Stored(c.green);
        stored[3 * k + 2] = LibraryColours::Stored(c.blue);
    }
    ar.Write(stored, sizeof stored);
    WriteWord(ar, count);

    // The entries go out through two bounded buffers by turns: headers and
    // column-order pixels gathered in one, then transposed by several threads
    // while this one writes the other. The bytes are those of every block
    // transposed at once.
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += kTagLength + 4 + std::size_t(entries[i].width) * entries[i].height;
    const bool smallEntries = count > 0 && total / count <= kInlineBytes + kTagLength + 4;
    const std::size_t capacity = std::min(total, smallEntries ? kSmallEntriesGroupBytes : kGroupBytes);
    std::unique_ptr<BYTE[]> buffers[2] = {AllocateBytes(capacity), nullptr};
    CProgress progress("Saving", total);
    std::size_t written = 0;
    struct Piece {
        const BYTE* rows;  // the first column's top pixel
        std::size_t rowLength, height, count;
        BYTE* out;
    };
    std::vector<Piece> pieces;
    // The threads take runs of pieces of about kPieceBytes each: pieces of
    // tiny entries one by one would cost more in the handing out than in the work.
    std::vector<std::size_t> runEnds;
    std::size_t runBytes = 0;
    BYTE* filling = buffers[0].get();
    std::size_t used = 0;
    const BYTE* waiting = nullptr;  // transposed, not yet written
    std::size_t waitingBytes = 0;
    auto flush = [&] {
        if (runBytes > 0) runEnds.push_back(pieces.size());
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure;
        const unsigned parts = std::min(gdi::WorkerCount(used), unsigned(std::min<std::size_t>(runEnds.size(), 64)) + 1);
        gdi::RunParts(std::max(1u, parts), [&](unsigned part) {
            if (part == 0 && waitingBytes > 0) {
                try {
                    ar.Write(waiting, UINT(waitingBytes));
                } catch (...) {
                    failure = std::current_exception();  // raised once the others are done
                }
            }
            for (std::size_t r; (r = next.fetch_add(1, std::memory_order_relaxed)) < runEnds.size();) {
                for (std::size_t k = r == 0 ? 0 : runEnds[r - 1]; k < runEnds[r]; ++k) {
                    const Piece& p = pieces[k];
                    gdi::TransposeBytes(p.rows, p.rowLength, p.out, p.height, p.height, p.count);
                }
            }
        });
        if (failure) std::rethrow_exception(failure);
        written += waitingBytes;
        progress.Step(written);
        waiting = filling;
        waitingBytes = used;
        if (!buffers[1]) buffers[1] = AllocateBytes(capacity);
        filling = filling == buffers[0].get() ? buffers[1].get() : buffers[0].get();
        pieces.clear();
        runEnds.clear();
        runBytes = 0;
        used = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t width = entries[i].width, height = entries[i].height;
        const BYTE* rows = entries[i].rows;
        const std::size_t rowLength = width;
        if (used + kTagLength + 4 > capacity) flush();
        BYTE* header = filling + used;
        std::memcpy(header, kTag, kTagLength);
        const BYTE sizeBytes[4] = {BYTE(height), BYTE(height >> 8), BYTE(width), BYTE(width >> 8)};
        std::memcpy(header + kTagLength, sizeBytes, 4);
        used += kTagLength + 4;
        // A small entry is transposed here and now, where a piece of its own would cost more.
        if (width * height <= kInlineBytes && used + width * height <= capacity) {
            gdi::TransposeBytes(rows, rowLength, filling + used, height, height, width);
            used += width * height;
            continue;
        }
        // Runs of whole columns, as many as the buffer has room for.
        const std::size_t step = std::max<std::size_t>(1, kPieceBytes / height);
        for (std::size_t first = 0; first < width;) {
            if (used + height > capacity) flush();
            const std::size_t n = std::min({step, width - first, (capacity - used) / height});
            pieces.push_back({rows + first, rowLength, height, n, filling + used});
            used += n * height;
            runBytes += n * height;
            if (runBytes >= kPieceBytes) {
                runEnds.push_back(pieces.size());
                runBytes = 0;
            }
            first += n;
        }
    }
    flush();
    if (waitingBytes > 0) ar.Write(waiting, UINT(waitingBytes));
}

// While a load makes storage on one thread and faults its pages in on
// others, the heap grows in large steps: each step changes the heap's
// mapping and holds up every thread touching a fresh page of it.
class HeapGrowth {
public:
    HeapGrowth() { ::mallopt(M_TOP_PAD, int(kBytesMadeAtOnce)); }
    ~HeapGrowth() { ::mallopt(M_TOP_PAD, kDefaultTopPad); }
    HeapGrowth(const HeapGrowth&) = delete;
    HeapGrowth& operator=(const HeapGrowth&) = delete;

private:
    static constexpr int kDefaultTopPad = 128 * 1024;  // glibc's own
};

void ReadLibrary(CZEBkitDoc& doc, CArchive& ar, const EntryFilter& wanted) {
    char magic[kMagicLength + 1];
    ar.ReadString(magic, kMagicLength);

    BYTE stored[3 * kColours];
    ReadExactly(ar, stored, sizeof stored, "the palette");
    gdi::LOGPALETTE description;
    description.palVersion = 0x300;
    description.palNumEntries = kColours;
    gdi::BITMAPINFO info;
    for (UINT k = 0; k < kColours; ++k) {
        gdi::PALETTEENTRY& entry = description.palPalEntry[k];
        entry.peRed = BYTE(stored[3 * k] << 2);
        entry.peGreen = BYTE(stored[3 * k + 1] << 2);
        entry.peBlue = BYTE(stored[3 * k + 2] << 2);
        entry.peFlags = 0;
        info.bmiColors[k] = {entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
    // Without a palette the load goes on; the entries then take the display's default colours.
    if (gdi::HPALETTE palette = gdi::CreatePalette(&description)) doc.m_palette.Attach(palette);

    const std::size_t count = ReadWord(ar, "the entry count");
    if (count == 0) return;

    CDisplayDC dc;
    CForegroundPalette realised(dc, doc.GetLibraryPalette());
    const ULONGLONG entryBytes = ar.GetRemaining();
    CProgress progress("Loading", entryBytes);
    // Room for as many entries as the file can hold (14 bytes at least each), not as it announces.
    const std::size_t possible = std::min<ULONGLONG>(count, entryBytes / (kTagLength + 5));
    doc.m_bitmaps.Reserve(doc.m_bitmaps.GetSize() + std::ptrdiff_t(possible));

    // This thread reads the file, into a few staging buffers by turns, and
    // makes each entry's storage; the other threads, and this one while it
    // waits for a buffer, transpose the staged columns into the storage. The
    // entries become bitmaps in groups, in file order, once their pixels are in.
    struct Group {
        gdi::FilledBitmaps bitmaps;
        std::size_t busy = 0;  // jobs not yet done
        bool closed = false;
        std::size_t bytes = 0;
        ULONGLONG readUpTo = 0;  // of entryBytes, once closed
        Group(gdi::HDC dc, const gdi::BITMAPINFO* info, gdi::PixelPages& pages) : bitmaps(dc, info, &pages) {}
    };
    struct Piece {
        const BYTE* columns;  // count columns of height bytes; null: still in the file
        ULONGLONG at;         // where they start in the file, when columns is null
        std::size_t height, count;
        BYTE* rows;  // where the first of them goes, in rows of width bytes
        std::size_t width;
        std::size_t entry;
        std::size_t bytes() const { return height * count; }
    };
    struct Job {
        std::vector<Piece> pieces;  // all staged, or all in the file in file order
        bool direct = false;
        unsigned staging = 0;
        Group* group = nullptr;
        bool finished = false;
    };
    const std::size_t stagingBytes =
        std::size_t(std::min<ULONGLONG>(std::clamp<ULONGLONG>(entryBytes / 64, kSmallestStaging, kStagingBytes), entryBytes));
    // Entries that small go at once, on this thread: other threads would only wait.
    const bool smallEntries = entryBytes / count <= kInlineBytes + kTagLength + 4;
    const HeapGrowth growth;
    const std::size_t bytesToRead = std::size_t(std::min<ULONGLONG>(entryBytes, ~std::size_t(0)));
    // Room for every entry's pixels: the file's bytes are an upper bound.
    gdi::PixelPages pages(bytesToRead);
    // Small entries are made at once on this thread, and many of them keep
    // it busy with the making alone. A second thread then makes their
    // CBitmap objects ahead, and faults in the pages of their room in the
    // object table, which this thread would otherwise fault in one at a time.
    // With a third CPU the room has a thread of its own: one thread doing
    // both fell behind this one, which then met it faulting the same pages.
    std::optional<BitmapShells> shells;
    std::optional<gdi::BitmapRoom> tableRoom;
    const unsigned cpus = gdi::UsableCpus();
    if (smallEntries && possible >= kShellsFrom && cpus > 1) {
        shells.emplace(possible);
        tableRoom.emplace(possible);
    }
    const bool roomApart = shells && cpus > 2;
    std::atomic<bool> loadEnded{false};
    const unsigned parts = smallEntries ? (shells ? (roomApart ? 3 : 2) : 1) : gdi::WorkerCount(bytesToRead);
    std::unique_ptr<BYTE[]> staging[kStagingBuffers];
    std::size_t stagingBusy[kStagingBuffers] = {};  // jobs not yet done, guarded by lock
    std::mutex lock;
    std::condition_variable work;      // a job was queued, or the load ends
    std::condition_variable jobDone;  // a job was done
    // Jobs stay queued while they run and go once finished, on this thread
    // only: what a job holds is freed where it was made.
    std::deque<Job> queue;     // guarded by lock
    std::size_t taken = 0;     // the jobs at the front that have been taken, guarded by lock
    std::deque<Group> groups;  // the busy counts guarded by lock; the rest this thread's
    bool stop = false;         // guarded by lock
    const BYTE* map = nullptr;
    BYTE mapCopy[256];
    CFile& file = *ar.GetFile();
    // A read of a direct job that failed: its error, or the entry the file
    // now ends inside. Guarded by lock; no entry is made after one.
    std::exception_ptr readError;
    std::optional<std::size_t> endedInside;

    // The pieces of a direct job, read a span at a time; false when the file ended early.
    auto readAndTranspose = [&](const Job& job, std::unique_ptr<BYTE[]>& buffer) {
        if (!buffer) buffer = AllocateBytes(kSpanBytes);
        for (std::size_t i = 0, j; i < job.pieces.size(); i = j) {
            const ULONGLONG from = job.pieces[i].at;
            ULONGLONG to = from + job.pieces[i].bytes();
            for (j = i + 1; j < job.pieces.size() && job.pieces[j].at + job.pieces[j].bytes() - from <= kSpanBytes; ++j)
                to = job.pieces[j].at + job.pieces[j].bytes();
            if (file.ReadAt(from, buffer.get(), UINT(to - from)) != to - from) {
                std::lock_guard<std::mutex> held(lock);
                if (!endedInside) endedInside = job.pieces[i].entry;
                return;
            }
            for (std::size_t k = i; k < j; ++k) {
                const Piece& p = job.pieces[k];
                gdi::TransposeBytes(buffer.get() + (p.at - from), p.height, p.rows, p.width, p.count, p.height, map);
            }
        }
    };
    // Takes the next job and does it, without the lock meanwhile.
    auto runNext = [&](std::unique_lock<std::mutex>& held, std::unique_ptr<BYTE[]>& buffer) {
        Job& job = queue[taken++];
        const bool failed = readError || endedInside;
        held.unlock();
        if (!job.direct) {
            for (const Piece& p : job.pieces)
                gdi::TransposeBytes(p.columns, p.height, p.rows, p.width, p.count, p.height, map);
        } else if (!failed) {
            try {
                readAndTranspose(job, buffer);
            } catch (...) {
                std::lock_guard<std::mutex> inner(lock);
                if (!readError) readError = std::current_exception();
            }
        }
        held.lock();
        job.finished = true;
        if (!job.direct) --stagingBusy[job.staging];
        --job.group->busy;
    };
    // This thread's: the finished jobs at the front go (lock held).
    auto dropFinished = [&] {
        for (; !queue.empty() && queue.front().finished; --taken) queue.pop_front();
    };
    std::unique_ptr<BYTE[]> ownBuffer;  // this thread's, for direct jobs
    // Runs jobs, or waits for the others', until ready() holds (lock held).
    auto helpUntil = [&](std::unique_lock<std::mutex>& held, auto ready) {
        while (!ready()) {
            if (taken == queue.size())
                jobDone.wait(held);
            else
                runNext(held, ownBuffer);
        }
        dropFinished();
    };
    auto worker = [&] {
        std::unique_ptr<BYTE[]> buffer;
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            work.wait(held, [&] { return stop || taken < queue.size(); });
            if (stop) return;
            runNext(held, buffer);
            jobDone.notify_one();  // only the reading thread waits for it
        }
    };
    // After a failed read no more entries are made; the load reports it.
    auto throwReadFailure = [&](std::unique_lock<std::mutex>& held) {
        if (readError) std::rethrow_exception(readError);
        if (endedInside) {
            const std::size_t n = *endedInside;
            held.unlock();
            ThrowBadFile(ar, "the file ends inside the pixels of entry " + std::to_string(n) + " of " + std::to_string(count));
        }
    };
    std::vector<gdi::HBITMAP> made;
    // The closed groups at the front whose pixels are all in become entries.
    auto finishReady = [&] {
        while (!groups.empty() && groups.front().closed) {
            Group& g = groups.front();
            {
                std::unique_lock<std::mutex> held(lock);
                throwReadFailure(held);
                if (g.busy > 0) return;
            }
            made.resize(g.bitmaps.Count());
            // The sizes are valid here: only memory can be missing.
            if (!g.bitmaps.Finish(made.data())) AfxThrowMemoryException();
            for (std::size_t k = 0; k < made.size(); ++k) {
                try {
                    doc.AppendEntry(made[k], shells ? shells->Take() : nullptr);
                } catch (...) {
                    // made[k] went with the failed append; the rest are still ours.
                    for (std::size_t j = k + 1; j < made.size(); ++j) gdi::DeleteObject(made[j]);
                    throw;
                }
            }
            progress.Step(g.readUpTo);
            groups.pop_front();
        }
    };

    Job pending;  // pieces not yet handed out
    std::size_t pendingBytes = 0;
    unsigned current = 0;  // the staging buffer being filled
    std::size_t used = 0;
    auto publish = [&] {
        if (pending.pieces.empty()) return;
        {
            std::lock_guard<std::mutex> held(lock);
            dropFinished();
            if (!pending.direct) ++stagingBusy[pending.staging];
            ++pending.group->busy;
            queue.push_back(std::move(pending));
        }
        work.notify_one();
        pending = Job();
        pendingBytes = 0;
    };
    auto closeGroup = [&] {
        if (groups.empty() || groups.back().closed) return;
        publish();
        groups.back().closed = true;
        groups.back().readUpTo = entryBytes - ar.GetRemaining();
        finishReady();
    };
    // Room for at least `bytes` in the buffer being filled, moving on to the next one when it is full.
    auto room = [&](std::size_t bytes) {
        if (used + bytes <= stagingBytes && staging[current]) return;
        publish();
        if (staging[current]) current = (current + 1) % kStagingBuffers;
        used = 0;
        if (!staging[current]) {
            staging[current] = AllocateBytes(stagingBytes);
            return;
        }
        finishReady();
        std::unique_lock<std::mutex> held(lock);
        helpUntil(held, [&] { return stagingBusy[current] == 0; });
    };

    auto readAll = [&] {
        for (std::size_t n = 0; n < count; ++n) {
            // Named only for a message: most entries need no name.
            auto entry = [&] { return CString("entry " + std::to_string(n) + " of " + std::to_string(count)); };
            BYTE sizes[4];  // height, then width
            // The header read where the archive has it, unless its tag holds
            // a line end: the tag is read as text, which ends there.
            const BYTE* header = ar.Peek(kTagLength + 4);
            if (header && !std::memchr(header, '\n', kTagLength) && !std::memchr(header, '\r', kTagLength)) {
                std::memcpy(sizes, header + kTagLength, 4);
                ar.Take(kTagLength + 4);
            } else {
                char tag[kTagLength + 1];
                ar.ReadString(tag, kTagLength);
                if (ar.Read(sizes, 4) != 4) ThrowBadFile(ar, "the file ends inside the header of " + entry());
            }
            const std::size_t height = std::size_t(sizes[0] | (sizes[1] << 8));
            const std::size_t width = std::size_t(sizes[2] | (sizes[3] << 8));
            if (wanted && !wanted(int(width), int(height))) break;  // the rest of the file is left unread
            // Nothing is allocated for pixels the file cannot hold, and an entry
            // larger than a device bitmap can be is refused before its bytes are read.
            const std::size_t size = width * height;
            if (size == 0)
                ThrowBadFile(ar, entry() + " has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
            if (size > ar.GetRemaining())
                ThrowBadFile(ar, "the file ends inside the pixels of " + entry() + " (" + std::to_string(width) + " x " +
                                     std::to_string(height) + ")");
            if (((width + 1) & ~std::size_t(1)) * height > kMaxEntryBytes) AfxThrowMemoryException();  // the platform's limit

            if (!groups.empty() && (groups.back().bitmaps.Count() == kEntriesMadeAtOnce || groups.back().bytes >= kBytesMadeAtOnce))
                closeGroup();
            if (groups.empty() || groups.back().closed) {
                groups.emplace_back(dc, &info, pages);
                if (!map && groups.back().bitmaps.Map()) map = static_cast<const BYTE*>(std::memcpy(mapCopy, groups.back().bitmaps.Map(), 256));
            }
            Group& group = groups.back();
            BYTE* rows = group.bitmaps.Add(int(width), int(height));
            if (!rows) AfxThrowMemoryException();  // the size is valid: only memory can be missing
            group.bytes += size;
            auto endsInside = [&] { ThrowBadFile(ar, "the file ends inside the pixels of " + entry()); };
            if (size <= kInlineBytes) {
                // A small entry goes at once, from where the archive has it: a
                // piece of its own would cost more than the work.
                const BYTE* columns = ar.Peek(UINT(size));
                if (!columns) endsInside();
                gdi::TransposeBytes(columns, height, rows, width, width, height, map);
                ar.Take(UINT(size));
                continue;
            }
            // Runs of whole columns, each as much as the staging buffer still has room for.
            const std::size_t step = std::max<std::size_t>(1, kPieceBytes / height);
            // A job holds pieces of one kind.
            auto begin = [&](bool direct) {
                if (!pending.pieces.empty() && (pending.direct != direct || pending.group != &group)) publish();
                if (pending.pieces.empty()) {
                    pending.direct = direct;
                    pending.staging = current;
                    pending.group = &group;
                }
            };
            if (size >= kDirectBytes) {
                const ULONGLONG at = ar.Skip(size);  // all there: checked above
                for (std::size_t first = 0; first < width; first += step) {
                    const std::size_t columns = std::min(step, width - first);
                    begin(true);
                    pending.pieces.push_back({nullptr, at + first * height, height, columns, rows + first, width, n});
                    pendingBytes += columns * height;
                    if (pendingBytes >= kLoadJobBytes) publish();
                }
                continue;
            }
            for (std::size_t first = 0; first < width;) {
                room(height);
                const std::size_t columns = std::min({step, width - first, (stagingBytes - used) / height});
                BYTE* at = staging[current].get() + used;
                if (ar.Read(at, UINT(columns * height)) != columns * height) endsInside();
                begin(false);
                pending.pieces.push_back({at, 0, height, columns, rows + first, width, n});
                pendingBytes += columns * height;
                used += columns * height;
                first += columns;
                if (pendingBytes >= kLoadJobBytes) publish();
            }
        }
        closeGroup();
        // The entries are made as their groups' pixels come in.
        for (finishReady(); !groups.empty(); finishReady()) {
            std::unique_lock<std::mutex> held(lock);
            helpUntil(held, [&] { return groups.front().busy == 0; });
        }
    };

    std::exception_ptr failure;
    gdi::RunParts(parts, [&](unsigned part) {
        if (part == 2 && roomApart) {
            for (std::size_t first = 0; first < possible && !loadEnded.load(std::memory_order_relaxed); first += kEntriesMadeAtOnce)
                tableRoom->FaultIn(first, std::min(kEntriesMadeAtOnce, possible - first));
            return;
        }
        if (part > 0 && shells)
            return shells->Make([&](std::size_t first, std::size_t n) {
                if (!roomApart) tableRoom->FaultIn(first, n);
            });
        if (part > 0) return worker();
        try {
            readAll();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;  // the jobs not yet taken are dropped with their entries
        }
        work.notify_all();
        if (shells) shells->Stop();
        loadEnded = true;
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// Memory runs out as the framework's error, which the sequences report.
void ReadLibraryEntries(CZEBkitDoc& doc, CArchive& ar, const EntryFilter& wanted) {
    WithMemoryException([&] { ReadLibrary(doc, ar, wanted); });
}

void CZEBkitDoc::Serialize(CArchive& ar) {
    WithMemoryException([&] {
        if (ar.IsLoading())
            ReadLibrary(*this, ar, nullptr);
        else
            WriteLibrary(*this, ar);
    });
}
