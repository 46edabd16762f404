// What the editions of the shared editing panel do differently: the model chooser's geometry, the
// chain icons' baseline, the icons' hover tips and the cabinet rows' order after a model switch.

#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/ShellPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/PanelFamilies.h"
#include "widgets/KivKnob.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivWarbleLightComponent.h"
#include "widgets/TextFit.h"

#include <algorithm>
#include <cstring>

using namespace lumen::test;

namespace
{
struct Edition
{
    const char* name;
    CatalogueModel model;
    const EditingPanelTraits& traits;
};

/** Every framing-A model of the catalogue with its editing row. */
const std::vector<Edition>& allEditions()
{
    static const auto all = []
    {
        std::vector<Edition> editions;
        for (const auto& m : framingACatalogueModels())
            editions.push_back ({ m.name, m, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row") });
        return editions;
    }();
    return all;
}

/** The edition of the model called `name`, for the tables of what each model shows. */
const Edition& edition (const char* name)
{
    for (const auto& e : allEditions())
        if (std::strcmp (e.name, name) == 0)
            return e;
    stopForMissingRow (name, "row in the catalogue");
}

/** One model connected, with its editing panel loaded from a preset that holds every block. */
struct Connected
{
    explicit Connected (const Edition& e) : device (e.model.makeDevice()), env (*device, e.traits)
    {
        // Each test registers them: a test before it may have emptied the factory.
        registerPanelFamilies();
        auto& m = mirrorOf (e.traits);
        const uint8_t withWahAndVolume[12] = { 0, 1, 2, 5, 3, 9, 4, 6, 7, 8, 10, 11 };
        const uint8_t tenBlocks[12] = { 5, 1, 2, 3, 9, 4, 6, 7, 8, 10, 0, 0 };
        for (int k = 0; k < 12; ++k)
            env.setSceneByte (m.traits.scene.chainOrder + k, e.traits.protocolRow().hasWahAndVolume ? withWahAndVolume[k] : tenBlocks[k]);
        env.setSceneByte (MODULE_AMP, 5);
        env.setSceneByte (MODULE_IR, 3);
        env.setSceneByte (MODULE_DLY, 3);
        if (e.traits.protocolRow().fixedChainWithPatchLevel)
            env.setSceneByte (89, 0);   // the patch level last
        device::setDeviceStateByte (m, 1, 3);   // the amp: block 3, or chain position 3
        // The model's panel, as the main window makes it.
        panel = env.loaded (madeAs<KivEditingPanel> (shell::PanelFactory::createEditingPanel (e.model.deviceId), e.name, "editing panel"));
    }

    void refresh() { env.announcePresetLoaded(); }

    void rightClick (juce::Point<int> at)
    {
        env.tips.clear();
        Mouse::click (*panel, at, juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (panel->modelChooser->isVisible());
    }

    KivEditingPopupMenu& chooser() { return *panel->modelChooser; }
    /** Closes the chooser without a choice. */
    void closeChooser() { Mouse::click (chooser(), { 2, 2 }); }

    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    PanelEnvironment env;
    std::unique_ptr<KivEditingPanel> panel;
};

int visibleRows (const KivEditingPopupMenu& c)
{
    int n = 0;
    for (auto* row : c.itemLabels)
        n += row->isVisible() ? 1 : 0;
    return n;
}
} // namespace

TEST (EditingEditions, ConstructionPlacesTheChainIconsWhereTheModelHasThem)
{
    // Before the first chain layout moves them: a few icons and captions of each model.
    struct Case { const Edition& edition; juce::Rectangle<int> cmp, block10; int gateLabelX, block10LabelX; };
    const Case cases[] = {
        { edition ("Ostra"), { 90, 113, 45, 59 }, { 413, 107, 45, 65 }, 150, 410 },
        { edition ("Cindra"), { 33, 113, 50, 59 }, { 635, 107, 45, 65 }, 100, 632 },
        { edition ("BorelPlus"), { 33, 113, 50, 59 }, { 635, 107, 45, 65 }, 100, 632 },
        { edition ("Elvar"), { 33, 113, 50, 59 }, { 635, 107, 45, 65 }, 100, 632 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.edition.name);
        Connected c (k.edition);
        auto& panel = *c.panel;
        panel.resized();
        EXPECT_EQ (panel.iconOfBlock (MODULE_CMP)->getBounds(), k.cmp);
        EXPECT_EQ (panel.iconOfBlock (10)->getBounds(), k.block10);
        EXPECT_EQ (panel.labelOfBlock (MODULE_GATE)->getX(), k.gateLabelX);
        EXPECT_EQ (panel.labelOfBlock (10)->getX(), k.block10LabelX);
        EXPECT_EQ (panel.labelOfBlock (10)->getY(), 172);
    }
}

TEST (EditingEditions, ChooserGeometryAndIconBaselineFollowTheModel)
{
    const juce::String longName ("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Rows and card relative to the anchor; the second column's first row is the row of index
    // `secondColumn`, and capture slot 0 shows its name cut to `nameChars` characters.
    struct Case
    {
        const Edition& edition;
        int iconBottom;
        int ampRows, ampColumnX, secondColumn, secondColumnWidth, nameChars;
        juce::Rectangle<int> ampCard;   // x and y relative to the anchor
        int cabinetY, cabinetRows, cabinetCardDx, cabinetCardHeight;
        bool irListAtIconTop;
    };
    const Case cases[] = {
        { edition ("Ostra"),     162, 49, -155, 36, 155, 20, { -164, 0, 319, 558 }, 294, 26, 0, 26 * 15 + 18, false },
        { edition ("Cindra"),    170, 0,  0,    -1, 0,   0,  {},                    110, 28, 0, 28 * 15 + 18, true },
        { edition ("BorelPlus"), 170, 41, -125, 31, 125, 16, { -134, 0, 259, 483 }, 110, 39, -9, 603, true },
        { edition ("Elvar"),     170, 43, -125, 33, 125, 16, { -134, 0, 259, 513 }, 110, 39, -9, 603, true },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.edition.name);
        Connected c (k.edition);
        auto& panel = *c.panel;
        auto& chooser = c.chooser();
        auto& m = mirrorOf (k.edition.traits);
        const int slotsBefore = m.getCaptureSlotCount();
        m.setCaptureSlotCount (m.traits.captureSlotLimit, 0);   // as the device's capture count reply leaves it
        if (m.traits.captureSlotLimit > 0)
            ASSERT_TRUE (m.setCaptureName (0, longName));
        m.setCaptureSlotCount (slotsBefore, 0);

        for (auto* icon : panel.chain())
            EXPECT_EQ (icon->getBottom(), k.iconBottom) << "block " << panel.blockOfIcon (icon);

        // The amp list.
        c.rightClick (panel.ampIcon->getBounds().getCentre());
        const auto anchor = panel.ampIcon->getBounds().getBottomRight();
        const int n = visibleRows (chooser);
        EXPECT_EQ (chooser.itemLabels[0]->getPosition(), anchor + juce::Point<int> (k.ampColumnX, 9));
        // Every row's text starts at its column's edge: a name too long for the row keeps it
        // (narrower letters, or cut) rather than reaching into the border before it.
        for (auto* row : chooser.itemLabels)
            if (row->isVisible())
                EXPECT_EQ (textfit::labelTextArea (*row).getX(), row->getBorderSize().getLeft()) << row->getText();
        if (k.secondColumn >= 0)
        {
            EXPECT_EQ (n, k.ampRows);
            EXPECT_EQ (chooser.itemLabels[k.secondColumn]->getBounds(),
                       juce::Rectangle<int> (anchor.x + 9, anchor.y + 24, k.secondColumnWidth, 15));
            EXPECT_EQ (chooser.itemLabels[k.secondColumn - 1]->getX(), anchor.x + k.ampColumnX);
            EXPECT_EQ (chooser.itemBg.getBounds(), k.ampCard + anchor);
            EXPECT_EQ (chooser.itemLabels[k.edition.traits.ampModelCount]->getText(), longName.substring (0, k.nameChars));
        }
        else
        {
            EXPECT_EQ (chooser.itemBg.getBounds(), juce::Rectangle<int> (anchor.x, anchor.y, 125, n * 15 + 18));
            EXPECT_EQ (chooser.itemLabels[n - 1]->getPosition(), anchor + juce::Point<int> (0, 9 + 15 * (n - 1)));
        }
        c.closeChooser();

        // The cabinet list from the cabinet picture (beside the microphone), and from the cabinet icon.
        c.rightClick (panel.cabinetImage->getPosition() + juce::Point<int> (5, 5));
        EXPECT_EQ (visibleRows (chooser), k.cabinetRows);
        EXPECT_EQ (chooser.itemLabels[0]->getY(), k.cabinetY + 9);
        const auto card = chooser.itemBg.getBounds();
        EXPECT_EQ (card.getPosition(), juce::Point<int> (chooser.itemLabels[0]->getX() + k.cabinetCardDx, k.cabinetY));
        EXPECT_EQ (card.getHeight(), k.cabinetCardHeight);
        EXPECT_GE (card.getWidth(), 125);
        // The card holds every row whole, the longest cabinet name included.
        for (auto* row : chooser.itemLabels)
            if (row->isVisible())
            {
                const auto textWidth = row->getFont().getStringWidthFloat (row->getText()) + (float) row->getBorderSize().getLeftAndRight();
                EXPECT_LE (textWidth, (float) row->getWidth()) << row->getText();
                EXPECT_LE (row->getRight(), card.getRight()) << row->getText();
            }
        c.closeChooser();

        c.rightClick (panel.irIcon->getBounds().getCentre());
        EXPECT_EQ (chooser.itemBg.getY(), k.irListAtIconTop ? panel.irIcon->getY() : panel.irIcon->getBottom());
        c.closeChooser();
    }
}

TEST (EditingEditions, AListMenuKeepsTheCardWidthAndElvarMakesRoomForIt)
{
    // Beside the 246-pixel side list, as in the main window: the copy button's anchor lies
    // 8 pixels from the right edge of the 980-pixel-wide window, so the card moves left.
    struct Case { const Edition& edition; int afterAmpX, afterAmpWidth; };
    for (const auto& k : { Case { edition ("Ostra"), 855, 319 }, Case { edition ("BorelPlus"), 855, 259 }, Case { edition ("Elvar"), 721, 259 } })
    {
        SCOPED_TRACE (k.edition.name);
        Connected c (k.edition);
        auto& panel = *c.panel;
        auto& chooser = c.chooser();
        c.env.magnifier.addChildComponent (panel);
        panel.setTopLeftPosition (246, 0);
        ASSERT_EQ (chooser.getLocalPoint (&panel, panel.copySceneButton->getBounds().getBottomRight()), juce::Point<int> (972, 32));

        c.rightClick (panel.ampIcon->getBounds().getCentre());
        c.closeChooser();
        Mouse::click (panel, panel.copySceneButton->getBounds().getCentre());
        ASSERT_TRUE (chooser.isVisible());
        EXPECT_EQ (chooser.itemBg.getBounds(), juce::Rectangle<int> (k.afterAmpX, 32, k.afterAmpWidth, 2 * 15 + 18));
        c.closeChooser();

        c.rightClick (panel.gateIcon->getBounds().getCentre());
        c.closeChooser();
        Mouse::click (panel, panel.copySceneButton->getBounds().getCentre());
        EXPECT_EQ (chooser.itemBg.getBounds(), juce::Rectangle<int> (855, 32, 125, 2 * 15 + 18));
        c.closeChooser();
    }
}

TEST (EditingEditions, ChainIconsShowTheirModelsHoverTips)
{
    auto translated = [] (const char* key) { return juce::translate (key); };
    struct Case { const Edition& edition; const char* tips[11]; };   // by block 1..10
    const Case cases[] = {
        { edition ("Ostra"), { "", "Hold: CMP<-->EFX", "Hold: EFX<-->MOD", "ICON_AMP", "ICON_EQ", "ICON_NG", "Hold: MOD<-->EFX", "ICON_DLY",
                   "Hold: RVB<-->DLY", "ICON_IR", "ICON_SR" } },
        { edition ("Cindra"), { "", "ICON_CMP", "ICON_EFX", "ICON_AMP", "ICON_EQ", "ICON_NG", "ICON_MOD", "ICON_DLY", "ICON_RVB", "ICON_IR",
                    "ICON_PL" } },
        { edition ("BorelPlus"), { "", "Hold: CMP<-->EFX", "Hold: EFX<-->MOD", "ICON_AMP", "ICON_EQ", "ICON_NG", "ICON_MOD", "ICON_DLY",
                       "Hold: RVB<-->DLY", "ICON_IR", "ICON_PL" } },
        { edition ("Elvar"), { "", "Hold: CMP<-->EFX", "Hold: EFX<-->MOD", "ICON_AMP", "ICON_EQ", "ICON_NG", "Hold: MOD<-->EFX", "ICON_DLY",
                   "Hold: RVB<-->DLY", "ICON_IR", "ICON_PL" } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.edition.name);
        Connected c (k.edition);
        auto& panel = *c.panel;
        for (int language : { 2, 1 })
        {
            c.env.language = language;
            for (int block = 1; block <= 10; ++block)
            {
                auto* icon = panel.iconOfBlock (block);
                c.env.tips.clear();
                const auto at = icon->getBounds().getCentre();
                panel.mouseMove (Mouse::event (panel, at, at));
                const juce::String expected (k.tips[block]);
                // English shows only the hold tips.
                const bool shown = language != 1 || expected.startsWith ("Hold");
                if (! shown)
                {
                    EXPECT_TRUE (c.env.tips.empty()) << "block " << block;
                    continue;
                }
                ASSERT_FALSE (c.env.tips.empty()) << "block " << block << " language " << language;
                EXPECT_EQ (c.env.tips.back().target, icon);
                EXPECT_EQ (c.env.tips.back().text, translated (k.tips[block])) << "block " << block << " language " << language;
            }
        }
    }
}

TEST (EditingEditions, TheCabinetRowsFollowTheConnectedModelsOrder)
{
    // Ostra lists its cabinets in its display order; the models after it have none, and list
    // them by number (cabinet 21 is row 21, not Ostra's row 9).
    juce::Array<int> ostraOrder { 0, 1, 2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 24, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25 };
    struct Case { const Edition& edition; int rows; int boldRowOf21; };
    for (const auto& k : { Case { edition ("Ostra"), 26, 9 }, Case { edition ("Elvar"), 39, 21 }, Case { edition ("Cindra"), 28, 21 } })
    {
        SCOPED_TRACE (k.edition.name);
        Connected c (k.edition);
        c.env.setSceneByte (MODULE_IR, 21);
        c.refresh();
        c.rightClick (c.panel->cabinetImage->getPosition() + juce::Point<int> (5, 5));
        auto& chooser = c.chooser();

        juce::Array<int> expected;
        for (int row = 0; row < k.rows; ++row)
            expected.add (k.edition.traits.protocolRow().hasWahAndVolume ? ostraOrder[row] : row);
        EXPECT_EQ (chooser.itemValues, expected);
        for (int row = 0; row < k.rows; ++row)
            EXPECT_EQ (chooser.itemLabels[row]->getFont().isBold(), row == k.boldRowOf21) << "row " << row;

        // The choice is the row's cabinet.
        c.env.device.clearLog();
        Mouse::click (chooser, chooser.itemLabels[k.boldRowOf21 + 1]->getBounds().getCentre());
        EXPECT_EQ (c.env.sceneByte (MODULE_IR), 22);
    }
}

TEST (EditingEditions, TheLibraryCabinetChoosesTheSlotHoldingThePresetsIRAndStoresIt)
{
    // The library cabinet chooses the slot that holds the preset's own IR (the same name, and an
    // IR at all): sent and stored in the edit buffer. Without such a slot only the cabinet goes
    // out and the preset's slot choice stays.
    auto named = [] (const char* name, uint32_t crc)
    {
        _IRCrcAndName r;
        r.crc = crc;
        std::memcpy (r.name.data(), name, std::strlen (name));
        return r;
    };
    struct Case { const char* what; _IRCrcAndName presetIR; std::vector<std::pair<int, _IRCrcAndName>> library; int chosen; };
    const Case cases[] = {
        { "no slot carries the name", named ("Nowhere", 1), { { 1, named ("Elsewhere", 1) } }, -1 },
        { "the preset has no IR; an empty slot carries its empty name", {}, { { 0, {} } }, -1 },
        { "an empty slot carries the name before the slot that holds it", named ("Hall", 1), { { 2, named ("Hall", 0) }, { 5, named ("Hall", 1) } }, 5 },
        { "the last slot holds it", named ("Last", 1), { { -1, named ("Last", 1) } }, -1 },
    };
    for (const auto& e : allEditions())
    {
        if (e.model.row->collectionIRCount == 0)
            continue;   // the models with an IR library
        Connected c (e);
        auto& m = mirrorOf (e.traits);
        const int preset = device::deviceStateByte (m, 0), library = m.traits.libraryIRCabinetIndex;
        const int cc66 = m.getCCOfEntry (66), last = m.getCollectionIRCount() - 1;
        ASSERT_GT (last, 5);
        for (const auto& k : cases)
        {
            SCOPED_TRACE (juce::String (e.name) + ": " + k.what);
            for (int slot = 0; slot <= last; ++slot)
                m.setCollectionIRRecord (slot, named ("Other", 1));
            for (const auto& [slot, record] : k.library)
                m.setCollectionIRRecord (slot < 0 ? last : slot, record);
            const int chosen = k.library.front().first < 0 ? last : k.chosen;
            m.setPresetIRRecord (preset, k.presetIR);
            m.setCurrentPresetMidiCCValue ((uint8_t) cc66, 3);
            c.env.setSceneByte (MODULE_IR, 3);
            c.refresh();
            c.rightClick (c.panel->cabinetImage->getPosition() + juce::Point<int> (5, 5));
            auto& chooser = c.chooser();
            const int row = chooser.itemValues.indexOf (library);
            ASSERT_GE (row, 0);
            c.env.device.clearLog();
            Mouse::click (chooser, chooser.itemLabels[row]->getBounds().getCentre());
            EXPECT_EQ (c.env.sceneByte (MODULE_IR), library);

            // The cabinet goes out, then the slot (only when one holds the IR), nothing after it.
            const auto sent = c.env.received();
            const auto cabinet = std::find (sent.begin(), sent.end(), PanelEnvironment::controlChange (c.env.cc (MODULE_IR), library));
            ASSERT_NE (cabinet, sent.end());
            std::vector<lumen::sim::Bytes> after (cabinet + 1, sent.end()), expected;
            if (chosen >= 0)
                expected.push_back (PanelEnvironment::controlChange (cc66, chosen));
            EXPECT_EQ (after, expected);
            EXPECT_EQ (m.getCurrentPresetMidiCCValue ((uint8_t) cc66, false), chosen >= 0 ? chosen : 3) << "the edit buffer holds what was sent";
        }
    }
}

// The element types a model's pages do not know build nothing and the page goes on, except the
// capture label on the amp page of a model with captures, which ends a page whose amp is no
// capture. Each page: a knob, the odd element(s), a knob.
TEST (EditingEditions, ElementTypesAModelLacksBuildNothingAndThePageGoesOn)
{
    enum Kind { knob, patchLevel, lights };
    struct Case { const char* model; std::vector<Kind> ampPage, delayPage; };
    const Case cases[] = {
        { "Ostra", { knob }, { knob, patchLevel, knob } },
        { "OstraPlus", { knob }, { knob, patchLevel, knob } },
        { "Cindra", { knob, knob }, { knob, lights, knob } },
        { "BorelPlus", { knob }, { knob, lights, knob } },
        { "Elvar", { knob }, { knob, lights, knob } },
    };
    auto kindsOf = [] (const juce::OwnedArray<juce::Component>& controls)
    {
        std::vector<Kind> kinds;
        for (auto* c : controls)
        {
            if (dynamic_cast<KivKnob*> (c) != nullptr)
                kinds.push_back (knob);
            else if (dynamic_cast<KivMultiPatchLevelComponent*> (c) != nullptr)
                kinds.push_back (patchLevel);
            else if (dynamic_cast<KivWarbleLightComponent*> (c) != nullptr)
                kinds.push_back (lights);
            else
                ADD_FAILURE() << "unexpected control " << c->getName();
        }
        return kinds;
    };
    for (const auto& e : allEditions())
    {
        SCOPED_TRACE (e.name);
        const auto k = std::find_if (std::begin (cases), std::end (cases), [&] (const Case& x) { return std::strcmp (x.model, e.name) == 0; });
        ASSERT_NE (k, std::end (cases)) << "what the pages of " << e.name << " show";
        Connected c (e);
        auto* catalogue = ModelerConfig::GetInstancePtr();
        const auto amp = catalogue->ampNameList[5], delay = catalogue->dlyNameList[3];
        const juce::String knobElement = R"({ "elementType": 2, "elementX": 20, "elementY": 40, "elementWidth": 60, "elementHeight": 60,
            "elementImage1": "Test_120x120", "parameter1": 0, "parameter2": 100, "parameter3": -1, "midiCC": 0 })";
        auto odd = [] (int type) { return R"({ "elementType": )" + juce::String (type)
                                          + R"(, "elementX": 100, "elementY": 40, "elementWidth": 200, "elementHeight": 20,
                                              "parameter1": 0, "parameter2": 1, "parameter3": 0, "midiCC": 61 })"; };
        const juce::String doc = "{ " + juce::JSON::toString (amp) + R"(: { "image": "Test_600x460", "icon": "Test_100x160", "x": 0.5, "y": 0.278, "array": [ )"
                                 + knobElement + ", " + odd (10) + ", " + knobElement + " ] }, "
                                 + juce::JSON::toString (delay) + R"(: { "image": "Test_600x460", "icon": "Test_100x160", "x": 0.5, "y": 0.278, "array": [ )"
                                 + knobElement + ", " + odd (10) + ", " + odd (96) + ", " + odd (94) + ", " + knobElement + " ] } }";
        const auto text = doc.toStdString();
        DisplayDocuments::parseModuleDocument (text.data(), text.size(), c.env.modules);

        c.refresh();
        EXPECT_EQ (kindsOf (c.panel->ampPage()), k->ampPage);
        Mouse::click (*c.panel, c.panel->iconOfBlock (MODULE_DLY)->getBounds().getCentre());
        ASSERT_TRUE (c.panel->blockPageImage->isVisible());
        EXPECT_EQ (kindsOf (c.panel->blockPage()), k->delayPage);
    }
}
