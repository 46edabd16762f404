#include "protocol/IRWavExport.h"

#include "protocol/BusPost.h"
#include "protocol/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/NotificationId.h"

namespace irwav
{
void saveAs (const std::array<float, irSampleCount>& samples, const juce::String& irName)
{
    const auto initial = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                             .getChildFile (juce::String (irfile::safeFileName (irName.toStdString())) + ".wav");
    ProtocolHost::get().chooseFileToSave ("Save As IR File", initial, "*.wav", [samples] (juce::File chosen) {
        if (chosen != juce::File())
        {
            if (! chosen.getFileName().endsWithIgnoreCase (".wav"))
                chosen = chosen.withFileExtension ("wav");
            const auto bytes = irfile::wavFileBytes (samples.data());
            if (! presetfile::writeFileReplacing (chosen, bytes.data(), bytes.size()))
            {
                ProtocolHost::get().showFailure (ProtocolHost::Failure::fileWriteFailed);
                return;
            }
        }
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
    });
}
} // namespace irwav
