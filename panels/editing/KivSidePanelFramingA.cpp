/*
 * Lists the presets of the mirror in a scrolling column, where a press makes a preset current and
 * a drag exchanges two of them. CellRootFramingA takes the mouse events for its rows: mouseDown
 * selects and prepares a floating copy of the row, mouseDrag and two scroll timers move it, and
 * mouseUp passes both slots to swapPresets, which changes the mirror and then sends the request.
 * During a drag the floating row holds the source slot and the pressed row the target slot.
 * Relabelling comes through notifications, which read the mirror again.
 */
#include "KivSidePanelFramingA.h"
#include "PanelPictures.h"
#include "PanelServices.h"

#include "catalogue/SharedFonts.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/FramingARequests.h"

using namespace editing;

namespace
{
const juce::Colour sideLabelColour (0xFFDDDDDD);   // Kiv_Label_Normal_Preset_User_Side_Panel_Colour
}

//==============================================================================
KivSidePanelCellFramingA::KivSidePanelCellFramingA (UserDataFramingA& m) : mirror (m)
{
    for (auto* l : { &indexLabel, &nameLabel })
    {
        addAndMakeVisible (l);
        l->setEditable (false, false, false);
        l->setFont (fontPlain.withHeight (25.0f));
    }
    indexLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    // Rows let the mouse through, so the list receives the events in its own coordinates and finds
    // the row by its bounds.
    setInterceptsMouseClicks (false, false);
    setSize (254, 28);
}

void KivSidePanelCellFramingA::paint (juce::Graphics& g)
{
    if (selected)
        g.fillAll (juce::Colour (0xFF2C77CF));
    else if (dragCopy)
        g.fillAll (juce::Colour (0x802C77CF));
}

void KivSidePanelCellFramingA::resized()
{
    const int r = juce::roundToInt (getHeight() / 2.0);
    indexLabel.setBounds (10, r - 10, 50, 20);
    nameLabel.setBounds (60, r - 10, 194, 20);
}

void KivSidePanelCellFramingA::select()
{
    selected = true;
    dragCopy = false;
    repaint();
    indexLabel.setFont (fontBold.withHeight (16.0f));
    nameLabel.setFont (fontBold.withHeight (16.0f));
}

void KivSidePanelCellFramingA::unselect()
{
    selected = false;
    dragCopy = false;
    repaint();
    indexLabel.setFont (fontPlain.withHeight (16.0f));
    nameLabel.setFont (fontPlain.withHeight (16.0f));
}

// Besides the text this stores the slot in presetIndex, which mouseUp later reads as source or
// target of a swap. updateName changes the text alone, so the two are called as a pair.
void KivSidePanelCellFramingA::updateID (int16_t slot)
{
    indexLabel.setText (mirror.getUserPresetIndexName (slot), juce::dontSendNotification);
    presetIndex = slot;
}

void KivSidePanelCellFramingA::updateName (int16_t slot)
{
    nameLabel.setText (mirror.getUserPresetName (slot), juce::dontSendNotification);
}

//==============================================================================
CellRootFramingA::CellRootFramingA (const EditingPanelTraits& t, juce::Viewport& v, KivSidePanelFramingA& side)
    : traits (t), viewport (&v), sidePanel (&side)
{
    juce::KivMessageManager::getInstance()->addListener (this);
    auto& m = traits.mirror();
    for (int i = 0; i < m.presetCount; ++i)
    {
        auto* row = rows.add (new KivSidePanelCellFramingA (m));
        row->setTopLeftPosition (0, i * 28);
        row->updateID ((int16_t) i);
        row->updateName ((int16_t) i);
        addAndMakeVisible (row);
    }
    // The fallback keeps the divisor in indexForTop above zero for an empty list.
    rowHeight = rows.isEmpty() ? 28 : rows[0]->getHeight();
}

CellRootFramingA::~CellRootFramingA()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
    stopTimer (1);
    stopTimer (2);
}

int CellRootFramingA::screenY (const juce::MouseEvent& e) const
{
    // Screen coordinates are needed because the list itself moves under the pointer while a timer
    // scrolls it; a position relative to the list would change without any pointer movement.
    return e.getScreenY();
}

int CellRootFramingA::indexForTop (int top) const
{
    // Rounds to the nearest row, so the target changes when the dragged row is halfway over the
    // next. With rows of 28, a top of 41 gives row 1 and a top of 42 gives row 2.
    const int index = (int) ((float) top / (float) rowHeight + 0.5f);
    return juce::jlimit (0, juce::jmax (0, rows.size() - 1), index);
}

