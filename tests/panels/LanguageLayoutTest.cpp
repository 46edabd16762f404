// Every label, toggle and text button of every screen in every language, with the program's
// documents, pictures, translations, faces and look-and-feel: drawn in a face that has the
// glyphs of its text, laid out in its box without being cut or running out of it (a name may
// be cut, with its ellipsis), never drawn smaller than its font or than its neighbours in its
// grid column or panel row, clear of the words beside it and, on a panel with a card, on the
// card. The screens: the toolbar panels, the save dialog, the import grid, the boot picture
// panel, the MIDI map or chart, the editing panel with each block's page, the side list, the
// routing box, the cabinet's panels (the stock cabinet, the preset's IR with its paste-to dialog,
// the IR library with its export dialog), the pedal panel with each of its target menus, every
// hint, the factory-restore messages, the MIDI device panel, the progress panel of each
// operation, the looper in each of its states, the boot picture's crop step and the news of an
// operation a lost connection cut, with every finding it can tell. Each screen is also drawn,
// and every text the look had to cut, to break inside a word, to set in lines that touch, against
// a tick box or one word-space from another caption's words is a fault (a name cut visibly is
// not). Each language is checked on screens built in it and on the same screens after a switch
// to the next language at run time.
#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/LanguageManager.h"
#include "app/ServicesWiring.h"
#include "app/ShellPanels.h"
#include "catalogue/DeviceId.h"
#include "catalogue/SharedFonts.h"
#include "panels/PanelFamilies.h"
#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivSerialAndParallelPanelOstraFamily.h"
#include "panels/common/PanelServices.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/presets/PresetPanels.h"
#include "app/CommonCode.h"
#include "app/KivCutNewsPanel.h"
#include "app/KivPresetProgressPanel.h"
#include "app/ShellWiring.h"
#include "app/MidiDevicePanel.h"
#include "device/DrumLoopDevice.h"
#include "device/ModelDevice.h"
#include "panels/drumloop/DrumLoopLogic.h"
#include "panels/drumloop/KivDrumLoopPanel.h"
#include "panels/settings/KivBootPicturePanelOstraFamily.h"
#include "panels/settings/KivMidiChartPanel.h"
#include "panels/settings/KivMidiSettingPanelOstraFamily.h"
#include "panels/settings/KivPedalSettingPanelOstraFamily.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "widgets/KivToggle.h"
#include "widgets/ProgramLook.h"
#include "panels/settings/OstraSettingsRow.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetServices.h"


using namespace lumen::test;

namespace
{
bool shownWithin (juce::Component& c, juce::Component& root)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return false;
        if (p == &root)
            return true;
    }
    return true;
}

/** Where a label's text stands, in its parent's coordinates: its lines as wide as they are, placed
    in the text area as the label's justification says. */
juce::Rectangle<float> inkBounds (juce::Label& label)
{
    const auto area = textfit::labelTextArea (label).toFloat();
    return textfit::inkOf (textfit::fitLabel (label), area, label.getJustificationType()) + label.getPosition().toFloat();
}

/** What is wrong with each shown label of `root`: a character its face cannot draw, or a text
    that does not fit its box. */
