/*
 * Lays out the list of models for one block and carries out the choice made from it. showChooser
 * fills the base class's row labels, sizes the card and remembers the block and the row values; a
 * later click on a row reaches chosenWithoutCallback, which turns the row's value into a
 * controller byte, stores it, announces it and sends it. Only the row index links the two, so the
 * values must be in the order of the names.
 */
#include "KivEditingPopupMenu.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "device/EditingDevice.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "catalogue/ModelerConfig.h"
#include "widgets/TextFit.h"

#include <cmath>

KivEditingPopupMenu::KivEditingPopupMenu (const EditingPanelTraits& t)
    : KivPopupList (t.chooserRows, t.listMenuTakesRowWidth), traits (t)
{
}

void KivEditingPopupMenu::showChooser (int block, const juce::StringArray& rows, const juce::Array<int>& values, int current,
                                        int x, int y)
{
    // The base's mouseUp calls chosenWithoutCallback only when no callback is set; one left from
    // updateCustomMenu would take the choice instead.
    menuCallback = nullptr;
    currentModule = block;
    itemValues = values;
    setVisible (true);
    toFront (false);

    const auto& layout = traits.chooser;
    const bool amp = block == MODULE_AMP;
    const bool cabinetCard = block == MODULE_IR && layout.cabinetCardHeight > 0;
    // Names beyond the labels the popup was built with are dropped: 40 names on 30 labels list 30.
    const int n = juce::jmin (rows.size(), itemLabels.size());
    const int shown = cabinetCard && layout.cabinetRows > 0 ? juce::jmin (n, layout.cabinetRows.get()) : n;
    for (int k = 0; k < itemLabels.size(); ++k)
    {
        auto* row = itemLabels[k];
        if (k >= shown)
        {
            row->setVisible (false);
            continue;
        }
        row->setText (rows[k], juce::dontSendNotification);
        // Model and capture names: a long one keeps its column's edge, in narrower letters or
        // cut visibly, rather than reaching into the row's border.
        textfit::markAsName (*row);
        row->setFont (values[k] == current ? boldFont : normalFont);
        if (amp && k >= layout.secondColumnFrom)
        {
            row->setText (rows[k].substring (0, layout.secondColumnChars), juce::dontSendNotification);
            // The second column starts one row lower than the first: with secondColumnFrom at 20,
            // row 20 lies at y + 9 + rowHeight, level with row 1.
            row->setBounds (x + 9, y + 9 + rowHeight * (k - layout.secondColumnFrom + 1), layout.secondColumnWidth, rowHeight);
        }
        else
        {
            row->setBounds (amp ? x + layout.ampColumnX : x, y + 9 + rowHeight * k, rowWidth, rowHeight);
        }
        row->setVisible (true);
    }

    // A one-column list widens its rows, and its card with them, to its longest name.
    auto widenRows = [this, shown]
    {
        // Measured after the loop above has set text and font, as the bold current row can be
        // wider. That loop also resets the width, so one list's widening doesn't carry over to the
        // next.
        int widest = rowWidth;
        for (int k = 0; k < shown; ++k)
        {
            auto* row = itemLabels[k];
            const auto border = row->getBorderSize().getLeftAndRight();
            widest = juce::jmax (widest, (int) std::ceil (row->getFont().getStringWidthFloat (row->getText())) + border);
        }
        for (int k = 0; k < shown; ++k)
            itemLabels[k]->setSize (widest, rowHeight);
        return widest;
    };
    const int left = itemLabels[0]->getX();
    if (cabinetCard)
        itemBg.setBounds (left - 9, y, widenRows() + 18, layout.cabinetCardHeight);   // 9 px to spare on both sides
    else if (n > layout.secondColumnFrom)
        itemBg.setBounds (left - 9, y, amp ? layout.ampCardWidth : layout.wideCardWidth, layout.wideCardHeight);
    else
        itemBg.setBounds (left, y, widenRows(), n * rowHeight + 18);
}

int KivEditingPopupMenu::anchorX (int x) const
{
    const int clear = traits.chooser.clearsCardWidth ? itemBg.getWidth() : rowWidth;
    // Takes off only the overhang: in a popup 980 wide, x = 900 with 200 to clear overhangs by 120
    // and gives 780, while x = 700 stays.
    return x - juce::jmax (0, x + clear - getWidth());
}

void KivEditingPopupMenu::chosenWithoutCallback (int row)
{
    auto* model = device::forId (traits.deviceId);
    if (model == nullptr || model->editing() == nullptr)
        return;
    auto& d = *model->editing();
    const int u = row < itemValues.size() ? itemValues[row] : 0;

    // The microphone's row value is stored and sent as it is, with no swap rule and no block
    // selection.
    if (currentModule == MODULE_MIC)
    {
        const int cc = d.micOrLibrarySlotCC();
        if (cc < 0)
            return;
        d.storeCC (cc, u);
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        d.sendCC (cc, u, 5);
        return;
    }

    const int b = currentModule;
    if (b < 0 || b > 11)
        return;
    const int cc = d.ccEntry (b);
    if (cc < 0)
        return;

    const auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    // The rule works from the block's present byte and the routing flags as well as the row's
    // value, so it runs before the choice is stored.
    const auto v = traits.swapRules.get().chosenByte (catalogue, b, u, (uint8_t) d.presetByte (b), (uint8_t) d.routingFlags());

    d.selectBlock (b);
    d.storeCC (cc, v);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    d.sendCC (cc, v, 5);

    if (b == MODULE_IR && v == d.libraryIRCabinet())
    {
        // The library slot that holds the preset's own IR (the same name, and an IR at all)
        // becomes the preset's choice here and on the device; without one nothing is chosen
        // (slot 0 would put another IR on the device).
        if (auto* irs = model->irs())
            if (const int slot = irs->librarySlotOf (irs->currentPreset()); slot >= 0)
                irs->chooseLibrarySlot (slot, true);
    }
}