// Needs an existing dragRow, which the callers check. The pressed row takes the label of the drop
// place, so the list shows the exchange before it is made.
void CellRootFramingA::placeDragRow (int top)
{
    dragRow->setBounds (dragRow->getX(), top, getWidth(), rowHeight);
    dropIndex = indexForTop (top);
    if (pressedRow != nullptr)
    {
        pressedRow->updateID ((int16_t) dropIndex);
        pressedRow->updateName ((int16_t) dropIndex);
    }
}

void CellRootFramingA::mouseDown (const juce::MouseEvent& e)
{
    lastPointerY = screenY (e);
    dropIndex = -1;
    if (pressedRow != nullptr)
    {
        pressedRow->unselect();
        pressedRow = nullptr;
    }

    int i = 0;
    for (; i < rows.size(); ++i)
    {
        // The loop unmarks just the rows above the hit; the row pressed last was unmarked before
        // it. A press below the last row leaves pressedRow null, so the drag and release that
        // follow do nothing.
        if (rows[i]->getBounds().contains (e.getPosition()))
            break;
        rows[i]->unselect();
    }
    if (i >= rows.size())
        return;

    auto& m = traits.mirror();
    // Byte 0 of the device state is the current slot. Pressing the current preset sends nothing
    // but still prepares a drag.
    if (i != deviceStateByte (m, 0))
    {
        if (auto* io = getPanelServices().port())
            io->addProgramChange (i);
        m.changeCurrentPreset (i);
        if (m.getTempResetPresetIR())
        {
            {
                // The lock covers the table entry alone and is released before the local data is
                // removed and the checksum and name are requested again.
                const juce::ScopedLock sl (m.getLock());
                if (i < (int) m.irInfoTable.size())
                    m.irInfoTable[(size_t) i] = {};
            }
            m.removeLocalIRData ((uint8_t) i);
            traits.protocol().getIRCrcAndName ((uint8_t) i);
        }
        juce::KivMessageManager::postNotification (NOTIFY_PRESET_NAMES_CHANGED, nullptr, 0);
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    }

    if (dragRow == nullptr)
    {
        dragRow = std::make_unique<KivSidePanelCellFramingA> (m);
        addAndMakeVisible (dragRow.get());
        dragRow->toFront (false);
    }

    // The order matters: dragRow copies the pressed row's slot before that row starts to show the
    // drop place. Both begin with the same slot, since a row at top 84 gives 84 / 28 = 3 again, so
    // a release without movement swaps nothing.
    pressedRow = rows[i];
    pressedRow->select();
    dragRow->setTopLeftPosition (pressedRow->getPosition());
    dragRow->updateID (pressedRow->presetIndex);
    dragRow->updateName (pressedRow->presetIndex);
    dragRow->dragCopy = true;
    dragRow->selected = false;
    dragRow->repaint();
    dragRow->indexLabel.setFont (fontBold.withHeight (16.0f));
    dragRow->nameLabel.setFont (fontBold.withHeight (16.0f));

    dropIndex = indexForTop (pressedRow->getY());
    pressedRow->updateID ((int16_t) dropIndex);
    pressedRow->updateName ((int16_t) dropIndex);
}

void CellRootFramingA::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRow == nullptr || pressedRow == nullptr)
        return;
    dragRow->setVisible (true);

    const int y = screenY (e);
    int newTop = dragRow->getY() + (y - lastPointerY);
    // Timer 1 scrolls up and timer 2 down; turning the pointer the other way stops them.
    // lastPointerY is updated even while a timer runs, so the row does not jump when dragging
    // takes over again.
    if (lastPointerY < y && isTimerRunning (1))
        stopTimer (1);
    else if (lastPointerY > y && isTimerRunning (2))
        stopTimer (2);
    lastPointerY = y;
    if (isTimerRunning (1) || isTimerRunning (2))
        return;

    // Leaving the visible part starts scrolling. With the view at 280 and 735 high, its lower edge
    // is 1015, so a new top of 990 (990 + 28 = 1018) starts timer 2.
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

// Scrolls by 10 px a tick and pins the dragged row to the edge of the view it moves towards. At
// the end of the list the timer keeps running with the row clamped in place, until the pointer
// turns back or is released.
void CellRootFramingA::timerCallback (int id)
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

void CellRootFramingA::mouseUp (const juce::MouseEvent&)
{
    // A hidden dragRow means that no drag took place; the timers start only after mouseDrag has
    // shown it, so none is left running by this return.
    if (pressedRow == nullptr || dragRow == nullptr || ! dragRow->isVisible())
        return;
    dragRow->setVisible (false);
    stopTimer (1);
    stopTimer (2);

    const int source = dragRow->presetIndex, target = pressedRow->presetIndex;
    if (source != target)
        swapPresets (source, target);
}

