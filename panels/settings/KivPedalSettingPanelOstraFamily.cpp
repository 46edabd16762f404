/*
 * Shows one scene's pedal assignments as a grid of cells and edits them through a drop-down menu
 * or a two-handle range editor laid over the grid. Both read the scene through the panel and hand
 * changes back to writePedalBytes, which stores them, sends them if the link is open and copies
 * them to the other scenes. A pedal settings notification then makes the panel reread its cells
 * and an open range editor reposition its handles. Overlays hold a reference to the panel, and
 * while it lives they are hidden at once but deleted later, since they often ask for their own
 * removal from a mouse handler.
 */
#include "KivPedalSettingPanelOstraFamily.h"
#include "SettingsCatalogue.h"
#include "SettingsPanelParts.h"
#include "device/SettingsDevice.h"

#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "panels/common/PanelServices.h"
#include "widgets/TextFit.h"

using namespace settingslogic;

namespace
{
const juce::Colour normalColour (0xff333333);    // Kiv_Label_Normal_Preset_User_Colour
// Doubles as the menu's disabled flag: isDisabled compares a label's text colour with this value,
// so it must differ from normalColour and chosenColour.
const juce::Colour disabledColour (0xffb4b4b4);  // Kiv_Label_Disabled_Colour
const juce::Colour chosenColour (0xfff4cc10);    // Kiv_Label_Choose_Colour

juce::Image artwork (const char* name) { return getPanelServices().getImage (juce::String (name) + "_png"); }
} // namespace

