#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
/** Reads and writes settings containers: files that hold one key text and one block of data.

    Layout (integers 32-bit unsigned, little-endian):
        0       4   total length T = 12 + K + N, equal to the file's size
        4       4   key length K (below 256)
        8       K   key, UTF-8, no terminator
        8 + K   4   data length N
        12 + K  N   data

    The program's configuration file ("com.kiv.lumenfold.cfg" in the application-data root)
    holds the two-byte local user config under the key "Lumenfold Config", 30 bytes in all.

    All operations are static, block until the file work is done and take no lock: callers run
    on the message thread, and two saves of one file must not overlap.
*/
class ConfigLoader
{
public:
    /** The default path, used when a path argument is empty. Empty until initDefaultPath(). */
    static String fullpath;

    /** Makes `folder`/`fileName` in the application-data folder the default path, creating the
        folder (and missing parents) if needed. `folder` is resolved by resolveApplicationDataFolder()
        at this call (a later setApplicationDataRoot() does not move the default path); the program
        passes "KIV". */
    static void initDefaultPath (const String& folder, const String& fileName);

    /** Writes a container holding `key` and the `size` bytes at `data` to `path` (the default
        path when empty), replacing any previous file. The whole container is written to a
        temporary file beside the target, which then replaces the target, so a failed save leaves
        the old file as it was.
        Returns false, and writes nothing, for a negative size, null data with a positive size,
        a key of 256 UTF-8 bytes or more (no load would accept it), no usable path, or a target
        that is a folder; also false when the temporary file cannot be written or moved. */
    static bool saveConfigToFile (const String& key, const void* data, int size, const String& path);

    /** Reads the container at `path` (the default path when empty).
        Returns -1 when the file is missing, not a regular file (a folder, a named pipe: nothing
        waits for a writer) or unreadable, when its stored total length
        differs from its size, when the key is 256 bytes or longer, when the stored lengths do not
        add up to the total, or when the stored key is not exactly `key`. Otherwise, with `size`
        0 or less, the stored data length N (nothing is copied; `data` may be null); with a
        positive `size`, the number of bytes copied into `data`: the first min(size, N). */
    static int loadConfigFromFile (const String& key, void* data, int size, const String& path);

    /** The name of the program's folder in the user's application-data folder. */
    static constexpr const char* applicationDataFolderName = "KIV";

    /** The program's own data folder: "KIV" in the user's application-data folder
        (~/.config/KIV on Linux) unless setApplicationDataRoot() chose another. The configuration
        file and the IR caches live under it. Any thread. */
    static File getApplicationDataRoot();

    /** Points the application-data root elsewhere (tests use a temporary folder); File()
        restores the default. */
    static void setApplicationDataRoot (const File& root);

    /** Resolves a folder named relative to the user's application-data folder: "KIV" is the
        application-data root and "KIV/Ostra" a folder inside it; any other name lies beside the
        root. */
    static File resolveApplicationDataFolder (const String& folder);

private:
    ConfigLoader() = delete;
};
} // namespace juce