void findFaults (juce::Component& root, juce::Component& c, const juce::String& where, juce::StringArray& faults)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && shownWithin (*label, root))
    {
        const auto text = label->getText();
        const auto font = label->getLookAndFeel().getLabelFont (*label);
        auto face = lumen::fonts::typefaceForFont (font);
        if (face == nullptr)
            face = font.getTypefacePtr();
        const auto what = where + " label \"" + text.replace ("\n", "|") + "\" (" + label->getName() + ")";
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (const auto ch = p.getAndAdvance(); ! juce::CharacterFunctions::isWhitespace (ch) && ! hasGlyph (*face, ch))
            {
                faults.add (what + ": " + face->getName() + " " + face->getStyle() + " has no glyph U+" + juce::String::toHexString ((int) ch));
                break;
            }
        // The program's own texts fit their boxes; a name may be cut, visibly.
        const auto layout = textfit::fitLabel (*label);
        if (text.isNotEmpty() && ! layout.fits && ! (textfit::isName (*label) && layout.cut))
            faults.add (what + ": does not fit " + textfit::labelTextArea (*label).toString() + " at "
                        + juce::String (font.getHeight()) + ", needs " + juce::String (font.getStringWidthFloat (text), 1));
        if (text.isNotEmpty() && layout.brokenWord && ! textfit::isName (*label))
            faults.add (what + ": a word is broken between its letters in " + textfit::labelTextArea (*label).toString());
        if (text.isNotEmpty() && layout.font.getHeight() < font.getHeight())
            faults.add (what + ": drawn at " + juce::String (layout.font.getHeight()) + ", smaller than its font's "
                        + juce::String (font.getHeight()));
    }
    // A toggle's or a text button's word is drawn in the default face, whole at its height.
    if (auto* button = dynamic_cast<juce::Button*> (&c);
        button != nullptr && (dynamic_cast<juce::ToggleButton*> (button) != nullptr || dynamic_cast<juce::TextButton*> (button) != nullptr)
        && button->getButtonText().isNotEmpty() && shownWithin (*button, root))
    {
        const auto text = button->getButtonText();
        auto* kivToggle = dynamic_cast<KivToggle*> (button);
        const bool drawsItsWord = kivToggle == nullptr || kivToggle->getDrawType() == KivToggle::DRAW_TYPE_LOOK_AND_FEEL;
        if (drawsItsWord && dynamic_cast<programlook::ProgramLookAndFeel*> (&button->getLookAndFeel()) != nullptr)
        {
            auto* toggle = dynamic_cast<juce::ToggleButton*> (button);
            const auto layout = toggle != nullptr ? programlook::toggleTextLayout (*toggle)
                                                  : programlook::buttonTextLayout (*dynamic_cast<juce::TextButton*> (button));
            const auto area = toggle != nullptr ? programlook::toggleTextArea (*toggle)
                                                : programlook::buttonTextArea (*dynamic_cast<juce::TextButton*> (button));
            if (! layout.fits || layout.brokenWord)
                faults.add (where + " button \"" + text + "\" (" + button->getName() + "): does not fit " + area.toString() + " at "
                            + juce::String (layout.font.getHeight()) + ", needs " + juce::String (layout.font.getStringWidthFloat (text), 1));
        }
        auto face = lumen::fonts::typefaceForFont (juce::Font (14.0f));
        for (auto p = text.getCharPointer(); face != nullptr && ! p.isEmpty();)
            if (const auto ch = p.getAndAdvance(); ! juce::CharacterFunctions::isWhitespace (ch) && ! hasGlyph (*face, ch))
            {
                faults.add (where + " button \"" + text + "\" (" + button->getName() + "): " + face->getName() + " has no glyph U+"
                            + juce::String::toHexString ((int) ch));
                break;
            }
    }
    // Labels of one grid column or one panel row keep one size: two labels of one parent that
    // stand in one column (one left edge) or one row (one top), with boxes of one height and
    // text of one face, are drawn at one height.
    struct Shown { juce::Label* label; juce::String face; float drawn; };
    std::vector<Shown> shown;
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty() && shownWithin (*label, root))
        {
            const auto font = label->getLookAndFeel().getLabelFont (*label);
            auto face = lumen::fonts::typefaceForFont (font);
            if (face == nullptr)
                face = font.getTypefacePtr();
            shown.push_back ({ label, face->getName() + " " + face->getStyle(), textfit::fitLabel (*label).font.getHeight() });
        }
    for (auto& a : shown)
        for (auto& b : shown)
            if (a.drawn < b.drawn && a.face == b.face && a.label->getHeight() == b.label->getHeight()
                && (a.label->getX() == b.label->getX() || a.label->getY() == b.label->getY()))
            {
                faults.add (where + " label \"" + a.label->getText().replace ("\n", "|") + "\" (" + a.label->getName() + ") drawn at "
                            + juce::String (a.drawn) + ", smaller than its neighbour \"" + b.label->getText().replace ("\n", "|")
                            + "\" at " + juce::String (b.drawn));
                break;
            }

    // Two words side by side must not run into each other.
    std::vector<std::pair<juce::Label*, juce::Rectangle<float>>> words;
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty() && shownWithin (*label, root))
            words.push_back ({ label, inkBounds (*label) });
    for (size_t a = 0; a < words.size(); ++a)
        for (size_t b = a + 1; b < words.size(); ++b)
            if (auto overlap = words[a].second.getIntersection (words[b].second); overlap.getWidth() > 1.0f && overlap.getHeight() > 1.0f)
                faults.add (where + " labels \"" + words[a].first->getText() + "\" and \"" + words[b].first->getText() + "\" run into each other");

    for (auto* child : c.getChildren())
        findFaults (root, *child, where, faults);
}

