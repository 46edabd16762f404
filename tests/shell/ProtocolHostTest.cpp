#include "ShellWiring.h"
#include "ShellFixture.h"
#include "catalogue/BinaryData.h"
#include "link/ConfigLoader.h"
#include "protocol/LocalUserConfig.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "device/Operations.h"
#include "protocol/ProtocolHost.h"
#include "widgets/WidgetServices.h"

namespace
{
KivHintPanel* hintOn (juce::Component& magnifier)
{
    for (auto* child : magnifier.getChildren())
        if (auto* h = dynamic_cast<KivHintPanel*> (child))
            return h;
    return nullptr;
}

struct RestoreStandIn final : juce::Component, CommonCode::RestoreMessage
{
    explicit RestoreStandIn (int& endsSeen) : ends (endsSeen) {}
    void restoreEnd() override { ++ends; }
    int& ends;
};
} // namespace

// What the protocol objects ask of the shell reaches the interface services.
TEST_F (ShellFixture, ProtocolFailuresShowTheirTranslatedErrorHints)
{
    LanguageManager::GetInstancePtr()->setType (5);   // German
    using F = ProtocolHost::Failure;
    struct Case { F kind; const char* key; };
    for (auto c : { Case { F::presetImportStopped, "Preset Import Stopped" }, Case { F::fileWriteFailed, "File Write Failed" },
                    Case { F::irReadIncomplete, "IR Read Incomplete" }, Case { F::irFileSilent, "IR Silent File" },
                    Case { F::transferRefused, "Transfer Refused" }, Case { F::transferBusy, "Transfer Busy" },
                    Case { F::settingNotStored, "Setting Not Stored" },
                    Case { F::operationUncertain, "Operation Uncertain" }, Case { F::presetSaveFailed, "Preset Save Failed" },
                    Case { F::pictureUploadFailed, "Picture Upload Failed" }, Case { F::swapDropsEdit, "Swap Drops Edit" },
                    Case { F::importIRNotKept, "Import IR Not Kept" },
                    Case { F::swapIRsUnread, "Swap IRs Unread" },
                    Case { F::operationNotDone, "Operation Not Done" } })
    {
        ProtocolHost::get().showFailure (c.kind);
        auto* hint = hintOn (*window->getMagnifier());
        ASSERT_NE (hint, nullptr) << c.key;
        const auto text = hint->getTextLabel().getText();
        EXPECT_EQ (text, juce::translate (c.key)) << c.key;
        EXPECT_NE (text, juce::String (c.key)) << "a translation, not the key";
        EXPECT_TRUE (hint->getIcon().getImage().isValid()) << "the error icon";
    }

    // An import cut by a lost connection names its counts in the sentence of the language.
    device::Operations::CutNews news;
    news.kind = device::Operations::Kind::allPresetsImport;
    news.holds = device::Operations::Holds::count;
    news.held = 15;
    news.total = 128;
    EXPECT_EQ (shell::cutNewsText (news),
               juce::String::fromUTF8 ("Die Verbindung ging beim Import aller Presets verloren.\nDas Gerät enthält 15 der 128 Presets der Datei."));
}

// Every sentence that opens the news of a cut operation is an entry of each of the ten
// translation files the program reads: a kind whose sentence a file lacks would be told in
// English in that language (a missing entry falls back to its key), and no other test reads it.
TEST (CutNews, EveryKindsSentenceIsAnEntryOfEveryTranslationFile)
{
    std::unique_ptr<juce::LocalisedStrings> current;
    if (auto* mappings = juce::LocalisedStrings::getCurrentMappings())
        current = std::make_unique<juce::LocalisedStrings> (*mappings);
    juce::LocalisedStrings::setCurrentMappings (nullptr);   // the sentences as the code writes them
    std::vector<std::pair<const char*, juce::String>> sentences;
    for (auto kind : device::Operations::kinds)
    {
        device::Operations::CutNews news;
        news.kind = kind;
        sentences.push_back ({ device::Operations::nameOf (kind), shell::cutNewsText (news).upToFirstOccurrenceOf ("\n", false, false) });
    }
    juce::LocalisedStrings::setCurrentMappings (current.release());

    for (LanguageType type = 1; type <= 10; ++type)
    {
        const auto* name = LanguageManager::getTranslationResourceName (type);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto strings = LanguageManager::parseTranslation (juce::String::fromUTF8 (data, size));
        for (const auto& [kind, sentence] : sentences)
        {
            ASSERT_TRUE (sentence.isNotEmpty()) << kind;
            EXPECT_TRUE (strings->getMappings().containsKey (sentence)) << name << " lacks the news of " << kind << ": " << sentence;
        }
    }
}

