#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <stdlib.h>
#include <string>
#include <map>
#include <vector>
#include <algorithm>
#include <random>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "link/DeviceTime.h"

namespace lumen::test
{
bool takePoolSlot()
{
    const char* pool = std::getenv ("LUMEN_TEST_SLOT_POOL");
    if (pool == nullptr || *pool == 0)
        return true;
    const char* count = std::getenv ("LUMEN_TEST_SLOTS");
    const int slots = std::max (1, count != nullptr ? std::atoi (count) : 1);

    // A waiting shard tries every slot from a random one on, then sleeps a little: it holds
    // nothing while it waits, and it costs a few system calls a tenth of a second.
    std::minstd_rand random ((unsigned) ::getpid());
    for (;;)
    {
        const int start = (int) (random() % (unsigned) slots);
        for (int n = 0; n < slots; ++n)
        {
            const auto path = std::string (pool) + "/slot." + std::to_string ((start + n) % slots);
            const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd < 0)
            {
                std::perror (("cannot open the test slot " + path).c_str());
                return false;
            }
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                return true;   // held until the process ends
            ::close (fd);
        }
        ::usleep ((useconds_t) (50000 + random() % 100000));
    }
}

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define LUMEN_TEST_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define LUMEN_TEST_SANITIZED 1
 #endif
#endif
/** A sanitizer build runs the program several times slower, on the device's own time scale:
    a wait for something to happen gets that much longer before it gives up. What the device
    and the link do and when is unchanged. */
#ifdef LUMEN_TEST_SANITIZED
constexpr int waitFactor = 4;
#else
constexpr int waitFactor = 1;
#endif
} // namespace

