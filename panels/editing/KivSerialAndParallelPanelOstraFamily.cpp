/*
 * Offers a serial and a parallel choice for one routing pair and redraws itself from the stored
 * routing flags. The choice is not kept here: mouseUp writes it through the device's editing
 * interface and posts a notification, which makes refresh read the flags back and pick pictures,
 * icon places and note. The card can stand off its usual place, so coordinates are constants plus
 * one shift that placeCard computes and refresh reuses. showSignalSerialAndParallelPanel builds
 * the box and hands it to the popup slot.
 */
#include "KivSerialAndParallelPanelOstraFamily.h"
#include "link/DelayedCalls.h"
#include "KivEditingPanel.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

using namespace editing;

KivSerialAndParallelPanelOstraFamily::KivSerialAndParallelPanelOstraFamily (const EditingPanelTraits& t, bool pair0,
                                                                      KivEditingPanel* panel)
    : traits (t), firstPair (pair0), instrumentPanel (panel)
{
    // This already runs resized and so placeCard, still without a parent, which fits the card into
    // the box's own 980 by 768. Inset by 8, that area ends at x 972, while the card would end at
    // 696 + 279 = 975, so the shift starts as (-3, 0).
    setSize (980, 768);
    for (auto* c : std::initializer_list<juce::Component*> { &card, &diagramImage, &serialButton, &parallelButton,
                                                            &leftIconImage, &middleIconImage, &rightIconImage, &noteLabel })
        addAndMakeVisible (c);
    placeCard();
    leftIconImage.setBounds (496, 238, 50, 50);
    middleIconImage.setBounds (496, 294, 50, 50);
    rightIconImage.setBounds (496, 350, 50, 50);
    noteLabel.setJustificationType (juce::Justification::topLeft);
    noteLabel.setEditable (false, false, false);
    noteLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF4A4A4A));

    const int language = getPanelServices().languageType();
    const juce::String suffix = language == 3 ? "_FT" : language == 2 ? "_CN" : "";
    auto& services = getPanelServices();
    serialNormalImage = services.getImage (panelart::routingChoice (false, false, suffix));
    serialSelectedImage = services.getImage (panelart::routingChoice (false, true, suffix));
    parallelNormalImage = services.getImage (panelart::routingChoice (true, false, suffix));
    parallelSelectedImage = services.getImage (panelart::routingChoice (true, true, suffix));

    const auto stretch = juce::RectanglePlacement::stretchToFit;
    serialButton.setImage (serialNormalImage, stretch);
    parallelButton.setImage (parallelNormalImage, stretch);
    diagramImage.setImage (services.getImage (panelart::routingDiagram (0)), stretch);
    // Mouse events pass through the children to the box, so mouseUp gets box coordinates and tests
    // them against the children's bounds itself.
    for (auto* c : std::initializer_list<juce::Component*> { &serialButton, &parallelButton, &card, &diagramImage,
                                                            &leftIconImage, &middleIconImage, &rightIconImage, &noteLabel })
        c->setInterceptsMouseClicks (false, false);
    noteLabel.setFont (fontPlain.withHeight (18.0f));

    juce::KivMessageManager::getInstance()->addListener (this);
    // The first refresh comes through a notification once the constructor has returned and the
    // caller could place the box in its window. The weak pointer covers a box deleted before the
    // delay ends.
    juce::KivDelayedCalls::callAfterDelay (1, [safe = juce::Component::SafePointer<KivSerialAndParallelPanelOstraFamily> (this)]
    {
        if (safe != nullptr)
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    });
}

KivSerialAndParallelPanelOstraFamily::~KivSerialAndParallelPanelOstraFamily()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
}

juce::Rectangle<int> KivSerialAndParallelPanelOstraFamily::cardPlace (juce::Rectangle<int> panelArea)
{
    return juce::Rectangle<int> (cardX, cardY, cardW, cardH).constrainedWithin (panelArea.reduced (cardMargin));
}

