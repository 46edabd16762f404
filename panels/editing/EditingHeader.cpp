/*
 * Drives the header: the user/factory toggle, the scene toggles, the scene copy menu, the
 * footswitch buttons and the edited mark. The update methods bring device state to the widgets,
 * and headerButtonReleased carries clicks the other way. Both menus reuse modelChooser with a
 * callback that holds a weak pointer to the panel, because the choice arrives later.
 */
#include "KivEditingPanel.h"
#include "PanelPictures.h"

#include "widgets/WidgetServices.h"
#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Header.

void KivEditingPanel::updateScene()
{
    const int s = device().sceneIndex();
    KivToggle* toggles[3] = { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() };
    // An index outside 0..2 leaves the toggles as they are. The other two toggles are not cleared
    // here.
    if (s >= 0 && s <= 2)
        toggles[s]->setToggleState (true, juce::dontSendNotification);
}

void KivEditingPanel::updateStomp()
{
    if (! traits.hasFootswitches || traits.footswitchFirstEntry < 0)
        return;
    KivImageButton* buttons[3] = { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() };
    for (int i = 0; i < 3; ++i)
    {
        const int v = device().ccEntryValue (traits.footswitchFirstEntry + i);
        // Values above 9 show the picture of function 0; 0 to 9 match the rows of showStompMenu.
        const auto pic = picture (panelart::stompFunction (v <= 9 ? v : 0));
        setKivImageButtonImages (*buttons[i], pic, pic, pic);
    }
}

void KivEditingPanel::updateIsEditPreset()
{
    if (traits.hasEditedMark)
        editedMark->setEnabled (device().presetEdited());
}

juce::Point<int> KivEditingPanel::menuAnchor (const juce::Component& c) const
{
    const auto corner = c.getBounds().getBottomRight();
    // The chooser may sit in another parent, so the corner is converted through the component
    // tree. Without a parent, the panel's own position is added instead.
    if (modelChooser != nullptr && modelChooser->getParentComponent() != nullptr)
        return modelChooser->getLocalPoint (this, corner);
    return corner + getPosition();
}

void KivEditingPanel::headerButtonReleased (juce::Button* button)
{
    auto& d = device();

    if (button == userFactoryToggle.get())
    {
        userFactoryToggle->setToggleState (! userFactoryToggle->getToggleState(), juce::dontSendNotification);
        // Asks for the other bank: true when the present state is 0. updateCurrentPreset later
        // sets the toggle from the state the device then holds.
        d.requestUserFactory (d.userFactoryState() == 0);
        return;
    }

    KivToggle* scenes[3] = { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() };
    for (int i = 0; i < 3; ++i)
        if (button == scenes[i])
        {
            // Releasing the scene that is already on sends nothing.
            if (scenes[i]->getToggleState())
                return;
            scenes[i]->setToggleState (true, juce::dontSendNotification);
            // The device's copy changes first, because the refresh below and the scene menu read
            // the scene index from it.
            d.setSceneIndex (i);
            queueController (d.sceneCC(), i);
            // Either the preset is requested again and its arrival redraws the panel, or the
            // stored data already covers the scene and a local redraw is enough.
            if (traits.sceneChangeRereadsPreset)
            {
                d.requestCurrentPreset();
            }
            else
            {
                updateIcon();
                updateCurrentPresetPanel();
            }
            return;
        }

    if (button == copySceneButton.get())
    {
        const int from = d.sceneIndex();
        juce::StringArray rows;
        for (auto& r : sceneCopyRows (from))
            rows.add (r.text);
        auto anchor = menuAnchor (*copySceneButton);
        anchor.x = modelChooser->anchorX (anchor.x);
        // The source scene is captured when the menu opens, so copyScene rebuilds the same rows
        // and the row number points at the target the user saw.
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
    device().copyCurrentSceneTo (rows[(size_t) row].target);
}

void KivEditingPanel::showStompMenu (KivImageButton* button)
{
    static const char* const functions[10] = { "- -", "TAP", "CMP", "GATE", "EFX", "EQ", "SR", "MOD", "DLY", "RVB" };
    juce::StringArray rows (functions, 10);
    // Buttons A, B and C use consecutive entries: with a first entry of 12, C is entry 14.
    const int entry = traits.footswitchFirstEntry + (button == footswitchButtonA.get() ? 0 : button == footswitchButtonB.get() ? 1 : 2);
    auto anchor = menuAnchor (*button);
    anchor.x = modelChooser->anchorX (anchor.x);
    modelChooser->updateCustomMenu (rows, anchor.x, anchor.y,
                                    [safe = juce::Component::SafePointer<KivEditingPanel> (this), entry] (int v)
                                    {
                                        if (safe == nullptr)
                                            return;
                                        // The row number is the function's value, so "GATE" in row
                                        // 3 sends 3. The controller is looked up when the choice
                                        // is made, not when the menu opens.
                                        safe->sendValue (safe->device().ccEntry (entry), v);
                                        safe->updateStomp();
                                    });
}