//==============================================================================
KivPedalSettingPanelOstraFamily::KivPedalSettingPanelOstraFamily (const OstraSettingsRow& modelTraits)
    : KivOverlayPanel (Ownership::toolbarSlot, { 608, 0, 367, 248 }),
      traits (modelTraits),
      names (modelTraits.pedalAmpExtra, catalogueBlockLists())
{
    setClosesOnOutsideClick (false);   // mouseUp decides
    const bool modeRow = traits.pedalModeRow;
    const int rows = modeRow ? 4 : 3;

    devicePicture.setImage (artwork ("Pedal_Device"));
    devicePicture.setBounds (776, traits.pedalDeviceY, 182, 74);
    addAndMakeVisible (devicePicture);
    for (int r = 0; r < rows; ++r)
    {
        auto* icon = new juce::ImageComponent();
        owned.add (icon);
        // Rows are 40 pixels apart, so r = 2 gives "Pedal_Digit_3" at y = 96, level with the tip
        // and ring cells. The temporary string behind toRawUTF8 lives until the end of this
        // statement, which is long enough for artwork to use it.
        icon->setImage (artwork (("Pedal_Digit_" + juce::String (r + 1)).toRawUTF8()));
        icon->setBounds (624, 16 + 40 * r, 24, 26);
        addAndMakeVisible (icon);
    }
    // Backgrounds are added before the labels that sit on them, because later siblings paint on
    // top. They ignore the mouse so that presses reach the panel.
    auto background = [this] (juce::Rectangle<int> b, const char* name)
    {
        auto* bg = new juce::ImageComponent();
        owned.add (bg);
        bg->setImage (artwork (name));
        bg->setImagePlacement (juce::RectanglePlacement::stretchToFit);
        bg->setBounds (b);
        bg->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (bg);
    };
    for (int y : { 16, 56 })
        for (int x : { 664, 768, 872 })
            background ({ x, y, 86, 26 }, "Pedal_Cell");
    background ({ 664, 96, 86, 26 }, "Pedal_Cell");
    background ({ 768, 96, 86, 26 }, "Pedal_Cell");
    if (modeRow)
        background ({ 664, 136, 86, 26 }, "Pedal_Cell");

    // A clickable cell lets the mouse through, so the panel's own handlers find it by its bounds.
    // A cell that is not clickable takes the mouse itself, and a press on it does not reach those
    // handlers. The returned pointer stays owned by `owned`.
    auto cell = [this] (juce::Rectangle<int> b, const char* text, bool clickable)
    {
        auto* l = new juce::Label (juce::String(), juce::translate (text));
        owned.add (l);
        l->setJustificationType (juce::Justification::centred);
        l->setEditable (false, false, false);
        l->setColour (juce::Label::textColourId, normalColour);
        l->setFont (juce::Font (16.0f));
        l->setBounds (b);
        if (clickable)
            l->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (l);
        return l;
    };
    auto* p1Module = cell ({ 664, 16, 86, 26 }, "----", true);
    model1Cell.reset (cell ({ 768, 16, 86, 26 }, "----", false));
    // Long model names ("BLOOM TRACKER") keep the cells' size and are cut with an ellipsis.
    textfit::markAsName (*model1Cell);
    // cell() has already put the label into `owned`, and model1Cell now holds it too. Removing it
    // without deleting leaves one owner; otherwise it would be deleted twice. The same goes for
    // model2Cell below.
    owned.removeObject (model1Cell.get(), false);
    auto* p1Param = cell ({ 872, 16, 86, 26 }, "----", true);
    auto* p2Module = cell ({ 664, 56, 86, 26 }, "----", true);
    model2Cell.reset (cell ({ 768, 56, 86, 26 }, "----", false));
    textfit::markAsName (*model2Cell);
    owned.removeObject (model2Cell.get(), false);
    auto* p2Param = cell ({ 872, 56, 86, 26 }, "----", true);
    auto* tip = cell ({ 664, 96, 86, 26 }, "T:----", true);
    auto* ring = cell ({ 768, 96, 86, 26 }, "R:----", true);
    // The order is a contract: refresh, menuTypeOf and the mouse handlers address cells by index,
    // with 1 and 3 as the two parameter cells. The mode row may only append 6 and 7.
    clickCells = { p1Module, p1Param, p2Module, p2Param, tip, ring };
    // No image is set here; one appears when overlayNotification receives a pedal state of 1 or 2.
    pedalStatePicture.setBounds (638, traits.pedalStateY, 93, 65);
    addAndMakeVisible (pedalStatePicture);
    if (modeRow)
    {
        auto* mode = cell ({ 664, 136, 86, 26 }, "----", true);
        background ({ 768, 136, 120, 26 }, "Pedal_Cell_Wide");
        auto* option = cell ({ 768, 136, 120, 26 }, "----", true);
        option->toFront (false);
        clickCells.add (mode);
        clickCells.add (option);
    }

    // Fills the cells from the scene already held, so the panel has content before any answer to
    // readPedals and also when the link is closed.
    refresh();
    if (auto& s = settingsparts::settingsOf (traits.deviceId); s.linkOpen())
        s.readPedals();
}

KivPedalSettingPanelOstraFamily::~KivPedalSettingPanelOstraFamily()
{
    // The overlays refer to this panel, so they go while its members still exist. The editor's
    // destructor does not send, so a moved value still waiting for the timer must be flushed
    // first.
    pedalMenu.reset();
    if (valuePanel != nullptr)
        valuePanel->flush();
    valuePanel.reset();
}

std::vector<uint8_t> KivPedalSettingPanelOstraFamily::scene() const
{
    return settingsparts::settingsOf (traits.deviceId).currentScene();
}

// Takes a whole scene but stores only its pedal bytes, 122 to 130, which is 9 bytes. If the
// current scene does not reach byte 130, the new one is shorter than it, or the store refuses,
// nothing is sent, copied or announced. With the link closed the local store and the copy to all
// scenes still happen.
void KivPedalSettingPanelOstraFamily::writePedalBytes (const std::vector<uint8_t>& newScene, bool announce)
{
    auto& s = settingsparts::settingsOf (traits.deviceId);
    const auto sceneSize = s.currentScene().size();
    if (sceneSize <= (size_t) pedal2MaxByte || newScene.size() < sceneSize
        || ! s.setSceneBytes (pedalModeByte, newScene.data() + pedalModeByte, (size_t) (pedal2MaxByte - pedalModeByte + 1)))
        return;
    if (s.linkOpen())
        s.writePedals();
    s.copyPedalsToAllScenes();
    if (announce)
        juce::KivMessageManager::postNotification (NOTIFY_PEDAL_SETTINGS, nullptr, 0);
}