// A setting the user chooses that cannot be written (a folder or a file where the config file or
// its folder should be) still holds for this run, and the user is told it was not stored.
TEST_F (ShellFixture, ASettingThatCannotBeStoredSaysSo)
{
    LocalUserConfig::loadAndRewrite();   // points the config file at its place
    const juce::File file (juce::ConfigLoader::fullpath);
    ASSERT_TRUE (file.existsAsFile());
    const juce::File folder = file.getParentDirectory();

    struct Case { const char* name; std::function<void()> block, unblock; };
    const Case cases[] = {
        { "a folder in the file's place", [&] { file.deleteFile(); file.getChildFile ("x").create(); },
          [&] { file.deleteRecursively(); } },
        { "a file in the folder's place", [&] { folder.deleteRecursively(); folder.create(); },
          [&] { folder.deleteFile(); folder.createDirectory(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.block();
        EXPECT_FALSE (LocalUserConfig::setKnobMode (1));
        EXPECT_EQ (LocalUserConfig::knobMode(), 1) << "the choice holds for this run";
        {
            // The next model to connect makes its mirror, which reads the config: not over the choice.
            const UserDataFramingA nextModel (traits::cindra);
            EXPECT_EQ (LocalUserConfig::knobMode(), 1) << "the choice holds for this run";
        }
        auto* hint = hintOn (*window->getMagnifier());
        ASSERT_NE (hint, nullptr);
        EXPECT_EQ (hint->getTextLabel().getText(), juce::translate ("Setting Not Stored"));

        hint->getTextLabel().setText ({}, juce::dontSendNotification);
        c.unblock();
        EXPECT_TRUE (LocalUserConfig::setKnobMode (0));
        auto* after = hintOn (*window->getMagnifier());
        EXPECT_TRUE (after == nullptr || after->getTextLabel().getText().isEmpty()) << "no hint for a stored choice";
        uint8_t stored[2] = { 9, 9 };
        EXPECT_EQ (juce::ConfigLoader::loadConfigFromFile ("Lumenfold Config", stored, 2, {}), 2);
        EXPECT_EQ (stored[0], 0);
    }
}

TEST_F (ShellFixture, ProtocolHostOpensProgressRestoreAndSaveChooser)
{
    auto* services = CommonCode::GetInstancePtr();
    connectAs (DEVICE_ID_OSTRA);

    ProtocolHost::get().showPresetProgressPanel (128, 1);
    EXPECT_NE (dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel()), nullptr);

    int ends = 0;
    services->registerPopupPanel (CommonCode::PopupKind::factoryRestore, DEVICE_ID_OSTRA,
                                  [&ends] { return std::make_unique<RestoreStandIn> (ends); });
    ProtocolHost::get().showRestorePanelEnd();
    EXPECT_EQ (ends, 0) << "no restore message is open";
    ProtocolHost::get().showRestorePanel();
    ASSERT_NE (dynamic_cast<RestoreStandIn*> (services->getCurrentPopupPanel()), nullptr);
    ASSERT_NE (services->getOverlayHost()->getBlackComponent(), nullptr);
    EXPECT_TRUE (services->getOverlayHost()->getBlackComponent()->isVisible());
    ProtocolHost::get().showRestorePanelEnd();
    EXPECT_EQ (ends, 1);

    chooser->answer = lumen::test::processFolder().getChildFile ("x.wav");
    juce::File chosen;
    ProtocolHost::get().chooseFileToSave ("Save As IR File", lumen::test::processFolder().getChildFile ("a.wav"), "*.wav",
                                          [&chosen] (juce::File f) { chosen = f; });
    lumen::test::pumpUntil ([&chosen] { return chosen != juce::File(); }, 2000);
    EXPECT_EQ (chosen, chooser->answer);
    EXPECT_EQ (chooser->saveRequests, 1);
    EXPECT_EQ (chooser->lastPattern, "*.wav");
}

// The program parts wire the data-mirror hook once per process; a second window still has it.
TEST_F (ShellFixture, ASecondWindowKeepsTheProgramPartsMirrorHook)
{
    struct FakeMirror final : WidgetDataMirror
    {
        int getCCTableEntry (int) const override { return 0; }
        int getCurrentPresetMidiCC (int, juce::uint8) const override { return 0; }
        int getCurrentPresetMidiCCValue (juce::uint8) const override { return 0; }
        void setCurrentPresetMidiCCValue (juce::uint8, juce::uint8) override {}
        void setCurrentPresetMasterVolume (juce::uint8) override {}
        void sendControlChange (int, int, int) override {}
    } mirror;
    getWidgetServices().getDataMirror = [&mirror] (int id) -> WidgetDataMirror* { return id == DEVICE_ID_OSTRA ? &mirror : nullptr; };

    window.reset();
    EXPECT_EQ (widgetServices::mirrorFor (DEVICE_ID_OSTRA), &mirror);
    window = std::make_unique<StandaloneFilterWindow> ("Lumenfold", juce::Colours::black, false);
    EXPECT_EQ (widgetServices::mirrorFor (DEVICE_ID_OSTRA), &mirror);

    window.reset();
    getWidgetServices().getDataMirror = nullptr;
}

// The device's own factory restore is the operation in progress from its first start notice to
// its end: a repeated notice keeps it, and one that comes while another operation runs is held
// once that one ends (unless the restore ended first).
TEST_F (ShellFixture, AFactoryRestoreIsHeldFromItsStartToItsEnd)
{
    connectAs (DEVICE_ID_OSTRA);
    auto& ops = device::operationsFor (DEVICE_ID_OSTRA);
    auto& host = ProtocolHost::get();
    using Kind = device::Operations::Kind;
    const auto idle = [&] { return lumen::test::pumpUntil ([&] { return ! ops.busy(); }, 2000); };

    host.showRestorePanel();
    host.showRestorePanel();
    EXPECT_EQ (ops.running(), Kind::factoryRestore);
    EXPECT_FALSE (ops.tryStart (Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown))) << "a save is refused while the device restores";
    host.showRestorePanelEnd();
    EXPECT_TRUE (idle());

    auto save = ops.tryStart (Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
    ASSERT_TRUE (save);
    host.showRestorePanel();
    save.finish();
    EXPECT_TRUE (lumen::test::pumpUntil ([&] { return ops.running() == Kind::factoryRestore; }, 2000)) << "held once the save ended";
    host.showRestorePanelEnd();
    EXPECT_TRUE (idle());

    save = ops.tryStart (Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
    ASSERT_TRUE (save);
    host.showRestorePanel();
    host.showRestorePanelEnd();
    save.finish();
    EXPECT_TRUE (idle());
    EXPECT_TRUE (lumen::test::drainMessageThread());
    EXPECT_FALSE (ops.busy()) << "a restore that ended before the save is not held afterwards";
}

// The news of an operation cut by a lost connection is no passing hint: it stays over the window,
// above a hint shown after it, until the user closes it with its button.
TEST_F (ShellFixture, TheNewsOfACutStaysUntilClosed)
{
    auto* common = CommonCode::GetInstancePtr();
    LanguageManager::GetInstancePtr()->setType (5);   // German
    device::Operations::CutNews news;
    news.kind = device::Operations::Kind::irUpload;
    news.holds = device::Operations::Holds::part;
    common->showCutNews (shell::cutNewsText (news));
    common->showHints (HINT_LOAD_PRESET);
    auto* shown = common->getCutNewsPanel();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getParentComponent(), window->getMagnifier());
    EXPECT_EQ (shown->getTextLabel().getText(),
               juce::String::fromUTF8 ("Die Verbindung ging beim Hochladen der IR verloren.\nDas Gerät enthält nur einen Teil der Änderung; das Fenster zeigt, was es jetzt enthält."));
    EXPECT_EQ (shown->getTitleLabel().getText(), juce::translate ("Connection Lost"));
    EXPECT_NE (shown->getTitleLabel().getText(), "Connection Lost") << "in the user's language";

    // The hint goes by itself; the news does not, and stays in front.
    ASSERT_TRUE (lumen::test::pumpUntil ([common] { return common->getHintPanel() == nullptr; }, 10000));
    ASSERT_EQ (common->getCutNewsPanel(), shown);
    EXPECT_TRUE (shown->isVisible());
    EXPECT_EQ (window->getMagnifier()->getChildren().getLast(), shown) << "in front";
    const auto card = shown->getCardBounds();
    for (auto* c : std::initializer_list<juce::Component*> { &shown->getTitleLabel(), &shown->getTextLabel(), &shown->getOkButton() })
        EXPECT_TRUE (card.contains (c->getBounds())) << "inside the card";

    shown->getOkButton().triggerClick();
    EXPECT_TRUE (lumen::test::pumpUntil ([common] { return common->getCutNewsPanel() == nullptr; }, 3000));
    EXPECT_TRUE (lumen::test::drainMessageThread());
    for (auto* child : window->getMagnifier()->getChildren())
        EXPECT_EQ (dynamic_cast<KivCutNewsPanel*> (child), nullptr) << "closed";
}
