/*
 * Builds the 112-byte info block of a capture from a file path, a type and a factor, and widens
 * such a block to the full record. The path is cut down to a bare name, the name is fitted into
 * its fixed field, and the other bytes are set at fixed offsets in a zeroed block.
 */
#include "capture/CaptureInfo.h"

#include <cstring>

blackboxinfo_t_image blackboxinfo_t_image::fromInfoBlock (const uint8_t* infoBlock)
{
    blackboxinfo_t_image r;
    std::memcpy (r.bytes.data(), infoBlock, infoBlockSize);
    return r;
}

std::string captureNameFromPath (const std::string& path)
{
    const auto sep = path.find_last_of ("/\\");
    std::string component = sep == std::string::npos ? path : path.substr (sep + 1);
    const auto dot = component.rfind ('.');
    if (dot == std::string::npos || dot == 0)
        return component;
    return component.substr (0, dot);
}

std::array<uint8_t, blackboxinfo_t_image::nameBytes> captureNameField (const std::string& name)
{
    std::array<uint8_t, blackboxinfo_t_image::nameBytes> field {};
    size_t used = 0;
    int characters = 0;
    for (size_t i = 0; i < name.size() && characters < blackboxinfo_t_image::nameBytes;)
    {
        const auto lead = (uint8_t) name[i];
        // A stray continuation byte or invalid lead counts as one byte, so the scan moves on.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // Keeps a sequence cut off by the end of the name from being read past it.
        if (i + length > name.size())
            length = 1;
        for (size_t k = 1; k < length; ++k)
            if (((uint8_t) name[i + k] & 0xC0) != 0x80)
                length = 1;
        // With 31 bytes used, a two-byte character would need 33, so the field ends there and its
        // last byte stays zero.
        if (used + length > field.size())
            break;
        std::memcpy (field.data() + used, name.data() + i, length);
        used += length;
        i += length;
        ++characters;
    }
    return field;
}

std::array<uint8_t, blackboxinfo_t_image::infoBlockSize> makeCaptureInfoBlock (const std::string& path,
                                                                              _TECAPTTYPE_image type,
                                                                              uint32_t factorBits)
{
    std::array<uint8_t, blackboxinfo_t_image::infoBlockSize> block {};
    const auto name = captureNameField (captureNameFromPath (path));
    std::memcpy (block.data(), name.data(), name.size());
    block[blackboxinfo_t_image::typeOffset] = type;
    block[33] = 1;
    // Low byte first: 0x3F800000 is stored as 00 00 80 3F.
    for (int i = 0; i < 4; ++i)
        block[(size_t) blackboxinfo_t_image::factorOffset + (size_t) i] = (uint8_t) (factorBits >> (8 * i));
    for (int i = 100; i <= 104; ++i)
        block[(size_t) i] = 0x32;
    return block;
}