void KivSerialAndParallelPanelOstraFamily::placeCard()
{
    // The editing panel's area, when it shares the box's window; else the box's own.
    auto area = getLocalBounds();
    // parentHierarchyChanged also leads here while the box has no parent. The two components need
    // a common window for the conversion below; without one the box's own bounds stand in.
    if (instrumentPanel != nullptr && getParentComponent() != nullptr
        && instrumentPanel->getTopLevelComponent() == getTopLevelComponent())
        area = getLocalArea (instrumentPanel, instrumentPanel->getLocalBounds()).getIntersection (area);

    const auto shift = cardPlace (area).getPosition() - juce::Point<int> (cardX, cardY);
    // The icons move by the difference from the last shift, because their places depend on the
    // routing and are set in refresh; the other parts are set anew from fixed places. cardShift
    // must be stored after this loop, or the icons would stay behind.
    for (auto* c : std::initializer_list<juce::Component*> { &leftIconImage, &middleIconImage, &rightIconImage })
        c->setTopLeftPosition (c->getPosition() + shift - cardShift);
    cardShift = shift;
    card.setBounds (juce::Rectangle<int> (cardX, cardY, cardW, cardH) + shift);
    diagramImage.setBounds (juce::Rectangle<int> (714, 240, 243, 174) + shift);
    serialButton.setBounds (juce::Rectangle<int> (728, 203, 100, 27) + shift);
    parallelButton.setBounds (juce::Rectangle<int> (842, 203, 100, 27) + shift);
    // Down to a few pixels above the card's foot: a note of five lines keeps the gap between them.
    noteLabel.setBounds (juce::Rectangle<int> (725, 425, 220, 103) + shift);
    repaint();
}

void KivSerialAndParallelPanelOstraFamily::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colour (0xFFEBEBEB));
    g.fillRoundedRectangle (card.getBounds().toFloat(), 5.0f);
}

void KivSerialAndParallelPanelOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    // The place of the release decides, not that of the press. A release on the card beside both
    // buttons leaves choice at -1 and does nothing.
    const auto p = e.getPosition();
    int choice = -1;
    if (serialButton.getBounds().contains (p))
        choice = 0;
    else if (parallelButton.getBounds().contains (p))
        choice = 1;
    else if (! card.getBounds().contains (p))
    {
        // Deleted by the popup slot after this event; nothing of the box is touched afterwards.
        getPanelServices().closePopupPanel();
        return;
    }
    if (choice < 0)
        return;

    // The flags must be written before the notification goes out, since refresh reads them back to
    // draw the new state.
    device::forId (traits.deviceId)->editing()->setRoutingPair (firstPair, choice);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
}

void KivSerialAndParallelPanelOstraFamily::handleNotification (int id, void*, int)
{
    // A language switch while the box is open gives the note its new text and face.
    if (id == NOTIFY_CURRENT_PRESET_LOADED || id == NOTIFY_LANGUAGE_REFRESH)
        refresh();
}