void CellRootFramingA::swapPresets (int source, int target)
{
    auto& m = traits.mirror();
    if (source < 0 || target < 0 || source >= m.presetCount || target >= m.presetCount)
        return;

    {
        const juce::ScopedLock sl (m.getLock());
        if (source < (int) m.irInfoTable.size() && target < (int) m.irInfoTable.size())
            std::swap (m.irInfoTable[(size_t) source], m.irInfoTable[(size_t) target]);
    }

    // Both records are loaded before either is removed, since each is saved again under the
    // other's slot. A record with irValid 0 is not written back, which leaves that slot empty.
    auto s = m.loadLocalIRData ((uint8_t) source), t = m.loadLocalIRData ((uint8_t) target);
    m.removeLocalIRData ((uint8_t) source);
    m.removeLocalIRData ((uint8_t) target);
    if (s.irValid != 0)
    {
        s.irIndex = target;
        m.saveLocalIRData (s);
    }
    if (t.irValid != 0)
    {
        t.irIndex = source;
        m.saveLocalIRData (t);
    }

    {
        const juce::ScopedLock sl (m.getLock());
        // The dragged preset became current when it was pressed, so the current slot follows it to
        // its new place.
        if (! m.deviceState.empty())
            m.deviceState[0] = (uint8_t) target;
        if (source < (int) m.presetGroups.size() && target < (int) m.presetGroups.size())
            std::swap (m.presetGroups[(size_t) source], m.presetGroups[(size_t) target]);
    }

    if (auto* io = getPanelServices().port())
    {
        // The check captures just the protocol pointer, so it does not depend on this list still
        // existing when an answer arrives.
        auto* proto = &traits.protocol();
        const auto message = framingA::request::swapPreset ((uint8_t) source, (uint8_t) target);
        io->addOutputMessageFromData (message.data(), (int) message.size(),
                                      [proto] (const juce::MidiMessage& mm, const juce::KIV_MIDI_IO::SendData* sd)
                                      { return proto->swapPresetCheck (mm, sd); },
                                      nullptr, 1000);
    }
}

void CellRootFramingA::handleNotification (int id, void*, int)
{
    auto& m = traits.mirror();
    if (id == NOTIFY_SIDE_LIST_REFRESH || id == NOTIFY_PRESET_NAMES_CHANGED)
    {
        const int current = deviceStateByte (m, 0);
        for (int i = 0; i < rows.size(); ++i)
        {
            auto* row = rows[i];
            row->updateID ((int16_t) i);
            row->updateName ((int16_t) i);
            row->indexLabel.setColour (juce::Label::textColourId, sideLabelColour);
            row->nameLabel.setColour (juce::Label::textColourId, sideLabelColour);
            if (i == current)
                row->select();
            else
                row->unselect();
        }
    }
    else if (id == NOTIFY_SIDE_LIST_SCROLL)
    {
        viewport->setViewPosition (0, juce::jmax (0, deviceStateByte (m, 0)) * rowHeight);
    }
}

//==============================================================================
KivSidePanelFramingA::KivSidePanelFramingA (const EditingPanelTraits& t) : traits (t)
{
    setLookAndFeel (&lookAndFeel);
    juce::KivMessageManager::getInstance()->addListener (this);

    addAndMakeVisible (scrollTrack);
    scrollTrack.setBounds (234, 0, 14, 735);
    scrollTrack.setImage (getPanelServices().getImage (panelart::sideScrollTrack), juce::RectanglePlacement::stretchToFit);

    addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (11);
    viewport.setBounds (0, 0, 246, 735);
    setSize (246, 735);

    auto* root = new CellRootFramingA (traits, viewport, *this);
    root->setSize (getWidth(), root->rows.size() * root->rowHeight);
    // setSize above already ran resized, which returned early without a root. The root must be set
    // before the explicit call below, which gives list and rows their widths.
    cellRoot = root;
    viewport.setViewedComponent (root, true);
    resized();
}

KivSidePanelFramingA::~KivSidePanelFramingA()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
    // The viewport owns the list, so this deletes it while the panel's other members still exist.
    viewport.setViewedComponent (nullptr, true);
    setLookAndFeel (nullptr);
}

void KivSidePanelFramingA::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0D0F12));
}

void KivSidePanelFramingA::resized()
{
    viewport.setSize (getWidth(), getHeight());
    if (cellRoot == nullptr)
        return;
    cellRoot->setSize (getWidth() - viewport.getScrollBarThickness(), cellRoot->getHeight());
    for (auto* row : cellRoot->rows)
    {
        row->setSize (getWidth(), row->getHeight());
        row->repaint();
    }
}

void KivSidePanelFramingA::handleNotification (int id, void*, int)
{
    // The panel itself changes no row; the list answers the posted refresh.
    if (id == NOTIFY_PRESET_LIST_CHANGED)
        juce::KivMessageManager::postNotification (NOTIFY_SIDE_LIST_REFRESH, nullptr, 0);
}
