#pragma once

// Bridges to neighbours of the interface services: the Singleton template, the catalogue's
// device id, the embedded resources and the shared fonts. Each uses the neighbour's own header
// when it is part of the tree and a minimal stand-in otherwise.

#include <juce_gui_basics/juce_gui_basics.h>

#if __has_include("link/Singleton.h")
 #include "link/Singleton.h"
#else
/** Lazily created process-wide instance (stand-in until the device link provides it). */
template <typename T>
class Singleton
{
public:
    static T* GetInstancePtr()
    {
        if (instance == nullptr)
            instance = new T();
        return instance;
    }

    static bool HasInstance() { return instance != nullptr; }

    static void DestroyInstance()
    {
        auto* old = instance;
        instance = nullptr;
        delete old;
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;

private:
    static inline T* instance = nullptr;
};
#endif

namespace services
{
/** The connected model's DEVICE_ID_* value from the catalogue, -1 before a model is recognised. */
int currentDeviceId();

/** Looks up an embedded resource by name; null and size 0 when none matches. */
const char* getNamedResource (const char* nameUTF8, int& size);

/** The shared label fonts (height 14) that the language code chooses among. */
struct SharedFonts
{
    juce::Font plain, bold, plainSY, boldSY, plainSYKorean, plainSYKoreanBold, plainSYThai;
};
const SharedFonts& sharedFonts();
}
