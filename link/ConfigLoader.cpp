/*
 * Stores one keyed block of data per file and hands it back only when lengths and key all agree.
 * Saving and loading both turn the path argument into an absolute file through resolvePath, which
 * falls back on the shared default path, so initDefaultPath must run before an empty path is used.
 * The data root behind that default is a separate shared value, kept under a mutex and read when a
 * folder is resolved.
 */
#include "link/ConfigLoader.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace juce
{
String ConfigLoader::fullpath;

namespace
{
std::mutex rootMutex;
// Built on first use. It hands out a reference, so the caller holds rootMutex for as long as it
// uses it.
File& overriddenRoot()
{
    static File root;
    return root;
}

constexpr int headerBytes = 12; // T, K and N
// Exclusive limit: a key of 255 bytes is the longest accepted, and it fits the stack buffer of the
// load.
constexpr uint32 keyLengthLimit = 256;

/** The file a path argument names: the default path when empty; none when neither is an
    absolute path. */
std::optional<File> resolvePath (const String& path)
{
    const auto& chosen = path.isEmpty() ? ConfigLoader::fullpath : path;

    if (chosen.isEmpty() || ! File::isAbsolutePath (chosen))
        return std::nullopt;

    return File (chosen);
}

/** Only a regular file is read: a named pipe or a device in the file's place would make the
    read wait for a writer, or never end. */
bool isRegularFile (const File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool readUint32 (InputStream& in, uint32& value)
{
    char bytes[4];

    if (in.read (bytes, 4) != 4)
        return false;

    // Decoded by byte order, not by a cast, so files move between machines of either endianness.
    value = ByteOrder::littleEndianInt (bytes);
    return true;
}
} // namespace

File ConfigLoader::getApplicationDataRoot()
{
    {
        std::lock_guard<std::mutex> guard (rootMutex);

        // File() stands for "no override".
        if (overriddenRoot() != File())
            return overriddenRoot();
    }

    return File::getSpecialLocation (File::userApplicationDataDirectory).getChildFile (applicationDataFolderName);
}

void ConfigLoader::setApplicationDataRoot (const File& root)
{
    std::lock_guard<std::mutex> guard (rootMutex);
    overriddenRoot() = root;
}

File ConfigLoader::resolveApplicationDataFolder (const String& folder)
{
    const auto root = getApplicationDataRoot();
    const auto first = folder.upToFirstOccurrenceOf ("/", false, false);

    // "KIV/Ostra" gives the child "Ostra"; plain "KIV" has no slash, so the child name is empty
    // and the root itself results.
    if (first == applicationDataFolderName)
        return root.getChildFile (folder.fromFirstOccurrenceOf ("/", false, false));

    return root.getSiblingFile (folder);
}

void ConfigLoader::initDefaultPath (const String& folder, const String& fileName)
{
    const auto dir = resolveApplicationDataFolder (folder);
    dir.createDirectory();
    fullpath = dir.getChildFile (fileName).getFullPathName();
}

bool ConfigLoader::saveConfigToFile (const String& key, const void* data, int size, const String& path)
{
    // Counts bytes, not characters: "é" takes two.
    const auto keyLength = (uint32) key.getNumBytesAsUTF8();

    if (size < 0 || (size > 0 && data == nullptr) || keyLength >= keyLengthLimit)
        return false;

    const auto target = resolvePath (path);

    if (! target.has_value() || target->isDirectory() || ! target->getParentDirectory().createDirectory().wasOk())
        return false;

    // Deletes its temporary file when it goes out of scope, so the early returns below leave
    // nothing behind.
    TemporaryFile temp (*target);

    {
        // The inner block closes the stream before the file is moved over the target.
        FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        // A 16-byte key with 2 bytes of data gives 12 + 16 + 2 = 30. The largest int size plus key
        // and header still fits 32 bits.
        const auto total = (uint32) headerBytes + keyLength + (uint32) size;
        const bool written = out.writeInt ((int) total)
                          && out.writeInt ((int) keyLength)
                          && out.write (key.toRawUTF8(), keyLength)
                          && out.writeInt (size)
                          && (size == 0 || out.write (data, (size_t) size));
        // The stream buffers, so a full disk may show in its status only after the flush.
        out.flush();

        if (! written || out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

int ConfigLoader::loadConfigFromFile (const String& key, void* data, int size, const String& path)
{
    const auto file = resolvePath (path);

    if (! file.has_value() || ! isRegularFile (*file))
        return -1;

    FileInputStream in (*file);

    if (! in.openedOk())
        return -1;

    uint32 total = 0, keyLength = 0, dataLength = 0;

    // A truncated or extended file fails here, before its other fields are used.
    if (! readUint32 (in, total) || (int64) total != in.getTotalLength())
        return -1;

    if (! readUint32 (in, keyLength) || keyLength >= keyLengthLimit)
        return -1;

    char storedKey[keyLengthLimit];

    if (in.read (storedKey, (int) keyLength) != (int) keyLength)
        return -1;

    // Lengths are compared first, so memcmp stays inside both keys.
    if (keyLength != (uint32) key.getNumBytesAsUTF8() || std::memcmp (storedKey, key.toRawUTF8(), keyLength) != 0)
        return -1;

    // A container whose lengths do not add up is damaged: never read past the stored data.
    if (! readUint32 (in, dataLength) || (uint64) headerBytes + keyLength + dataLength != total)
        return -1;

    // The length is returned as an int, where a larger value would turn negative and look like a
    // failure.
    if (dataLength > (uint32) std::numeric_limits<int>::max())
        return -1;

    if (size <= 0)
        return (int) dataLength;

    // With 2 bytes stored, a size of 8 copies 2 and a size of 1 copies 1.
    const auto wanted = (int) jmin ((uint32) size, dataLength);
    return jmax (0, in.read (data, wanted));
}
} // namespace juce
