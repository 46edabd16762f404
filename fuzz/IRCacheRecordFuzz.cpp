// The local IR cache record: read from bytes, and from the cache files of a preset slot and a
// library slot of every framing-A model.
#include "FuzzSupport.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/framingA/UserDataFramingA.h"

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto record = LocalIRRecord::fromBytes (data, size);
    (void) record.nameText();
    for (const auto* t : traits::all())
    {
        UserDataFramingA mirror (*t);
        const juce::File preset (mirror.getLocalIRDataFullPath (0)), library (mirror.getCollectionLocalIRDataFullPath (0));
        preset.getParentDirectory().createDirectory();
        library.getParentDirectory().createDirectory();
        preset.replaceWithData (data, size);
        library.replaceWithData (data, size);
        (void) mirror.loadLocalIRData (0).nameText();
        (void) mirror.loadCollectionLocalIRData (0).nameText();
    }
    return 0;
}
