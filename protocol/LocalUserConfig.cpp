#include "protocol/LocalUserConfig.h"

#include "link/ConfigLoader.h"

namespace
{
constexpr const char* configKey = "Lumenfold Config";
constexpr const char* configFolder = "KIV";
constexpr const char* configFileName = "com.kiv.lumenfold.cfg";
} // namespace

LocalUserConfig LocalUserConfig::loadAndRewrite()
{
    juce::ConfigLoader::initDefaultPath (configFolder, configFileName);
    LocalUserConfig config;
    uint8_t stored[2] = { config.knobMode, config.languageType };
    if (juce::ConfigLoader::loadConfigFromFile (configKey, stored, 2, {}) > 0)
        config = { stored[0], stored[1] };
    config.save();
    return config;
}

void LocalUserConfig::save() const
{
    const uint8_t bytes[2] = { knobMode, languageType };
    juce::ConfigLoader::saveConfigToFile (configKey, bytes, 2, {});
}
