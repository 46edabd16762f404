#include "protocol/IRWavExport.h"

#include "protocol/BusPost.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/NotificationId.h"

namespace irwav
{
namespace
{
void askWhere (const std::array<float, irSampleCount>& samples, const juce::File& initial)
{
    ProtocolHost::get().chooseFileToSave ("Save As IR File", initial, "*.wav", [samples] (juce::File chosen) {
        if (chosen != juce::File())
        {
            if (! chosen.getFileName().endsWithIgnoreCase (".wav"))
            {
                // The dialog checked the name as typed; the file written is the one with ".wav".
                // When that one exists, the dialog asks again with it, so it asks before replacing.
                chosen = chosen.withFileExtension ("wav");
                if (chosen.exists())
                {
                    askWhere (samples, chosen);
                    return;
                }
            }
            const auto bytes = irfile::wavFileBytes (samples.data());
            if (! presetfile::writeFileReplacing (chosen, bytes.data(), bytes.size()))
                ProtocolHost::get().showFailure (ProtocolHost::Failure::fileWriteFailed);
        }
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
    });
}
} // namespace

void saveAs (const std::array<float, irSampleCount>& samples, const juce::String& irName)
{
    askWhere (samples, juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                           .getChildFile (juce::String (irfile::safeFileName (irName.toStdString())) + ".wav"));
}
} // namespace irwav
