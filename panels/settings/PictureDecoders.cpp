#include "PictureDecoders.h"

#include <png.h>
#include <cstdio>     // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <optional>

// The image libraries report a damaged file by a long jump out of their own code: each decoder
// keeps everything the jump skips over (buffers, the image) alive in the frame that set the
// jump, and reads nothing the header did not promise. fuzz/BootPictureFuzz.cpp drives them.
namespace settingslogic
{
namespace
{
/** Rows decoded between two questions to shouldStop. */
constexpr int rowsBetweenStopChecks = 64;

bool stopAsked (const std::function<bool()>& shouldStop, int row)
{
    return shouldStop != nullptr && row % rowsBetweenStopChecks == 0 && shouldStop();
}

uint32_t bigEndian32 (const uint8_t* p) { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]; }

const uint8_t pngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

PictureHeader readPngHeader (juce::InputStream& in)
{
    PictureHeader h;
    h.kind = PictureHeader::Kind::png;
    uint8_t chunk[16];
    if (in.read (chunk, 16) != 16 || bigEndian32 (chunk) != 13 || std::memcmp (chunk + 4, "IHDR", 4) != 0)
        return h;
    const uint32_t w = bigEndian32 (chunk + 8), h32 = bigEndian32 (chunk + 12);
    if (w == 0 || h32 == 0 || w > 0x7FFFFFFFu || h32 > 0x7FFFFFFFu)
        return h;
    h.width = (int) w;
    h.height = (int) h32;
    return h;
}

/** Walks the JPEG markers after the start of image up to the first frame header. */
PictureHeader readJpegHeader (juce::InputStream& in)
{
    PictureHeader h;
    h.kind = PictureHeader::Kind::jpeg;
    for (int segments = 0; segments < 65536; ++segments)
    {
        uint8_t b = 0;
        if (in.read (&b, 1) != 1 || b != 0xFF)
            return h;
        do
        {
            if (in.read (&b, 1) != 1)
                return h;
        } while (b == 0xFF);   // fill bytes
        const uint8_t marker = b;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;   // markers without a segment
        if (marker == 0xD9 || marker == 0xDA)
            return h;   // end of image or scan data before any frame header
        uint8_t lengthBytes[2];
        if (in.read (lengthBytes, 2) != 2)
            return h;
        const int length = (lengthBytes[0] << 8) | lengthBytes[1];
        if (length < 2)
            return h;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            uint8_t f[5];
            if (length < 7 || in.read (f, 5) != 5)
                return h;
            h.height = (f[1] << 8) | f[2];
            h.width = (f[3] << 8) | f[4];
            if (h.width == 0 || h.height == 0)
                h.width = h.height = 0;   // a height given later (DNL): not read here
            return h;
        }
        const auto next = in.getPosition() + length - 2;
        if (next > in.getTotalLength() || ! in.setPosition (next))
            return h;
    }
    return h;
}

PictureProblem checkHeader (const PictureHeader& h, juce::Point<int> leastSize)
{
    if (h.kind == PictureHeader::Kind::none)
        return PictureProblem::notAPicture;
    if (h.width <= 0 || h.height <= 0)
        return PictureProblem::damaged;
    if (h.width > maxPictureSide || h.height > maxPictureSide)
        return PictureProblem::tooLarge;
    if (h.width < leastSize.x || h.height < leastSize.y)
        return PictureProblem::tooSmall;
    return PictureProblem::none;
}

//==============================================================================
struct PngSource
{
    const uint8_t* data;
    size_t size, position;
};

void readPngBytes (png_structp png, png_bytep out, png_size_t n)
{
    auto* src = static_cast<PngSource*> (png_get_io_ptr (png));
    if (n > src->size - src->position)
        png_error (png, "file ends early");
    std::memcpy (out, src->data + src->position, n);
    src->position += n;
}

void pngFailed (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void pngWarned (png_structp, png_const_charp) {}

void putRgba (const juce::Image::BitmapData& out, int y, const uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const auto* p = row + 4 * x;
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
        pixel->setARGB (p[3], p[0], p[1], p[2]);
        pixel->premultiply();
    }
}

/** The picture as 8-bit RGBA rows, or why not. Every error of the library jumps back here
    (setjmp in this frame, which outlives every call into the library). An interlaced picture
    is decoded into a buffer of its own, since each pass adds to the rows of the one before. */
