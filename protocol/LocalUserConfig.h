#pragma once

#include <cstdint>

/** The editor's own settings that every model's data mirror keeps: the knob drag mode and the
    interface language, stored as two bytes under "Lumenfold Config" in the program's config
    file (KIV/com.kiv.lumenfold.cfg under the application-data root). Message thread. */
struct LocalUserConfig
{
    uint8_t knobMode = 0;
    uint8_t languageType = 0xFF;   ///< 0xFF: none chosen yet

    /** Points the config file at its place, reads the stored settings (the defaults when there
        are none) and stores them again at once. */
    static LocalUserConfig loadAndRewrite();
    void save() const;
};
