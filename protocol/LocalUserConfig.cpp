#include "protocol/LocalUserConfig.h"

#include "link/ConfigLoader.h"

#include <atomic>

namespace
{
constexpr const char* configKey = "Lumenfold Config";
constexpr const char* configFolder = "KIV";
constexpr const char* configFileName = "com.kiv.lumenfold.cfg";

std::atomic<uint8_t> storedKnobMode { LocalUserConfig::defaultKnobMode };
std::atomic<uint8_t> storedLanguage { LocalUserConfig::noLanguage };
} // namespace

void LocalUserConfig::loadAndRewrite()
{
    juce::ConfigLoader::initDefaultPath (configFolder, configFileName);
    uint8_t stored[2] = { defaultKnobMode, noLanguage };
    const int read = juce::ConfigLoader::loadConfigFromFile (configKey, stored, 2, {});
    if (read <= 0)
    {
        stored[0] = defaultKnobMode;
        stored[1] = noLanguage;
    }
    storedKnobMode = stored[0];
    storedLanguage = stored[1];
    // A file that holds both settings already would be written again unchanged.
    if (read != 2)
        save();
}

uint8_t LocalUserConfig::knobMode() { return storedKnobMode; }
uint8_t LocalUserConfig::languageType() { return storedLanguage; }

void LocalUserConfig::setKnobMode (uint8_t mode)
{
    storedKnobMode = mode;
    save();
}

void LocalUserConfig::setLanguageType (uint8_t language)
{
    storedLanguage = language;
    save();
}

void LocalUserConfig::save()
{
    const uint8_t bytes[2] = { storedKnobMode, storedLanguage };
    juce::ConfigLoader::saveConfigToFile (configKey, bytes, 2, {});
}
