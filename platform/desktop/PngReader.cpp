#include "platform/desktop/PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

// libpng reports errors by longjmp. It jumps only into the two functions
// marked below, whose frames hold nothing with a destructor; everything that
// owns memory lives in DecodePng, outside the jumps.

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

// Plain data, reached from libpng's callbacks.
struct ReadState {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    char message[160];
};

// What the header says, after the transformations are set up.
struct HeaderInfo {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int fileChannels;
    std::size_t rowBytes;
    int channels;
    int paletteCount;
    png_color palette[256];
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unreadable");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp OnMalloc(png_structp, png_alloc_size_t size) { return size > kMaxLibpngBlock ? nullptr : std::malloc(size); }
void OnFree(png_structp, png_voidp block) { std::free(block); }

void OnRead(png_structp png, png_bytep out, std::size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->at) png_error(png, "file cut short");
    std::memcpy(out, state->data + state->at, count);
    state->at += count;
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
    png_set_interlace_handling(png);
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
    }
    return true;
}

// Target of libpng's longjmp: C data only.
bool ReadPixels(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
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

std::uint8_t OverWhite(unsigned value, unsigned alpha) {
    return std::uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

DecodedPng DecodePng(std::span<const std::uint8_t> bytes) {
    if (!HasPngSignature(bytes)) Fail("not a PNG file");
    ReadState state{bytes.data(), bytes.size(), 0, {}};
    ReadStruct reader(state);
    HeaderInfo header{};
    if (!ReadHeader(reader.png(), reader.info(), &header)) Fail(state.message);

    const std::uint64_t pixels = std::uint64_t(header.width) * header.height;
    if (header.width < 1 || header.height < 1 || header.width > kMaxReadSide || header.height > kMaxReadSide ||
        pixels > kMaxReadPixels)
        Fail("image too large");
    const std::uint64_t fileRowBytes = (std::uint64_t(header.width) * header.bitDepth * header.fileChannels + 7) / 8;
    if ((fileRowBytes + 1) * header.height > std::uint64_t(bytes.size()) * kMaxInflateRatio)
        Fail("image data too short for its size");
    const bool indexed = header.colourType == PNG_COLOR_TYPE_PALETTE;
    const int channels = indexed ? 1 : header.channels;
    if (indexed ? header.paletteCount < 1 : channels != 3 && channels != 4) Fail("unsupported pixel layout");
    if (header.rowBytes != std::size_t(header.width) * std::size_t(channels)) Fail("unsupported pixel layout");

    std::vector<std::uint8_t> rows(header.rowBytes * header.height);
    std::vector<png_bytep> rowPointers(header.height);
    for (std::size_t y = 0; y < header.height; ++y) rowPointers[y] = rows.data() + y * header.rowBytes;
    if (!ReadPixels(reader.png(), rowPointers.data())) Fail(state.message);

    DecodedPng image;
    image.width = header.width;
    image.height = header.height;
    image.indexed = indexed;
    if (indexed) {
        for (std::uint8_t index : rows)
            if (index >= header.paletteCount) Fail("pixel outside the palette");
        image.palette.reserve(std::size_t(header.paletteCount) * 3);
        for (int k = 0; k < header.paletteCount; ++k)
            image.palette.insert(image.palette.end(),
                                 {header.palette[k].red, header.palette[k].green, header.palette[k].blue});
        image.indices = std::move(rows);
    } else if (channels == 3) {
        image.rgb = std::move(rows);
    } else {
        image.rgb.resize(std::size_t(pixels) * 3);
        const std::uint8_t* in = rows.data();
        std::uint8_t* out = image.rgb.data();
        for (std::uint64_t i = 0; i < pixels; ++i, in += 4, out += 3) {
            const unsigned alpha = in[3];
            out[0] = OverWhite(in[0], alpha);
            out[1] = OverWhite(in[1], alpha);
            out[2] = OverWhite(in[2], alpha);
        }
    }
    return image;
}

}  // namespace png