/** Draws `c` as the screen does and adds every text the look recorded on the way: cut, broken
    inside a word, set in lines that touch, against a tick box or as close to another label's
    words as a word-space. A name cut visibly is no fault; one whose letters the edge of its
    box cuts is (nothing there shows the cut). */
void findDrawnFaults (juce::Component& c, const juce::String& where, juce::StringArray& faults)
{
    textfit::takeRecords();
    // The look lays every text out in the components' own coordinates whatever the picture's
    // scale: a small picture draws the same texts at a fraction of the cost.
    c.createComponentSnapshot (c.getLocalBounds(), true, 0.1f);
    for (auto& record : textfit::takeRecords())
        if (! record.isName || record.kind == textfit::Record::Kind::inkCut)
            faults.add (where + ": " + record.describe());
}

/** Every shown word of `root` stands on its card (`card` in root's coordinates). */
void findWordsOffTheCard (juce::Component& root, juce::Component& c, juce::Rectangle<int> card, const juce::String& where,
                          juce::StringArray& faults)
{
    // A dialog over the panel stands on a card of its own.
    if (auto* dialog = dynamic_cast<shell::KivOverlayPanel*> (&c); dialog != nullptr && &c != &root)
    {
        if (shownWithin (*dialog, root))
            findWordsOffTheCard (*dialog, *dialog, dialog->getCardBounds(), where + " dialog", faults);
        return;
    }
    if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText().isNotEmpty() && shownWithin (*label, root))
    {
        const auto ink = root.getLocalArea (label->getParentComponent(), inkBounds (*label).getSmallestIntegerContainer());
        if (! card.contains (ink))
            faults.add (where + " label \"" + label->getText() + "\" (" + label->getName() + ") stands at " + ink.toString()
                        + ", off its card " + card.toString());
    }
    for (auto* child : c.getChildren())
        findWordsOffTheCard (root, *child, card, where, faults);
}

void switchLanguage (int type)
{
    auto* languages = LanguageManager::GetInstancePtr();
    languages->setType (type);
    languages->updateCurrentLanguage();
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    drainMessageThread();
}

const char* const languageNames[] = { "", "English", "Simplified Chinese", "Traditional Chinese", "French", "German",
                                      "Italian", "Korean", "Spanish", "Thai", "Russian" };
/** Opens every panel the model has (its toolbar panels, the save dialog and, with `editing`,
    its editing panel, side list and, where the chain has routing pairs, the routing box with
    each of its two notes) in each language and again after a switch to the next one, and
    reports every label fault. */
