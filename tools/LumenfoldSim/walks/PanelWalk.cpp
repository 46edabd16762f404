#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivSerialAndParallelPanelOstraFamily.h"
#include "panels/common/PanelServices.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "app/CommonCode.h"
#include "device/Operations.h"
#include "device/ModelDevice.h"
#include "device/FramingAInstances.h"
#include "device/MirrorReads.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMidi.h"

#include <iostream>
#include <map>

#include <cmath>

namespace editing
{
namespace
{
juce::MouseEvent syntheticEvent (juce::Component& c, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys buttons)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), buttons, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, down.toFloat(), now, 1, false);
}

/** Lets deferred steps, device echoes and repaints settle (a few bus turns, 1 ms tasks, the
    virtual port's replies). */
void settle (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs the loop until the port's queue is empty (at most `limitMs`). */
void settleQueue (int limitMs)
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    auto* port = midi != nullptr ? midi->getMidiIO() : nullptr;
    for (int waited = 0; waited < limitMs && port != nullptr && port->getNumPendingMessages() > 0; waited += 20)
        settle (20);
    settle (60);
}

/** A short room-like impulse response as a 48 kHz, 24-bit mono WAV file, so that the IR panels
    show a real curve. */
void writeDemoIR (const juce::File& file)
{
    constexpr int frames = 2048;
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, (float) (0.7 * std::exp (-i / 180.0) * (std::sin (i * 0.19) + 0.5 * std::sin (i * 0.83) + 0.3 * std::sin (i * 2.1))));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 48000.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return;
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

constexpr const char* blockTags[12] = { "WAH", "CMP", "EFX", "AMP", "EQ", "GATE", "MOD", "DLY", "RVB", "IR", "SR", "VOL" };
} // namespace

bool settleUntil (const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (done())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return done();
}

void settleOperations (int deviceId)
{
    settleUntil ([deviceId] {
        auto* midi = KivMidi::getInstanceWithoutCreating();
        return ! device::operationsFor (deviceId).busy() && (midi == nullptr || midi->getMidiIO()->getNumPendingMessages() == 0);
    }, 20000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

int turnAmpControl (int deviceId, int* turnedTo)
{
    auto* model = device::forId (deviceId);
    if (model == nullptr)
        return -1;
    auto& widgets = model->widgetMirror();
    const int cc = widgets.getCurrentPresetMidiCC (3, 1);
    if (cc <= 0)
        return -1;
    const int value = widgets.getCurrentPresetMidiCCValue ((uint8_t) cc) == 17 ? 18 : 17;
    widgets.setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) value);
    widgets.sendControlChange (cc, value, 5);
    if (turnedTo != nullptr)
        *turnedTo = value;
    return cc;
}

void writeShot (juce::Component& root, const juce::File& file, juce::Array<juce::File>& written, bool settleFirst)
{
    if (settleFirst)
        settle (60);
    file.deleteFile();
    const auto image = root.createComponentSnapshot (root.getLocalBounds(), true);
    juce::FileOutputStream out (file);
    if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
        written.add (file);
}

void writeShotWithMenus (juce::Component& window, const juce::File& file, juce::Array<juce::File>& written)
{
    settle (60);
    // A menu may reach past the window's edge (it is a window of its own on the screen): the
    // picture grows to hold it, the window at its place in it.
    const auto origin = window.getScreenPosition();
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component*> menus;
    auto area = window.getLocalBounds();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        if (c == nullptr || c == &window || ! c->isVisible() || dynamic_cast<juce::TopLevelWindow*> (c) != nullptr)
            continue;
        menus.add (c);
        area = area.getUnion (c->getScreenBounds() - origin);
    }
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (image);
        g.drawImageAt (window.createComponentSnapshot (window.getLocalBounds(), true), -area.getX(), -area.getY());
        for (auto* c : menus)
        {
            const auto at = c->getScreenPosition() - origin - area.getPosition();
            g.drawImageAt (c->createComponentSnapshot (c->getLocalBounds(), true), at.x, at.y);
        }
    }
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
        written.add (file);
}

