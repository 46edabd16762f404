/*
 * Shows a column of presets whose labels, names, current slot and operations come from a
 * device::SideListSource, with user and factory tabs where the source has them. The same rows
 * serve both banks: relabel gives them the slots from a base upwards, and presetType tells which
 * bank is shown. A press selects through the source; in the user bank it also prepares a drag that
 * mouseDrag and two timers continue and mouseUp ends with a swap. The list does not change preset
 * data itself, so its labels follow notifications, one of which can also break off a drag.
 */
#include "KivSidePanelShared.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"
#include "EditingPanelTraits.h"
#include "device/ModelDevice.h"

#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "widgets/WidgetServices.h"
#include "widgets/TextFit.h"

using namespace editing;

namespace
{
const juce::Colour sideLabelColour (0xFFDDDDDD);   // Kiv_Label_Normal_Preset_User_Side_Panel_Colour
const juce::Colour factoryLabelColour (0xFF9E9E9E); // Kiv_Label_Normal_Preset_Factory_Colour
/** The height of a row's words, plain or (the current row, the dragged one) bold: their letters,
    descenders and accents included, stand within the row's labels. */
constexpr float rowTextHeight = 16.0f;
}

//==============================================================================
KivSidePanelCellShared::KivSidePanelCellShared (device::SideListSource& s) : source (s)
{
    for (auto* l : { &indexLabel, &nameLabel })
    {
        addAndMakeVisible (l);
        l->setEditable (false, false, false);
        l->setFont (fontPlain.withHeight (rowTextHeight));
    }
    indexLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    textfit::markAsName (nameLabel);
    setInterceptsMouseClicks (false, false);
    setSize (254, 28);
}

void KivSidePanelCellShared::paint (juce::Graphics& g)
{
    if (selected)
        g.fillAll (juce::Colour (0xFF2C77CF));
    else if (dragCopy)
        g.fillAll (juce::Colour (0x802C77CF));
}

void KivSidePanelCellShared::resized()
{
    const int r = juce::roundToInt (getHeight() / 2.0);
    indexLabel.setBounds (10, r - 10, 50, 20);
    nameLabel.setBounds (60, r - 10, 194, 20);
}

void KivSidePanelCellShared::select()
{
    selected = true;
    dragCopy = false;
    repaint();
    indexLabel.setFont (fontBold.withHeight (rowTextHeight));
    nameLabel.setFont (fontBold.withHeight (rowTextHeight));
}

void KivSidePanelCellShared::unselect()
{
    selected = false;
    dragCopy = false;
    repaint();
    indexLabel.setFont (fontPlain.withHeight (rowTextHeight));
    nameLabel.setFont (fontPlain.withHeight (rowTextHeight));
}

// The slot counts through both banks, so a factory row holds the user count plus its row number.
// It is stored because dragging reads source and target from presetIndex.
void KivSidePanelCellShared::updateID (int16_t slot)
{
    indexLabel.setText (source.slotLabel (slot), juce::dontSendNotification);
    presetIndex = slot;
}

void KivSidePanelCellShared::updateName (int16_t slot)
{
    nameLabel.setText (source.presetName (slot), juce::dontSendNotification);
}

//==============================================================================
CellRootShared::CellRootShared (device::SideListSource& s, juce::Viewport& v, KivSidePanelShared& side)
    : source (s), viewport (&v), sidePanel (&side)
{
    juce::KivMessageManager::getInstance()->addListener (this);
    // The row count is fixed here; switching banks changes the slots shown, not the rows.
    for (int i = 0; i < source.rowCount(); ++i)
    {
        auto* row = rows.add (new KivSidePanelCellShared (source));
        row->setTopLeftPosition (0, i * 28);
        row->updateID ((int16_t) i);
        row->updateName ((int16_t) i);
        addAndMakeVisible (row);
    }
    rowHeight = rows.isEmpty() ? 28 : rows[0]->getHeight();
    // A list built over names the program holds already (the window's panels are built anew at
    // each connect, a reconnect's too) shows them as a refresh would from its first picture.
    relabel (0, 1);
}

CellRootShared::~CellRootShared()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
    stopTimer (1);
    stopTimer (2);
}

int CellRootShared::screenY (const juce::MouseEvent& e) const
{
    // Screen coordinates stay valid while a timer moves the list under a resting pointer.
    return e.getScreenY();
}

int CellRootShared::indexForTop (int top) const
{
    // Adding a half rounds to the nearest row: with rows of 28, a top of 69 gives 2 and a top of
    // 70 gives 3. The clamp returns 0 for an empty list.
    const int index = (int) ((float) top / (float) rowHeight + 0.5f);
    return juce::jlimit (0, juce::jmax (0, rows.size() - 1), index);
}

