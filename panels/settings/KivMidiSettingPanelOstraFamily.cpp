/*
 * Lets the user reassign the CC number of each function on a private copy of the device's map,
 * workingTable. The panel fills one cell per entry from that copy; a click in a cell's new-CC
 * column reaches CellRoot, which has the panel open a picker of free numbers. The picker writes
 * its choice into workingTable and has the rows refilled. Only Apply hands the table to the device
 * settings; Cancel or a click outside the card drops the edits. Cells also listen to the message
 * manager, to refresh their range text when the device changes a controller.
 */
#include "KivMidiSettingPanelOstraFamily.h"
#include "SettingsCatalogue.h"
#include "SettingsLogic.h"

#include "app/CommonCode.h"
#include "link/KivMessageManager.h"
#include "device/SettingsDevice.h"
#include "panels/settings/SettingsPanelParts.h"
#include "link/NotificationId.h"
#include "panels/common/PanelServices.h"
#include "widgets/TextFit.h"

#include <cmath>

using namespace settingslogic;

namespace
{
int nearest (float fraction, int size) { return (int) std::nearbyint (fraction * (float) size); }
juce::Image artwork (const char* name) { return getPanelServices().getImage (juce::String (name) + "_png"); }
} // namespace

//==============================================================================
KivMidiSettingPanelCellOstraFamily::KivMidiSettingPanelCellOstraFamily (const OstraSettingsRow& modelTraits) : traits (modelTraits)
{
    juce::KivMessageManager::getInstance()->addListener (this);
    addAndMakeVisible (backgroundImage);
    backgroundImage.setImage (artwork ("Midi_Row"), juce::RectanglePlacement::stretchToFit);
    for (auto* l : { &idLabel, &nameLabel, &defaultCcLabel, &newCcLabel, &rangeLabel })
    {
        l->setFont (juce::Font (15.0f));
        l->setJustificationType (juce::Justification::centred);
        l->setEditable (false, false, false);
        l->setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
        l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (l);
    }
    // The function names and ranges are fixed English texts, some longer than their columns
    // ("Compressor Knob 1"): they take narrower letters rather than lose their numbers.
    textfit::allowNarrowerLetters (nameLabel);
    textfit::allowNarrowerLetters (rangeLabel);
    // Clicks pass through the cell and its labels to CellRoot, whose mouseUp works out the row. If
    // the cell took them, no picker would open.
    setInterceptsMouseClicks (false, false);
    setSize (645, 23);
}

KivMidiSettingPanelCellOstraFamily::~KivMidiSettingPanelCellOstraFamily()
{
    // The manager holds a pointer to this cell, so it must be removed before the cell goes. The
    // pointer is tested because there may be no manager at this point.
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
}

void KivMidiSettingPanelCellOstraFamily::resized()
{
    const int w = getWidth(), h = getHeight();
    const int lh = nearest (0.8696f, h), top = nearest (0.5217f, h) - lh / 2;
    backgroundImage.setBounds (getLocalBounds());
    idLabel.setBounds (nearest (0.0202f, w), top, nearest (0.093f, w), lh);
    nameLabel.setBounds (nearest (0.138f, w), top, nearest (0.2093f, w), lh);
    defaultCcLabel.setBounds (nearest (0.4016f, w), top, nearest (0.093f, w), lh);
    // Also the click target that opens the picker: CellRoot::mouseUp tests these bounds. In a cell
    // 645 wide it spans x = 356 to 511.
    newCcLabel.setBounds (nearest (0.5519f, w), top, 155, lh);
    rangeLabel.setBounds (nearest (0.8341f, w), top, nearest (0.124f, w), lh);
}

void KivMidiSettingPanelCellOstraFamily::updateInfo (int index, unsigned char cc)
{
    // Both are kept for later: updateRange() reads `entry`, so it must be set before the call
    // below, and handleNotification() compares incoming controllers with ccNumber. The default
    // number of an entry is its own index, so entry 7 shows 8 as its row number and 7 as its
    // default CC.
    entry = index;
    ccNumber = cc;
    idLabel.setText (juce::String (index + 1), juce::dontSendNotification);
    defaultCcLabel.setText (juce::String (index), juce::dontSendNotification);
    nameLabel.setText (midiFunctionName (index), juce::dontSendNotification);
    newCcLabel.setText (ccText (cc), juce::dontSendNotification);
    updateRange();
}