void clickAt (juce::Component& target, juce::Point<int> at, juce::ModifierKeys buttons)
{
    target.mouseDown (syntheticEvent (target, at, at, buttons));
    target.mouseUp (syntheticEvent (target, at, at, buttons));
}

void dragAcross (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    target.mouseDown (syntheticEvent (target, from, from, left));
    for (int k = 1; k <= 6; ++k)
        target.mouseDrag (syntheticEvent (target, from + (to - from) * k / 6, from, left));
    target.mouseUp (syntheticEvent (target, to, from, left));
}

void walkIRSubPanels (UserDataFramingA& m, const std::function<juce::Component* (CabinetSubPanel)>& show,
                      const std::function<void (const juce::String&)>& shot, const std::function<void (const juce::String&)>& shotAsItStands)
{
    auto setCabinet = [&m] (int type) { m.setCurrentSceneByte (MODULE_IR, (uint8_t) type); };
    const int savedCabinet = device::sceneByte (m, MODULE_IR);
    // The IR file gets a name of its own, in a folder of its own.
    juce::TemporaryFile demoFolder;
    demoFolder.getFile().createDirectory();
    const auto demo = demoFolder.getFile().getChildFile ("Demo Room.wav");
    writeDemoIR (demo);
    // Waits for the upload and for the success hint to go (it is shown for 2000 ms).
    auto afterImport = [] { settleQueue (4000); settle (2100); };

    // The IR library with a freshly imported IR in its first empty slot, then its export dialog.
    setCabinet (m.traits.libraryIRCabinetIndex);
    if (auto* library = dynamic_cast<KivCustomCabinetCollectionPanel*> (show (CabinetSubPanel::irLibrary)))
    {
        const auto empty = library->emptySlots();
        library->importFile (empty.isEmpty() ? 0 : empty[0], demo);
        afterImport();
        shot ("irLibrary");
        // A second file dropped on the panel while a first one uploads: only the refusal shows,
        // and once the first upload has ended the second file's slot is still empty.
        const auto free = library->emptySlots();
        if (free.size() >= 2 && library->isInterestedInFileDrag ({ demo.getFullPathName() }))
        {
            // The refusal is shot as it stands, before the loop turns again: a turn may end the
            // first upload, whose success hint then takes the refusal's place.
            const bool first = library->importFile (free[0], demo);
            library->filesDropped ({ demo.getFullPathName() }, 10, 10);
            auto* common = CommonCode::getInstanceWithoutCreating();
            auto* hint = common != nullptr ? common->getHintPanel() : nullptr;
            const auto shown = hint != nullptr && hint->isVisible() ? hint->getTextLabel().getText() : juce::String();
            if (first && shown == juce::translate ("Transfer Busy") && device::operationsFor (m.traits.deviceId).busy())
                shotAsItStands ("irLibraryBusy");
            else
                std::cerr << "LumenfoldSim: irLibraryBusy not shot: the first upload " << (first ? "started" : "did not start")
                          << ", the hint shown reads \"" << shown << "\"\n";
            afterImport();
            shot ("irLibraryBusyEnded");
        }
        library->addExportPanel();
        if (auto* dialog = library->getExportPanel())
        {
            dialog->selectAll->setToggleState (true, juce::sendNotificationSync);
            shot ("irLibraryExport");
            clickAt (*dialog, { 5, 5 });
        }
        library->setVisible (false);
    }

    // The preset's own IR with the same file, then its paste-to dialog.
    setCabinet (m.traits.customIRCabinetIndex);
    if (auto* presetIR = dynamic_cast<KivCustomCabinetParameterPanel*> (show (CabinetSubPanel::presetIR)))
    {
        presetIR->importFile (demo);
        afterImport();
        shot ("presetIR");
        presetIR->openPasteTo();
        shot ("irPasteTo");
        if (auto* dialog = presetIR->getPasteToDialog())
            clickAt (*dialog, { 5, 5 });
        // The preset without its IR: export, delete and paste-to are disabled.
        presetIR->deleteButton->triggerClick();
        settleQueue (4000);
        settleUntil ([presetIR] { return ! presetIR->deleteButton->isEnabled(); }, 3000);
        shot ("presetIRNone");
        presetIR->setVisible (false);
    }

    // A built-in cabinet's tuning.
    setCabinet (3);
    if (auto* stock = show (CabinetSubPanel::cabinetParameters))
    {
        shot ("cabinet");
        stock->setVisible (false);
    }

    setCabinet (savedCabinet);
    demoFolder.getFile().deleteRecursively();
    settle (20);
}

