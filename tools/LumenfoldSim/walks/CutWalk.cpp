/*
 * Starts an IR operation on the connected device, expects the connection to drop while it runs,
 * then has the device plugged in again and checks what the program shows and remembers. Both
 * operations are started through the user interface and go on only while the waits run the message
 * loop. The waits have limits and the walk continues when one runs out, so the shots and reports
 * then describe the state reached so far. The last part compares the program's cached IRs with the
 * device's own samples.
 */
#include "tools/LumenfoldSim/walks/CutWalk.h"

#include "app/CommonCode.h"
#include "app/MainWindow.h"
#include "app/ShellFileChooser.h"
#include "app/StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "link/KivMidi.h"
#include "panels/editing/KivEditingPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "protocol/framingA/PresetFiles.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

namespace cutwalk
{
namespace
{
/** Answers the import chooser with one file, as the user picking it. */
struct PickedFile final : ShellFileChooser
{
    explicit PickedFile (juce::File f) : file (std::move (f)) {}
    void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
    {
        // Answers from a later turn of the message loop, so the caller has returned before its
        // callback runs. The lambda holds its own copy of the file and does not need this object
        // to live on.
        juce::MessageManager::callAsync ([done = std::move (done), f = file] { done (f); });
    }
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
    {
        // An empty File stands for a cancelled save.
        juce::MessageManager::callAsync ([done = std::move (done)] { done ({}); });
    }
    juce::File file;
};
} // namespace

// All three callbacks must be set, since calling an empty std::function throws. The walk calls
// replug once, after the disconnection, and deviceSamples once for each preset slot at the end.
juce::Array<juce::File> walkCut (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                 const juce::String& what, const std::function<void()>& replug,
                                 const std::function<std::vector<float> (int slot)>& deviceSamples,
                                 const std::function<void (const juce::String&)>& report)
{
    juce::Array<juce::File> written;
    const int deviceId = ModelerConfig::GetInstancePtr()->getDeviceID();
    auto* model = device::forId (deviceId);
    auto* mirror = device::framingAMirror (deviceId);
    auto* editingPanel = dynamic_cast<KivEditingPanel*> (window.getMainWindow()->getEditingPanel());
    if (model == nullptr || mirror == nullptr || model->irs() == nullptr || editingPanel == nullptr)
    {
        report ("this model has no framing-A IR panels: nothing to cut");
        return written;
    }
    folder.createDirectory();
    auto* common = CommonCode::GetInstancePtr();
    // The operation's first letter is raised for the name: "importAll" and the step "news" give
    // "<prefix>_cutImportAll_news.png".
    const auto shot = [&] (const juce::String& step) {
        editing::writeShot (window, folder.getChildFile (prefix + "_cut" + what.substring (0, 1).toUpperCase() + what.substring (1) + "_" + step + ".png"),
                            written);
    };
    juce::TemporaryFile fileFolder;
    fileFolder.getFile().createDirectory();

    if (what == "apply")
    {
        // The IR library, shown as the user opens it, and the Apply of its first slot.
        mirror->setCurrentSceneByte (MODULE_IR, (uint8_t) mirror->traits.libraryIRCabinetIndex);
        editingPanel->showCabinetSubPanel();
        auto* library = dynamic_cast<KivCustomCabinetCollectionPanel*> (editingPanel->irLibraryPanel.get());
        if (library == nullptr || library->applyButtons.empty())
        {
            report ("no IR library panel");
            return written;
        }
        // A condition that is never true turns the wait into a fixed pause, here 300 ms for the
        // panel to draw.
        editing::settleUntil ([] { return false; }, 300);
        shot ("library");
        report ("the current preset's IR: \"" + model->irs()->presetIRName (model->irs()->currentPreset()) + "\"; library slot 1: \""
                + model->irs()->libraryName (0) + "\"");
        // triggerClick only posts the click, so the operation begins once the wait for the
        // disconnection runs the loop.
        library->applyButtons[0]->triggerClick();
    }
    else if (what == "importAll")
    {
        // A backup of every preset, each IR under its name with other samples (the device's IRs
        // changed since it was made), picked through the toolbar's import button.
        const auto& t = mirror->traits;
        juce::MemoryBlock all (presetfile::allFileSizeOf (t), true);
        for (int slot = 0; slot < model->presets().allPresetsFileSlots(); ++slot)
        {
            auto ir = mirror->loadLocalIRData ((uint8_t) slot);
            // Halving alone would leave silent samples at 0, so the offset makes those differ as
            // well: 0 becomes 0.001 and 0.5 becomes 0.251.
            for (auto& s : ir.irData)
                s = s * 0.5f + 0.001f;
            const auto record = presetfile::recordBytes (t, slot, mirror->getStoredPreset (slot), ir);
            // Records lie back to back at slot times record size, which requires the same size for
            // every slot.
            all.copyFrom (record.data(), (int) (record.size() * (size_t) slot), record.size());
        }
        // Keeps what follows the asterisk, so a pattern "*.abc" would give "Backup.abc".
        const auto file = fileFolder.getFile().getChildFile ("Backup" + model->presets().filePattern().fromFirstOccurrenceOf ("*", false, false));
        file.replaceWithData (all.getData(), all.getSize());
        // The chooser must be in place before the button is pressed, as the import asks it for the
        // file.
        ShellFileChooser::set (std::make_shared<PickedFile> (file));
        window.buttonClicked (window.getToolbar().importButton);
    }
    else
    {
        report ("--cut-walk takes apply or importAll");
        return written;
    }

    if (! editing::settleUntil ([&window] { return ! window.isConnected(); }, 30000))
        report ("the window still shows the device connected 30 s after the pull");
    shot ("pulled");
    // The interrupted operation should have ended before the device returns, or the reconnect
    // would overlap with it.
    editing::settleUntil ([deviceId] { return ! device::operationsFor (deviceId).busy(); }, 30000);
    replug();
    editing::settleUntil ([&window] { return window.isConnected(); }, 60000);
    // The panel is fetched again at each test because it may not exist until the reconnect has
    // been handled.
    editing::settleUntil ([common] { return common->getCutNewsPanel() != nullptr && common->getCutNewsPanel()->isVisible(); }, 30000);
    // The reads the reconnect queued, then the card.
    editing::settleUntil ([] {
        auto* midi = KivMidi::getInstanceWithoutCreating();
        return midi == nullptr || midi->getMidiIO()->getNumPendingMessages() == 0;
    }, 60000);
    editing::settleUntil ([] { return false; }, 1000);
    shot ("news");
    if (auto* news = common->getCutNewsPanel())
        report ("the card: " + news->getTextLabel().getText().replace ("\n", " / "));
    else
        report ("no card was shown");

    // The program's IR cache against the device's own samples, slot by slot.
    int agree = 0, differ = 0;
    for (int slot = 0; slot < mirror->traits.presetCount; ++slot)
    {
        const auto held = deviceSamples (slot);
        const auto cache = model->irs()->presetIRCache (slot);
        // No samples from the device means that the cache must be marked invalid too. Otherwise
        // the comparison is exact and covers the device's length, so the cache must hold at least
        // that many samples.
        const bool same = held.empty() ? cache.irValid == 0
                                       : cache.irValid != 0 && std::equal (held.begin(), held.end(), cache.irData.begin());
        same ? ++agree : ++differ;
        if (! same)
        {
            // Stays -1 when the device has no IR but the cache does, and becomes 0 when only the
            // device has one. With 0.1, 0.2 on the device and 0.1, 0.3 in the cache it is 1.
            int first = -1;
            for (size_t i = 0; i < held.size() && first < 0; ++i)
                if (cache.irValid == 0 || held[i] != cache.irData[i])
                    first = (int) i;
            report ("slot " + model->irs()->presetLabel (slot) + ": the program's cached IR (\"" + juce::String (cache.nameText())
                    + "\"" + (cache.irValid != 0 ? "" : ", none") + ") is not the device's (\"" + model->irs()->presetIRName (slot)
                    + "\" in the program's record), from sample " + juce::String (first));
        }
    }
    report ("cached IRs as the device holds them: " + juce::String (agree) + " of " + juce::String (agree + differ));
    // TemporaryFile removes a directory only when it is empty, so the contents are deleted here
    // first.
    fileFolder.getFile().deleteRecursively();
    return written;
}
} // namespace cutwalk