// Hides and detaches the component now but deletes it from a later message, because the caller may
// be one of its own mouse handlers, which must be able to return. The raw pointer is captured
// because callAsync stores a copyable function, which a lambda holding a unique_ptr is not.
void KivPedalSettingPanelOstraFamily::retire (std::unique_ptr<juce::Component> c)
{
    if (c == nullptr)
        return;
    c->setVisible (false);
    if (auto* parent = c->getParentComponent())
        parent->removeChildComponent (c.get());
    juce::MessageManager::callAsync ([p = c.release()] { delete p; });
}

void KivPedalSettingPanelOstraFamily::dropMenu() { retire (std::move (pedalMenu)); }
void KivPedalSettingPanelOstraFamily::dropValuePanel()
{
    // Flushing clears the pending flag, so a timer that still fires before the deferred deletion
    // sends nothing.
    if (valuePanel != nullptr)
        valuePanel->flush();
    retire (std::move (valuePanel));
}

void KivPedalSettingPanelOstraFamily::refresh()
{
    // The menu's texts and greyed entries were worked out from the earlier scene, so it is closed
    // rather than left showing old choices. An open range editor stays, as it follows the same
    // notification itself.
    dropMenu();
    const auto c = names.cells (scene());
    auto set = [] (juce::Label* l, const juce::String& t) { l->setText (t, juce::dontSendNotification); };
    set (clickCells[0], c.module[0]);
    set (model1Cell.get(), c.model[0]);
    set (clickCells[1], c.param[0]);
    set (clickCells[2], c.module[1]);
    set (model2Cell.get(), c.model[1]);
    set (clickCells[3], c.param[1]);
    set (clickCells[4], c.tip);
    set (clickCells[5], c.ring);
    // There are 6 click cells without the mode row and 8 with it.
    if (clickCells.size() > 7)
    {
        set (clickCells[6], c.mode);
        set (clickCells[7], c.modeOption);
    }
}

// A loaded preset is passed on as a pedal settings notification instead of refreshing directly,
// because an open range editor reacts to that id alone. For the pedal state, 1 and 2 pick a
// picture, 0 clears it, and a larger value leaves the current one.
void KivPedalSettingPanelOstraFamily::overlayNotification (int id, void* data, int size)
{
    if (id == NOTIFY_PEDAL_SETTINGS)
        refresh();
    else if (id == NOTIFY_CURRENT_PRESET_LOADED)
        juce::KivMessageManager::postNotification (NOTIFY_PEDAL_SETTINGS, nullptr, 0);
    else if (id == NOTIFY_PEDAL_STATE && data != nullptr && size >= 1)
    {
        const auto state = *static_cast<const uint8_t*> (data);
        if (state > 2)
            return;
        pedalStatePicture.setImage (state == 2 ? artwork ("Pedal_State_Exp") : state == 1 ? artwork ("Pedal_State_Dual") : juce::Image());
        pedalStatePicture.repaint();
    }
}

void KivPedalSettingPanelOstraFamily::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle (cardArea, 5.0f);
}

void KivPedalSettingPanelOstraFamily::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    // These two parameter cells are the ones where a right click opens the range editor.
    for (auto* c : { clickCells[1], clickCells[3] })
        if (c->getBounds().contains (p))
            getPanelServices().showTipText (c, "RightClick Adjust", juce::BubbleComponent::left);
}

void KivPedalSettingPanelOstraFamily::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    for (auto* c : clickCells)
        if (c->getBounds().contains (p))
            pressedCell = c;
}

void KivPedalSettingPanelOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    int released = -1;
    // A click needs its release over the cell recorded by mouseDown, so sliding from one cell to
    // another selects neither.
    for (int i = 0; i < clickCells.size(); ++i)
        if (clickCells[i]->getBounds().contains (p) && clickCells[i] == pressedCell)
        {
            released = i;
            break;
        }

    if (released < 0)
    {
        // A release between cells but inside the card does nothing; outside the card it closes the
        // panel.
        if (! getCardBounds().contains (p))
            closeOverlay();
        return;
    }

    auto* cell = clickCells[released];
    if (e.mods.isPopupMenu())
    {
        dropValuePanel();
        // Index 1 is pedal 1's parameter and 3 is pedal 2's, so `released == 1` below tells the
        // editor which pedal it edits.
        if (released != 1 && released != 3)
            return;
        valuePanel = std::make_unique<KivPedalSetValuePanelOstraFamily> (*this, released == 1);
        addAndMakeVisible (*valuePanel);
    }
    else
    {
        dropMenu();
        pedalMenu = std::make_unique<KivPedalPopupMenuOstraFamily> (*this);
        addAndMakeVisible (*pedalMenu);
        // The menu opens directly below its cell: one at y = 16 with height 26 puts the card at y
        // = 42. Index 2, pedal 2's module, becomes menu type 1. The call may drop the menu and
        // leave pedalMenu null, so do not use it afterwards.
        pedalMenu->updateItemCell (menuTypeOf (released), cell->getX(), cell->getBottom());
    }
    getPanelServices().clearTips();
}

//==============================================================================
KivPedalPopupMenuOstraFamily::KivPedalPopupMenuOstraFamily (KivPedalSettingPanelOstraFamily& owner) : ownerPanel (owner)
{
    item.setName ("item");
    addAndMakeVisible (item);
    // Placed at the panel's origin, so cell positions in panel coordinates can be used here
    // unchanged. The large area also catches releases away from the card, which close the menu.
    setSize (980, 768);
    item.setBounds (0, 0, cellWidth, 408);
    item.setInterceptsMouseClicks (false, false);
    // The labels are created once and reused; updateItemCell sets their text, position and
    // visibility for each menu.
    for (int i = 0; i < cellCount; ++i)
    {
        auto* l = cells.add (new juce::Label ("presetName", juce::translate ("Name")));
        l->setFont (juce::Font (13.0f));
        l->setJustificationType (juce::Justification::centredLeft);
        l->setEditable (false, false, false);
        l->setColour (juce::Label::textColourId, normalColour);
        l->setBounds (0, cellMargin + cellHeight * i, cellWidth, cellHeight);
        l->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (l);
    }
}

// The card grows with the number of texts: 3 entries give 3 * 15 + 2 * 9 = 63 pixels, with the
// third label at y + 39. Labels beyond the entries are hidden, and texts beyond cellCount get no
// label. With nothing to offer, the menu drops itself, and the deferred deletion lets this method
// still return false.
bool KivPedalPopupMenuOstraFamily::updateItemCell (int type, int x, int y)
{
    menuType = type;
    const auto menu = pedalMenu (type, ownerPanel.scene(), ownerPanel.names);
    if (! menu)
    {
        setVisible (false);
        ownerPanel.dropMenu();
        return false;
    }
    setVisible (true);
    const int n = menu->texts.size();
    item.setBounds (x, y, cellWidth, cellHeight * n + 2 * cellMargin);
    for (int i = 0; i < cellCount; ++i)
    {
        auto* c = cells[i];
        c->setVisible (i < n);
        if (i >= n)
            continue;
        c->setText (menu->texts[i], juce::dontSendNotification);
        c->setTopLeftPosition (x, y + cellMargin + cellHeight * i);
        c->setColour (juce::Label::textColourId, menu->disabled[(size_t) i] ? disabledColour : normalColour);
    }
    repaint();
    return true;
}