void KivMidiSettingPanelCellOstraFamily::updateRange()
{
    // By the row's function: the field the entry addresses, whatever CC number it carries.
    rangeLabel.setText (rangeTextForEntry (entry, catalogueBlockCounts(), settingsparts::settingsOf (traits.deviceId).entrySceneByte (entry)),
                        juce::dontSendNotification);
}

void KivMidiSettingPanelCellOstraFamily::handleNotification (int id, void* data, int size)
{
    // The id is tested first, so the data of other notifications is never read as a control
    // change. A payload that cannot be read is ignored.
    if (ControlChangePayload cc; id == NOTIFY_DEVICE_CC && ControlChangePayload::read (data, size, cc) && cc.controller == ccNumber)
        updateRange();
}

//==============================================================================
KivMidiSettingPanelOstraFamily::KivMidiSettingPanelOstraFamily (const OstraSettingsRow& modelTraits) : traits (modelTraits)
{
    setLookAndFeel (&lookAndFeel);
    cardArea = std::make_unique<juce::Component>();
    addAndMakeVisible (*cardArea);
    scrollTrack = std::make_unique<juce::ImageComponent>();
    addAndMakeVisible (*scrollTrack);
    viewport = std::make_unique<juce::Viewport>();
    viewport->setScrollBarsShown (true, false, true, false);
    viewport->setScrollBarThickness (11);
    addAndMakeVisible (*viewport);
    titleImage = std::make_unique<KivImageLanguage>();
    addAndMakeVisible (*titleImage);
    defaultButton = std::make_unique<KivButtonLanguage>();
    applyButton = std::make_unique<KivButtonLanguage>();
    cancelButton = std::make_unique<KivButtonLanguage>();
    // Fixed positions made for the 980 x 768 panel: the buttons fill y = 668 to 701, between the
    // viewport's end at 661 and the white card's lower edge at 704. resized() does not move them.
    defaultButton->setBounds (405, 668, 124, 33);
    applyButton->setBounds (540, 668, 124, 33);
    cancelButton->setBounds (675, 668, 124, 33);
    for (auto* b : { defaultButton.get(), applyButton.get(), cancelButton.get() })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }
    // Calls resized(), which dereferences cardArea, scrollTrack, viewport and titleImage; all four
    // must have been created by now.
    setSize (980, 768);
    scrollTrack->setImage (artwork ("Midi_Scroll_Track"), juce::RectanglePlacement::stretchToFit);

    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    defaultButton->setImages ("UI_Button_Default_N", "UI_Button_Default_O", "UI_Button_Default_D", suffix);
    applyButton->setImages ("UI_Button_Apply_N", "UI_Button_Apply_O", "UI_Button_Apply_D", suffix);
    cancelButton->setImages ("UI_Button_Cancel_N", "UI_Button_Cancel_O", "UI_Button_Cancel_D", suffix);
    titleImage->setImage ("UI_MIDI_Image_Title", suffix);

    // A copy: edits stay in it until apply(), so closing the panel without Apply leaves the
    // device's map as it was.
    workingTable = settingsparts::settingsOf (traits.deviceId).midiMap();

    cellRoot = std::make_unique<CellRoot> (*this);
    for (int i = 0; i < midiMapRows; ++i)
    {
        auto* row = cellRoot->cells.add (new KivMidiSettingPanelCellOstraFamily (traits));
        // An entry beyond the table's end is shown as CC 0; updateRows() does the same.
        row->updateInfo (i, i < (int) workingTable.size() ? workingTable[(size_t) i] : 0);
        row->setTopLeftPosition (0, 23 * i);
        cellRoot->addAndMakeVisible (row);
    }
    cellRoot->setSize (getWidth(), midiMapRows * 23);
    viewport->setViewedComponent (cellRoot.get(), false);
    resized();
}

