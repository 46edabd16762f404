#include "protocol/LocalUserConfig.h"

#include "link/ConfigLoader.h"
#include "protocol/ProtocolHost.h"

#include <atomic>

namespace
{
constexpr const char* configKey = "Lumenfold Config";
constexpr const char* configFolder = "KIV";
constexpr const char* configFileName = "com.kiv.lumenfold.cfg";

std::atomic<uint8_t> storedKnobMode { LocalUserConfig::defaultKnobMode };
std::atomic<uint8_t> storedLanguage { LocalUserConfig::noLanguage };
/** A choice of this run that the file does not hold: it could not be written. */
std::atomic<bool> choiceNotInFile { false };
} // namespace

void LocalUserConfig::loadAndRewrite()
{
    juce::ConfigLoader::initDefaultPath (configFolder, configFileName);
    // What the user chose holds for the run even where the file could not take it: the file is
    // not read over it, only written again (quietly: the user was told when it failed).
    if (choiceNotInFile)
    {
        choiceNotInFile = ! save();
        return;
    }
    uint8_t stored[2] = { defaultKnobMode, noLanguage };
    const int read = juce::ConfigLoader::loadConfigFromFile (configKey, stored, 2, {});
    if (read <= 0)
    {
        stored[0] = defaultKnobMode;
        stored[1] = noLanguage;
    }
    storedKnobMode = stored[0];
    storedLanguage = stored[1];
    // A file that holds both settings already would be written again unchanged; a file that
    // cannot be written is told of when the user chooses a setting.
    if (read != 2)
        save();
}

uint8_t LocalUserConfig::knobMode() { return storedKnobMode; }
uint8_t LocalUserConfig::languageType() { return storedLanguage; }

bool LocalUserConfig::setKnobMode (uint8_t mode)
{
    storedKnobMode = mode;
    return saveChoice();
}

bool LocalUserConfig::setLanguageType (uint8_t language)
{
    storedLanguage = language;
    return saveChoice();
}

bool LocalUserConfig::save()
{
    const uint8_t bytes[2] = { storedKnobMode, storedLanguage };
    return juce::ConfigLoader::saveConfigToFile (configKey, bytes, 2, {});
}

bool LocalUserConfig::saveChoice()
{
    choiceNotInFile = ! save();
    if (! choiceNotInFile)
        return true;
    // The choice holds for this run; the user learns that it will not be there next time.
    ProtocolHost::get().showFailure (ProtocolHost::Failure::settingNotStored);
    return false;
}