PictureRead decodePng (const uint8_t* data, size_t size, const std::function<bool()>& shouldStop)
{
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (png == nullptr)
        return { {}, PictureProblem::damaged };
    png_infop info = png_create_info_struct (png);
    PngSource source { data, size, 0 };
    std::vector<uint8_t> pixels, row;
    juce::Image picture;
    std::optional<juce::Image::BitmapData> out;
    PictureRead result { {}, PictureProblem::damaged };

    if (info != nullptr && setjmp (png_jmpbuf (png)) == 0)
    {
        png_set_read_fn (png, &source, readPngBytes);
        png_set_user_limits (png, (png_uint_32) maxPictureSide, (png_uint_32) maxPictureSide);
        png_read_info (png, info);
        const int width = (int) png_get_image_width (png, info);
        const int height = (int) png_get_image_height (png, info);
        // Deflate packs at most 1032 bytes into one, so the rest of the file must hold at least
        // the header's rows (filter byte included) over 1032: a short file claiming a large
        // picture is refused before its pixels are allocated.
        const auto rawBytes = (unsigned long long) height * (1 + (unsigned long long) png_get_rowbytes (png, info));
        if ((unsigned long long) (source.size - source.position) < rawBytes / 1032)
            png_error (png, "file too short for its picture");
        png_set_expand (png);            // palette, grey below 8 bits and tRNS to 8-bit RGB(A)
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        png_set_filler (png, 0xFF, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling (png);
        png_read_update_info (png, info);
        if (png_get_rowbytes (png, info) == (size_t) width * 4)
        {
            picture = juce::Image (juce::Image::ARGB, width, height, false);
            out.emplace (picture, juce::Image::BitmapData::writeOnly);
            bool stopped = false;
            if (passes > 1)
            {
                pixels.assign ((size_t) width * (size_t) height * 4, 0);
                for (int pass = 0; pass < passes && ! stopped; ++pass)
                    for (int y = 0; y < height && ! stopped; ++y)
                    {
                        stopped = stopAsked (shouldStop, y);
                        if (! stopped)
                            png_read_row (png, pixels.data() + (size_t) y * (size_t) width * 4, nullptr);
                    }
                for (int y = 0; y < height && ! stopped; ++y)
                    putRgba (*out, y, pixels.data() + (size_t) y * (size_t) width * 4, width);
            }
            else
            {
                row.resize ((size_t) width * 4);
                for (int y = 0; y < height && ! stopped; ++y)
                {
                    stopped = stopAsked (shouldStop, y);
                    if (stopped)
                        break;
                    png_read_row (png, row.data(), nullptr);
                    putRgba (*out, y, row.data(), width);
                }
            }
            result = stopped ? PictureRead { {}, PictureProblem::stopped } : PictureRead { picture, PictureProblem::none };
        }
    }
    out.reset();
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return result;
}

//==============================================================================
struct JpegErrors
{
    jpeg_error_mgr manager;   // first: the library hands back a pointer to it
    std::jmp_buf jump;
    bool lostData = false;    ///< a warning that part of the picture is missing or made up
};

void jpegFailed (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1); }

/** The library's warnings (level -1) go on decoding with grey or repeated blocks in place of
    what the file lacks: those that say so make the picture damaged. */
void jpegEmit (j_common_ptr info, int level)
{
    if (level >= 0)
        return;   // trace messages
    auto* errors = reinterpret_cast<JpegErrors*> (info->err);
    switch (errors->manager.msg_code)
    {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            errors->lostData = true;
            break;
        default:
            break;
    }
}

/** One row of the library's output (RGB, or CMYK as four bytes a pixel) into the picture. An
    Adobe file stores CMYK inverted (0 is full ink), others as they are. */
void putJpegRow (const juce::Image::BitmapData& out, int y, const uint8_t* row, int width, bool cmyk, bool invertedCmyk)
{
    for (int x = 0; x < width; ++x)
    {
        auto* pixel = reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x, y));
        if (! cmyk)
        {
            pixel->setARGB (255, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            continue;
        }
        int c = row[4 * x], m = row[4 * x + 1], yellow = row[4 * x + 2], k = row[4 * x + 3];
        if (! invertedCmyk)
        {
            c = 255 - c;
            m = 255 - m;
            yellow = 255 - yellow;
            k = 255 - k;
        }
        pixel->setARGB (255, (uint8_t) ((c * k + 127) / 255), (uint8_t) ((m * k + 127) / 255), (uint8_t) ((yellow * k + 127) / 255));
    }
}

