#include "platform/desktop/PngReader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/graphics/OverWhite.h"

// libpng reports errors by longjmp. It jumps only into the functions marked
// below, whose frames hold nothing with a destructor, and its callbacks
// touch plain data only; everything that owns memory lives in DecodePng,
// outside the jumps. libpng pulls the file's bytes from the source as it
// needs them, so that reading stops soon after the last row.

namespace png {
namespace {

// Deflate turns one compressed byte into at most 1032 bytes, so a file far
// shorter than its header's image needs is refused before anything is taken.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Text, colour profiles and other chunks we do not use stay small.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// No block libpng needs for an image within our bounds (a row, zlib's
// window) comes near this; a larger request comes from a lying file.
constexpr png_alloc_size_t kMaxLibpngBlock = 16u << 20;
// Ancillary chunks that nothing here uses: skipped unread, so that a huge
// one costs no memory. tRNS stays: it says which pixels are transparent.
constexpr png_byte kIgnoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                       "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
// Rows gathered before they go to the receiver: about this much, at least one row.
constexpr std::size_t kBandBytes = 1u << 20;
// Once the last row is being read, the file is read on this far at most,
// for the end of the image and its checksums; whatever runs on further
// (a long tail of data after the image) stays unread. Kept small because
// compressed data inflates a thousandfold: 16 KiB of it is 16 MiB to inflate.
constexpr std::uint64_t kTailBytes = 16u << 10;
constexpr const char* kEnoughRead = "enough read";

// Plain data, reached from libpng's callbacks.
struct ReadState {
    ByteSource* source;
    bool lastRow;                 // the last row is being read
    bool rowsDecoded;             // its pixels are all in
    std::uint64_t readAfterRows;  // bytes read since
    bool enoughRead;              // the tail was cut off there
    bool cutShort;                // the source ended early
    char message[160];
};

// What the header says, after the transformations are set up.
struct HeaderInfo {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int fileChannels;
    int passes;
    std::size_t rowBytes;
    int channels;
    int paletteCount;
    png_color palette[256];
    png_byte paletteAlpha[256];
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    if (message && std::strcmp(message, kEnoughRead) == 0)
        state->enoughRead = true;
    else if (state->cutShort)
        std::snprintf(state->message, sizeof state->message, "the file ends inside the image data");
    else
        std::snprintf(state->message, sizeof state->message, "PNG: %s", message ? message : "unreadable");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp OnMalloc(png_structp, png_alloc_size_t size) { return size > kMaxLibpngBlock ? nullptr : std::malloc(size); }
void OnFree(png_structp, png_voidp block) { std::free(block); }

void OnRead(png_structp png, png_bytep out, std::size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (state->rowsDecoded) {
        if (state->readAfterRows + count > kTailBytes) png_error(png, kEnoughRead);
        state->readAfterRows += count;
    }
    if (state->source->Read(out, count) != count) {
        state->cutShort = true;
        png_error(png, "cut short");
    }
}

// Runs on every row once its pixels are inflated, before libpng reads on.
void OnRowDecoded(png_structp png, png_row_infop, png_bytep) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (state->lastRow) state->rowsDecoded = true;
}

// Target of libpng's longjmp: C data only.
bool ReadHeader(png_structp png, png_infop info, HeaderInfo* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colourType = png_get_color_type(png, info);
    header->fileChannels = png_get_channels(png, info);
    if (header->colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);  // one byte per index
    } else {
        png_set_scale_16(png);
        if (header->colourType == PNG_COLOR_TYPE_GRAY && header->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if ((header->colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    }
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    header->channels = png_get_channels(png, info);
    header->paletteCount = 0;
    png_colorp palette = nullptr;
    int count = 0;
    if (header->colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &count)) {
        if (count < 1 || count > 256) png_error(png, "bad palette size");
        header->paletteCount = count;
        std::memcpy(header->palette, palette, sizeof(png_color) * std::size_t(count));
        std::memset(header->paletteAlpha, 255, sizeof header->paletteAlpha);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) && alpha)
            std::memcpy(header->paletteAlpha, alpha, std::size_t(std::clamp(alphaCount, 0, count)));
    }
    return true;
}

// The next count rows of a pass, one after another, stride apart. Target of
// libpng's longjmp: C data only. The last row of the image marks the state,
// so that reading stops soon after it.
bool ReadRows(png_structp png, ReadState* state, png_bytep rows, std::size_t stride, png_uint_32 count,
              bool endsImage) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (png_uint_32 k = 0; k < count; ++k) {
        if (endsImage && k + 1 == count) state->lastRow = true;
        png_read_row(png, rows + std::size_t(k) * stride, nullptr);
    }
    return true;
}

