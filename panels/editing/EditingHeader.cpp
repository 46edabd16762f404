#include "KivEditingPanel.h"
#include "PanelPictures.h"
#include "PanelServices.h"

#include "app/CommonCode.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/FramingARequests.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivPatchLevelComponentOstra.h"
#include "widgets/KivPatchLevelComponentOstraPlus.h"
#include "widgets/KivSendReturnComponentOstra.h"
#include "widgets/KivSendReturnComponentOstraPlus.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/WidgetServices.h"
#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Header.

void KivEditingPanel::updateScene()
{
    const int s = deviceStateByte (mirror(), 3);
    KivToggle* toggles[3] = { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() };
    if (s >= 0 && s <= 2)
        toggles[s]->setToggleState (true, juce::dontSendNotification);
}

void KivEditingPanel::updateStomp()
{
    if (! traits.hasFootswitches)
        return;
    KivImageButton* buttons[3] = { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() };
    for (int i = 0; i < 3; ++i)
    {
        const int v = ccEntryValue (mirror(), 86 + i);
        const auto pic = picture (panelart::stompFunction (v <= 9 ? v : 0));
        setKivImageButtonImages (*buttons[i], pic, pic, pic);
    }
}

void KivEditingPanel::updateIsEditPreset()
{
    auto& m = mirror();
    bool edited = false;
    {
        const juce::ScopedLock sl (m.getLock());
        const int slot = currentSlot (m);
        if (slot >= 0 && slot < (int) m.presetGroups.size())
            edited = m.presetGroups[(size_t) slot] != m.editBuffer;
    }
    editedMark->setEnabled (edited);
}

juce::Point<int> KivEditingPanel::menuAnchor (const juce::Component& c) const
{
    const auto corner = c.getBounds().getBottomRight();
    if (modelChooser != nullptr && modelChooser->getParentComponent() != nullptr)
        return modelChooser->getLocalPoint (this, corner);
    return corner + getPosition();
}

void KivEditingPanel::headerButtonReleased (juce::Button* button)
{
    auto& m = mirror();
    auto* io = getPanelServices().port();

    if (button == userFactoryToggle.get())
    {
        userFactoryToggle->setToggleState (! userFactoryToggle->getToggleState(), juce::dontSendNotification);
        const auto message = framingA::request::setUserFactory (deviceStateByte (m, 4) == 0 ? 1 : 0);
        if (io != nullptr)
            io->addOutputMessageFromData (message.data(), (int) message.size(), nullptr, nullptr, 1000);
        return;
    }

    KivToggle* scenes[3] = { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() };
    for (int i = 0; i < 3; ++i)
        if (button == scenes[i])
        {
            if (scenes[i]->getToggleState())
                return;
            scenes[i]->setToggleState (true, juce::dontSendNotification);
            m.setCurrentSceneIndex ((uint8_t) i);
            queueController (ccEntry (m, 80), i);
            traits.protocol().getCurrentPreset();
            return;
        }

    if (button == copySceneButton.get())
    {
        const int from = deviceStateByte (m, 3);
        juce::StringArray rows;
        for (auto& r : sceneCopyRows (from))
            rows.add (r.text);
        auto anchor = menuAnchor (*copySceneButton);
        anchor.x -= juce::jmax (0, anchor.x + KivPopupMenuFramingA::rowWidth - modelChooser->getWidth());
        modelChooser->updateCustomMenu (rows, anchor.x, anchor.y,
                                        [safe = juce::Component::SafePointer<KivEditingPanel> (this), from] (int row)
                                        {
                                            if (safe != nullptr)
                                                safe->copyScene (from, row);
                                        });
        return;
    }

    if (traits.hasFootswitches)
        for (auto* b : { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() })
            if (button == b)
                showStompMenu (b);
}

void KivEditingPanel::copyScene (int fromScene, int row)
{
    const auto rows = sceneCopyRows (fromScene);
    if (row < 0 || row >= (int) rows.size())
        return;
    const int target = rows[(size_t) row].target;
    auto& m = mirror();
    const int sceneSize = m.traits.scene.size;

    std::vector<uint8_t> group;
    {
        const juce::ScopedLock sl (m.getLock());
        if (m.currentScene == nullptr || (int) m.editBuffer.size() < sceneSize * 3)
            return;
        std::memmove (m.editBuffer.data() + sceneSize * target, m.currentScene, (size_t) sceneSize);
    }
    m.setCurrentSceneIndex ((uint8_t) target);
    group = m.getEditBuffer();

    if (auto* io = getPanelServices().port())
    {
        auto* proto = &traits.protocol();
        const auto preset = (uint8_t) juce::jmax (0, deviceStateByte (m, 0));
        for (int part = 0; part < m.traits.sceneCount; ++part)
        {
            const auto message = framingA::request::writeCurrentPresetPart (preset, (uint8_t) part, group.data() + sceneSize * part,
                                                                            (size_t) sceneSize);
            io->addOutputMessageFromData (message.data(), (int) message.size(),
                                          [proto] (const juce::MidiMessage& mm, const juce::KIV_MIDI_IO::SendData* sd)
                                          { return proto->setCurrentPresetCheck (mm, sd); },
                                          nullptr, 1000);
        }
        io->addControllerEvent (ccEntry (m, 80), target, 5);
    }
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
}

void KivEditingPanel::showStompMenu (KivImageButton* button)
{
    static const char* const functions[10] = { "- -", "TAP", "CMP", "GATE", "EFX", "EQ", "SR", "MOD", "DLY", "RVB" };
    juce::StringArray rows (functions, 10);
    const int entry = button == footswitchButtonA.get() ? 86 : button == footswitchButtonB.get() ? 87 : 88;
    auto anchor = menuAnchor (*button);
    anchor.x -= juce::jmax (0, anchor.x + KivPopupMenuFramingA::rowWidth - modelChooser->getWidth());
    modelChooser->updateCustomMenu (rows, anchor.x, anchor.y,
                                    [safe = juce::Component::SafePointer<KivEditingPanel> (this), entry] (int v)
                                    {
                                        if (safe == nullptr)
                                            return;
                                        safe->sendValue (ccEntry (safe->mirror(), entry), v);
                                        safe->updateStomp();
                                    });
}
