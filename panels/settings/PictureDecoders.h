#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace settingslogic
{
/** The largest picture the decoders read, on either side. */
constexpr int maxPictureSide = 8192;

/** The largest file a picture of at most maxPictureSide on each side can be: a PNG of
    16-bit RGBA rows stored without compression (row filter byte included), an allowance of
    1/64 for its deflate blocks and chunk headers, and 16 MiB for its other chunks. A larger
    file is refused before it is read. */
constexpr juce::int64 maxPictureFileBytes = (juce::int64) maxPictureSide * (1 + (juce::int64) maxPictureSide * 8) * 65 / 64
                                            + 16 * 1024 * 1024;

/** Why a picture file was not taken. */
enum class PictureProblem
{
    none,
    unreadable,     ///< the file could not be opened or read
    fileTooLarge,   ///< larger than maxPictureFileBytes
    notAPicture,    ///< neither a PNG nor a JPEG picture
    tooLarge,       ///< wider or higher than maxPictureSide (from its header)
    tooSmall,       ///< smaller than the least size asked for (from its header)
    damaged,        ///< a PNG or JPEG that does not decode whole (cut short, corrupt data)
    stopped         ///< the reading was asked to stop
};

/** What the header of a picture file says, read without decoding. */
struct PictureHeader
{
    enum class Kind { none, png, jpeg };
    Kind kind = Kind::none;
    int width = 0, height = 0;   ///< 0 when the header is damaged
};

/** Reads the header of a PNG or JPEG picture from the stream's position: the PNG signature
    and header chunk, or the JPEG markers up to its frame header (the segments before it are
    skipped, not read). Kind none for anything else. Any thread. */
PictureHeader readPictureHeader (juce::InputStream& in);

struct PictureRead
{
    juce::Image picture;   ///< valid only when problem is none
    PictureProblem problem = PictureProblem::none;
};

/** Decodes the bytes of a PNG or JPEG picture whole, or refuses them: the size comes from the
    header first (tooLarge, and tooSmall below `leastSize`, before any pixel is decoded); a
    file that ends early or holds corrupt data is damaged, not taken with a grey or missing part.
    A JPEG in CMYK or YCCK is converted to RGB. The image libraries' errors are caught.
    `shouldStop` is asked between rows. Any thread. */
PictureRead decodePicture (const void* data, size_t size, juce::Point<int> leastSize = {},
                           const std::function<bool()>& shouldStop = {});

/** The whole road of a picture file the user chose: its size and its header are checked
    before it is read, then it is read and decoded (decodePicture). Takes as long as the
    picture is large: call it off the message thread. */
PictureRead readPictureFile (const juce::File& file, juce::Point<int> leastSize = {},
                             const std::function<bool()>& shouldStop = {});

/** The picture of decodePicture, or an invalid image. */
juce::Image loadPicture (const void* data, size_t size);
} // namespace settingslogic