// Target of libpng's longjmp: C data only.
bool ReadEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, nullptr);
    return true;
}

class ReadStruct {
public:
    explicit ReadStruct(ReadState& state) {
        m_png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning, nullptr, OnMalloc, OnFree);
        if (!m_png) throw std::bad_alloc();
        m_info = png_create_info_struct(m_png);
        if (!m_info) {
            png_destroy_read_struct(&m_png, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(m_png, &state, OnRead);
        png_set_read_user_transform_fn(m_png, OnRowDecoded);
        png_set_user_limits(m_png, kMaxReadSide, kMaxReadSide);
        png_set_chunk_malloc_max(m_png, kMaxChunkBytes);
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, int(sizeof kIgnoredChunks / 5));
    }
    ~ReadStruct() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

[[noreturn]] void Fail(const std::string& why) { throw PngFormatError(why); }

// Checks the header against our bounds and the file's length; answers what
// the receiver is told.
ImageInfo CheckedInfo(const HeaderInfo& header, std::uint64_t fileSize) {
    const std::uint64_t pixels = std::uint64_t(header.width) * header.height;
    if (header.width < 1 || header.height < 1 || header.width > kMaxReadSide || header.height > kMaxReadSide ||
        pixels > kMaxReadPixels)
        Fail("the image of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
             " pixels is larger than 65535 a side or 64 Mi pixels");
    const std::uint64_t fileRowBytes = (std::uint64_t(header.width) * header.bitDepth * header.fileChannels + 7) / 8;
    if ((fileRowBytes + 1) * header.height > fileSize * kMaxInflateRatio)
        Fail("the file is too short for an image of " + std::to_string(header.width) + " x " +
             std::to_string(header.height) + " pixels");
    ImageInfo info;
    info.width = header.width;
    info.height = header.height;
    info.indexed = header.colourType == PNG_COLOR_TYPE_PALETTE;
    const int channels = info.indexed ? 1 : header.channels;
    if (info.indexed ? header.paletteCount < 1 : channels != 3 && channels != 4) Fail("PNG: no palette");
    if (header.rowBytes != std::size_t(header.width) * std::size_t(channels)) Fail("the pixel layout is not supported");
    for (int k = 0; k < header.paletteCount; ++k) {
        const unsigned alpha = header.paletteAlpha[k];
        info.paletteAlpha.push_back(std::uint8_t(alpha));
        info.palette.insert(info.palette.end(), {OverWhite(header.palette[k].red, alpha),
                                                 OverWhite(header.palette[k].green, alpha),
                                                 OverWhite(header.palette[k].blue, alpha)});
    }
    return info;
}

// Rows as libpng gives them, to the receiver as ImageInfo says: indices
// checked against the palette, alpha laid over white.
class RowDelivery {
public:
    RowDelivery(const HeaderInfo& header, RowReceiver& receiver) : m_header(header), m_receiver(receiver) {}