void KivSerialAndParallelPanelOstraFamily::refresh()
{
    if (instrumentPanel == nullptr)
        return;
    placeCard();
    auto& panel = *instrumentPanel;
    const int r = device::forId (traits.deviceId)->editing()->routingFlags();
    // Bit 0 belongs to the first pair, bit 1 to the second, and a set bit means parallel. Flags of
    // 2 give b0 = 0 and b1 = 1, so own is true in the second pair's box.
    const int b0 = r & 1, b1 = (r >> 1) & 1;
    const bool own = (firstPair ? b0 : b1) != 0;

    // B1, B2, B3 by centre; the diagram's three icons are B2 and its chain neighbours.
    std::vector<ChainIcon> row;
    for (auto* c : panel.chain())
        row.push_back ({ panel.blockOfIcon (c), c->getX(), c->getY(), c->getWidth(), c->getHeight() });
    const auto pairs = routablePairs (row);
    if (pairs.valid)
    {
        // The middle icon is the second routable block. The outer icon outside this box's pair
        // becomes the direct chain neighbour, whatever block that is; where the chain ends there,
        // the routable block's icon stays.
        const int h = panel.chain().indexOf (panel.iconOfBlock (pairs.second.block));
        KivImage* left = panel.iconOfBlock (pairs.first.block);
        KivImage* middle = panel.iconOfBlock (pairs.second.block);
        KivImage* right = panel.iconOfBlock (pairs.third.block);
        if (firstPair && h + 1 < panel.chain().size())
            right = dynamic_cast<KivImage*> (panel.chain()[h + 1]);
        else if (! firstPair && h >= 1)
            left = dynamic_cast<KivImage*> (panel.chain()[h - 1]);

        KivImage* targets[3] = { &leftIconImage, &middleIconImage, &rightIconImage };
        KivImage* sources[3] = { left, middle, right };
        for (int i = 0; i < 3; ++i)
        {
            if (sources[i] == nullptr)
                continue;
            // Size and picture are taken afresh from the chain icon, so the shrinking below starts
            // from full size and does not add up over refreshes.
            targets[i]->setImage (sources[i]->getImage(), juce::RectanglePlacement::stretchToFit);
            targets[i]->setSize (sources[i]->getWidth(), sources[i]->getHeight());
        }
        // The parallel diagrams stack icons 55 px apart: taller ones shrink, keeping their shape and centre.
        if (b0 != 0 || b1 != 0)
            for (auto* im : targets)
                if (im->getHeight() > stackedIconHeight)
                    im->setSize (juce::jmax (1, im->getWidth() * stackedIconHeight / im->getHeight()), stackedIconHeight);
        const auto d = cardShift;
        auto centreAt = [d] (KivImage& im, int cx, int cy) { im.setTopLeftPosition (cx - im.getWidth() / 2 + d.x, cy - im.getHeight() / 2 + d.y); };
        if (b0 == 0 && b1 == 0)
        {
            // The outer icons sit at the ends of a 193 px line from 739 to 932, the middle one
            // centred in the gap between them. With icons 50 wide and no shift: left at 739,
            // middle at 739 + 50 + (193 - 100) / 2 - 25 = 810, right at 882.
            const int wl = leftIconImage.getWidth(), wr = rightIconImage.getWidth(), wm = middleIconImage.getWidth();
            leftIconImage.setTopLeftPosition (d.x + 739, d.y + 325 - leftIconImage.getHeight() / 2);
            middleIconImage.setTopLeftPosition (d.x + 739 + wl + (193 - wl - wr) / 2 - wm / 2, d.y + 325 - middleIconImage.getHeight() / 2);
            rightIconImage.setTopLeftPosition (d.x + 932 - wr, d.y + 325 - rightIconImage.getHeight() / 2);
        }
        else if (b0 == 1 && b1 == 0)
        {
            // The icons of a parallel pair share a column, here left and middle; in the next case
            // middle and right. With both pairs parallel, the three stand in one column.
            centreAt (leftIconImage, 793, 298); centreAt (middleIconImage, 793, 353); centreAt (rightIconImage, 897, 298);
        }
        else if (b0 == 0 && b1 == 1)
        {
            centreAt (leftIconImage, 776, 298); centreAt (middleIconImage, 881, 298); centreAt (rightIconImage, 881, 353);
        }
        else
        {
            centreAt (leftIconImage, 836, 272); centreAt (middleIconImage, 836, 327); centreAt (rightIconImage, 836, 382);
        }
    }

    auto& services = getPanelServices();
    diagramImage.setImage (services.getImage (panelart::routingDiagram (b0 | (b1 << 1))), juce::RectanglePlacement::stretchToFit);
    serialButton.setImage (own ? serialNormalImage : serialSelectedImage, juce::RectanglePlacement::stretchToFit);
    parallelButton.setImage (own ? parallelSelectedImage : parallelNormalImage, juce::RectanglePlacement::stretchToFit);
    // The two keys hold crossed texts in every translation: "Serial Note" explains the split.
    const char* key = own ? "Serial Note" : "Parallel Note";
    // The height is carried over from the label's present font, so a change of face keeps the size
    // set at construction.
    noteLabel.setFont ((services.languageType() != 1 ? fontPlainSY : fontPlain).withHeight (juce::jlimit (0.1f, 10000.0f, noteLabel.getFont().getHeight())));
    noteLabel.setText (juce::translate (key), juce::dontSendNotification);
}

//==============================================================================
void showSignalSerialAndParallelPanel (bool firstPair, KivEditingPanel* panel)
{
    auto& services = getPanelServices();
    // The slot gets null before the checks, so this happens even when no new box follows. A box
    // opens just for the model the catalogue currently holds.
    services.openPopupPanel (nullptr);
    auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    if (panel == nullptr || catalogue == nullptr || catalogue->getDeviceID() != panel->traits.deviceId)
        return;
    services.openPopupPanel (std::make_unique<KivSerialAndParallelPanelOstraFamily> (panel->traits, firstPair, panel));
}
