#include "support/TestSupport.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

namespace lumen::test
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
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

TempFolder::TempFolder()
    : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("lumen-test", "", false))
{
    dir.createDirectory();
}

TempFolder::~TempFolder() { dir.deleteRecursively(); }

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