// Callers make sure that dragRow exists. The pressed row shows the preset that would come to its
// place, and its presetIndex becomes the swap target.
void CellRootShared::placeDragRow (int top)
{
    dragRow->setBounds (dragRow->getX(), top, getWidth(), rowHeight);
    dropIndex = indexForTop (top);
    if (pressedRow != nullptr)
    {
        pressedRow->updateID ((int16_t) dropIndex);
        pressedRow->updateName ((int16_t) dropIndex);
    }
}

void CellRootShared::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before select is called, so that a notification arriving during the selection does
    // not find a drag to end.
    rowHeld = false;
    int i = 0;
    while (i < rows.size() && ! rows[i]->getBounds().contains (e.getPosition()))
        ++i;
    // Turns the row into a slot of the shown bank: with 100 user presets, row 3 of the factory tab
    // is slot 103. Past the last row the value is not used.
    const int index = (sidePanel->presetType == 2 ? source.userPresetCount() : 0) + i;
    if (i < rows.size() && index != source.currentSlot())
    {
        // Both conditions are needed to stop here: a selection that fails while the source is not
        // busy goes on as an ordinary press. Clearing pressedRow makes the following drag and
        // release do nothing.
        if (! source.select (index) && source.busy())
        {
            // Refused while an operation runs: the list keeps its marks and nothing is dragged.
            pressedRow = nullptr;
            return;
        }
    }
    lastPointerY = screenY (e);
    dropIndex = -1;
    if (pressedRow != nullptr)
    {
        pressedRow->unselect();
        pressedRow = nullptr;
    }
    for (int above = 0; above < juce::jmin (i, rows.size()); ++above)
        rows[above]->unselect();
    if (i >= rows.size())
        return;
    // Factory rows are selected but never dragged.
    if (sidePanel->presetType != 1)
    {
        rows[i]->select();
        return;
    }

    if (dragRow == nullptr)
    {
        dragRow = std::make_unique<KivSidePanelCellShared> (source);
        addAndMakeVisible (dragRow.get());
        dragRow->toFront (false);
    }

    // dragRow takes the slot from the pressed row before that row is given the drop place. Both
    // start equal, so a plain click ends without a swap.
    pressedRow = rows[i];
    pressedRow->select();
    dragRow->setTopLeftPosition (pressedRow->getPosition());
    dragRow->updateID (pressedRow->presetIndex);
    dragRow->updateName (pressedRow->presetIndex);
    dragRow->dragCopy = true;
    dragRow->selected = false;
    dragRow->repaint();
    dragRow->indexLabel.setFont (fontBold.withHeight (rowTextHeight));
    dragRow->nameLabel.setFont (fontBold.withHeight (rowTextHeight));

    dropIndex = indexForTop (pressedRow->getY());
    pressedRow->updateID ((int16_t) dropIndex);
    pressedRow->updateName ((int16_t) dropIndex);
    // Read after select, so that a slot made current by this press is not taken for a change from
    // elsewhere. rowHeld comes last, when the rows and the slot that handleNotification compares
    // are in place.
    currentAtPress = source.currentSlot();
    rowHeld = true;
}

void CellRootShared::mouseDrag (const juce::MouseEvent& e)
{
    // The bank is tested again because the tab can change between press and drag.
    if (dragRow == nullptr || pressedRow == nullptr || sidePanel->presetType != 1)
        return;
    dragRow->setVisible (true);

    const int y = screenY (e);
    int newTop = dragRow->getY() + (y - lastPointerY);
    // A pointer moving down ends scrolling up, and the reverse. While a timer still runs, it
    // places the row and this method just records the pointer.
    if (lastPointerY < y && isTimerRunning (1))
        stopTimer (1);
    else if (lastPointerY > y && isTimerRunning (2))
        stopTimer (2);
    lastPointerY = y;
    if (isTimerRunning (1) || isTimerRunning (2))
        return;

    const int viewTop = viewport->getViewPositionY(), viewHeight = viewport->getHeight();
    if (newTop < 0)
        newTop = 0;
    else if (dragRow->getY() < viewTop)
        startTimer (1, scrollInterval);
    else if (newTop + rowHeight > viewTop + viewHeight)
        startTimer (2, scrollInterval);
    else if (newTop + rowHeight > getHeight())
        newTop = getHeight() - rowHeight;

    newTop = juce::jlimit (0, juce::jmax (0, getHeight() - rowHeight), newTop);
    placeDragRow (newTop);
}

