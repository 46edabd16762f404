#pragma once

// Picture files for the boot picture tests: whole, cut short, in CMYK, and headers that claim
// more than their files hold.
#include <juce_graphics/juce_graphics.h>

#include <cstdio>   // jpeglib.h needs FILE
#include <jpeglib.h>

#include <vector>

namespace lumen::test::pictures
{
using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    const auto* p = static_cast<const uint8_t*> (out.getData());
    return Bytes (p, p + out.getDataSize());
}

/** A PNG or JPEG of w x h pixels, red to the left of the middle and blue to its right. */
inline Bytes encoded (juce::ImageFileFormat&& format, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear ({ 0, 0, w / 2, h }, juce::Colours::red);
    image.clear ({ w / 2, 0, w - w / 2, h }, juce::Colours::blue);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return bytesOf (out);
}
inline Bytes png (int w, int h) { return encoded (juce::PNGImageFormat(), w, h); }
inline Bytes jpeg (int w, int h) { return encoded (juce::JPEGImageFormat(), w, h); }

/** A CMYK JPEG (with the Adobe marker, so its values are stored inverted, as image editors
    write them) of w x h pixels in one colour given as ink amounts 0..255. */
inline Bytes cmykJpeg (int w, int h, uint8_t c, uint8_t m, uint8_t y, uint8_t k)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) w;
    info.image_height = (JDIMENSION) h;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 95, TRUE);
    jpeg_start_compress (&info, TRUE);
    std::vector<uint8_t> row ((size_t) w * 4);
    for (int x = 0; x < w; ++x)
    {
        row[(size_t) x * 4] = (uint8_t) (255 - c);
        row[(size_t) x * 4 + 1] = (uint8_t) (255 - m);
        row[(size_t) x * 4 + 2] = (uint8_t) (255 - y);
        row[(size_t) x * 4 + 3] = (uint8_t) (255 - k);
    }
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }
    jpeg_finish_compress (&info);
    Bytes out (buffer, buffer + size);
    jpeg_destroy_compress (&info);
    free (buffer);
    return out;
}

/** The first `share` of a file: a transfer that stopped part of the way. */
inline Bytes cut (const Bytes& whole, double share) { return Bytes (whole.begin(), whole.begin() + (long) ((double) whole.size() * share)); }

/** A PNG signature and header chunk claiming w x h pixels, and nothing after them. */
inline Bytes pngHeaderOnly (uint32_t w, uint32_t h)
{
    Bytes b { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    for (uint32_t v : { w, h })
        for (int shift : { 24, 16, 8, 0 })
            b.push_back ((uint8_t) (v >> shift));
    for (uint8_t v : { 8, 6, 0, 0, 0, 0, 0, 0, 0 })   // depth, colour type, methods, a checksum
        b.push_back (v);
    return b;
}

/** A whole PNG (checksums right) whose header claims w x h RGBA pixels, interlaced or not, and
    whose one data chunk holds only a few compressed rows: a short file that asks for a large
    picture. */
inline Bytes pngClaiming (uint32_t w, uint32_t h, bool interlaced)
{
    auto crc = [] (const uint8_t* p, size_t n)
    {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i)
        {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    Bytes b { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    auto put32 = [&b] (uint32_t v) { for (int shift : { 24, 16, 8, 0 }) b.push_back ((uint8_t) (v >> shift)); };
    auto chunk = [&] (const char* type, const Bytes& data)
    {
        put32 ((uint32_t) data.size());
        const size_t start = b.size();
        b.insert (b.end(), type, type + 4);
        b.insert (b.end(), data.begin(), data.end());
        put32 (crc (b.data() + start, b.size() - start));
    };
    Bytes header;
    for (uint32_t v : { w, h })
        for (int shift : { 24, 16, 8, 0 })
            header.push_back ((uint8_t) (v >> shift));
    for (uint8_t v : { 8, 6, 0, 0, interlaced ? 1 : 0 })
        header.push_back (v);
    chunk ("IHDR", header);
    juce::MemoryOutputStream packed;
    {
        juce::GZIPCompressorOutputStream zip (packed, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        const Bytes rows (4096, 0);
        zip.write (rows.data(), rows.size());
    }
    Bytes data { 0x78, 0xDA };   // a zlib stream around the raw deflate data, left without its end
    const auto raw = bytesOf (packed);
    data.insert (data.end(), raw.begin(), raw.end());
    chunk ("IDAT", data);
    chunk ("IEND", {});
    return b;
}

/** A GIF whose screen and image are w x h (a one-pixel picture's data). */
inline Bytes gif (uint16_t w, uint16_t h)
{
    Bytes b { 'G', 'I', 'F', '8', '9', 'a', (uint8_t) w, (uint8_t) (w >> 8), (uint8_t) h, (uint8_t) (h >> 8), 0x80, 0, 0,
              0xFF, 0xFF, 0xFF, 0, 0, 0, 0x2C, 0, 0, 0, 0, (uint8_t) w, (uint8_t) (w >> 8), (uint8_t) h, (uint8_t) (h >> 8), 0,
              0x02, 0x02, 0x44, 0x01, 0x00, 0x3B };
    return b;
}
} // namespace lumen::test::pictures
