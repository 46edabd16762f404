/*
 * Builds a grid of slot labels from the model's layout row and handles hover, press and release on
 * the panel itself, since the labels take no clicks. A label's index in presetLabels is its slot
 * number, and its text colour doubles as its state: disabledColour means it can't be picked.
 * mouseDown remembers a label, and mouseUp sends the paste only if the release lands on that same
 * label. The dialog then stays open until overlayNotification hears that the paste is done.
 */
#include "panels/ir/KivCustomCabinetPasteToPanel.h"

#include "panels/ir/IRPictures.h"
#include "panels/common/PanelServices.h"
#include "app/KivHintPanel.h"
#include "app/LanguageManager.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "device/IRDevice.h"
#include "widgets/WidgetServices.h"
#include "widgets/TextFit.h"

using namespace irpanel;

namespace
{
// The colour is the only record of a greyed slot, so recolouring such a label would also make it
// clickable.
bool selectable (const juce::Label& l) { return l.findColour (juce::Label::textColourId) != disabledColour; }
} // namespace

KivCustomCabinetPasteToPanel::KivCustomCabinetPasteToPanel (const IRPanelTraits& t)
    : IROverlayPanel (t, Ownership::self, { 490 - t.pasteTo.get().cardHalfWidth, t.pasteTo.get().cardY, 2 * t.pasteTo.get().cardHalfWidth, t.pasteTo.get().cardHeight })
{
    const auto& layout = t.pasteTo.get();
    title = makeLabel ("ir paste to other preset", juce::translate ("ir paste to other preset"), unchooseColour,
                       juce::Justification::centred, getWidgetServices().fontBold().boldened().withHeight (18.0f));
    addAndMakeVisible (title.get());

    const auto plain = getWidgetServices().fontPlain().withHeight (14.0f);
    const int slots = irs().presetSlotCount (layout.userPresetsOnly);
    // The cap keeps the column index below within columnX: with 16 rows and 2 columns, 40 slots
    // still give only 32 labels.
    const int count = juce::jlimit (0, layout.rowsPerColumn * (int) layout.columnX.size(), slots);
    for (int i = 0; i < count; ++i)
    {
        const bool head = std::find (layout.headRows.begin(), layout.headRows.end(), i) != layout.headRows.end();
        auto l = makeLabel ({}, juce::translate ("01 Preset Name"), head ? unchooseColour : normalRowColour,
                            juce::Justification::centredLeft, plain);
        // Slots run down a column first: with 16 rows a column, i = 18 lands in column 1, row 2.
        l->setBounds (layout.columnX[(size_t) (i / layout.rowsPerColumn)], layout.firstRowY + layout.rowPitch * (i % layout.rowsPerColumn), 140, 18);
        // Lets the mouse through to the panel, so event positions are in the same coordinates as
        // the label bounds.
        l->setInterceptsMouseClicks (false, false);
        textfit::markAsName (*l);
        addAndMakeVisible (l.get());
        presetLabels.push_back (std::move (l));
    }

    if (! layout.divider.isEmpty())
    {
        divider = std::make_unique<juce::ImageComponent>();
        divider->setImage (getPanelServices().getImage (irart::divider), juce::RectanglePlacement::stretchToFit);
        divider->setBounds (layout.divider);
        divider->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (divider.get());
    }

    setSize (980, 768);
    resized();   // the base already has this size, so setSize alone lays nothing out
    fillLabels();
    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

KivCustomCabinetPasteToPanel::~KivCustomCabinetPasteToPanel()
{
    // Asks without creating, so that destroying the panel never brings a language manager into
    // being just to unregister from it.
    if (LanguageManager::getInstanceWithoutCreating() != nullptr)
        LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

// Needs title to exist already. At the width of 980, m is 490, which gives the same card as the
// constructor's.
void KivCustomCabinetPasteToPanel::resized()
{
    const auto& layout = traits.pasteTo.get();
    const int m = juce::roundToInt ((float) getWidth() * 0.5f);
    setCardBounds ({ m - layout.cardHalfWidth, layout.cardY, 2 * layout.cardHalfWidth, layout.cardHeight });
    title->setBounds (m - 250, layout.titleY, 500, 25);
}

void KivCustomCabinetPasteToPanel::fillLabels()
{
    auto& d = irs();
    const int current = currentPreset();
    for (int i = 0; i < (int) presetLabels.size(); ++i)
    {
        auto& l = *presetLabels[(size_t) i];
        l.setText (d.presetLabel (i) + " " + d.presetName (i), juce::dontSendNotification);
        // A negative current preset matches no row, so nothing is greyed.
        if (i == current)
            l.setColour (juce::Label::textColourId, disabledColour);
    }
}

// Returns -1 between rows. A greyed slot is still found, so callers must rule it out themselves.
int KivCustomCabinetPasteToPanel::labelAt (juce::Point<int> p) const
{
    for (size_t i = 0; i < presetLabels.size(); ++i)
        if (presetLabels[i]->getBounds().contains (p))
            return (int) i;
    return -1;
}

void KivCustomCabinetPasteToPanel::mouseMove (const juce::MouseEvent& e)
{
    for (auto& l : presetLabels)
        if (selectable (*l))
            l->setColour (juce::Label::textColourId, l->getBounds().contains (e.getPosition()) ? chooseColour : normalRowColour);
}

void KivCustomCabinetPasteToPanel::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a press on a gap or greyed slot can't leave an earlier choice armed.
    pressed = nullptr;
    const int i = labelAt (e.getPosition());
    if (i >= 0 && selectable (*presetLabels[(size_t) i]))
        pressed = presetLabels[(size_t) i].get();
}

void KivCustomCabinetPasteToPanel::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    const int i = labelAt (e.getPosition());
    // Pressing slot 3 and releasing on slot 5 pastes nothing.
    if (i >= 0 && presetLabels[(size_t) i].get() == pressed)
    {
        pressed->setColour (juce::Label::textColourId, normalRowColour);
        // Read again here because the current preset may have changed since the labels were
        // greyed; a negative one gives no source to copy.
        const int current = currentPreset();
        if (current >= 0 && i != current)
            irs().paste (current, i);
        return;
    }
    if (getCardBounds().contains (e.getPosition()))
        return;
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    closeOverlay();
}

void KivCustomCabinetPasteToPanel::overlayNotification (int id, void*, int)
{
    if (id == NOTIFY_PRESET_NAMES_CHANGED)
        fillLabels();
    else if (id == NOTIFY_IR_PASTED && ! isClosing())
    {
        // The isClosing() test above keeps a second confirmation from showing the hint again
        // during closing.
        if (getPanelServices().showHint)
            getPanelServices().showHint (HINT_PASTE_IR);
        closeOverlay();
    }
}