// Each tick moves the view by 10 px and puts the dragged row at its leading edge: scrolling up
// from 280 gives a top of 270, and 270 / 28 + 0.5 rounds down to drop row 10.
void CellRootShared::timerCallback (int id)
{
    if (dragRow == nullptr || (id != 1 && id != 2))
        return;
    int top;
    if (id == 1)
    {
        viewport->setViewPosition (viewport->getViewPositionX(), viewport->getViewPositionY() - 10);
        top = viewport->getViewPositionY();
    }
    else
    {
        viewport->setViewPosition (viewport->getViewPositionX(), viewport->getViewPositionY() + 10);
        top = viewport->getViewPositionY() + viewport->getHeight() - rowHeight;
    }
    placeDragRow (juce::jlimit (0, juce::jmax (0, getHeight() - rowHeight), top));
}

void CellRootShared::mouseUp (const juce::MouseEvent&)
{
    rowHeld = false;
    // After endDrag pressedRow is null, so the release of a drag that was broken off stops here.
    if (pressedRow == nullptr || dragRow == nullptr || ! dragRow->isVisible() || sidePanel->presetType != 1)
        return;
    dragRow->setVisible (false);
    stopTimer (1);
    stopTimer (2);

    // The pressed row showed the drop place during the drag; it takes its own preset back at
    // once. A swap the device makes relabels the list when the device state follows; one that
    // is refused or not answered leaves the list as the device has it.
    const int from = dragRow->presetIndex, target = pressedRow->presetIndex;
    pressedRow->updateID ((int16_t) from);
    pressedRow->updateName ((int16_t) from);
    if (from != target)
        source.swap (from, target);
}

bool CellRootShared::dragging() const
{
    // True from the press on, even before the pointer has moved.
    return rowHeld && pressedRow != nullptr && dragRow != nullptr;
}

// Call this only while dragging() holds, as both rows are used unchecked. The pressed row gets its
// own slot back from dragRow, which still has it, and the null pressedRow turns later drag events
// into no-ops until the next press.
void CellRootShared::endDrag()
{
    dragRow->setVisible (false);
    stopTimer (1);
    stopTimer (2);
    pressedRow->updateID (dragRow->presetIndex);
    pressedRow->updateName (dragRow->presetIndex);
    pressedRow->unselect();
    pressedRow = nullptr;
    rowHeld = false;
}

// base is the slot of the first row; bank picks the colour. The mark appears only if the current
// slot lies in the range shown: with base 100 and current slot 5, no row matches and the list has
// no marked row.
void CellRootShared::relabel (int base, int bank)
{
    const int current = source.currentSlot();
    const auto colour = bank == 1 ? sideLabelColour : factoryLabelColour;
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i];
        row->updateID ((int16_t) (base + i));
        row->updateName ((int16_t) (base + i));
        row->indexLabel.setColour (juce::Label::textColourId, colour);
        row->nameLabel.setColour (juce::Label::textColourId, colour);
        if (base + i == current)
            row->select();
        else
            row->unselect();
    }
}

void CellRootShared::handleNotification (int id, void* data, int size)
{
    // Another preset became current while a row is dragged (chosen on the device, or followed
    // there): the drag ends without a swap, so that the release exchanges nothing the user did
    // not see and makes no slot current that the device did not choose.
    if (dragging() && source.currentSlot() != currentAtPress)
        endDrag();
    const int userCount = source.userPresetCount();
    if (id == NOTIFY_SIDE_LIST_REFRESH)
    {
        // The rows follow the tabs.
        const int type = sidePanel->presetType;
        relabel (type == 2 ? userCount : 0, type);
    }
    else if (id == NOTIFY_PRESET_NAMES_CHANGED)
    {
        // The rows follow the bank of the current preset.
        const int bank = source.bankFlag();
        // With another bank flag the rows stay as they are.
        if (bank == 1 || bank == 2)
            relabel (bank == 2 ? userCount : 0, bank);
    }
    else if (id == NOTIFY_SIDE_LIST_SCROLL)
    {
        // A row clicked here stays under the pointer.
        if (PresetRecallOrigin from; readRecallOrigin (data, size, from) && from == PresetRecallOrigin::sideList)
            return;
        // Takes the bank's first slot off to get a row: with 100 user presets, slot 103 in bank 2
        // is row 3, so the view goes to 3 * 28 = 84. Negative results scroll to the top.
        const int a = source.currentSlot() - (source.bankFlag() == 2 ? userCount : 0);
        viewport->setViewPosition (0, juce::jmax (0, a) * rowHeight);
    }
}

//==============================================================================
KivSidePanelShared::KivSidePanelShared (const EditingPanelTraits& t) : KivSidePanelShared (device::forId (t.deviceId)->sideList()) {}