int giveUpMs (int ms)
{
    return ms * waitFactor;
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + (double) giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool drainMessageThread (int timeoutMs)
{
    // The message queue is FIFO: once this marker has run, so has everything posted before it.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return pumpUntil ([reached] { return reached->load(); }, timeoutMs);
}

bool drainDeferred (int delayMs, int timeoutMs)
{
    if (! drainMessageThread (timeoutMs))
        return false;
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (juce::jmax (1, delayMs), [reached] { *reached = true; });
    if (! pumpUntil ([reached] { return reached->load(); }, delayMs + timeoutMs))
        return false;
    return drainMessageThread (timeoutMs);
}

namespace
{
/** The device time scale of the test programs: the link's waits, the protocol objects' limits
    and steps and the simulated device's delays run four times faster than on the device, all
    in the same proportion. Not faster: a late answer of a fault test keeps its margin before
    the link's next sending on a machine loaded with two whole test runs at once. */
constexpr double testDeviceTimeScale = 0.25;
} // namespace

void applyDeviceTimeScale()
{
    double scale = testDeviceTimeScale;
    if (const auto* env = std::getenv ("LUMEN_DEVICE_TIME_SCALE"); env != nullptr && *env != 0)
    {
        char* end = nullptr;
        const double v = std::strtod (env, &end);
        if (end != env && v > 0.0)
            scale = v;
    }
    juce::KivDeviceTime::setScale (scale);
}

ScopedFullDeviceTime::ScopedFullDeviceTime() : outer (juce::KivDeviceTime::getScale())
{
    juce::KivDeviceTime::setScale (1.0);
}

ScopedFullDeviceTime::~ScopedFullDeviceTime()
{
    juce::KivDeviceTime::setScale (outer);
}

int deviceMs (int ms)
{
    return juce::KivDeviceTime::scaled (ms);
}

namespace
{
juce::File& processFolderStorage()
{
    static juce::File folder;
    return folder;
}

/** The shared temp folder as the process found it (TMPDIR, else /tmp). */
juce::File sharedTempFolder()
{
    const auto* env = std::getenv ("TMPDIR");
    return juce::File (env != nullptr && *env != 0 && juce::File::isAbsolutePath (env) ? juce::String (env) : juce::String ("/tmp"));
}

/** Where the process folders go: LUMEN_TEST_TMPDIR when set, else the memory file system when
    the machine has one the user can write with room to spare, else the shared temp folder. The program saves its
    files safely (each written whole and flushed to the disk), and the suite's thousands of
    connects would otherwise wait on the disk. */
juce::File processFolderParent()
{
    if (const auto* env = std::getenv ("LUMEN_TEST_TMPDIR"); env != nullptr && *env != 0 && juce::File::isAbsolutePath (env))
        return juce::File (juce::String (env));
    // A container may give it only a few megabytes: it is used when it has a gigabyte free.
    struct statvfs space {};
    if (::access ("/dev/shm", W_OK | X_OK) == 0 && ::statvfs ("/dev/shm", &space) == 0
        && (unsigned long long) space.f_bavail * space.f_frsize >= (1ull << 30))
        return juce::File ("/dev/shm");
    return sharedTempFolder();
}
} // namespace

juce::File createUniqueFolder (const juce::File& parent, const juce::String& prefix)
{
    auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back (0);

    if (::mkdtemp (buffer.data()) == nullptr)
        return {};

    return juce::File (juce::String (buffer.data()));
}

juce::File processFolder() { return processFolderStorage(); }

bool isolateProcess()
{
    auto folder = createUniqueFolder (processFolderParent(), "lumen-test-");

    if (folder == juce::File())
    {
        std::fprintf (stderr, "cannot create a folder for the test process in %s\n", processFolderParent().getFullPathName().toRawUTF8());
        return false;
    }

    processFolderStorage() = folder;
    const auto home = folder.getChildFile ("home");
    const auto temp = folder.getChildFile ("tmp");

    if (! home.getChildFile (".config").createDirectory().wasOk() || ! temp.createDirectory().wasOk())
        return false;

    // The X server's cookie is found through HOME unless XAUTHORITY names it: keep it reachable.
    if (std::getenv ("XAUTHORITY") == nullptr)
        if (const auto* realHome = std::getenv ("HOME"))
            ::setenv ("XAUTHORITY", (std::string (realHome) + "/.Xauthority").c_str(), 1);

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
    return true;
}

void removeProcessFolder()
{
    auto& folder = processFolderStorage();

    if (folder != juce::File() && std::getenv ("LUMEN_KEEP_TEST_FILES") == nullptr)
        folder.deleteRecursively();

    folder = juce::File();
}

TempFolder::TempFolder()
    : dir (createUniqueFolder (processFolder() != juce::File() ? processFolder() : sharedTempFolder(), "folder-"))
{
    if (dir == juce::File())
        ADD_FAILURE() << "cannot create a temporary folder";
}

TempFolder::~TempFolder()
{
    if (dir != juce::File())
        dir.deleteRecursively();
}

juce::File fixturesDir()
{
    if (auto* env = std::getenv ("LUMEN_FIXTURES_DIR"))
        return juce::File (juce::String (env));
    return juce::File::getCurrentWorkingDirectory().getChildFile ("../shared/fixtures");
}
} // namespace lumen::test

void lumen::test::keepSnapshot (const juce::Image& image, const char* name)
{
    auto dir = juce::SystemStats::getEnvironmentVariable ("LUMEN_SNAPSHOT_DIR", {});
    if (dir.isEmpty())
        return;

    auto file = juce::File (dir).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

namespace lumen::test
{
bool hasGlyph (juce::Typeface& t, juce::juce_wchar c)
{
    // Each typeface is kept alive by its entry, so an address never names another one.
    struct Face
    {
        juce::Typeface::Ptr held;
        juce::Path missing;
        std::map<juce::juce_wchar, bool> known;
    };
    static std::map<juce::Typeface*, Face> faces;
    auto [at, added] = faces.try_emplace (&t);
    auto& face = at->second;
    if (added)
    {
        face.held = &t;
        t.getOutlineForGlyph (0x10fffd, face.missing);   // a private-use code point no font maps
    }
    if (const auto known = face.known.find (c); known != face.known.end())
        return known->second;
    juce::Path glyph;
    const bool has = t.getOutlineForGlyph ((int) c, glyph) && ! glyph.isEmpty() && ! (glyph == face.missing);
    face.known[c] = has;
    return has;
}
juce::File writeToneWav (const juce::File& file, int samples, double amplitude, double decay, double step)
{
    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (amplitude * std::exp (-i / decay) * std::sin (i * step)));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 48000.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return {};
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
} // namespace lumen::test
