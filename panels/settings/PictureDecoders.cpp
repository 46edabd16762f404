#include "PictureDecoders.h"

#include <png.h>
#include <cstdio>     // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

// The image libraries report a damaged file by a long jump out of their own code: each decoder
// keeps everything the jump skips over (buffers, the image) alive in the frame that set the
// jump, and reads nothing the header did not promise. fuzz/BootPictureFuzz.cpp drives them.
namespace settingslogic
{
namespace
{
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

/** The picture as 8-bit RGBA rows, or an invalid image. Every error of the library jumps back
    here (setjmp in this frame, which outlives every call into the library). */
juce::Image decodePng (const uint8_t* data, size_t size)
{
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct (png);
    PngSource source { data, size, 0 };
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    juce::Image result;
    png_uint_32 width = 0, height = 0;

    if (info != nullptr && setjmp (png_jmpbuf (png)) == 0)
    {
        png_set_read_fn (png, &source, readPngBytes);
        png_set_user_limits (png, (png_uint_32) maxPictureSide, (png_uint_32) maxPictureSide);
        png_read_info (png, info);
        width = png_get_image_width (png, info);
        height = png_get_image_height (png, info);
        png_set_expand (png);            // palette, grey below 8 bits and tRNS to 8-bit RGB(A)
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        png_set_filler (png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling (png);
        png_read_update_info (png, info);
        if (png_get_rowbytes (png, info) == (size_t) width * 4)
        {
            pixels.resize ((size_t) width * height * 4);
            rows.resize (height);
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y] = pixels.data() + (size_t) y * width * 4;
            png_read_image (png, rows.data());
            result = juce::Image (juce::Image::ARGB, (int) width, (int) height, false);
            const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
            for (png_uint_32 y = 0; y < height; ++y)
                for (png_uint_32 x = 0; x < width; ++x)
                {
                    const auto* p = rows[y] + 4 * x;
                    out.setPixelColour ((int) x, (int) y, juce::Colour (p[0], p[1], p[2], p[3]));
                }
        }
    }
    else
        result = {};
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return result;
}
struct JpegErrors
{
    jpeg_error_mgr manager;   // first: the library hands back a pointer to it
    std::jmp_buf jump;
};

void jpegFailed (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1); }
void jpegMessage (j_common_ptr) {}

/** The picture as RGB rows, or an invalid image; every error of the library jumps back here. */
juce::Image decodeJpeg (const uint8_t* data, size_t size)
{
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegMessage;
    std::vector<uint8_t> row;
    juce::Image result;

    if (setjmp (errors.jump) == 0)
    {
        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);
        if (info.image_width <= (JDIMENSION) maxPictureSide && info.image_height <= (JDIMENSION) maxPictureSide)
        {
            info.out_color_space = JCS_RGB;
            jpeg_start_decompress (&info);
            if (info.output_components == 3)
            {
                row.resize ((size_t) info.output_width * 3);
                result = juce::Image (juce::Image::RGB, (int) info.output_width, (int) info.output_height, false);
                const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
                while (info.output_scanline < info.output_height)
                {
                    const int y = (int) info.output_scanline;
                    JSAMPROW rows[1] = { row.data() };
                    jpeg_read_scanlines (&info, rows, 1);
                    for (JDIMENSION x = 0; x < info.output_width; ++x)
                        out.setPixelColour ((int) x, y, juce::Colour (row[3 * x], row[3 * x + 1], row[3 * x + 2]));
                }
                jpeg_finish_decompress (&info);
            }
        }
    }
    else
        result = {};
    jpeg_destroy_decompress (&info);
    return result;
}
} // namespace

juce::Image loadPicture (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    // Whatever the framework would take for PNG ("PNG" in bytes 1 to 3) goes to the reader
    // above: the framework's own PNG reader is not safe with a damaged file.
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return decodePng (bytes, size);
    // So does a JPEG file (it begins with a start-of-image marker): the framework's JPEG reader
    // goes on after the library reported a fatal error.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return decodeJpeg (bytes, size);
    juce::MemoryInputStream in (data, size, false);
    auto picture = juce::ImageFileFormat::loadFrom (in);
    if (picture.isValid() && (picture.getWidth() > maxPictureSide || picture.getHeight() > maxPictureSide))
        return {};
    return picture;
}

} // namespace settingslogic