bool KivPedalPopupMenuOstraFamily::isDisabled (const juce::Label* cell) const
{
    return cell->findColour (juce::Label::textColourId) == disabledColour;
}

void KivPedalPopupMenuOstraFamily::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (item.getBounds().toFloat(), 5.0f);
}

void KivPedalPopupMenuOstraFamily::mouseMove (const juce::MouseEvent& e)
{
    // Greyed labels are skipped because recolouring one would erase its disabled state and make it
    // choosable.
    for (auto* c : cells)
        if (! isDisabled (c))
            c->setColour (juce::Label::textColourId, c->isVisible() && c->getBounds().contains (e.getPosition()) ? chosenColour : normalColour);
}

void KivPedalPopupMenuOstraFamily::mouseDown (const juce::MouseEvent& e)
{
    // Clearing first means that a press on a greyed entry or on empty space leaves no pressed
    // cell, so the release closes the menu without a choice.
    pressedCell = nullptr;
    for (auto* c : cells)
        if (c->isVisible() && c->getBounds().contains (e.getPosition()) && ! isDisabled (c))
        {
            pressedCell = c;
            break;
        }
}

void KivPedalPopupMenuOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    // With no pressed cell indexOf gives -1, and the test stops before the pointer is used.
    // Otherwise the label's index is also the index of the chosen entry.
    const int index = cells.indexOf (pressedCell);
    if (index < 0 || ! pressedCell->isVisible() || ! pressedCell->getBounds().contains (e.getPosition()))
    {
        ownerPanel.dropMenu();
        return;
    }
    // The choice is applied to a copy of the scene, so a refused choice changes nothing and just
    // closes the menu.
    auto s = ownerPanel.scene();
    if (applyPedalChoice (menuType, index, s))
        ownerPanel.writePedalBytes (s, true);   // the refresh drops this menu
    else
        ownerPanel.dropMenu();
}

//==============================================================================
KivPedalSetValuePanelOstraFamily::KivPedalSetValuePanelOstraFamily (KivPedalSettingPanelOstraFamily& owner, bool firstPedal)
    : isFirstPedal (firstPedal), ownerPanel (owner)
{
    // The card is added first so that both handles paint above it. None of the three takes the
    // mouse; the editor tests their bounds itself.
    for (auto* c : { &rangeCard, &minHandle, &maxHandle })
    {
        addAndMakeVisible (c);
        c->setInterceptsMouseClicks (false, false);
    }
    rangeCard.setBounds (666, 51, 250, 123);
    minHandle.setBounds (696, 80, 15, 15);
    maxHandle.setBounds (696, 126, 15, 15);
    setSize (980, 768);
    handleImage = artwork ("Pedal_Handle");
    handleHoverImage = artwork ("Pedal_Handle_Over");
    handlePressedImage = artwork ("Pedal_Handle_Down");
    rangeCard.setImage (artwork ("Pedal_Range_Card"));
    minHandle.setImage (handleImage);
    maxHandle.setImage (handleImage);
    juce::KivMessageManager::getInstance()->addListener (this);
    // Runs the handler once by hand to put the handles at the stored values, without waiting for a
    // notification.
    handleNotification (NOTIFY_PEDAL_SETTINGS, nullptr, 0);
}

KivPedalSetValuePanelOstraFamily::~KivPedalSetValuePanelOstraFamily()
{
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
}

void KivPedalSetValuePanelOstraFamily::updateMinValue (int value) { minHandle.setTopLeftPosition (rangeHandleX (value), minHandle.getY()); }
void KivPedalSetValuePanelOstraFamily::updateMaxValue (int value) { maxHandle.setTopLeftPosition (rangeHandleX (value), maxHandle.getY()); }

