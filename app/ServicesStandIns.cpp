/*
 * Answers the device id, resource and font lookups from the catalogue where its headers are in the
 * tree, and from fixed fallbacks where they are not. The choice is made separately for each header
 * at compile time, so a build may mix real and fallback answers.
 */
#include "ServicesStandIns.h"

#if __has_include("catalogue/ModelerConfig.h")
 #include "catalogue/ModelerConfig.h"
 #define LUMEN_HAVE_CATALOGUE 1
#else
 #define LUMEN_HAVE_CATALOGUE 0
#endif

#if __has_include("catalogue/SharedFonts.h")
 #include "catalogue/SharedFonts.h"
 #define LUMEN_HAVE_SHARED_FONTS 1
#else
 #define LUMEN_HAVE_SHARED_FONTS 0
#endif

#if __has_include("catalogue/BinaryData.h")
 #include "catalogue/BinaryData.h"
 #define LUMEN_HAVE_RESOURCES 1
#else
 #define LUMEN_HAVE_RESOURCES 0
#endif

namespace services
{
int currentDeviceId()
{
   #if LUMEN_HAVE_CATALOGUE
    return Singleton<ModelerConfig>::GetInstancePtr()->getDeviceID();
   #else
    return -1;
   #endif
}

const char* getNamedResource (const char* nameUTF8, int& size)
{
    // Cleared before any return, so a null or empty name, or a build without resources, gives null
    // with size 0.
    size = 0;
    if (nameUTF8 == nullptr || *nameUTF8 == 0)
        return nullptr;

   #if LUMEN_HAVE_RESOURCES
    return BinaryData::getNamedResource (nameUTF8, size);
   #else
    return nullptr;
   #endif
}

const SharedFonts& sharedFonts()
{
    // Built once, on the first call, and shared by reference afterwards. The values are
    // positional, so their order must follow SharedFonts' members.
    static const SharedFonts fonts = []
    {
       #if LUMEN_HAVE_SHARED_FONTS
        return SharedFonts { fontPlain, fontBold, fontPlainSY, fontBoldSY,
                             fontPlainSY_Korean, fontPlainSY_Korean_Bold, fontPlainSY_Thai };
       #endif
        // Reached only without the catalogue's fonts; the families are then looked up by name at
        // height 14.
        auto font = [] (const char* family, int style) { return juce::Font (family, 14.0f, style); };
        return SharedFonts { font ("Carlito", juce::Font::plain),
                             font ("Carlito", juce::Font::bold),
                             font ("Noto Sans CJK SC", juce::Font::plain),
                             font ("Noto Sans CJK SC", juce::Font::bold),
                             font ("NanumGothic", juce::Font::bold),
                             font ("NanumGothic Bold", juce::Font::bold),
                             font ("Loma", juce::Font::plain) };
    }();
    return fonts;
}
}
