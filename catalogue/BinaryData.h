#pragma once

// The embedded resources (pictures, typefaces, translation files, display documents).
// BinaryData::<name> and BinaryData::<name>Size reach a resource directly; getNamedResource
// finds one by its name. Generated data lives in LumenBinaryRaw (built by resources/).
#include "LumenBinaryRaw.h"

namespace BinaryData
{
using namespace LumenBinaryRaw;

/** Finds a resource by name (ASCII letters, digits, underscores; case-sensitive). Returns its
    data and sets dataSizeInBytes, or returns nullptr and sets 0 for a null or empty name or a
    name that is no resource. A name that merely shares a resource's hash is not found.
    Any thread; allocates only on the very first call. */
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

/** The 32-bit hash the lookup uses: h = 31 * h + c over the name's bytes, each byte taken as a
    signed 8-bit value, modulo 2^32. */
unsigned int hashResourceName (const char* resourceNameUTF8) noexcept;
} // namespace BinaryData
