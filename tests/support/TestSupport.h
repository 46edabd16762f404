#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace juce { class Image; class Typeface; }

namespace lumen::test
{
/** How long a test waits for something to happen before it gives up, for what would be `ms` on
    an ordinary build: longer under a sanitizer, where the program runs several times slower.
    Every wait of a test that gives up after a time takes its limit from here (pumpUntil does).
    Any thread. */
int giveUpMs (int ms);

/** Pumps the message loop in small steps until `done` returns true or `timeoutMs` passes.
    Returns the final value of `done`. The default cap is generous: it bounds only a wait that
    fails, and a machine running the suite with several entries per core is slow. Call on the
    message thread. */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000);

/** Pumps the message loop for about `ms` milliseconds. */
void pumpFor (int ms);

/** Pumps the message loop until everything posted to it before this call has run (or
    `timeoutMs` passes). Returns false on the timeout. Call on the message thread. */
bool drainMessageThread (int timeoutMs = 10000);

/** Like drainMessageThread, and then also runs every timer callback due within `delayMs` of
    now (Timer::callAfterDelay steps started so far or by what was posted, such as a click's
    one-millisecond follow-up), and what those posted in turn. The framework runs due timers in
    order of their due time, oldest first, so a marker timer started after them runs after them.
    Returns false on the timeout. Call on the message thread. */
bool drainDeferred (int delayMs = 1, int timeoutMs = 10000);

/** The folder this test process owns: created uniquely and atomically by the shared main
    before anything else runs, and removed when the process ends (kept when the environment
    variable LUMEN_KEEP_TEST_FILES is set). The main points HOME (so the application-data root,
    ~/.config/KIV) and TMPDIR (so juce::File::tempDirectory and juce::TemporaryFile) inside it:
    no test reads or writes the user's real folders or a fixed name in the shared temp folder. */
juce::File processFolder();

/** A fresh temporary folder inside processFolder(), created atomically with a unique name and
    removed when the object goes. Use one for every file a test writes; point the
    application-data root at `dir.getChildFile ("KIV")` when a test needs a root of its own. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;
    juce::File dir;
};

/** Creates a new folder with a unique name beginning with `prefix` inside `parent`, atomically
    (mkdtemp), so two processes or threads never get the same one. Returns File() on failure. */
juce::File createUniqueFolder (const juce::File& parent, const juce::String& prefix);

/** Called once by the shared main before anything else: when LUMEN_TEST_SLOT_POOL names a folder
    (tests/support/side-by-side.sh sets it, with LUMEN_TEST_SLOTS), waits until it holds one of
    the pool's slot files locked, and keeps it until the process ends. The lock goes with the
    process however it ends. Returns false (with a message on stderr) when no slot file can be
    opened. */
bool takePoolSlot();

/** Called once by the shared main before JUCE starts: makes the process folder (in memory where
    the machine allows, see processFolderParent in TestSupport.cpp) and points HOME and TMPDIR
    into it. Returns false (with a message on stderr) when that fails. */
bool isolateProcess();

/** Called once by the shared main: sets KivDeviceTime's scale to the environment variable
    LUMEN_DEVICE_TIME_SCALE when that holds a number (1 runs device times as the program does),
    else to the test programs' scale (TestSupport.cpp). */
void applyDeviceTimeScale();

/** While it lives, device times run as in the program (scale 1), restoring the test programs'
    scale when it goes. For a test that holds an answer while it works the window: the link's
    wait then has the margin a loaded machine needs. Make one while no request is queued and no
    transfer runs. */
class ScopedFullDeviceTime
{
public:
    ScopedFullDeviceTime();
    ~ScopedFullDeviceTime();

private:
    double outer;
    ScopedFullDeviceTime (const ScopedFullDeviceTime&) = delete;
    ScopedFullDeviceTime& operator= (const ScopedFullDeviceTime&) = delete;
};

/** `ms` of device time at the scale in force (KivDeviceTime::scaled), for a test's own waits
    on a step the program takes after a device time. */
int deviceMs (int ms);

/** Called once by the shared main after the tests: removes the process folder. */
void removeProcessFolder();

/** The shared fixtures folder (../shared/fixtures next to the checkout). */
juce::File fixturesDir();

/** Writes a rendered picture as `name` (PNG) into $LUMEN_SNAPSHOT_DIR when that is set, so a
    test's rendering can be looked at; does nothing otherwise. */
void keepSnapshot (const juce::Image& image, const char* name);

/** True when the typeface has its own outline for `c` (not the missing-glyph box). */
bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar c);

/** Writes a 48 kHz mono 24-bit WAV file of a decaying tone (`amplitude` 0: silence) over
    whatever `file` held; returns the file, or an empty one when it could not be written. */
juce::File writeToneWav (const juce::File& file, int samples = 2048, double amplitude = 0.6, double decay = 300.0, double step = 0.21);
} // namespace lumen::test