void KivPedalSetValuePanelOstraFamily::handleNotification (int id, void*, int)
{
    // During a drag, notifications are ignored so that the handle does not jump away from the
    // mouse.
    if (id != NOTIFY_PEDAL_SETTINGS || draggedHandle != nullptr)
        return;
    const auto s = ownerPanel.scene();
    if (s.size() <= (size_t) pedal2MaxByte)
        return;
    updateMinValue (s[(size_t) (isFirstPedal ? pedal1MinByte : pedal2MinByte)]);
    updateMaxValue (s[(size_t) (isFirstPedal ? pedal1MaxByte : pedal2MaxByte)]);
}

void KivPedalSetValuePanelOstraFamily::paint (juce::Graphics& g)
{
    // Alpha 0x70 is 112 of 255, about 44 percent, so the panel below shows through dimmed. The
    // card and handles are children and paint after this, undimmed.
    g.fillAll (juce::Colour (0x70000000));
}

void KivPedalSetValuePanelOstraFamily::mouseMove (const juce::MouseEvent& e)
{
    for (auto* h : { &minHandle, &maxHandle })
    {
        const auto& want = h->getBounds().contains (e.getPosition()) ? handleHoverImage : handleImage;
        // Setting the image only when it differs avoids a repaint on every mouse move.
        if (h->getImage() != want)
            h->setImage (want);
    }
}

void KivPedalSetValuePanelOstraFamily::mouseDown (const juce::MouseEvent& e)
{
    for (auto* h : { &minHandle, &maxHandle })
        if (h->getBounds().contains (e.getPosition()))
        {
            draggedHandle = h;
            h->setImage (handlePressedImage);
        }
    // A press outside the card closes the editor. Deletion is deferred, so this handler can
    // finish.
    if (! rangeCard.getBounds().contains (e.getPosition()))
        ownerPanel.dropValuePanel();
}

void KivPedalSetValuePanelOstraFamily::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedHandle == nullptr)
        return;
    draggedHandle->setTopLeftPosition (rangeDragX (e.getPosition().x), draggedHandle->getY());
    // Only the moved value is written: the other keeps its stored byte, which a round trip
    // through its handle's pixel position would change.
    const bool isMin = draggedHandle == &minHandle;
    auto s = ownerPanel.scene();
    if (s.size() <= (size_t) pedal2MaxByte)
        return;
    const int byte = isFirstPedal ? (isMin ? pedal1MinByte : pedal1MaxByte) : (isMin ? pedal2MinByte : pedal2MaxByte);
    // The value comes from where the handle was placed, not from the raw mouse position, so the
    // stored byte matches what is shown. Moves that yield the same value return below without a
    // send.
    const auto value = (uint8_t) rangeValueForHandleX (draggedHandle->getX());
    if (s[(size_t) byte] == value)
        return;
    s[(size_t) byte] = value;
    // The byte is stored at once, while sending and copying to all scenes wait for flush.
    settingsparts::settingsOf (ownerPanel.traits.deviceId).setSceneByte (byte, value);
    pendingSend = true;
    // A running timer is not restarted, as steady movement would then postpone the send until the
    // hand stops. Changes at 0, 40 and 90 ms go out together at about 100 ms; one at 120 ms starts
    // a new wait.
    if (! isTimerRunning())
        startTimer (100);
}

void KivPedalSetValuePanelOstraFamily::timerCallback()
{
    // Makes the timer one-shot; the next changed value in mouseDrag starts it again.
    stopTimer();
    flush();
}

void KivPedalSetValuePanelOstraFamily::flush()
{
    if (! pendingSend)
        return;
    pendingSend = false;
    // The moved byte is already in the scene, so passing the scene back serves to send it and copy
    // it to all scenes. It is not announced, so the panel is not refreshed for each step of a
    // drag.
    ownerPanel.writePedalBytes (ownerPanel.scene(), false);
}

void KivPedalSetValuePanelOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    for (auto* h : { &minHandle, &maxHandle })
        h->setImage (h->getBounds().contains (e.getPosition()) ? handleHoverImage : handleImage);
    // Ends the drag, so notifications move the handles again. The last value is then sent at once
    // instead of waiting for the timer.
    draggedHandle = nullptr;
    stopTimer();
    flush();
}