KivMidiSettingPanelOstraFamily::~KivMidiSettingPanelOstraFamily()
{
    // A picker still open when the panel is deleted from outside goes with it.
    delete picker.getComponent();
    // The viewport does not own cellRoot (the `false` in the constructor), so it lets go before
    // the members are destroyed.
    viewport->setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void KivMidiSettingPanelOstraFamily::resized()
{
    const int w = getWidth(), h = getHeight();
    auto centred = [] (int cx, int cy, int cw, int ch) { return juce::Rectangle<int> (cx - cw / 2, cy - ch / 2, cw, ch); };
    // An unpainted child that marks what counts as the card in mouseUp(). At 980 x 768 it covers
    // 167, 85 to 814, 707: the white card that paint() draws from y = 104 and the column heading
    // above it.
    cardArea->setBounds (centred (nearest (0.4995f, w), nearest (0.5156f, h), nearest (0.6602f, w), nearest (0.8099f, h)));
    scrollTrack->setBounds (nearest (0.8133f, w), nearest (0.1419f, h), nearest (0.0143f, w), 552);
    viewport->setBounds (centred (nearest (0.5005f, w), nearest (0.5013f, h), nearest (0.6582f, w), nearest (0.7188f, h)));
    titleImage->setBounds (168, 86, 645, 24);
}

void KivMidiSettingPanelOstraFamily::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0x70000000));
    const int cw = nearest (0.6582f, w), ch = nearest (0.7812f, h);
    g.setColour (juce::Colours::white);
    // The column heading straddles the card's upper edge.
    g.fillRoundedRectangle ((float) (nearest (0.5005f, w) - cw / 2), (float) (nearest (0.526f, h) - ch / 2), (float) cw, (float) ch, 5.0f);
}

void KivMidiSettingPanelOstraFamily::updateRows()
{
    for (int i = 0; i < cellRoot->cells.size(); ++i)
        cellRoot->cells[i]->updateInfo (i, i < (int) workingTable.size() ? workingTable[(size_t) i] : 0);
}

void KivMidiSettingPanelOstraFamily::buttonClicked (juce::Button* b)
{
    if (b == defaultButton.get())
    {
        // Entry i gets CC i. The loop covers the whole table, so entries without a visible row are
        // reset too. The device is not touched before Apply.
        for (size_t i = 0; i < workingTable.size(); ++i)
            workingTable[i] = (uint8_t) i;
        updateRows();
    }
    else if (b == applyButton.get())
    {
        // Refused while another operation runs: the panel stays, with the map as edited.
        if (apply())
            getPanelServices().closePopupPanel();
    }
    else if (b == cancelButton.get())
        getPanelServices().closePopupPanel();
}

// Passes on the whole table, including entries that have no row. The result tells buttonClicked()
// whether it may close the panel.
bool KivMidiSettingPanelOstraFamily::apply()
{
    // Program and device take the new map at the same point of the queue.
    return settingsparts::settingsOf (traits.deviceId).applyMidiMap (workingTable);
}

void KivMidiSettingPanelOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, so the position is converted and
    // tested: a press outside that is let go over the card does not close the panel.
    if (! cardArea->getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        getPanelServices().closePopupPanel();
}

void KivMidiSettingPanelOstraFamily::openPicker (int row)
{
    // At most one picker exists. This also removes one that is hidden and waiting for its deferred
    // deletion; with none open, deleting null does nothing.
    delete picker.getComponent();
    auto* opened = new KivMidiSettingValuePanelOstraFamily (*this, row);   // deletes itself, or goes with this panel
    picker = opened;
    // Covers the whole panel, so rows and buttons underneath cannot be clicked while a number is
    // being chosen.
    opened->setBounds (getLocalBounds());
    addAndMakeVisible (opened);
}