void checkEveryLanguage (const char* model, int deviceId, juce::Component& holder, const EditingPanelTraits* editing)
{
    const bool withEditing = editing != nullptr;
    using shell::ToolbarPanel;
    struct Open { juce::String name; std::unique_ptr<juce::Component> panel; juce::Rectangle<int> card {}; };
    auto openAll = [&]
    {
        std::vector<Open> open;
        for (auto kind : { ToolbarPanel::settings, ToolbarPanel::saveAs, ToolbarPanel::presetList, ToolbarPanel::exportPanel,
                           ToolbarPanel::saveSelect, ToolbarPanel::pedal, ToolbarPanel::drumLoop, ToolbarPanel::capture })
            if (auto p = shell::PanelFactory::createToolbarPanel (kind, deviceId))
            {
                juce::Rectangle<int> card;
                if (auto* overlay = dynamic_cast<shell::KivOverlayPanel*> (p.get()))
                    card = overlay->getCardBounds();
                open.push_back ({ shell::toolbarPanelName (kind), std::move (p), card });
            }
        // The save-as grid as a Save in place opens it, with the line that tells why.
        if (auto p = shell::PanelFactory::createToolbarPanel (ToolbarPanel::saveAs, deviceId))
            if (auto* grid = dynamic_cast<presetpanels::PresetSaveAsPanel*> (p.get()))
            {
                grid->tellWhy();
                const auto card = grid->getCardBounds();
                open.push_back ({ "save as, told why", std::move (p), card });
            }
        if (withEditing)
        {
            open.push_back ({ "editing", shell::PanelFactory::createEditingPanel (deviceId) });
            auto* editingPanel = dynamic_cast<KivEditingPanel*> (open.back().panel.get());
            // The side list as the device's names refresh it, its current row bold, and as a
            // connect builds it over the names the program holds already: after a reconnect,
            // before the device's names come again.
            open.push_back ({ "side list", shell::PanelFactory::createSidePanel (deviceId) });
            juce::KivMessageManager::postNotification (NOTIFY_PRESET_NAMES_CHANGED, nullptr, 0);
            open.push_back ({ "side list as a reconnect builds it", shell::PanelFactory::createSidePanel (deviceId) });
            if (editing->reordersChain)
                open.push_back ({ "routing box", std::make_unique<KivSerialAndParallelPanelOstraFamily> (*editing, true, editingPanel) });
        }
        // The cabinet's panels: the stock cabinet's tuning, the preset's IR with its paste-to
        // dialog open and the IR library with its export dialog open.
        for (auto [kind, name] : { std::pair { CabinetSubPanel::cabinetParameters, "cabinet" },
                                   std::pair { CabinetSubPanel::presetIR, "preset IR" },
                                   std::pair { CabinetSubPanel::irLibrary, "IR library" } })
            if (auto p = CabinetSubPanels::create (kind, deviceId))
            {
                p->setBounds (holder.getLocalBounds());
                if (auto* presetIR = dynamic_cast<KivCustomCabinetParameterPanel*> (p.get()))
                    presetIR->openPasteTo();
                if (auto* library = dynamic_cast<KivCustomCabinetCollectionPanel*> (p.get()))
                    library->addExportPanel();
                juce::Rectangle<int> card;
                if (auto* overlay = dynamic_cast<shell::KivOverlayPanel*> (p.get()))
                    card = overlay->getCardBounds();
                open.push_back ({ name, std::move (p), card });
            }
        open.push_back ({ "save dialog", std::make_unique<presetpanels::PresetSaveDialog> (deviceId, 1) });
        // The import grid, as a chosen preset file opens it.
        open.push_back ({ "import grid", std::make_unique<presetpanels::PresetImportPanel> (deviceId, juce::File()) });
        if (auto* row = ostraSettingsRows::forDevice (deviceId))
            open.push_back ({ "MIDI map", std::make_unique<KivMidiSettingPanelOstraFamily> (*row) });
        for (auto* chart : { &chartEditions::cindra, &chartEditions::borelPlus, &chartEditions::elvar })
            if (chart->deviceId.get() == deviceId)
                open.push_back ({ "MIDI chart", std::make_unique<KivMidiChartPanel> (*chart) });
        if (auto* row = ostraSettingsRows::forDevice (deviceId))
        {
            auto boot = std::make_unique<KivCustomBootUpPicturePanelOstraFamily> (*row);
            boot->setBounds (0, 0, 980, 768);
            const auto card = boot->cardArea->getBounds();
            open.push_back ({ "boot picture", std::move (boot), card });
            // The crop step: a picture larger than the device's opens the crop editor over it.
            auto crop = std::make_unique<KivCustomBootUpPicturePanelOstraFamily> (*row);
            crop->setBounds (0, 0, 980, 768);
            crop->takePicture (juce::Image (juce::Image::RGB, 1000, 600, true));
            open.push_back ({ "boot picture crop", std::move (crop) });
        }
        {
            auto midiDevices = std::make_unique<MidiDevicePanel>();
            midiDevices->setBounds (holder.getLocalBounds());
            open.push_back ({ "MIDI device panel", std::move (midiDevices) });
        }
        // The progress panel of each operation, under way and finished.
        for (int type : { (int) KivPresetProgressPanel::importToDevice, (int) KivPresetProgressPanel::exportToFiles })
            for (short total : { (short) 5, (short) 0 })
            {
                auto progress = std::make_unique<KivPresetProgressPanel>();
                progress->setBounds (holder.getLocalBounds());
                progress->start (total, type);
                const auto card = progress->getCardBounds();
                open.push_back ({ "progress " + juce::String (type) + (total > 0 ? " under way" : " finished"), std::move (progress), card });
            }
        for (auto& o : open)
            if (o.panel != nullptr)
                holder.addAndMakeVisible (*o.panel);
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        drainDeferred();
        return open;
    };
    auto check = [&] (std::vector<Open>& open, int language, const char* how)
    {
        juce::StringArray faults;
        for (auto& o : open)
            if (o.panel != nullptr)
            {
                // The routing box shows one of two notes by the pair's routing: both are checked.
                if (auto* box = dynamic_cast<KivSerialAndParallelPanelOstraFamily*> (o.panel.get()))
                    for (auto* key : { "Serial Note", "Parallel Note" })
                    {
                        box->noteLabel.setText (juce::translate (key), juce::dontSendNotification);
                        findFaults (*box, *box, o.name + " (" + key + ")", faults);
                        findDrawnFaults (*box, o.name + " (" + key + ")", faults);
                    }
                findFaults (*o.panel, *o.panel, o.name, faults);
                findDrawnFaults (*o.panel, o.name, faults);
                // The looper in each of its states, as the device reports them.
                if (auto* drum = dynamic_cast<KivDrumLoopPanel*> (o.panel.get()))
                {
                    auto* looper = device::forId (deviceId)->drumLoop();
                    for (int state = 0; state < 128; ++state)
                        if (drumloop::loopLook (drum->edition, state))
                        {
                            looper->setLoopByte (1, (uint8_t) state);
                            drum->updateLoopState();
                            findDrawnFaults (*drum, o.name + " looper state " + juce::String (state), faults);
                        }
                    looper->setLoopByte (1, 0);
                    drum->updateLoopState();
                    // The drum machine with each of its styles in the style's pill. The label lets
                    // a name take narrower letters, but the styles' names, translations included,
                    // are the program's own words, written to fit the pill at their letters' width.
                    const int style = looper->drumByte (1);
                    for (int s = 0; s < drum->edition.styleCount; ++s)
                    {
                        looper->setDrumByte (1, (uint8_t) s);
                        juce::KivMessageManager::postNotification (NOTIFY_DRUM_LOOP_STATE, nullptr, 0);
                        drainDeferred();
                        findDrawnFaults (*drum, o.name + " style " + juce::String (s), faults);
                        // Each name measured in the pill, whenever the panel's label follows.
                        auto& name = drum->getStyleLabel();
                        name.setText (drum->getStyleNames()[s], juce::dontSendNotification);
                        const auto drawn = textfit::fitLabel (name);
                        const float own = name.getLookAndFeel().getLabelFont (name).getHorizontalScale();
                        if (drawn.font.getHorizontalScale() < own - 0.001f)
                            faults.add (o.name + " style " + juce::String (s) + " \"" + name.getText() + "\": drawn at "
                                        + juce::String (drawn.font.getHorizontalScale() / own, 2) + " of its letters' width in "
                                        + textfit::labelTextArea (name).toString());
                    }
                    looper->setDrumByte (1, (uint8_t) juce::jmax (0, style));
                    juce::KivMessageManager::postNotification (NOTIFY_DRUM_LOOP_STATE, nullptr, 0);
                    drainDeferred();
                }
                // The editing panel with the page of each block of its chain open, as a click
                // on the block's icon opens it.
                if (auto* editingPanel = dynamic_cast<KivEditingPanel*> (o.panel.get()))
                    for (auto* icon : juce::Array<juce::Component*> (editingPanel->chain()))
                        if (const int block = editingPanel->blockOfIcon (icon); block >= 0)
                        {
                            editing::clickAt (*editingPanel, { 20, editingPanel->getHeight() - 35 });   // closes the open page
                            editing::clickAt (*editingPanel, icon->getBounds().getCentre());
                            drainDeferred();
                            findFaults (*editingPanel, *editingPanel, o.name + " block " + juce::String (block) + " page", faults);
                            findDrawnFaults (*editingPanel, o.name + " block " + juce::String (block) + " page", faults);
                        }
                // The IR panels' dialogs stay open through the language switch.
                if (auto* presetIR = dynamic_cast<KivCustomCabinetParameterPanel*> (o.panel.get()); presetIR != nullptr && presetIR->getPasteToDialog() == nullptr)
                    faults.add (o.name + ": the paste-to dialog is not open");
                if (auto* library = dynamic_cast<KivCustomCabinetCollectionPanel*> (o.panel.get()); library != nullptr && library->getExportPanel() == nullptr)
                    faults.add (o.name + ": the export dialog is not open");
                // The pedal panel with the target menu of each of its cells open, as a click
                // on the cell opens it.
                if (auto* pedal = dynamic_cast<KivPedalSettingPanelOstraFamily*> (o.panel.get()))
                {
                    for (int cell = 0; cell < pedal->clickCells.size(); ++cell)
                    {
                        editing::clickAt (*pedal, pedal->clickCells[cell]->getBounds().getCentre());
                        if (pedal->pedalMenu != nullptr && pedal->pedalMenu->isVisible())
                        {
                            findFaults (*pedal->pedalMenu, *pedal->pedalMenu, o.name + " menu of cell " + juce::String (cell), faults);
                            findDrawnFaults (*pedal->pedalMenu, o.name + " menu of cell " + juce::String (cell), faults);
                        }
                        pedal->dropMenu();
                    }
                    drainDeferred();
                }
                if (! o.card.isEmpty())
                    findWordsOffTheCard (*o.panel, *o.panel, o.card, o.name, faults);
            }
        EXPECT_TRUE (faults.isEmpty()) << model << ", " << how << " " << languageNames[language] << ":\n"
                                       << faults.joinIntoString ("\n");
    };

    // The factory-restore message, under way and finished, on the models that restore: built in
    // the language only, since it lasts no longer than the restore.
    auto openRestore = [&]
    {
        std::vector<Open> open;
        if (deviceId == DEVICE_ID_BOREL)
            return open;
        auto restoring = std::make_unique<presetpanels::RestoreMessagePanel> (deviceId);
        for (int tick = 0; tick < 3; ++tick)
            restoring->timerCallback();
        auto restored = std::make_unique<presetpanels::RestoreMessagePanel> (deviceId);
        restored->restoreEnd();
        const auto card = restoring->getCardBounds();
        open.push_back ({ "restore message", std::move (restoring), card });
        open.push_back ({ "restore finished", std::move (restored), card });
        for (auto& o : open)
            holder.addAndMakeVisible (*o.panel);
        return open;
    };

    // The hints: each a card of its own, shown for a moment in the language of the moment.
    auto checkHints = [&] (int language)
    {
        juce::StringArray faults;
        auto* common = CommonCode::GetInstancePtr();
        auto checkHint = [&] (const juce::String& name)
        {
            if (auto* hint = common->getHintPanel())
            {
                findFaults (*hint, *hint, name, faults);
                findDrawnFaults (*hint, name, faults);
                findWordsOffTheCard (*hint, *hint, hint->getCardBounds(), name, faults);
            }
        };
        // Every hint there is: the kinds and codes that have a text, from the first on.
        for (int kind = HINT_SAVED_PRESET; hintKey ((HintType) kind) != nullptr; ++kind)
        {
            common->showHints ((HintType) kind);
            checkHint ("hint " + juce::String (kind));
        }
        for (int code = LUMENFOLD_IR_SAMPLING_RATE_ERROR; hintKey ((LumenfoldCode) code) != nullptr; ++code)
        {
            common->showHints ((LumenfoldCode) code);
            checkHint ("error hint " + juce::String (code));
        }
        EXPECT_TRUE (faults.isEmpty()) << model << ", hints in " << languageNames[language] << ":\n" << faults.joinIntoString ("\n");
    };

    for (int language = 1; language <= 10; ++language)
    {
        switchLanguage (language);
        auto open = openAll();
        check (open, language, "built in");
        checkHints (language);
        {
            auto restore = openRestore();
            check (restore, language, "built in");
            for (auto& o : restore)
                holder.removeChildComponent (o.panel.get());
        }

        const int next = language % 10 + 1;
        switchLanguage (next);
        check (open, next, "switched to");
        holder.removeAllChildren();
        open.clear();
        drainDeferred();
    }
    switchLanguage (1);
}
} // namespace