    void Deliver(png_uint_32 first, png_uint_32 count, const std::uint8_t* rows) {
        const std::size_t width = m_header.width;
        if (m_header.colourType == PNG_COLOR_TYPE_PALETTE) {
            const std::uint8_t* end = rows + std::size_t(count) * m_header.rowBytes;
            const std::uint8_t most = *std::max_element(rows, end);
            if (most >= m_header.paletteCount)
                Fail("the pixel index " + std::to_string(most) + " lies beyond the palette of " +
                     std::to_string(m_header.paletteCount) + " colours");
            m_receiver.Rows(first, count, rows, m_header.rowBytes);
        } else if (m_header.channels == 3) {
            m_receiver.Rows(first, count, rows, m_header.rowBytes);
        } else {
            if (m_rgb.size() < std::size_t(count) * width * 3) m_rgb.resize(std::size_t(count) * width * 3);
            for (std::size_t y = 0; y < count; ++y) {
                const std::uint8_t* in = rows + y * m_header.rowBytes;
                std::uint8_t* out = m_rgb.data() + y * width * 3;
                for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
                    const unsigned alpha = in[3];
                    out[0] = OverWhite(in[0], alpha);
                    out[1] = OverWhite(in[1], alpha);
                    out[2] = OverWhite(in[2], alpha);
                }
            }
            m_receiver.Rows(first, count, m_rgb.data(), width * 3);
        }
    }

private:
    const HeaderInfo& m_header;
    RowReceiver& m_receiver;
    std::vector<std::uint8_t> m_rgb;
};

// The bytes of a file in memory.
class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::size_t Read(std::uint8_t* out, std::size_t count) noexcept override {
        const std::size_t n = std::min(count, m_bytes.size() - m_at);
        std::memcpy(out, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// Gathers the rows into one image.
class WholeImage : public RowReceiver {
public:
    DecodedPng image;
    void Start(const ImageInfo& info) override {
        static_cast<ImageInfo&>(image) = info;
        (info.indexed ? image.indices : image.rgb)
            .resize(std::size_t(info.width) * info.height * (info.indexed ? 1 : 3));
    }
    void Rows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::size_t stride) override {
        const std::size_t rowBytes = std::size_t(image.width) * (image.indexed ? 1 : 3);
        std::uint8_t* out = (image.indexed ? image.indices : image.rgb).data() + std::size_t(first) * rowBytes;
        for (std::size_t y = 0; y < count; ++y) std::memcpy(out + y * rowBytes, rows + y * stride, rowBytes);
    }
};

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

void DecodePng(ByteSource& source, std::uint64_t fileSize, RowReceiver& receiver) {
    ReadState state{&source, false, false, 0, false, false, {}};
    ReadStruct reader(state);
    png_structp png = reader.png();
    HeaderInfo header{};
    if (!ReadHeader(png, reader.info(), &header)) Fail(state.message);
    const ImageInfo info = CheckedInfo(header, fileSize);
    RowDelivery delivery(header, receiver);
    const png_uint_32 bandRows = png_uint_32(std::clamp<std::size_t>(kBandBytes / header.rowBytes, 1, header.height));
    auto failed = [&] {
        // Past the last row the file need not be read to its end.
        if (!state.enoughRead) Fail(state.message);
    };
    if (header.passes == 1) {
        auto band = std::make_unique_for_overwrite<std::uint8_t[]>(header.rowBytes * bandRows);
        receiver.Start(info);
        for (png_uint_32 first = 0; first < header.height; first += bandRows) {
            const png_uint_32 count = std::min(bandRows, header.height - first);
            if (!ReadRows(png, &state, band.get(), header.rowBytes, count, first + count == header.height)) failed();
            delivery.Deliver(first, count, band.get());
        }
    } else {
        // Each pass adds pixels to every row: the image is held whole.
        auto image = std::make_unique<std::uint8_t[]>(header.rowBytes * header.height);
        for (int pass = 0; pass < header.passes; ++pass)
            if (!ReadRows(png, &state, image.get(), header.rowBytes, header.height, pass + 1 == header.passes))
                failed();
        receiver.Start(info);
        for (png_uint_32 first = 0; first < header.height; first += bandRows)
            delivery.Deliver(first, std::min(bandRows, header.height - first),
                             image.get() + std::size_t(first) * header.rowBytes);
    }
    // The end of the image, with its checksums, unless the tail was too long already.
    if (!state.enoughRead && !ReadEnd(png)) failed();
}

DecodedPng DecodePng(std::span<const std::uint8_t> bytes) {
    if (!HasPngSignature(bytes)) Fail("the file is not a PNG image");
    SpanSource source(bytes);
    WholeImage whole;
    DecodePng(source, bytes.size(), whole);
    return std::move(whole.image);
}

}  // namespace png