void KivMidiSettingPanelOstraFamily::CellRoot::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    // Label bounds are relative to their cell, hence the shift by the cell's position. For i = 2
    // the cell starts at y = 46 and the label 2 pixels lower, so y = 48 to 67 hits it. A click in
    // another column does nothing.
    for (int i = 0; i < cells.size(); ++i)
        if (cells[i]->newCcLabel.getBounds().translated (cells[i]->getX(), cells[i]->getY()).contains (p))
        {
            panel.openPicker (i);
            return;
        }
}

//==============================================================================
KivMidiSettingValuePanelOstraFamily::KivMidiSettingValuePanelOstraFamily (KivMidiSettingPanelOstraFamily& owner, int row)
    : rowIndex (row), panel (owner)
{
    for (auto [image, name] : std::initializer_list<std::pair<juce::ImageComponent*, const char*>> { { &gridImage, "Midi_Grid" },
                                                                                                     { &numbersImage, "Midi_Numbers" } })
    {
        addAndMakeVisible (image);
        image->setImage (artwork (name), juce::RectanglePlacement::stretchToFit);
        image->setInterceptsMouseClicks (false, false);
    }
    setSize (owner.getWidth(), owner.getHeight());
    // Free among the entries that have a row; the entries behind them (OstraPlus's footswitch
    // functions) are not looked at.
    const auto itemPicture = artwork ("Midi_Item");
    // Works from the edited table, not the device's map: a number given up by an edit not yet
    // applied can be picked again at once, and one just assigned is no longer offered.
    for (int cc : freeControllers (owner.workingTable, owner.cellRoot->cells.size()))
    {
        auto* item = items.add (new juce::ImageComponent());
        item->setImage (itemPicture, juce::RectanglePlacement::stretchToFit);
        item->setBounds (pickerItemBounds (cc));
        // The component ID carries the CC number to mouseUp(), which turns it back into an
        // integer.
        item->setComponentID (juce::String (cc));
        item->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (item);
    }
    // The items were added after the numbers picture and would cover its digits.
    numbersImage.toFront (false);
}

void KivMidiSettingValuePanelOstraFamily::resized()
{
    // At 980 x 768 this is 179, 144, 623 x 481, the same rectangle that paint() fills although its
    // centre fractions differ slightly. mouseUp() takes these bounds as the picker's inside.
    const int w = nearest (0.6357f, getWidth()), h = nearest (0.6263f, getHeight());
    const juce::Rectangle<int> r (nearest (0.4995f, getWidth()) - w / 2, nearest (0.5006f, getHeight()) - h / 2, w, h);
    gridImage.setBounds (r);
    numbersImage.setBounds (r);
}

void KivMidiSettingValuePanelOstraFamily::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xbf000000));
    const int w = nearest (0.6357f, getWidth()), h = nearest (0.6263f, getHeight());
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle ((float) (nearest (0.5f, getWidth()) - w / 2), (float) (nearest (0.5f, getHeight()) - h / 2), (float) w, (float) h, 5.0f);
}

void KivMidiSettingValuePanelOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    // After close() the picker lives on until the message loop deletes it; clicks arriving in
    // between must not store a second choice.
    if (closing)
        return;
    const auto p = e.getEventRelativeTo (this).getPosition();
    for (auto* item : items)
        if (item->getBounds().contains (p))
        {
            // A row without a table entry stores nothing, but the picker still closes.
            if (rowIndex >= 0 && rowIndex < (int) panel.workingTable.size())
                panel.workingTable[(size_t) rowIndex] = (uint8_t) item->getComponentID().getIntValue();
            panel.updateRows();
            close();
            return;
        }
    // A click inside the grid on a number that is not free hits no item and leaves the picker
    // open.
    if (! gridImage.getBounds().contains (p))
        close();
}

void KivMidiSettingValuePanelOstraFamily::close()
{
    closing = true;
    setVisible (false);
    // Deletion waits for the message loop because close() is called from this object's own
    // mouseUp(). If the panel deletes the picker first, the SafePointer is null by then and the
    // delete does nothing.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (this)] { delete safe.getComponent(); });
}