class LanguageLayout : public ::testing::TestWithParam<CatalogueModel>
{
};

INSTANTIATE_TEST_SUITE_P (Models, LanguageLayout, ::testing::ValuesIn (framingACatalogueModels()), ByModelName());

TEST_P (LanguageLayout, EveryLabelHasItsGlyphsAndFitsItsBoxInEveryLanguage)
{
    auto device = GetParam().makeDevice();
    const auto& row = requiredRow (panelTraits::forDevice (GetParam().deviceId), GetParam(), "editing panel row");
    PanelEnvironment env (*device, row, true);
    ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
    connectWidgetServices();
    registerPanelFamilies();
    getPanelServices().languageType = [] { return (int) LanguageManager::GetInstancePtr()->getType(); };
    checkEveryLanguage (GetParam().name, env.traits.deviceId, env.magnifier, &row);
    shell::PanelFactory::reset();
    getWidgetServices().reset();
}

TEST (LanguageLayoutBorel, EveryLabelOfBorelsPanelsHasItsGlyphsAndFitsItsBoxInEveryLanguage)
{
    TempFolder appData;
    juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
    virtualBackend();   // the MIDI device panel lists the virtual ports, never the system's
    lumen::sim::SimulatedBorel device;
    ModelerConfig::GetInstancePtr()->initConfig (device.getPortName());
    connectWidgetServices();
    registerPanelFamilies();
    juce::Component holder;
    holder.setSize (980, 768);
    checkEveryLanguage ("Borel", DEVICE_ID_BOREL, holder, &panelTraits::borel);
    shell::PanelFactory::reset();
    getWidgetServices().reset();
    juce::ConfigLoader::setApplicationDataRoot ({});
}