KivSidePanelShared::KivSidePanelShared (device::SideListSource& s) : source (&s)
{
    setLookAndFeel (&lookAndFeel);
    juce::KivMessageManager::getInstance()->addListener (this);
    // The tabs take the top 25 px and the viewport loses the same height, so the panel stays 735
    // high either way.
    const bool tabs = source->hasTabs();
    const int top = tabs ? 25 : 0;

    addAndMakeVisible (scrollTrack);
    scrollTrack.setBounds (234, tabs ? 24 : 0, 14, tabs ? 730 : 735);
    scrollTrack.setImage (getPanelServices().getImage (panelart::sideScrollTrack), juce::RectanglePlacement::stretchToFit);

    addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (11);
    viewport.setBounds (0, top, 246, 735 - top);
    if (tabs)
    {
        userTab = std::make_unique<KivImageButton>();
        userTab->setName ("USER");
        userTab->setBounds (24, 3, 80, 22);
        factoryTab = std::make_unique<KivImageButton>();
        factoryTab->setName ("FACTORY");
        factoryTab->setBounds (142, 3, 80, 22);
        for (auto* tab : { userTab.get(), factoryTab.get() })
        {
            tab->addListener (this);
            addAndMakeVisible (tab);
        }
        setButtonType (1);
    }
    setSize (246, 735);

    auto* root = new CellRootShared (*source, viewport, *this);
    root->setSize (getWidth(), root->rows.size() * root->rowHeight);
    cellRoot = root;
    viewport.setViewedComponent (root, true);
    // The resized call inside setSize found no root yet; this one sets the widths of list and
    // rows.
    resized();
}

KivSidePanelShared::~KivSidePanelShared()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
    // Deletes the list, which the viewport owns, while the source pointer and the panel it refers
    // to are still there.
    viewport.setViewedComponent (nullptr, true);
    setLookAndFeel (nullptr);
}

void KivSidePanelShared::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0D0F12));
}

void KivSidePanelShared::resized()
{
    viewport.setSize (getWidth(), getHeight() - viewport.getY());
    if (cellRoot == nullptr)
        return;
    cellRoot->setSize (getWidth() - viewport.getScrollBarThickness(), cellRoot->getHeight());
    for (auto* row : cellRoot->rows)
    {
        row->setSize (getWidth(), row->getHeight());
        row->repaint();
    }
}

void KivSidePanelShared::setButtonType (int type)
{
    // Stored before the return because the list reads it even without tabs, for the base slot and
    // for whether rows can be dragged. Values other than 1 and 2 leave the tab pictures alone.
    presetType = type;
    if (userTab == nullptr || (type != 1 && type != 2))
        return;
    // The active tab shows its picture at full strength and does not react to hovering.
    auto look = [] (const juce::String& name, bool active)
    {
        auto p = getPanelServices().getImage (name);
        if (p.isValid() && ! active)
        {
            // Images share their pixels when copied by value, so without a real copy the dimming
            // would also change the picture held elsewhere.
            p = p.createCopy();
            p.multiplyAllAlphas (0.45f);
        }
        return p;
    };
    const bool user = type == 1;
    const auto userActive = look (panelart::user, true), userIdle = look (panelart::user, false);
    const auto factoryActive = look (panelart::factory, true), factoryIdle = look (panelart::factory, false);
    if (user)
    {
        setKivImageButtonImages (*userTab, userActive, userActive, userActive);
        setKivImageButtonImages (*factoryTab, factoryIdle, factoryActive, factoryActive);
    }
    else
    {
        setKivImageButtonImages (*userTab, userIdle, userActive, userActive);
        setKivImageButtonImages (*factoryTab, factoryActive, factoryActive, factoryActive);
    }
}

void KivSidePanelShared::buttonClicked (juce::Button* b)
{
    if (b == nullptr || (b != userTab.get() && b != factoryTab.get()))
        return;
    // The type must be set before the refresh is posted, because the list reads it to choose its
    // slots.
    setButtonType (b == userTab.get() ? 1 : 2);
    juce::KivMessageManager::postNotification (NOTIFY_SIDE_LIST_REFRESH, nullptr, 0);
}

void KivSidePanelShared::handleNotification (int id, void*, int)
{
    if (id == NOTIFY_PRESET_LIST_CHANGED)
    {
        // The tab goes to the bank of the current preset first, so the refresh then fills the rows
        // from that bank.
        setButtonType (source->bankFlag());
        juce::KivMessageManager::postNotification (NOTIFY_SIDE_LIST_REFRESH, nullptr, 0);
    }
}
