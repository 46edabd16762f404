#pragma once

#include <cstdint>

/** The editor's own settings: the knob drag mode and the interface language. The program holds
    them once, whichever model is connected; they are stored as two bytes under "Lumenfold Config"
    in the program's config file (KIV/com.kiv.lumenfold.cfg under the application-data root).

    Written on the message thread; read from any thread. */
class LocalUserConfig
{
public:
    /** Points the config file at its place, reads the stored settings into the one config (the
        defaults when there are none) and stores them again at once unless the file holds both
        already. Every data mirror does this when it is made. A choice of this run that could not
        be stored is not read over: it holds, and is written again. */
    static void loadAndRewrite();

    static uint8_t knobMode();        ///< 0 straight drag, 1 round drag
    static uint8_t languageType();    ///< LanguageType 1..10; 0xFF: none chosen yet

    /** Change one setting; the config file is written at once. When it cannot be written (a
        folder or a file in its way, no room) the setting still holds for this run, the user is
        told that it could not be stored (ProtocolHost's settingNotStored), and false returned. */
    static bool setKnobMode (uint8_t mode);
    static bool setLanguageType (uint8_t language);

    /** The defaults, for a fresh start (no stored file read yet). */
    static constexpr uint8_t defaultKnobMode = 0, noLanguage = 0xFF;

private:
    static bool save();
    static bool saveChoice();
};