// The news of an operation a lost connection cut, on its card: every operation with every finding
// the card can tell (the counts at three digits, more presets than a model holds), in every language.
TEST (LanguageLayoutNews, EveryNewsOfACutOperationFitsItsCardInEveryLanguage)
{
    TempFolder appData;
    juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
    connectWidgetServices();
    juce::Component holder;
    holder.setSize (980, 768);
    using Operations = device::Operations;
    for (int language = 1; language <= 10; ++language)
    {
        switchLanguage (language);
        juce::StringArray faults;
        int findings = 0;
        for (int holds = 0;; ++holds)
        {
            Operations::CutNews news;
            news.holds = (Operations::Holds) holds;
            news.held = 998;
            news.total = 999;
            // Where the finding names slots: the longest kinds of slot name, twice.
            news.slots = { "64D", (TRANS ("IR library slot") + " 12").toStdString(), (TRANS ("Capture slot") + " 10").toStdString() };
            if (shell::cutNewsFinding (news).isEmpty())
                break;
            ++findings;
            // With the note of what the cut left unsent, which follows an IR upload the device
            // took whole.
            for (auto unsent : { Operations::Unsent::nothing, Operations::Unsent::irNameAndCabinet })
                for (auto kind : Operations::kinds)
                {
                    if (unsent == Operations::Unsent::irNameAndCabinet && (kind != Operations::Kind::irUpload || news.holds != Operations::Holds::done))
                        continue;
                    news.kind = kind;
                    news.unsent = unsent;
                    KivCutNewsPanel card (shell::cutNewsText (news));
                    holder.addAndMakeVisible (card);
                    card.setBounds (holder.getLocalBounds());
                    const juce::String where = juce::String ("news of ") + Operations::nameOf (kind) + ", finding " + juce::String (holds)
                                             + ", unsent " + juce::String ((int) unsent);
                    findFaults (card, card, where, faults);
                    findDrawnFaults (card, where, faults);
                    findWordsOffTheCard (card, card, card.getCardBounds(), where, faults);
                    holder.removeChildComponent (&card);
                }
        }
        EXPECT_GE (findings, 6) << "every finding there is";
        EXPECT_TRUE (faults.isEmpty()) << "news in " << languageNames[language] << ":\n" << faults.joinIntoString ("\n");
    }
    switchLanguage (1);
    getWidgetServices().reset();
    juce::ConfigLoader::setApplicationDataRoot ({});
}

// The drawn check itself: a text of the program made long on purpose fails it, with the panel it
// stands on; a name as long is cut visibly and passes.
TEST (LanguageLayoutCheck, ATextMadeLongOnPurposeFailsWhereItIsDrawn)
{
    virtualBackend();
    MidiDevicePanel panel;
    panel.setBounds (0, 0, 980, 768);
    juce::Label* heading = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText() == juce::translate ("MIDI Device"))
            heading = label;
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (panel);
    ASSERT_NE (heading, nullptr);
    juce::StringArray faults;
    findDrawnFaults (panel, "as built", faults);
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");

    heading->setText ("MIDI Device, a heading made long on purpose", juce::dontSendNotification);
    findDrawnFaults (panel, "made long", faults);
    ASSERT_EQ (faults.size(), 1) << faults.joinIntoString ("\n");
    EXPECT_TRUE (faults[0].contains ("made long on purpose\": cut")) << faults[0];
    EXPECT_TRUE (faults[0].endsWith ("MidiDevicePanel")) << faults[0];

    faults.clear();
    textfit::markAsName (*heading);
    findDrawnFaults (panel, "a name", faults);
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
}