/** The picture as RGB rows, or why not; every error of the library jumps back here. */
PictureRead decodeJpeg (const uint8_t* data, size_t size, const std::function<bool()>& shouldStop)
{
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegEmit;
    std::vector<uint8_t> row;
    juce::Image picture;
    std::optional<juce::Image::BitmapData> out;
    PictureRead result { {}, PictureProblem::damaged };

    if (setjmp (errors.jump) == 0)
    {
        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);
        if (info.image_width <= (JDIMENSION) maxPictureSide && info.image_height <= (JDIMENSION) maxPictureSide)
        {
            const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
            info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
            jpeg_start_decompress (&info);
            const int components = cmyk ? 4 : 3;
            if (info.output_components == components)
            {
                const int width = (int) info.output_width, height = (int) info.output_height;
                row.resize ((size_t) width * (size_t) components);
                picture = juce::Image (juce::Image::RGB, width, height, false);
                out.emplace (picture, juce::Image::BitmapData::writeOnly);
                bool stopped = false;
                while (info.output_scanline < info.output_height && ! errors.lostData)
                {
                    const int y = (int) info.output_scanline;
                    if ((stopped = stopAsked (shouldStop, y)))
                        break;
                    JSAMPROW rows[1] = { row.data() };
                    if (jpeg_read_scanlines (&info, rows, 1) != 1)
                        break;
                    putJpegRow (*out, y, row.data(), width, cmyk, info.saw_Adobe_marker != 0);
                }
                if (stopped)
                    result = { {}, PictureProblem::stopped };
                else if (info.output_scanline == info.output_height && ! errors.lostData)
                {
                    jpeg_finish_decompress (&info);   // reads on to the end of the image
                    if (! errors.lostData)
                        result = { picture, PictureProblem::none };
                }
            }
        }
        else
            result = { {}, PictureProblem::tooLarge };
    }
    out.reset();
    jpeg_destroy_decompress (&info);
    return result;
}
} // namespace

//==============================================================================
PictureHeader readPictureHeader (juce::InputStream& in)
{
    uint8_t start[8] {};
    const int got = in.read (start, 8);
    if (got >= 2 && start[0] == 0xFF && start[1] == 0xD8)
    {
        in.setPosition (in.getPosition() - got + 2);
        return readJpegHeader (in);
    }
    if (got == 8 && std::memcmp (start, pngSignature, 8) == 0)
        return readPngHeader (in);
    return {};
}

PictureRead decodePicture (const void* data, size_t size, juce::Point<int> leastSize, const std::function<bool()>& shouldStop)
{
    if (data == nullptr || size == 0)
        return { {}, PictureProblem::notAPicture };
    juce::MemoryInputStream in (data, size, false);
    const auto header = readPictureHeader (in);
    if (const auto problem = checkHeader (header, leastSize); problem != PictureProblem::none)
        return { {}, problem };
    const auto* bytes = static_cast<const uint8_t*> (data);
    auto read = header.kind == PictureHeader::Kind::png ? decodePng (bytes, size, shouldStop) : decodeJpeg (bytes, size, shouldStop);
    // The decoders read the same header; a picture of another size is not the one checked.
    if (read.problem == PictureProblem::none && (read.picture.getWidth() != header.width || read.picture.getHeight() != header.height))
        return { {}, PictureProblem::damaged };
    return read;
}

PictureRead readPictureFile (const juce::File& file, juce::Point<int> leastSize, const std::function<bool()>& shouldStop)
{
    if (! file.existsAsFile())
        return { {}, PictureProblem::unreadable };
    const auto size = file.getSize();
    if (size > maxPictureFileBytes)
        return { {}, PictureProblem::fileTooLarge };
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return { {}, PictureProblem::unreadable };
    const auto header = readPictureHeader (in);
    if (const auto problem = checkHeader (header, leastSize); problem != PictureProblem::none)
        return { {}, problem };

    juce::MemoryBlock bytes;
    if (! in.setPosition (0) || in.readIntoMemoryBlock (bytes, size) != (size_t) size)
        return { {}, PictureProblem::unreadable };
    if (shouldStop != nullptr && shouldStop())
        return { {}, PictureProblem::stopped };
    return decodePicture (bytes.getData(), bytes.getSize(), leastSize, shouldStop);
}

juce::Image loadPicture (const void* data, size_t size)
{
    return decodePicture (data, size).picture;
}
} // namespace settingslogic
