/*
 * Forwards the device id, resource and font lookups to the catalogue, so that callers need only
 * the services header.
 */
#include "ServiceBridges.h"
#include "catalogue/BinaryData.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"

namespace services
{
int currentDeviceId()
{
    return Singleton<ModelerConfig>::GetInstancePtr()->getDeviceID();
}

const char* getNamedResource (const char* nameUTF8, int& size)
{
    // Set first, so a null or empty name also reports size 0.
    size = 0;
    if (nameUTF8 == nullptr || *nameUTF8 == 0)
        return nullptr;
    return BinaryData::getNamedResource (nameUTF8, size);
}

const SharedFonts& sharedFonts()
{
    // Copied once, on the first call; the order must match SharedFonts' members.
    static const SharedFonts fonts { fontPlain, fontBold, fontPlainSY, fontBoldSY,
                                     fontPlainSY_Korean, fontPlainSY_Korean_Bold, fontPlainSY_Thai,
                                     fontPlainSY_Thai_Bold };
    return fonts;
}
}