void walkCabinetPanels (KivEditingPanel& panel, const std::function<void (const juce::String&)>& shot,
                        const std::function<void (const juce::String&)>& shotAsItStands)
{
    walkIRSubPanels (*device::framingAMirror (panel.traits.deviceId), [&panel] (CabinetSubPanel kind) -> juce::Component*
    {
        panel.showCabinetSubPanel();
        return kind == CabinetSubPanel::irLibrary ? panel.irLibraryPanel.get()
             : kind == CabinetSubPanel::presetIR ? panel.customIRPanel.get() : panel.cabinetParameterPanel.get();
    }, shot, shotAsItStands);
    // The cabinet byte is back to the preset's own: the cabinet view shows that cabinet again,
    // not the IR the walk imported.
    panel.updateLoudspeaker();
    panel.updateMic();
    panel.updateMicPoint (false);
    settle (40);
}

juce::Array<juce::File> walkIRPanels (const juce::String& modelName, juce::Component& holder, juce::Component& shotRoot,
                                      const juce::File& folder, const juce::String& prefix)
{
    juce::Array<juce::File> written;
    const IRPanelTraits* row = nullptr;
    for (auto* r : { &irPanelTraits::ostra(), &irPanelTraits::ostraPlus(), &irPanelTraits::cindra(), &irPanelTraits::borelPlus(), &irPanelTraits::elvar() })
        if (modelName == r->modelName)
            row = r;
    if (row == nullptr)
        return written;
    const int deviceId = row->deviceId;
    folder.createDirectory();
    std::map<CabinetSubPanel, std::unique_ptr<juce::Component>> panels;
    walkIRSubPanels (*device::framingAMirror (deviceId), [&] (CabinetSubPanel kind) -> juce::Component*
    {
        auto& p = panels[kind];
        if (p == nullptr)
        {
            p = CabinetSubPanels::create (kind, deviceId);
            if (p == nullptr)
                return nullptr;
            holder.addAndMakeVisible (p.get());
            p->setBounds (holder.getLocalBounds());
        }
        p->setVisible (true);
        p->toFront (false);
        return p.get();
    }, [&] (const juce::String& state) { writeShot (shotRoot, folder.getChildFile (prefix + "_" + state + ".png"), written); },
       [&] (const juce::String& state) { writeShot (shotRoot, folder.getChildFile (prefix + "_" + state + ".png"), written, false); });
    return written;
}

