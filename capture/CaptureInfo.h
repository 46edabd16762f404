#pragma once

#include <array>
#include <cstdint>
#include <string>

/** The capture-slot info record and the capture types, as the device stores them. Pure. */

/** Capture type of a slot (byte 32 of the record; also sent with the capture data). */
enum _TECAPTTYPE_image : uint8_t
{
    CAPTURE_TYPE_CONVERTED = 0,   ///< filter pair computed from a neural amp model
    CAPTURE_TYPE_IMAGE = 1,       ///< filter pair read from a capture image file
    CAPTURE_TYPE_LITE_MODEL = 3   ///< weights of a model the device runs itself
};

/** The 128-byte info record of a capture slot (little-endian). Bytes 0..111 are the info block
    the producers build; bytes 112..127 are always zero. */
struct blackboxinfo_t_image
{
    static constexpr int size = 128;
    static constexpr int infoBlockSize = 112;
    static constexpr int nameBytes = 32;
    static constexpr int typeOffset = 32;
    static constexpr int factorOffset = 52;

    std::array<uint8_t, size> bytes {};

    /** A record from a 112-byte info block (the last 16 bytes zero). */
    static blackboxinfo_t_image fromInfoBlock (const uint8_t* infoBlock);
};

/** The capture name of a file path: the last path component without its last extension (a
    component whose only dot is its first character is kept whole). Separators '/' and '\\'. */
std::string captureNameFromPath (const std::string& utf8Path);

/** The name field: at most 32 code points of the UTF-8 name, and of those only as many as fit
    whole in 32 bytes (a character is never split); the rest of the field is zero. Invalid UTF-8
    bytes count as one character each. */
std::array<uint8_t, blackboxinfo_t_image::nameBytes> captureNameField (const std::string& utf8Name);

/** The info block every producer builds: the name field from the path, the type, byte 33 = 1,
    the factor (float32 bits as given) at 52..55 and 0x32 in bytes 100..104. */
std::array<uint8_t, blackboxinfo_t_image::infoBlockSize> makeCaptureInfoBlock (const std::string& utf8Path,
                                                                              _TECAPTTYPE_image type,
                                                                              uint32_t factorBits);

/** Bits of the float 1.0, the factor of every capture made from a neural amp model. */
constexpr uint32_t captureFactorOne = 0x3F800000u;