juce::Array<juce::File> walkEditingPanel (juce::Component* editingPanel, juce::Component& shotRoot,
                                          const juce::File& folder, const juce::String& prefix)
{
    juce::Array<juce::File> written;
    auto* panel = dynamic_cast<KivEditingPanel*> (editingPanel);
    // The framing-B edition has a walk of its own (BorelPanelWalk).
    if (panel == nullptr || panel->traits.family.get() != &editing::PanelFamily::framingA)
        return written;
    folder.createDirectory();
    const juce::Component::SafePointer<KivEditingPanel> alive (panel);

    auto shot = [&] (const juce::String& state) { writeShot (shotRoot, folder.getChildFile (prefix + "_" + state + ".png"), written); };
    // A press on the shade of an open page closes it; the point lies left of the cabinet view.
    auto closePage = [&] { clickAt (*panel, { 20, panel->getHeight() - 35 }); };

    settle (100);
    shot ("loaded");

    const auto chain = panel->chain();
    for (auto* icon : chain)
    {
        if (alive == nullptr)
            return written;
        const int block = panel->blockOfIcon (icon);
        if (block < 0)
            continue;
        closePage();
        clickAt (*panel, icon->getBounds().getCentre());
        shot ("block" + juce::String (block).paddedLeft ('0', 2) + "_" + (block == 10 ? panel->traits.block10Record : blockTags[block]));
    }
    if (alive == nullptr)
        return written;

    closePage();
    clickAt (*panel, panel->ampIcon->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    shot ("ampChooser");
    if (panel->modelChooser != nullptr && panel->modelChooser->isVisible())
        clickAt (*panel->modelChooser, { 2, 2 });   // outside every row: closes without a choice

    // The cabinet's right speaker: the microphone stands in front of the cabinet's middle, and a
    // click on it opens the microphone list instead.
    const auto cabinet = panel->cabinetImage->getBounds();
    auto onCabinet = cabinet.getCentre();
    for (auto share : { 0.8f, 0.2f })
    {
        const auto at = cabinet.getRelativePoint (share, 0.4f);
        if (! panel->micImage->isVisible() || ! panel->micImage->getBounds().contains (at))
        {
            onCabinet = at;
            break;
        }
    }
    clickAt (*panel, onCabinet, juce::ModifierKeys::rightButtonModifier);
    shot ("cabinetChooser");
    if (panel->modelChooser != nullptr && panel->modelChooser->isVisible())
        clickAt (*panel->modelChooser, { 2, 2 });

    if (panel->micImage->isVisible())
    {
        clickAt (*panel, panel->micImage->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
        shot ("micChooser");
        if (panel->modelChooser != nullptr && panel->modelChooser->isVisible())
            clickAt (*panel->modelChooser, { 2, 2 });
    }

    auto& services = getPanelServices();
    if (panel->routingMark0->isVisible())
    {
        clickAt (*panel, panel->routingMark0->getBounds().getCentre());
        if (auto* box = dynamic_cast<KivSerialAndParallelPanelOstraFamily*> (services.currentPopupPanel()))
        {
            shot ("routing");
            clickAt (*box, box->parallelButton.getBounds().getCentre());
            shot ("routingParallel");
            services.closePopupPanel();
            settle (20);
        }
    }
    if (alive == nullptr)
        return written;

    walkCabinetPanels (*panel, shot, [&] (const juce::String& state)
    {
        writeShot (shotRoot, folder.getChildFile (prefix + "_" + state + ".png"), written, false);
    });
    if (alive == nullptr)
        return written;

    if (panel->traits.hasScenes)
    {
        clickAt (*panel, panel->scene2Toggle->getBounds().getCentre());
        settle (300);   // the scene's read-back from the device
        shot ("scene2");
    }
    if (alive == nullptr)
        return written;

    if (panel->traits.reordersChain)
    {
        // The modulation block dragged in front of the effect block, then dropped.
        closePage();
        auto* mod = panel->iconOfBlock (6);
        auto* efx = panel->iconOfBlock (2);
        if (mod != nullptr && efx != nullptr && mod->isVisible() && efx->isVisible())
        {
            const auto from = mod->getBounds().getCentre();
            dragAcross (*panel, from, { efx->getX() + 4, from.y });
            settleQueue (3000);
            shot ("chainDragged");
        }

        // A swap slot held for a second takes a model of the other category; the picture is
        // taken while the button is still down, before the release opens the block's page.
        for (int block : { 1, 2, 6, 8 })
        {
            if (alive == nullptr || ! panel->traits.isSwapSlot (block))
                continue;
            auto* icon = panel->iconOfBlock (block);
            if (icon == nullptr || ! icon->isVisible())
                continue;
            const auto at = icon->getBounds().getCentre();
            const auto left = juce::ModifierKeys::leftButtonModifier;
            panel->mouseDown (syntheticEvent (*panel, at, at, left));
            settle (1300);   // past the one-second hold
            settleQueue (3000);
            shot ("categorySwap");
            if (alive == nullptr)
                return written;
            // The release opens the slot's page and selects the block on the device, whose echo
            // comes back a little later: the page is closed after it, so that the screens
            // after this one show the panel as it was.
            panel->mouseUp (syntheticEvent (*panel, at, at, left));
            settleQueue (3000);
            settle (300);
            closePage();
            settleQueue (3000);
            break;
        }
    }
    return written;
}
} // namespace editing
